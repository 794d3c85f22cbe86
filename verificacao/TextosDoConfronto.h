#pragma once

#include <optional>
#include <string>

#include "Confronto.h"

// Texts of a confrontation's findings shared by every view of it, so that the window's tables and
// its CSV read as the command line writes them.

// "redução", "cupom", "item".
const char* NomeDoNivel(NivelDoAchado n);
// The finding's kind with the total it is about: "total da redução (VB)".
std::string NomeCompletoDoAchado(const Achado& a);
// One of a finding's two values as the user reads it: counters as integers, a cancellation in
// words, money and quantities as exact decimals with `separador`; "" for none.
std::string TextoDoValor(const Achado& a, const std::optional<Currency>& v, char separador);
// Whether the finding moves any of the five totals: it explains part of "Filtrar"'s difference.
bool MoveTotais(const Achado& a);

// "12 reduções confrontadas: 11 conferem, 1 com diferenças; 3 achados."
std::string ResumoDoConfronto(const Confronto& c);

// The confrontation as CSV (';' between fields, ',' as the decimal mark, CRLF): a header and one
// line per finding.
std::string CsvDoConfronto(const Confronto& c);
