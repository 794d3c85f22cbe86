#pragma once

#include <QString>
#include <QStringList>

#include "Inicio.h"

class QWidget;

// Two printers; BE01 has the day 13/01/2017 with items that differ from its reduction in every
// way a verdict can (gross sales above, cancellations below, the rest equal) and coupon CCF 2
// missing, BE02 only a day.
inline constexpr const char* kDadosDeUso = R"(
INSERT INTO reducoes (idReducao, idEcf, numFabricacao, dtMovimento, CRZ, COO, gt, gtInicial)
 VALUES (1, 1, 'BE01', '2017-01-12', 1, 9, 100, 0), (2, 1, 'BE01', '2017-01-13', 2, 100, 200, 100),
 (3, 2, 'BE02', '2017-01-05', 1, 40, 10, 0);
INSERT INTO totalizadores (idReducao, codTotalizador, valor) VALUES (2, 'Can-T', 12.50);
INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov)
 VALUES (1, 'CF', 'BE01', 10, 1, 'E'), (2, 'CF', 'BE01', 11, 3, 'E');
INSERT INTO itens (idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, cancelado) VALUES (1, 1, 100.05, 0, 0, 'N'))";
// BE01's reduction of 13/01 as the window shows it.
inline const QStringList kEcfDeUso{"100", "12,5", "0", "0", "87,5"};

// The file where the window keeps its settings, under the run's own configuration folder.
QString ArquivoDeConfiguracoes();
// The settings kept by an earlier test, gone.
void EsquecerConfiguracoes();
// What the command line asks of the start; raises Erro with the parser's text.
OpcoesDeInicio Opcoes(const QStringList& argumentos);
// Shows the window as the active one, as a user has it in front of them.
void MostrarAtiva(QWidget& janela);
