#pragma once

#include <string>
#include <vector>

#include "Correcao.h"

// The words of a correction: its plan's causes, warnings and refusal, its preview, and the errors
// a corrector raises, as the window and the command line show them.

// What a corrector says when the printer-day is being corrected elsewhere, and when the data
// changed between the plan's read and its writes.
inline constexpr const char* kOutraCorrecao = "Outra correção deste ECF neste dia está em andamento; tente de novo.";
inline constexpr const char* kDadosMudaram =
    "Os dados do dia mudaram desde a leitura; nada foi gravado. Filtre de novo.";

// The total's name as the window labels it: "Cancelamentos", "Descontos", "Acréscimos", "Líquido",
// "VB". A record keeps each write's total by this name: never reworded.
const char* NomeDoTotal(Total t);
// What a column of an item holds, in the words of the people who read a plan: "preço unitário",
// "desconto", "acréscimo", "quantidade", "cancelado". The column's own name (NomeDaColuna) stays
// where it is data: the record, its undo script, CSV and JSON.
const char* PalavraDaColuna(ColunaItem c);
// A value written to column `c`: money as the window writes it; the cancel flag "S" or "N".
std::string TextoDoValor(ColunaItem c, Currency v);

// Why a write takes its row and value: "o preço habitual do produto 1005 (37 outros itens do
// dia)", "o valor do arquivo da impressora"; "" for the first row that qualifies.
std::string TextoDoMotivo(const Alteracao& a);
// Why the plan writes nothing, a sentence that starts in lower case (after "Nada a gravar: "); ""
// where it refuses nothing.
std::string TextoDaRecusa(const PlanoDeCorrecao& plano);
// One line of "Por que difere".
std::string TextoDaCausa(const CausaDoPlano& c);
std::vector<std::string> CausasEmTexto(const PlanoDeCorrecao& plano);
// One warning of the plan, a sentence; and all of them.
std::string TextoDoAviso(const AvisoDoPlano& a);
std::vector<std::string> AvisosDoPlano(const PlanoDeCorrecao& plano);
// Every warning of the preview, then of the plan, each a sentence: what a forced correction leaves
// differing, the refusal, the other rule that agrees, a table without transactions.
std::vector<std::string> AvisosDaPrevisao(const PlanoDeCorrecao& plano, const PrevisaoDeCorrecao& previsao);

// The errors of a correction's writes: an item of a table without a key that is not one row, and
// an item that changed after the plan's read.
std::string TextoDoItemNaoUnico(IdItem idItem);
std::string TextoDoItemMudou(IdItem idItem);
// A correction from the printer's file `nome` of a printer-day the file has no reduction of.
std::string TextoDoArquivoSemODia(const std::string& nome, const DiaDeEcf& dia);

// The preview's parts: its title (printer, day, rule); the table of writes (item, CCF, COO,
// column, old → new, total moved), the five totals before and after, and the totals the plan
// still leaves differing. Money as the window writes it.
std::string TituloDaPrevisao(const PlanoDeCorrecao& plano);
std::vector<std::string> TabelaDaPrevisao(const PlanoDeCorrecao& plano, const PrevisaoDeCorrecao& previsao);
// The whole preview as text lines: the title, the warnings, "Por que difere" with the causes, the table.
std::vector<std::string> LinhasDaPrevisao(const PlanoDeCorrecao& plano, const PrevisaoDeCorrecao& previsao);
