#pragma once

#include <QPushButton>

#include "JanelaDetalhes.h"
#include "Unit1.h"

// BE01's 13/01/2017 of the details window's tests, as INSERTs the server and the in-memory tables
// both take. The range is COO 10 to 99. Coupon CCF 3 is lost; document COO 14 is marked "M"; item
// 9's stored subtotal is 3,00.
inline constexpr const char* kDiaDosDetalhes = R"(
INSERT INTO reducoes (idReducao, idEcf, numFabricacao, dtMovimento, CRZ, COO, gt, gtInicial)
 VALUES (1, 1, 'BE01', '2017-01-12', 1, 9, 100, 0), (2, 1, 'BE01', '2017-01-13', 2, 100, 143.5, 100);
INSERT INTO totalizadores (idReducao, codTotalizador, valor) VALUES (2, 'Can-T', 0), (2, 'DT', 0.5), (2, 'AT', 0);
INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov) VALUES
 (1, 'CF', 'BE01', 10, 1, 'E'), (2, 'CF', 'BE01', 11, 2, 'E'),
 (3, 'CF', 'BE01', 12, 4, 'E'), (4, 'CF', 'BE01', 14, 5, 'M');
INSERT INTO itens (idItem, idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, subTotal, cancelado) VALUES
 (1, 1, 2, 10, 0, 0, 20, 'N'), (5, 2, 1, 5.5, 0, 0.5, 5, 'N'), (9, 3, 1, 3.4, 0, 0, 3, 'N'), (10, 4, 1, 7, 0, 0, 7, 'N'))";

// "Detalhes…" pressed: the window's one details window.
inline JanelaDetalhes* AbrirDetalhes(TForm1& j) {
    j.btnDetalhes->click();
    return j.findChild<JanelaDetalhes*>();
}
