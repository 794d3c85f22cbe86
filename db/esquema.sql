-- The four tables of the point-of-sale database that verificaecf reads, as the point-of-sale
-- system defines them: the one schema of the demo database, of the tests' databases and of the
-- benchmarks' day of sales (built into them from this file). Loaded into an existing, empty
-- database: no CREATE DATABASE and no USE here.
--
-- A document's state and coupon number, and an item's values and cancel flag, allow NULL: the
-- point-of-sale databases verificaecf meets hold rows with NULL there (written by older versions
-- of the system or left half-way), and verificaecf has to read such rows as they are.

-- One end-of-day reduction (Redução Z) of a fiscal printer.
CREATE TABLE reducoes (
  idReducao     INT          NOT NULL AUTO_INCREMENT,
  idEcf         INT          NOT NULL,
  numFabricacao VARCHAR(20)  NOT NULL,
  dtMovimento   DATE         NOT NULL,
  dtEmissao     DATETIME     NOT NULL,
  CRZ           INT          NOT NULL,
  COO           INT          NOT NULL,
  gt            DECIMAL(18,2) NOT NULL,
  gtInicial     DECIMAL(18,2) NOT NULL,
  PRIMARY KEY (idReducao),
  UNIQUE KEY ecf_crz (idEcf, CRZ),
  KEY numero_dia (numFabricacao, dtMovimento)
);

-- The amounts of a reduction by totalizer: "Can-T" cancellations, "DT" discounts, "AT" surcharges,
-- and the net sales by tax rate ("01T1800", "02T1200"), tax substitution ("F1") and exemption ("I1").
CREATE TABLE totalizadores (
  idTotalizador  INT          NOT NULL AUTO_INCREMENT,
  idReducao      INT          NOT NULL,
  codTotalizador VARCHAR(7)   NOT NULL,
  valor          DECIMAL(14,2) NOT NULL,
  PRIMARY KEY (idTotalizador),
  KEY (idReducao),
  CONSTRAINT totalizadores_reducao FOREIGN KEY (idReducao) REFERENCES reducoes (idReducao)
);

-- One sales document: "CF" a fiscal coupon of the printer numFabricacao, numNF its COO;
-- "NF" a hand-written invoice. stMov "E" is a completed sale, "C" a cancelled one.
CREATE TABLE movimentacao (
  idMovimentacao INT          NOT NULL AUTO_INCREMENT,
  tpNota         CHAR(2)      NOT NULL,
  numFabricacao  VARCHAR(20),
  numNF          INT          NOT NULL,
  CCF            INT,
  dtMovimento    DATE         NOT NULL,
  hrMovimento    TIME         NOT NULL,
  valTotal       DECIMAL(12,2) NOT NULL,
  stMov          CHAR(1),
  PRIMARY KEY (idMovimentacao),
  KEY ecf_coo (numFabricacao, tpNota, numNF)
);

-- One item line of a document; cancelado "S" is a cancelled line, "N" a valid one.
CREATE TABLE itens (
  idItem         INT          NOT NULL AUTO_INCREMENT,
  idMovimentacao INT          NOT NULL,
  numItem        SMALLINT     NOT NULL,
  idProduto      INT          NOT NULL,
  qtde           DECIMAL(12,3),
  valUn          DECIMAL(12,4),
  valAcrecimo    DECIMAL(12,2) DEFAULT 0,
  valDesconto    DECIMAL(12,2) DEFAULT 0,
  subTotal       DECIMAL(12,2),
  cancelado      CHAR(1)      DEFAULT 'N',
  PRIMARY KEY (idItem),
  KEY (idMovimentacao),
  CONSTRAINT itens_movimentacao FOREIGN KEY (idMovimentacao) REFERENCES movimentacao (idMovimentacao)
);
