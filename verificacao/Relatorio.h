#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "Periodo.h"

// Texts of a period's rows shared by every report, so that the command line and the window write
// the same columns with the same values.

// Money as an exact decimal text with at least two decimals and `separador` as the decimal
// mark, no thousands separator: "-1234,5" with ',' is "-1234,50". Never through a double.
std::string DecimalExato(Currency c, char separador);
// "AAAA-MM-DD".
std::string TextoIso(std::chrono::year_month_day d);
// "DD/MM/AAAA".
std::string TextoBrasileiro(std::chrono::year_month_day d);
// The verdict's key in CSV and JSON: "igual", "maior" (the items add up to more than the
// reduction) or "menor".
const char* NomeDoVeredito(Veredito v);
// The verdict as a sentence for people: "igual", "os itens somam mais que a redução" or "os itens
// somam menos que a redução".
const char* FraseDoVeredito(Veredito v);
// "confere", "diverge", "sem redução" or "erro".
const char* SituacaoDoDia(const DiaDoPeriodo& d);
// The day's colour in a calendar: Igual when all five agree, otherwise the verdict of the total
// with the largest difference (the first of equal ones).
Veredito VereditoDoDia(const Resultado& r);
// A day a technician has to look at: it differs, has missing coupons or ended in an error.
bool Divergente(const DiaDoPeriodo& d);
// The missing coupon numbers of both passes, each once, in order, separated by blanks.
std::string TextoCcfsFaltando(const Resultado& r);
// The rule column: the rule used and, under Automático, what was found ("Truncamento (auto: Truncamento)").
std::string TextoDaRegra(const DiaDoPeriodo& d);

// A total's key in CSV headers and JSON: "vb", "canc", "desc", "acres", "liquido".
const char* ChaveDoTotal(Total k);
// One CSV field, quoted (RFC 4180) when it holds ';', '"' or a line break.
std::string CampoCsv(const std::string& s);
// The missing coupon numbers of both passes, each once, in order: both name a coupon lost with its items.
std::vector<std::int64_t> CcfsFaltando(const Resultado& r);

// CSV as Brazilian spreadsheets open it (RFC 4180 quoting, ';' between fields, ',' as the decimal
// mark), one line each, ending in CRLF.
std::string CabecalhoCsv();
std::string LinhaCsv(const DiaDoPeriodo& d);
