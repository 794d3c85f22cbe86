#include <fstream>
#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "DiaEmPartes.h"
#include "JanelaCorrecoes.h"
#include "JanelaDeTeste.h"
#include "Registro.h"
#include "RegistrosForjados.h"
#include "Separador.h"
#include "TabelasNoBanco.h"
#include "TextosDaCorrecao.h"

namespace {

// The text of "Correções"'s row `linha` under the column titled `titulo`.
QString Celula(const QTableWidget* t, int linha, const char* titulo) {
    for (int c = 0; c < t->columnCount(); ++c)
        if (t->horizontalHeaderItem(c)->text() == QString::fromUtf8(titulo)) return t->item(linha, c)->text();
    ADD_FAILURE() << "no column " << titulo;
    return {};
}

// The printer's first reduction: COO 50, so the day's coupons are those numbered 0 to 49.
class Corrigir : public JanelaComBanco {
protected:
    void SetUp() override {
        JanelaComBanco::SetUp();
        banco.Executar("INSERT INTO reducoes (idReducao, idEcf, numFabricacao, dtMovimento, CRZ, COO, gt, gtInicial) "
                       "VALUES (1, 1, 'BE01', '2017-01-13', 1, 50, 0, 0)");
    }

    void Cupom(int id, const std::string& stMov, const std::string& numero = "BE01", int numNF = -1) {
        banco.Executar("INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov) VALUES (" +
                       std::to_string(id) + ", 'CF', '" + numero + "', " + std::to_string(numNF < 0 ? id : numNF) +
                       ", " + std::to_string(id) + ", " + stMov + ")");
    }

    // Items as "(idItem, idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, subTotal, cancelado)".
    void Itens(const std::string& valores) {
        banco.Executar("INSERT INTO itens (idItem, idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, subTotal, "
                       "cancelado) VALUES " + valores);
    }

    // Filtrar, then a reduction that differs from what it computed by the amounts given, then Corrigir.
    void CorrigirDiferencas(Currency canc, Currency desc, Currency acres, Currency liquido) {
        j.Button1->click();
        DefinirDiferencas(banco, j, 1, canc, desc, acres, liquido);
        j.Button1->click();
        ASSERT_TRUE(caixas.Todas().empty()) << caixas.Textos().join("|").toStdString();
        j.Button2->click();
    }

    std::vector<std::string> Linhas() {
        return banco.Linhas("SELECT idItem, valUn, valAcrecimo, valDesconto, subTotal FROM itens ORDER BY idItem");
    }
};

TEST_F(Corrigir, CadaDiferencaNaPrimeiraLinhaQueConfere) {
    Cupom(1, "'E'");
    Cupom(2, "'C'");
    Itens("(1, 1, 3, 1, 0, 0, 3, 'N'), (2, 2, 0.5, 10, 0, 0, 5, 'N'), (3, 1, 1, 10, 1, 1, 10, 'N'),"
          "(4, 1, 2, 20, 2, 2, 40, 'N'), (5, 1, 0.25, 8, 0, 0, 2, 'S')");
    CorrigirDiferencas(Centavos(10), Centavos(20), Centavos(30), Centavos(40));
    EXPECT_TRUE(caixas.Todas().empty()) << caixas.Textos().join("|").toStdString();
    // Cancellations on item 5 (cancelled, smallest quantity), its price by 0,10 / 0,25; discounts,
    // surcharges and net sales on item 3 (quantity 1), its price by what the net sales' 0,40 leaves
    // after the surcharge's 0,30 and the discount's 0,20; subTotal is never touched.
    EXPECT_EQ(Linhas(), (std::vector<std::string>{"1|1.0000|0.00|0.00|3.00", "2|10.0000|0.00|0.00|5.00",
                                                  "3|10.3000|1.30|1.20|10.00", "4|20.0000|2.00|2.00|40.00",
                                                  "5|8.4000|0.00|0.00|2.00"}));
    // The final Filtrar shows every total agreeing.
    EXPECT_EQ(Cores(j), QStringList({"verde", "verde", "verde", "verde", "verde"}));
    EXPECT_EQ(j.edtCan->text(), "7,1");
}

// Which row qualifies for each correction is a rule of the core: tests/regras runs its table.

// A NULL discount never takes one. Its row's net sales are NULL, which "Filtrar" counts as 0, while
// its gross counts: the reduction's gross sales cannot agree with the other four, and the plan says
// so. "Corrigir mesmo assim" then writes the discount into item 2, the first that has one.
TEST_F(Corrigir, DescontoNuloNuncaQualifica) {
    Cupom(1, "'E'");
    Itens("(1, 1, 1, 5, 0, NULL, 5, 'N'), (2, 1, 2, 5, 0, 1, 10, 'N')");
    const auto antes = Linhas();
    CorrigirDiferencas(Currency(), Centavos(10), Currency(), Currency());
    ASSERT_EQ(caixas.Previas().size(), 1u);
    EXPECT_EQ(caixas.Previas()[0].avisos,
              QStringList({QString::fromUtf8("Nada a gravar: VB difere em -4,9, mas acertar os outros quatro totais o "
                                             "mudaria em 0,1: nenhuma gravação de preço unitário, desconto ou acréscimo "
                                             "faz os cinco conferirem. O dia tem 1 item com quantidade, preço unitário, "
                                             "desconto ou acréscimo nulo: \"Filtrar\" conta como zero os valores que "
                                             "dependem deles.")}));
    EXPECT_TRUE(caixas.Previas()[0].forcar);
    EXPECT_EQ(Linhas(), antes);

    caixas.Limpar();
    caixas.ResponderMesmoAssim();
    j.Button2->click();
    ASSERT_EQ(caixas.Previas().size(), 2u);
    EXPECT_EQ(Linhas(), (std::vector<std::string>{"1|5.0000|0.00|NULL|5.00", "2|5.0000|0.00|1.10|10.00"}));
}

TEST_F(Corrigir, NovoValorZeroOuNegativoNuncaEhGravado) {
    Cupom(1, "'E'");
    Itens("(1, 1, 1, 10, 0, 0, 10, 'N'), (2, 1, 2, 20, 0, 0, 40, 'N'), (3, 1, 3, 5, 0, 0, 15, 'N')");
    // Item 1 would become exactly 0: item 2 takes it, -10 over its quantity 2.
    CorrigirDiferencas(Currency(), Currency(), Currency(), Centavos(-1000));
    EXPECT_EQ(Linhas(), (std::vector<std::string>{"1|10.0000|0.00|0.00|10.00", "2|15.0000|0.00|0.00|40.00",
                                                  "3|5.0000|0.00|0.00|15.00"}));
    EXPECT_EQ(Cores(j), QStringList({"verde", "verde", "verde", "verde", "verde"}));
    // A difference larger than every row: nothing is written, and the preview says why.
    caixas.Limpar();
    CorrigirDiferencas(Currency(), Currency(), Currency(), Centavos(-100000));
    EXPECT_EQ(Linhas(), (std::vector<std::string>{"1|10.0000|0.00|0.00|10.00", "2|15.0000|0.00|0.00|40.00",
                                                  "3|5.0000|0.00|0.00|15.00"}));
    EXPECT_TRUE(caixas.Todas().empty());
    ASSERT_EQ(caixas.Previas().size(), 1u);
    EXPECT_EQ(caixas.Previas()[0].avisos,
              QStringList({QString::fromUtf8("Nada a gravar: nenhum item do dia pode receber a diferença de Líquido "
                                             "(-1000): o valor de cada um ficaria zero ou negativo.")}));
    EXPECT_FALSE(caixas.Previas()[0].corrigir);
    EXPECT_FALSE(caixas.Previas()[0].forcar);
}

TEST_F(Corrigir, QuantidadeDoisLevaMetadeDaDiferencaNoValorUnitario) {
    Cupom(1, "'E'");
    Itens("(1, 1, 2, 5, 0, 0, 10, 'N')");
    CorrigirDiferencas(Currency(), Currency(), Currency(), Centavos(10));
    EXPECT_EQ(Linhas(), (std::vector<std::string>{"1|5.0500|0.00|0.00|10.00"}));
    // The item's share of net sales rose by the difference itself.
    EXPECT_EQ(j.edtLiquido->text(), "10,1");
    EXPECT_EQ(j.lLiquido->text(), "0");
}

// A NULL unit value is no row to write: the plan passes it by for the next one, where the seed's
// rule ends in the conversion error (which is why it is not offered). Where no other row moves by
// the difference exactly, nothing is written and the preview says why.
TEST_F(Corrigir, ValorUnitarioNuloNaoRecebeADiferenca) {
    Cupom(1, "'E'");
    Itens("(1, 1, 1, 10, 0, 0, 10, 'S'), (2, 1, 2, NULL, 0, 0, 0, 'N'), (3, 1, 2, 1, 0, 0, 2, 'N')");
    CorrigirDiferencas(Centavos(10), Currency(), Currency(), Centavos(10));
    EXPECT_TRUE(caixas.Todas().empty()) << caixas.Textos().join("|").toStdString();
    EXPECT_EQ(Linhas(), (std::vector<std::string>{"1|10.1000|0.00|0.00|10.00", "2|NULL|0.00|0.00|0.00",
                                                  "3|1.0500|0.00|0.00|2.00"}));
    EXPECT_EQ(Cores(j), QStringList({"verde", "verde", "verde", "verde", "verde"}));

    banco.Executar("UPDATE itens SET qtde = 3 WHERE idItem = 3");
    caixas.Limpar();
    CorrigirDiferencas(Currency(), Currency(), Currency(), Centavos(10));
    ASSERT_EQ(caixas.Previas().size(), 1u);
    EXPECT_EQ(caixas.Previas()[0].avisos,
              QStringList({QString::fromUtf8("Nada a gravar: a diferença de Líquido (0,1) não cabe exatamente no preço "
                                             "unitário de nenhum item: dividida pela quantidade de cada um, não dá um "
                                             "preço de 4 casas decimais. O dia tem 1 item com quantidade, preço unitário, "
                                             "desconto ou acréscimo nulo: \"Filtrar\" conta como zero os valores que "
                                             "dependem deles.")}));
    EXPECT_FALSE(caixas.Previas()[0].forcar);
    EXPECT_EQ(Linhas(), (std::vector<std::string>{"1|10.1000|0.00|0.00|10.00", "2|NULL|0.00|0.00|0.00",
                                                  "3|1.0500|0.00|0.00|2.00"}));
}

TEST_F(Corrigir, AntesDeQualquerFiltrar) {
    Cupom(1, "'E'");
    Itens("(1, 1, 1, 10, 0, 0, 10, 'S')");
    j.Button2->click();
    EXPECT_EQ(caixas.Erros(), QStringList({"ZQuery2: Field 'cancelamentos' not found."}));
    EXPECT_EQ(j.edtVB->text(), "10");
    EXPECT_EQ(Linhas(), (std::vector<std::string>{"1|10.0000|0.00|0.00|10.00"}));

    // When the closing Filtrar fails too, its error is the one shown.
    TForm1 outra;
    outra.edtNumero->setText("BE01");
    outra.lbledtiPorta->setText("1");
    outra.edtHostNameDestino->setText("127.0.0.1");
    caixas.Limpar();
    outra.Button2->click();
    ASSERT_EQ(caixas.Erros().size(), 1);
    EXPECT_TRUE(caixas.Erros()[0].startsWith("SQL Error: Can't connect")) << caixas.Erros()[0].toStdString();
}

TEST_F(Corrigir, DadosOkQuandoAsQuatroConcordamMesmoComVendaBrutaDiferente) {
    Cupom(1, "'E'");
    // An item neither valid nor cancelled counts in gross sales only.
    Itens("(1, 1, 1, 3, 0, 0, 3, 'X'), (2, 1, 1, 10, 0, 0, 10, 'N')");
    banco.Executar("UPDATE reducoes SET gt = 10");
    j.Button1->click();
    ASSERT_EQ(Cor(j.edtVB), "amarelo");
    j.Button2->click();
    EXPECT_EQ(caixas.Textos(), QStringList({"Dados Ok"}));
    EXPECT_EQ(Linhas(), (std::vector<std::string>{"1|3.0000|0.00|0.00|3.00", "2|10.0000|0.00|0.00|10.00"}));
}

TEST_F(Corrigir, DuasVezesSeguidas) {
    Cupom(1, "'E'");
    Itens("(1, 1, 1, 10, 0, 0, 10, 'S'), (2, 1, 2, 10, 0, 0, 20, 'N')");
    CorrigirDiferencas(Centavos(25), Currency(), Currency(), Currency());
    EXPECT_EQ(Cores(j), QStringList({"verde", "verde", "verde", "verde", "verde"}));
    j.Button2->click();
    EXPECT_EQ(caixas.Textos(), QStringList({"Dados Ok"}));
    EXPECT_EQ(Linhas().at(0), "1|10.2500|0.00|0.00|10.00");
}

TEST_F(Corrigir, UsaONumeroDeSerieDoUltimoFiltrar) {
    Cupom(1, "'E'");
    Cupom(2, "'E'", "BE02", 1);
    Itens("(1, 1, 1, 10, 0, 0, 10, 'S'), (2, 2, 1, 10, 0, 0, 10, 'S')");
    j.Button1->click();
    DefinirDiferencas(banco, j, 1, Centavos(10), Currency(), Currency(), Currency());
    j.Button1->click();
    // Typed after the check: the correction still belongs to the printer that was checked.
    j.edtNumero->setText("BE02");
    j.Button2->click();
    EXPECT_EQ(Linhas(), (std::vector<std::string>{"1|10.1000|0.00|0.00|10.00", "2|10.0000|0.00|0.00|10.00"}));
}

TEST_F(Corrigir, NadaEscritoSemUmaVerificacaoCompleta) {
    Cupom(1, "'E'");
    Cupom(2, "'E'", "BE01", 0);
    Itens("(1, 1, 1, 10, 0, 0, 10, 'S'), (2, 2, 1, 10, 0, 0, 10, 'S'), (3, 2, 2, 10, 1, 1, 20, 'N')");
    j.Button1->click();
    DefinirDiferencas(banco, j, 1, Centavos(10), Centavos(10), Centavos(10), Centavos(10));
    j.Button1->click();
    const auto antes = Linhas();

    // A day without a reduction: its zeros against the totals of the day before must write nothing.
    j.DateTimePicker1->setDate(QDate(2017, 1, 14));
    j.Button1->click();
    j.Button2->click();
    EXPECT_EQ(Linhas(), antes);
    // Each "Filtrar" (the closing one of "Corrigir" too) says that the zeros are no check.
    const QString semReducao = SemReducaoNemCupom("BE01", "14/01/2017");
    EXPECT_EQ(caixas.Textos(), QStringList({semReducao, semReducao}));
    EXPECT_TRUE(caixas.Erros().empty()) << caixas.Textos().join("|").toStdString();

    // A Filtrar that stopped while adding the items leaves half totals: nothing is written either.
    j.DateTimePicker1->setDate(QDate(2017, 1, 13));
    banco.Executar("ALTER TABLE itens MODIFY valUn DOUBLE; INSERT INTO movimentacao "
                   "(idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov) VALUES "
                   "(3, 'CF', 'BE01', 3, 3, 'E'); INSERT INTO itens (idItem, idMovimentacao, qtde, valUn, "
                   "valAcrecimo, valDesconto, subTotal, cancelado) VALUES (4, 3, 1, 1e300, 0, 0, 0, 'N')");
    j.Button1->click();
    ASSERT_EQ(caixas.Erros().size(), 1);
    caixas.Limpar();
    j.Button2->click();
    EXPECT_EQ(caixas.Erros(), QStringList({"TCalculo.Arredondamento: \rInvalid floating point operation."}));
    EXPECT_EQ(banco.Linhas("SELECT idItem, valUn, valAcrecimo, valDesconto FROM itens WHERE idItem < 4 ORDER BY idItem"),
              (std::vector<std::string>{"1|10|0.00|0.00", "2|10|0.00|0.00", "3|10|1.00|1.00"}));
}

// A day of more COOs than one part of a read takes: the window plans, locks and writes it in parts,
// each on a connection of its own, and the final Filtrar shows every total agreeing.
TEST_F(JanelaComBanco, CorrigirUmDiaEmPartes) {
    FonteEmMemoria tabelas;
    CarregarDiaEmPartes(tabelas);
    CarregarTabelas(banco, tabelas);
    j.edtNumero->setText(kSerieEmPartes);
    j.DateTimePicker1->setDate(QDate(2017, 1, 13));
    j.Button1->click();
    ASSERT_TRUE(caixas.Todas().empty()) << caixas.Textos().join("|").toStdString();
    EXPECT_NE(Cores(j), QStringList({"verde", "verde", "verde", "verde", "verde"}));
    j.Button2->click();
    ASSERT_EQ(caixas.Confirmacoes().size(), 1);
    EXPECT_TRUE(caixas.Confirmacoes()[0].contains(QString::fromUtf8("Item 2978: 2,4 → 1,5")));
    ASSERT_EQ(caixas.Erros(), QStringList());
    EXPECT_EQ(banco.Linhas("SELECT valUn FROM itens WHERE idItem = 2978"), (std::vector<std::string>{"1.5000"}));
    EXPECT_EQ(Cores(j), QStringList({"verde", "verde", "verde", "verde", "verde"}));
    const std::vector<RegistroDeCorrecao> registros = ListarRegistros(PastaDeCorrecoes());
    ASSERT_EQ(registros.size(), 1u);
    EXPECT_EQ(registros.front().estado, EstadoDoRegistro::Aplicada);
}

// ---- The preview, the record and undoing ----

// Two coupons, one correction of each kind: cancellations on item 5, the rest on item 3.
class CorrecaoSegura : public Corrigir {
protected:
    void SetUp() override {
        Corrigir::SetUp();
        Cupom(1, "'E'");
        Cupom(2, "'C'");
        Itens("(1, 1, 3, 1, 0, 0, 3, 'N'), (2, 2, 0.5, 10, 0, 0, 5, 'N'), (3, 1, 1, 10, 1, 1, 10, 'N'),"
              "(4, 1, 2, 20, 2, 2, 40, 'N'), (5, 1, 0.25, 8, 0, 0, 2, 'S')");
        antes_ = Linhas();
    }
    void Preparar() {
        j.Button1->click();
        DefinirDiferencas(banco, j, 1, Centavos(10), Centavos(20), Centavos(30), Centavos(40));
        j.Button1->click();
        ASSERT_TRUE(caixas.Todas().empty()) << caixas.Textos().join("|").toStdString();
    }
    const std::vector<std::string> escrito_{"1|1.0000|0.00|0.00|3.00", "2|10.0000|0.00|0.00|5.00",
                                            "3|10.3000|1.30|1.20|10.00", "4|20.0000|2.00|2.00|40.00",
                                            "5|8.4000|0.00|0.00|2.00"};
    std::vector<std::string> antes_;
};

TEST_F(CorrecaoSegura, PreviaMostraCadaEscritaEOsTotaisAntesEDepois) {
    Preparar();
    j.Button2->click();
    ASSERT_EQ(caixas.Confirmacoes().size(), 1);
    const QStringList linhas = caixas.Confirmacoes()[0].split('\n');
    EXPECT_EQ(linhas[0], QString::fromUtf8("Correção do ECF BE01 em 13/01/2017 (Arredondamento)"));
    auto tem = [&](const char* texto) {
        return std::any_of(linhas.begin(), linhas.end(), [&](const QString& l) {
            return l.simplified() == QString::fromUtf8(texto);
        });
    };
    // The columns in words, not by their names in the table.
    EXPECT_TRUE(tem("5 1 1 preço unitário 8 → 8,4 Cancelamentos"));
    EXPECT_TRUE(tem("3 1 1 desconto 1 → 1,2 Descontos"));
    EXPECT_TRUE(tem("3 1 1 acréscimo 1 → 1,3 Acréscimos"));
    EXPECT_TRUE(tem("3 1 1 preço unitário 10 → 10,3 Líquido"));
    // Before: the window's totals; after: what the final Filtrar then shows.
    EXPECT_TRUE(tem("Cancelamentos 7,1 7 7,1"));
    EXPECT_TRUE(tem("Descontos 3,2 3 3,2"));
    EXPECT_FALSE(caixas.Confirmacoes()[0].contains("continua diferente"));
    EXPECT_EQ(Linhas(), escrito_);
    EXPECT_EQ(j.edtCan->text(), "7,1");
}

TEST_F(CorrecaoSegura, CancelarNaoGravaNemFiltra) {
    Preparar();
    caixas.Responder(false);
    j.edtVB->setText("marca");
    j.Button2->click();
    EXPECT_EQ(caixas.Confirmacoes().size(), 1);
    EXPECT_TRUE(caixas.Todas().empty()) << caixas.Textos().join("|").toStdString();
    EXPECT_EQ(Linhas(), antes_);
    EXPECT_EQ(j.edtVB->text(), "marca");
    EXPECT_TRUE(ListarRegistros(PastaDeCorrecoes()).empty() ||
                ListarRegistros(PastaDeCorrecoes()).front().plano.dia.serie != "BE01" ||
                ListarRegistros(PastaDeCorrecoes()).front().destino.banco != banco.Nome());
}

TEST_F(CorrecaoSegura, AvisosDaPrevia) {
    // The fields name another day, the table cannot roll back, and the other rule agrees.
    banco.Executar("ALTER TABLE itens DROP FOREIGN KEY itens_movimentacao; ALTER TABLE itens ENGINE = MyISAM");
    Preparar();
    j.DateTimePicker1->setDate(QDate(2017, 1, 14));
    caixas.Responder(false);
    j.Button2->click();
    ASSERT_EQ(caixas.Confirmacoes().size(), 1);
    const QString previa = caixas.Confirmacoes()[0];
    EXPECT_TRUE(previa.contains(QString::fromUtf8("Atenção: o número de fabricação, a data ou o IAT da janela mudaram")));
    EXPECT_TRUE(previa.contains(QString::fromUtf8("a tabela itens não tem transações")));
    EXPECT_FALSE(previa.contains("os totais conferem"));

    // A reduction made by truncation of items that only rounding brings to it.
    banco.Executar("ALTER TABLE itens ENGINE = InnoDB; UPDATE itens SET qtde = 0.336, valUn = 1 WHERE idItem = 1");
    j.DateTimePicker1->setDate(QDate(2017, 1, 13));
    j.rgIAT->SetItemIndex(1);
    j.Button1->click();
    DefinirDiferencas(banco, j, 1, Currency(), Currency(), Currency(), Currency());
    j.rgIAT->SetItemIndex(0);
    caixas.Limpar();
    j.Button1->click();
    j.Button2->click();
    ASSERT_EQ(caixas.Previas().size(), 1u);
    EXPECT_EQ(caixas.Previas()[0].avisos,
              QStringList({QString::fromUtf8("Nada a gravar: com Truncamento os totais conferem: mude o IAT e filtre de novo.")}));
    EXPECT_EQ(caixas.Previas()[0].mudarRegra, QString::fromUtf8("Mudar o IAT para Truncamento e filtrar"));
    EXPECT_FALSE(caixas.Previas()[0].corrigir);
}

TEST_F(CorrecaoSegura, RegistroGravadoAntesEDesfazerRestauraExatamente) {
    Preparar();
    j.Button2->click();
    ASSERT_EQ(Linhas(), escrito_);
    std::vector<RegistroDeCorrecao> registros = ListarRegistros(PastaDeCorrecoes());
    ASSERT_FALSE(registros.empty());
    const RegistroDeCorrecao& r = registros.front();
    EXPECT_EQ(r.estado, EstadoDoRegistro::Aplicada);
    EXPECT_EQ(r.destino.banco, banco.Nome());
    EXPECT_EQ(r.plano.dia.serie, "BE01");
    ASSERT_EQ(r.plano.alteracoes.size(), 4u);
    EXPECT_TRUE(ScriptDeDesfazer(r.plano).find("UPDATE itens SET valUn = 8.00 WHERE idItem = 5 AND valUn = 8.40;") !=
                std::string::npos);

    j.AbrirCorrecoes();
    TJanelaCorrecoes* lista = j.JanelaDeCorrecoes();
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(Celula(lista->tabela, 0, "ID"), QString::fromStdString(r.id));
    EXPECT_EQ(Celula(lista->tabela, 0, "Tipo"), "normal");
    // The time as the window writes days: "16/12/2026 05:25".
    EXPECT_EQ(Celula(lista->tabela, 0, "Quando"),
              QString::fromStdString(r.quando.substr(8, 2) + "/" + r.quando.substr(5, 2) + "/" + r.quando.substr(0, 4) +
                                     " " + r.quando.substr(11, 5)));
    EXPECT_EQ(Celula(lista->tabela, 0, "Banco"), QString::fromStdString(banco.Nome()));
    EXPECT_EQ(Celula(lista->tabela, 0, "Alterações"), "4");
    EXPECT_EQ(Celula(lista->tabela, 0, "Selo"), "confere");
    EXPECT_TRUE(lista->alteracoes->toPlainText().contains(QString::fromUtf8("Item 5  CCF 1  COO 1  valUn  8 → 8,4")));
    caixas.Limpar();
    lista->btnDesfazer->click();
    EXPECT_EQ(caixas.Confirmacoes().size(), 1);
    EXPECT_EQ(caixas.Textos(), QStringList({QString::fromStdString("Correção " + r.id +
                                                                   " desfeita: 4 valores de volta no ECF BE01 em 13/01/2017.")}));
    EXPECT_EQ(Linhas(), antes_);
    EXPECT_EQ(LerRegistro(PastaDeCorrecoes(), r.id).estado, EstadoDoRegistro::Desfeita);
    EXPECT_FALSE(lista->btnDesfazer->isEnabled());
    // Filtrar ran for the day of the correction.
    EXPECT_EQ(j.edtCan->text(), "7");
}

// "Correções" lists an unreadable file of the folder by name, with why under the table, and offers
// no "Desfazer" for it; an altered record is listed by its id as "alterado", and its "Desfazer"
// asks first in a confirmation of its own that names it so.
TEST_F(CorrecaoSegura, CorrecoesListaArquivosIlegiveisEAlterados) {
    Preparar();
    j.Button2->click();
    const std::string id = ListarRegistros(PastaDeCorrecoes()).front().id;
    QFile registro(QString::fromStdString(PastaDeCorrecoes() + "/" + id + ".json"));
    ASSERT_TRUE(registro.open(QIODevice::ReadOnly));
    const QByteArray texto = registro.readAll();
    const struct {
        const char* arquivo;
        QByteArray conteudo;
        const char* listado;  // in the first column
        const char* coluna;
        const char* texto;    // under that column
        bool desfazer;
        const char* motivo;
    } casos[] = {
        {"29991231-235958.json", QByteArray(texto).replace("\"quando\": \"", "\"quando\": \"1"), "29991231-235958", "Selo",
         "alterado", true, "Registro alterado fora do programa ou de outra instalação:"},
        {"29991231-235959.json", texto.left(40), "29991231-235959.json", "Estado", "ilegível", false,
         "registro ilegível: não é JSON válido"},
    };
    for (const auto& c : casos) {
        QFile f(QString::fromStdString(PastaDeCorrecoes() + "/" + c.arquivo));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.conteudo);
    }
    j.AbrirCorrecoes();
    TJanelaCorrecoes* lista = j.JanelaDeCorrecoes();
    ASSERT_NE(lista, nullptr);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.arquivo);
        const auto achados = lista->tabela->findItems(QString::fromUtf8(c.listado), Qt::MatchExactly);
        ASSERT_EQ(achados.size(), 1);
        const int linha = achados[0]->row();
        EXPECT_EQ(achados[0]->column(), 0);
        EXPECT_EQ(Celula(lista->tabela, linha, c.coluna), QString::fromUtf8(c.texto));
        lista->tabela->selectRow(linha);
        EXPECT_EQ(lista->btnDesfazer->isEnabled(), c.desfazer);
        EXPECT_TRUE(lista->alteracoes->toPlainText().contains(QString::fromUtf8(c.motivo)))
            << lista->alteracoes->toPlainText().toStdString();
        if (c.desfazer) {
            caixas.Limpar();
            caixas.Responder(false);
            lista->btnDesfazer->click();
            EXPECT_EQ(caixas.TitulosDasConfirmacoes(), QStringList({QString::fromUtf8("Desfazer correção sem selo")}));
            ASSERT_EQ(caixas.Confirmacoes().size(), 1);
            const QString& pergunta = caixas.Confirmacoes()[0];
            EXPECT_TRUE(pergunta.contains(QString::fromUtf8(c.motivo))) << pergunta.toStdString();
            EXPECT_TRUE(pergunta.contains(QString::fromUtf8("Confira cada um na base antes de desfazê-la."))) << pergunta.toStdString();
            EXPECT_TRUE(caixas.Todas().empty()) << caixas.Textos().join("|").toStdString();
            EXPECT_EQ(Linhas(), escrito_);
        }
        QFile::remove(QString::fromStdString(PastaDeCorrecoes() + "/" + c.arquivo));
    }
    // The good record is still listed first, and can be undone.
    lista->Atualizar();
    lista->tabela->selectRow(0);
    EXPECT_EQ(Celula(lista->tabela, 0, "Estado"), "aplicada");
    EXPECT_TRUE(lista->btnDesfazer->isEnabled());
}

// A record sealed as earlier versions sealed it: "Correções" lists it "sem selo desta instalação",
// and its "Desfazer" asks in "Desfazer correção sem selo", the warning above every value; cancelled
// nothing is written, confirmed it is undone like any other.
TEST_F(CorrecaoSegura, DesfazerSemSeloPedeSuaPropriaConfirmacao) {
    Preparar();
    j.Button2->click();
    ASSERT_EQ(Linhas(), escrito_);
    const std::string id = ListarRegistros(PastaDeCorrecoes()).front().id;
    const std::string arquivo = PastaDeCorrecoes() + "/" + id + ".json";
    QFile f(QString::fromStdString(arquivo));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::string antigo = SeladoComoAntes(nlohmann::json::parse(f.readAll().toStdString()));
    f.close();
    std::ofstream(arquivo) << antigo;

    j.AbrirCorrecoes();
    TJanelaCorrecoes* lista = j.JanelaDeCorrecoes();
    ASSERT_NE(lista, nullptr);
    lista->tabela->selectRow(0);
    EXPECT_EQ(Celula(lista->tabela, 0, "ID"), QString::fromStdString(id));
    EXPECT_EQ(Celula(lista->tabela, 0, "Selo"), QString::fromUtf8("sem selo desta instalação"));
    EXPECT_EQ(Celula(lista->tabela, 0, "Tipo"), QString::fromUtf8("não registrado"));
    EXPECT_TRUE(lista->btnDesfazer->isEnabled());
    for (const bool confirma : {false, true}) {
        SCOPED_TRACE(confirma ? "confirmed" : "cancelled");
        caixas.Limpar();
        caixas.Responder(confirma);
        lista->btnDesfazer->click();
        EXPECT_EQ(caixas.TitulosDasConfirmacoes(), QStringList({QString::fromUtf8("Desfazer correção sem selo")}));
        ASSERT_EQ(caixas.Confirmacoes().size(), 1);
        const QStringList linhas = caixas.Confirmacoes()[0].split('\n');
        ASSERT_GE(linhas.size(), 4);
        EXPECT_EQ(linhas[0], QString::fromStdString("Desfazer a correção " + id + "?"));
        EXPECT_EQ(linhas[2], QString::fromUtf8("Registro sem selo desta instalação:"));
        EXPECT_TRUE(linhas[3].startsWith(QString::fromUtf8("selado por uma versão anterior do programa, sem chave")))
            << linhas[3].toStdString();
        EXPECT_TRUE(caixas.Confirmacoes()[0].contains(QString::fromUtf8("5                1       1  preço unitário           8,4 → 8")))
            << caixas.Confirmacoes()[0].toStdString();
        EXPECT_EQ(Linhas(), confirma ? antes_ : escrito_);
    }
    const RegistroDeCorrecao depois = LerRegistro(PastaDeCorrecoes(), id);
    EXPECT_EQ(depois.estado, EstadoDoRegistro::Desfeita);
    EXPECT_EQ(depois.selo, SeloDoRegistro::SemSeloDestaInstalacao);
    EXPECT_EQ(Celula(lista->tabela, 0, "Estado"), "desfeita");
    EXPECT_FALSE(lista->btnDesfazer->isEnabled());
}

TEST_F(CorrecaoSegura, DesfazerRecusaLinhaMudadaOuOutroBanco) {
    Preparar();
    j.Button2->click();
    const std::string id = ListarRegistros(PastaDeCorrecoes()).front().id;
    banco.Executar("UPDATE itens SET valDesconto = 5 WHERE idItem = 3");
    caixas.Limpar();
    j.DesfazerCorrecao(id);
    ASSERT_EQ(caixas.Erros().size(), 1);
    EXPECT_TRUE(caixas.Erros()[0].contains(QString::fromUtf8("Nada foi desfeito")));
    EXPECT_TRUE(caixas.Erros()[0].contains(QString::fromUtf8("Item 3 (CCF 1, COO 1), desconto: não tem 1,2")));
    EXPECT_FALSE(caixas.Erros()[0].contains("Item 5"));
    std::vector<std::string> esperado = escrito_;
    esperado[2] = "3|10.3000|1.30|5.00|10.00";
    EXPECT_EQ(Linhas(), esperado);
    EXPECT_EQ(LerRegistro(PastaDeCorrecoes(), id).estado, EstadoDoRegistro::Aplicada);

    BancoDeTeste outro;
    outro.CriarTabelas();
    j.edtDBDestino->setText(QString::fromStdString(outro.Nome()));
    caixas.Limpar();
    j.DesfazerCorrecao(id);
    ASSERT_EQ(caixas.Erros().size(), 1);
    EXPECT_TRUE(caixas.Erros()[0].contains(QString::fromStdString("/" + banco.Nome() + ", não em "))) << caixas.Erros()[0].toStdString();
    // Refused before it asks, and before it connects to the other database.
    EXPECT_TRUE(caixas.Confirmacoes().empty()) << caixas.Confirmacoes().join("|").toStdString();
    EXPECT_EQ(j.ZConnection1.dados.destino.banco, banco.Nome());
    EXPECT_EQ(Linhas(), esperado);
}

TEST_F(CorrecaoSegura, LinhaMudadaDepoisDaPreviaDesfazTudo) {
    Preparar();
    // Another session changes item 3 while the user reads the preview.
    const Previa anterior = TrocarPrevia([&](const PreviaDaCorrecao&) {
        banco.Executar("UPDATE itens SET valUn = 11 WHERE idItem = 3");
        return RespostaDaPrevia::Corrigir;
    });
    j.Button2->click();
    TrocarPrevia(anterior);
    std::vector<std::string> esperado = antes_;
    esperado[2] = "3|11.0000|1.00|1.00|10.00";
    EXPECT_EQ(Linhas(), esperado);
    const RegistroDeCorrecao r = ListarRegistros(PastaDeCorrecoes()).front();
    EXPECT_EQ(r.estado, EstadoDoRegistro::NaoAplicada);
}

TEST_F(CorrecaoSegura, LinhaApagadaDepoisDaPreviaNaoGravaNada) {
    Preparar();
    QStringList erros;
    const Previa previaAnterior = TrocarPrevia([&](const PreviaDaCorrecao&) {
        banco.Executar("DELETE FROM itens WHERE idItem = 3");
        return RespostaDaPrevia::Corrigir;
    });
    const Caixa anterior = TrocarCaixa([&](TipoCaixa tipo, const QString&, const QString& texto) {
        if (tipo == TipoCaixa::Erro) erros << texto;
        return true;
    });
    j.Button2->click();
    TrocarCaixa(anterior);
    TrocarPrevia(previaAnterior);
    // The rows the plan was read from are read again, locked, before the first write.
    EXPECT_EQ(erros, QStringList({QString::fromUtf8(kDadosMudaram)}));
    EXPECT_EQ(banco.Linhas("SELECT idItem, valUn FROM itens ORDER BY idItem"),
              (std::vector<std::string>{"1|1.0000", "2|10.0000", "4|20.0000", "5|8.0000"}));
}

TEST_F(CorrecaoSegura, PastaDeRegistrosSemEscritaNaoGravaNada) {
    Preparar();
    QTemporaryFile arquivo;
    ASSERT_TRUE(arquivo.open());
    const QByteArray dados = qgetenv("XDG_DATA_HOME");
    // A file where the folder should be: nothing can be created under it, not even as root.
    qputenv("XDG_DATA_HOME", arquivo.fileName().toLocal8Bit());
    j.Button2->click();
    qputenv("XDG_DATA_HOME", dados);
    ASSERT_EQ(caixas.Erros().size(), 1);
    EXPECT_TRUE(caixas.Erros()[0].startsWith(QString::fromUtf8("Não foi possível gravar o registro da correção ")))
        << caixas.Erros()[0].toStdString();
    EXPECT_EQ(Linhas(), antes_);
}

TEST_F(CorrecaoSegura, TabelaSemChavePrimariaRecebeAsMesmasEscritas) {
    banco.Executar("ALTER TABLE itens MODIFY idItem INT NOT NULL, DROP PRIMARY KEY");
    Preparar();
    j.Button2->click();
    EXPECT_TRUE(caixas.Erros().empty()) << caixas.Erros().join("|").toStdString();
    EXPECT_EQ(Linhas(), escrito_);
}

// After "Corrigir" the status line names the record; "Desfazer" shows what it will write back and
// asks first, writes nothing when cancelled, and says what it did.
TEST_F(CorrecaoSegura, DesfazerPerguntaAntesEDizOQueFez) {
    Preparar();
    j.Button2->click();
    ASSERT_EQ(Linhas(), escrito_);
    const QString id = QString::fromStdString(ListarRegistros(PastaDeCorrecoes()).front().id);
    EXPECT_EQ(j.lblSituacao->text(), QString::fromUtf8("Correção aplicada; registro %1 (Correções… para desfazê-la).").arg(id));

    QStringList titulos;
    const Caixa anterior = TrocarCaixa([&](TipoCaixa tipo, const QString& titulo, const QString&) {
        if (tipo == TipoCaixa::Confirmacao) titulos << titulo;
        return false;
    });
    j.DesfazerCorrecao(id.toStdString());
    TrocarCaixa(anterior);
    EXPECT_EQ(titulos, QStringList({QString::fromUtf8("Desfazer correção")}));
    EXPECT_EQ(Linhas(), escrito_);
    EXPECT_EQ(LerRegistro(PastaDeCorrecoes(), id.toStdString()).estado, EstadoDoRegistro::Aplicada);

    caixas.Limpar();
    caixas.Responder(false);
    j.DesfazerCorrecao(id.toStdString());
    ASSERT_EQ(caixas.Confirmacoes().size(), 1);
    EXPECT_TRUE(caixas.Todas().empty()) << caixas.Textos().join("|").toStdString();
    const QStringList linhas = caixas.Confirmacoes()[0].split('\n');
    ASSERT_GE(linhas.size(), 3);
    EXPECT_EQ(linhas[0], QString::fromUtf8("Desfazer a correção %1?").arg(id));
    EXPECT_TRUE(linhas[1].startsWith(QString::fromUtf8("ECF BE01 em 13/01/2017 (Arredondamento), corrigido em ")))
        << linhas[1].toStdString();
    EXPECT_TRUE(linhas[2].endsWith(QString::fromStdString("/" + banco.Nome() + "."))) << linhas[2].toStdString();
    // Each row: its value now, then the value it gets back.
    QStringList escritas;
    for (const QString& l : linhas)
        if (l.contains(QString::fromUtf8("→"))) escritas << l.simplified();
    EXPECT_EQ(escritas, QStringList({QString::fromUtf8("Item CCF COO Coluna Agora → Volta a"),
                                     QString::fromUtf8("5 1 1 preço unitário 8,4 → 8"), QString::fromUtf8("3 1 1 desconto 1,2 → 1"),
                                     QString::fromUtf8("3 1 1 acréscimo 1,3 → 1"), QString::fromUtf8("3 1 1 preço unitário 10,3 → 10")}));
    EXPECT_EQ(Linhas(), escrito_);

    caixas.Limpar();
    caixas.Responder(true);
    j.DesfazerCorrecao(id.toStdString());
    const QString feito = QString::fromUtf8("Correção %1 desfeita: 4 valores de volta no ECF BE01 em 13/01/2017.").arg(id);
    EXPECT_EQ(caixas.Mensagens(), QStringList({feito}));
    EXPECT_EQ(j.lblSituacao->text(), feito);
    EXPECT_EQ(Linhas(), antes_);
}

// The status line says the last action on what the window shows: a correction until the next
// "Filtrar" or change of a field, an error instead of what came before it, the undoing of the
// correction until the next "Filtrar"; between them, what the totals on screen are.
TEST_F(CorrecaoSegura, SituacaoDizSoAUltimaAcao) {
    Preparar();
    const QString descricao = j.lblSituacao->text();
    ASSERT_TRUE(descricao.startsWith(QString::fromUtf8("ECF BE01 em 13/01/2017 (Arredondamento), CRZ 1, COO "))) << descricao.toStdString();
    ASSERT_TRUE(descricao.endsWith(QString::fromUtf8("5 totais diferem."))) << descricao.toStdString();
    j.Button2->click();
    const QString id = QString::fromStdString(ListarRegistros(PastaDeCorrecoes()).front().id);
    const QString aplicada = QString::fromUtf8("Correção aplicada; registro %1 (Correções… para desfazê-la).").arg(id);
    const QString corrigido = QString::fromUtf8("ECF BE01 em 13/01/2017 (Arredondamento), CRZ 1, COO 0 a 49: os cinco totais conferem.");
    const QString semReducao = SemReducaoNemCupom("BE01", "14/01/2017");
    const QString desfeita = QString::fromUtf8("Correção %1 desfeita: 4 valores de volta no ECF BE01 em 13/01/2017.").arg(id);
    const struct {
        const char* passo;
        std::function<void()> fazer;
        QString situacao;  // empty: an error's
    } passos[] = {
        {"after Corrigir", [] {}, aplicada},
        {"a field changed", [&] { j.CheckBox1->setChecked(true); }, corrigido},
        {"Filtrar again", [&] { j.Button1->click(); }, corrigido},
        {"another day", [&] {
             j.DateTimePicker1->setDate(QDate(2017, 1, 14));
             j.Button1->click();
         }, semReducao},
        {"a wrong password", [&] {
             j.DateTimePicker1->setDate(QDate(2017, 1, 13));
             j.edtSenhaDestino->setText("errada");
             j.Button1->click();
         }, {}},
        {"undone", [&] {
             Conectar(j, banco);
             j.DesfazerCorrecao(id.toStdString());
         }, desfeita},
        {"Filtrar after it", [&] { j.Button1->click(); }, descricao},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.passo);
        p.fazer();
        if (p.situacao.isEmpty()) {
            EXPECT_TRUE(j.lblSituacao->text().startsWith(QString::fromUtf8("Erro: "))) << j.lblSituacao->text().toStdString();
            EXPECT_FALSE(j.lblSituacao->text().contains(QString::fromUtf8("Correção"))) << j.lblSituacao->text().toStdString();
        } else {
            EXPECT_EQ(j.lblSituacao->text(), p.situacao);
        }
    }
}

// "Correções" shows each column whole, the state included, and closes with Escape or "Fechar".
TEST_F(CorrecaoSegura, CorrecoesColunasInteirasFechaComEscape) {
    Preparar();
    j.Button2->click();
    j.AbrirCorrecoes();
    TJanelaCorrecoes* lista = j.JanelaDeCorrecoes();
    ASSERT_NE(lista, nullptr);
    QApplication::setActiveWindow(lista);
    ASSERT_TRUE(QTest::qWaitForWindowActive(lista));
    const QTableWidget* t = lista->tabela;
    ASSERT_GT(t->rowCount(), 0);
    EXPECT_EQ(Celula(t, 0, "Estado"), "aplicada");
    for (int c = 0; c < t->columnCount(); ++c) {
        SCOPED_TRACE(t->horizontalHeaderItem(c)->text().toStdString());
        EXPECT_GE(t->columnWidth(c), static_cast<const QAbstractItemView*>(t)->sizeHintForColumn(c));
        EXPECT_GT(t->columnWidth(c), t->fontMetrics().horizontalAdvance(t->item(0, c)->text()));
        EXPECT_GE(t->columnWidth(c), t->horizontalHeader()->sectionSizeHint(c));
    }
    // The window opens wide enough for the whole table, unless the screen is narrower.
    EXPECT_TRUE(t->horizontalHeader()->length() <= t->viewport()->width() ||
                lista->width() >= lista->screen()->availableGeometry().width())
        << t->horizontalHeader()->length() << " " << t->viewport()->width() << " " << lista->width();

    QTest::keyClick(lista->tabela, Qt::Key_Escape);
    EXPECT_FALSE(lista->isVisible());
    j.AbrirCorrecoes();
    EXPECT_TRUE(lista->isVisible());
    EXPECT_EQ(lista->btnFechar->text(), "Fechar");
    lista->btnFechar->click();
    EXPECT_FALSE(lista->isVisible());
}

}  // namespace

namespace {

// The preview as a person sees it: the warnings first, wrapped and in bold, however long; the table
// as wide as its longest line; "Corrigir mesmo assim" never the default button.
TEST(PreviaDaCorrecao, AvisosEmNegritoAcimaDaTabelaLargaOBastante) {
    const Previa padrao = TrocarPrevia({});
    TrocarPrevia(padrao);
    PreviaDaCorrecao p;
    p.titulo = "Correção do ECF BE01 em 13/01/2017 (Arredondamento)";
    p.avisos << QString::fromUtf8("Atenção: o número de fabricação, a data ou o IAT da janela mudaram desde o último "
                                  "\"Filtrar\"; a correção é a do ECF e dia acima.")
                    .repeated(3);
    p.causas << QString::fromUtf8("VB: 2 são do cupom CCF 5, que falta na base; a correção não recria cupons.");
    p.tabela << QString("Item").leftJustified(120, '.') << "1";
    p.forcar = true;
    bool visto = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialogo = QApplication::activeModalWidget();
        ASSERT_NE(dialogo, nullptr);
        dialogo->adjustSize();
        const QList<QLabel*> avisos = dialogo->findChildren<QLabel*>("aviso");
        ASSERT_EQ(avisos.size(), 1);
        EXPECT_TRUE(avisos[0]->wordWrap());
        EXPECT_TRUE(avisos[0]->font().bold());
        QPlainTextEdit* tabela = dialogo->findChild<QPlainTextEdit*>();
        ASSERT_NE(tabela, nullptr);
        // Above the table, and no wider than the dialog.
        EXPECT_LT(avisos[0]->geometry().top(), tabela->geometry().top());
        EXPECT_LE(avisos[0]->width(), dialogo->width());
        EXPECT_GE(tabela->minimumWidth(), tabela->fontMetrics().horizontalAdvance(p.tabela[0]));
        for (QPushButton* b : dialogo->findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8("Corrigir mesmo assim")) {
                EXPECT_FALSE(b->isDefault());
                EXPECT_FALSE(b->autoDefault());
                visto = true;
            }
        QTest::keyClick(dialogo, Qt::Key_Escape);
    });
    EXPECT_EQ(padrao(p), RespostaDaPrevia::Cancelar);
    EXPECT_TRUE(visto);
}

}  // namespace
