#pragma once

#include <optional>
#include <string>

#include "Confronto.h"

// Texts of a confrontation's findings shared by every view of it, so that the window's tables and
// its CSV read as the command line writes them.

// The kind as the user reads it: "cupom falta no banco", "valor unitário"…
const char* NomeDoAchado(TipoDeAchado t);
// "redução", "cupom", "item".
const char* NomeDoNivel(NivelDoAchado n);
// The finding's kind with the total it is about: "total da redução (VB)".
std::string NomeCompletoDoAchado(const Achado& a);
// One of a finding's two values as the user reads it: counters as integers, a cancellation in
// words, money and quantities as exact decimals with `separador`; "" for none.
std::string TextoDoValor(const Achado& a, const std::optional<Currency>& v, char separador);
// The finding as a phrase, where it is and both values: "cupom COO 107: desconto no subtotal 1,00
// no arquivo, 0,50 nos itens", "cupom COO 108 item 2: valor unitário 3,79 no arquivo, 4,69 no banco",
// "cupom COO 185: falta no banco". Money with the decimal comma.
std::string FraseDoAchado(const Achado& a);
// A reduction's findings counted by kind: "1 cupom falta no banco, 3 itens faltam no banco"; ""
// for none. The reduction's absence on either side is its situation, not counted.
std::string ResumoDosAchados(const DiaConfrontado& d);
// Whether the finding moves any of the five totals: it explains part of "Filtrar"'s difference.
bool MoveTotais(const Achado& a);

// Why a reduction's findings do not add up to "Filtrar"'s difference, joined by "; ": "o arquivo não
// tem esta redução"; "" when they do.
std::string TextoDeNaoSomar(const DiaConfrontado& d);

// What the confrontation says of the printer's file it cannot read: "<caminho>: não foi possível ler o arquivo".
std::string TextoDoArquivoIlegivel(const std::string& caminho);

// "12 reduções confrontadas: 11 conferem, 1 com diferenças; 3 achados; 2 totais guardados de cupons à
// parte", without the full stop.
std::string ResumoDoConfronto(const Confronto& c);

// The confrontation as CSV (';' between fields, ',' as the decimal mark, CRLF): a header and one
// line per finding, each reduction's stored coupon totals that differ after its findings.
std::string CsvDoConfronto(const Confronto& c);
