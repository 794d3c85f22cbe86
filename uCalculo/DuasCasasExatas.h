#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "Currency.h"

// A decimal text of at most six integer digits and nine decimals, read exactly: the server's text
// of an item value. Both printer rules take the double nearest such a text; from the digits
// themselves they are decided without the double's arithmetic, except next to a half cent.
struct DecimalCurto {
    bool negativo = false;
    std::uint64_t centavos = 0;  // the magnitude in cents, cut
    std::uint32_t resto = 0;     // the nine decimals after the cents, as a whole number
};

// Nothing for a text that is not a plain decimal ("-", digits, "." and digits) or is out of that range.
std::optional<DecimalCurto> LerDecimalCurto(std::string_view texto);

// What TCalculo::Truncamento(v, -2) gives, as money, for the double v nearest the text.
Currency TruncamentoExato(const DecimalCurto& d);

// What TCalculo::Arredondamento(v, -2) gives, as money, for the double v nearest the text; nothing
// from a millionth of a cent below the half to two millionths above it, where the
// rule's extended arithmetic and its tolerance after the half decide.
std::optional<Currency> ArredondamentoExato(const DecimalCurto& d);

// What NumeroParaMoeda gives for the double nearest the text: the text's own count of ten-thousandths
// where it has at most four decimals (the double is then within a millionth of a count of it);
// nothing where it has more.
std::optional<Currency> MoedaExata(const DecimalCurto& d);
