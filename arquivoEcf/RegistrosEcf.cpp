/*
 * Does the arithmetic and the text of the printer's records. Money is worked in whole cents and
 * decimals as scaled integers, so no binary fraction enters. AjustesDoCupom computes a coupon's
 * adjustments with rounding through Ajustes and Ajuste, and tries truncation when a percentage
 * leaves the net total unmatched. The NumeroDecimal functions share one table of powers of ten.
 */
#include "RegistrosEcf.h"

#include <algorithm>
#include <cstdio>

#include "Erro.h"

namespace {

// Products of money and counts that may pass 64 bits before they are divided back.
__extension__ typedef __int128 Inteiro128;

// The index is the exponent, 0 to 9, which is why CabeEmQuatroCasas refuses any other number of
// decimals before it indexes.
constexpr std::int64_t kPotencias[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// Currency counts ten-thousandths, so whatever lies past the cent is dropped here, towards zero.
std::int64_t Centavos(Currency c) { return c.Count() / 100; }
Currency DeCentavos(std::int64_t c) { return Currency::FromCount(c * 100); }

// An adjustment of the subtotal in cents: an amount as it is, a percentage of `base` (in cents).
std::int64_t Ajuste(Currency valor, char tipo, std::int64_t base, bool truncar) {
    if (tipo != 'P') return Centavos(valor);
    // Cents times hundredths of a percent: ten-thousandths of a cent.
    const Inteiro128 x = static_cast<Inteiro128>(std::max<std::int64_t>(base, 0)) * Centavos(valor);
    // 333 cents at 10,50 % are 333 × 1050 = 349650: truncation gives 34 cents, while adding 5000
    // first gives 35.
    return static_cast<std::int64_t>(truncar ? x / 10000 : (x + 5000) / 10000);
}

AjustesDoSubtotal Ajustes(const RegistroE14& c, bool truncar) {
    const std::int64_t subtotal = Centavos(c.subtotal);
    std::int64_t desconto = 0, acrescimo = 0;
    if (c.ordemDescontoAcrescimo == 'A') {
        acrescimo = Ajuste(c.acrescimo, c.tipoAcrescimo, subtotal, truncar);
        desconto = Ajuste(c.desconto, c.tipoDesconto, subtotal + acrescimo, truncar);
    } else {
        desconto = Ajuste(c.desconto, c.tipoDesconto, subtotal, truncar);
        acrescimo = Ajuste(c.acrescimo, c.tipoAcrescimo, subtotal - desconto, truncar);
    }
    // A cancelled part larger than the surcharge leaves zero, not a negative surcharge.
    acrescimo = std::max<std::int64_t>(0, acrescimo - Centavos(c.acrescimoCancelado));
    return {DeCentavos(desconto), DeCentavos(acrescimo)};
}

}  // namespace

bool NumeroDecimal::CabeEmQuatroCasas() const {
    if (casas < 0 || casas > 9) return false;
    return casas <= 4 || valor % kPotencias[casas - 4] == 0;
}

Currency NumeroDecimal::Moeda() const {
    if (!CabeEmQuatroCasas()) throw Erro("o valor " + Texto() + " não cabe em quatro casas decimais");
    return casas <= 4 ? Currency::FromCount(valor * kPotencias[4 - casas])
                      : Currency::FromCount(valor / kPotencias[casas - 4]);
}

std::string NumeroDecimal::Texto() const {
    std::string digitos = std::to_string(valor < 0 ? -valor : valor);
    if (casas > 0) {
        const auto n = static_cast<std::size_t>(casas);
        // Pads until one digit stands left of the comma: 1500 with six decimals becomes 0001500,
        // then 0,001500.
        if (digitos.size() <= n) digitos.insert(0, n + 1 - digitos.size(), '0');
        digitos.insert(digitos.size() - n, ",");
    }
    return (valor < 0 ? "-" : "") + digitos;
}

bool operator==(const NumeroDecimal& a, const NumeroDecimal& b) {
    // Both sides are read from at most 8 digits with at most 9 decimals: the scaled values fit.
    const int casas = std::max(a.casas, b.casas);
    return a.valor * kPotencias[casas - a.casas] == b.valor * kPotencias[casas - b.casas];
}

AjustesDoSubtotal AjustesDoCupom(const RegistroE14& c) {
    const AjustesDoSubtotal arredondados = Ajustes(c, false);
    // Only a percentage depends on how it is brought to the cent; plain amounts come out the same
    // both ways.
    if (c.tipoDesconto != 'P' && c.tipoAcrescimo != 'P') return arredondados;
    const auto liquido = [&](const AjustesDoSubtotal& a) { return c.subtotal - a.desconto + a.acrescimo; };
    if (liquido(arredondados) == c.totalLiquido) return arredondados;
    const AjustesDoSubtotal truncados = Ajustes(c, true);
    // Where neither way meets the stated net total, the rounded amounts stand.
    return liquido(truncados) == c.totalLiquido ? truncados : arredondados;
}

std::string TextoDataEcf(DataEcf d) {
    char t[16];
    std::snprintf(t, sizeof t, "%02u/%02u/%04d", static_cast<unsigned>(d.day()), static_cast<unsigned>(d.month()),
                  static_cast<int>(d.year()));
    return t;
}
