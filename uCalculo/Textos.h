#pragma once

#include <string>
#include <string_view>

#include "Currency.h"

// Texts of money values and numbers under the current decimal separator; no thousands separator.
std::string MoedaParaTexto(Currency c);
std::string NumeroParaTexto(double v);
// Raises "'%s' is not a valid floating point value" for a text outside the number grammar.
long double TextoParaNumero(std::string_view t);

// The text without the blanks (spaces, tabs, line breaks) at either end: a serial number typed or
// pasted with them names the same printer.
std::string SemBrancosNasPontas(std::string_view t);
