#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Currency.h"

// Texts of money values and numbers under the current decimal separator; no thousands separator.
std::string MoedaParaTexto(Currency c);
std::string NumeroParaTexto(double v);
// Money as an exact decimal text with at least two decimals and `separador` as the decimal
// mark, no thousands separator: "-1234,5" with ',' is "-1234,50". Never through a double.
std::string DecimalExato(Currency c, char separador);
// The same with the current decimal separator, as the tables of the window show money.
std::string DecimalExato(Currency c);
// How many characters of UTF-8 text (not bytes) `s` has.
std::size_t LarguraDoTexto(std::string_view s);
// Pads to `largura` characters of UTF-8 text (not bytes), on the left for numbers; a longer
// text stays whole.
std::string Alinhar(const std::string& s, std::size_t largura, bool direita = false);
// A count and its noun, singular for 1 and plural otherwise: "1 valor", "0 valores", "2 valores".
std::string Contado(std::size_t n, const char* singular, const char* plural);
// Raises "'%s' is not a valid floating point value" for a text outside the number grammar.
long double TextoParaNumero(std::string_view t);
// A whole 32-bit number: leading blanks and a sign, then decimal digits, or hexadecimal after "$"
// or "0x" (the 32-bit pattern: "$FFFFFFFF" is -1); false when the text is not one.
bool LerInteiro32(std::string_view texto, int& valor);

// The text without the blanks (spaces, tabs, line breaks) at either end: a serial number typed or
// pasted with them names the same printer.
std::string SemBrancosNasPontas(std::string_view t);
