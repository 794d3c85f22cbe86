#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Periodo.h"
#include "Textos.h"

// Texts of a period's rows shared by every report, so that the command line and the window write
// the same columns with the same values.

// What a day without a reduction is, for people: "Nenhuma Redução Z do ECF X em DD/MM/AAAA: " and
// the reading of ExplicarSemReducao, with what to do about it.
std::string TextoSemReducao(const DiaDeEcf& dia, const DiaSemReducao& s);
// The reading alone, as a period's row or the command line's state says it after "sem redução".
std::string FraseSemReducao(const DiaSemReducao& s);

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
// "nenhuma", "Arredondamento", "Truncamento", "ambas".
const char* NomeDaRegraEncontrada(RegraEncontrada r);
// "confere", "diverge", "sem redução", "fechado", "sem redução (fechado?)", "não verificado" or "erro".
const char* SituacaoDoDia(const DiaDoPeriodo& d);
// The text of the error that ended the day's check; "" without one.
std::string TextoDoErroDoDia(const DiaDoPeriodo& d);
// "redução faltando: CRZ 427 não está na base", "reduções faltando: CRZ 421 a 423 não estão na
// base"; "" when none is missing before the day's reduction.
std::string TextoDasReducoesFaltando(const DiaDoPeriodo& d);
// The missing coupon numbers of both passes, each once, in order, separated by blanks.
std::string TextoCcfsFaltando(const Resultado& r);
// The rule column: the rule used and, under Automático, what was found ("Truncamento (auto:
// Truncamento)"), and when neither rule agrees, whether the printer's likely rule is the one shown
// ("Truncamento (auto: nenhuma; regra provável)").
std::string TextoDaRegra(const DiaDoPeriodo& d);

// A total's key in CSV headers and JSON: "vb", "canc", "desc", "acres", "liquido".
const char* ChaveDoTotal(Total k);
// A total's short label in the period's columns: "VB", "Canc.", "Desc.", "Acrés.", "Líquido".
const char* RotuloDoTotal(Total k);
// One CSV field, quoted (RFC 4180) when it holds ';', '"' or a line break.
std::string CampoCsv(const std::string& s);

// CSV as Brazilian spreadsheets open it (RFC 4180 quoting, ';' between fields, ',' as the decimal
// mark), one line each, ending in CRLF.
std::string CabecalhoCsv();
std::string LinhaCsv(const DiaDoPeriodo& d);

// One printer-day with the fields of a CSV line: money as exact decimal texts with '.', the
// missing coupon numbers as numbers, null where the day has no value.
nlohmann::ordered_json JsonDoDia(const DiaDoPeriodo& d);
// The period's counts, as its JSON ends.
nlohmann::ordered_json JsonDoResumo(const ResumoDoPeriodo& s);
// How many printer-days a missing privilege left unchecked: "3 impressora-dias não foram verificados por isso."
std::string TextoDosDiasSemPermissao(int dias);
// A value's JSON text; bytes that are not UTF-8 (a serial number as the database kept it) become U+FFFD.
std::string TextoJson(const nlohmann::ordered_json& j);
