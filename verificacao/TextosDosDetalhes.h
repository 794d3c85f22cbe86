#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Detalhes.h"

// The words of a verified printer-day's details: its readings, and its sections as text, JSON and
// CSV, as the window and the command line show them.

// What details are asked of without a check that found a reduction.
inline constexpr const char* kNenhumaReducaoVerificada = "Nenhuma redução verificada: use Filtrar antes dos detalhes";

// Why the selection leaves the document out: "tipo NF", "estado M", "estado nulo", joined by "; ".
std::string MotivoDeFora(const DocumentoFora& f);
// A row off its usual price as the sections name it: "item 480, CCF 12, COO 30, produto 1005: 4,69,
// habitual 3,79 (37 outros itens do dia)".
std::string TextoDoPreco(const PrecoForaDoPadrao& p);
// One reading as a sentence (or a few, for a total with more than one reading of it).
std::string TextoDaLeitura(const Detalhes& d, const LeituraDoDia& l);
std::vector<std::string> LeiturasEmTexto(const Detalhes& d);

// The sections as plain text (one block per section), money as exact decimals, and as one JSON
// object to nest in a document, money as numbers; texts as they were read (a writer of the
// document replaces what is not valid UTF-8).
std::string DetalhesEmTexto(const Detalhes& d);
nlohmann::ordered_json DetalhesEmJson(const Detalhes& d);
// The per-coupon table as CSV, as the period reports write it: ';', ',' as the decimal mark, CRLF.
std::string CuponsEmCsv(const Detalhes& d);
