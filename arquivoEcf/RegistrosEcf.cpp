/*
 * Turns the exact decimals of the printer's file into money, compares them, and writes dates as
 * text.
 */
#include "RegistrosEcf.h"

#include <algorithm>
#include <cstdio>

#include "Erro.h"

namespace {

constexpr std::int64_t kPotencias[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

}  // namespace

Currency NumeroDecimal::Moeda() const {
    // Checked first, because casas picks the index into the table below.
    if (casas < 0 || casas > 4)
        throw Erro("o valor " + std::to_string(valor) + " com " + std::to_string(casas) +
                   " casas decimais não cabe em quatro casas");
    // 150 with two decimals gives 150 × 100 = 15000 counts, which is 1,50.
    return Currency::FromCount(valor * kPotencias[4 - casas]);
}

bool operator==(const NumeroDecimal& a, const NumeroDecimal& b) {
    // Both sides are read from at most 8 digits with at most 9 decimals: the scaled values fit.
    const int casas = std::max(a.casas, b.casas);
    // 150 with two decimals equals 1500 with three, since the left side becomes 150 × 10.
    return a.valor * kPotencias[casas - a.casas] == b.valor * kPotencias[casas - b.casas];
}

std::string TextoDataEcf(DataEcf d) {
    char t[16];
    std::snprintf(t, sizeof t, "%02u/%02u/%04d", static_cast<unsigned>(d.day()), static_cast<unsigned>(d.month()),
                  static_cast<int>(d.year()));
    return t;
}
