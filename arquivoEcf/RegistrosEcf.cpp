#include "RegistrosEcf.h"

#include <algorithm>
#include <cstdio>

#include "Erro.h"

namespace {

constexpr std::int64_t kPotencias[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

}  // namespace

bool NumeroDecimal::CabeEmQuatroCasas() const {
    if (casas < 0 || casas > 9) return false;
    return casas <= 4 || valor % kPotencias[casas - 4] == 0;
}

Currency NumeroDecimal::Moeda() const {
    if (!CabeEmQuatroCasas()) throw Erro("o valor " + Texto() + " não cabe em quatro casas decimais");
    return casas <= 4 ? Currency::FromCount(valor * kPotencias[4 - casas]) : Currency::FromCount(valor / kPotencias[casas - 4]);
}

std::string NumeroDecimal::Texto() const {
    std::string digitos = std::to_string(valor < 0 ? -valor : valor);
    if (casas > 0) {
        const auto n = static_cast<std::size_t>(casas);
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

std::string TextoDataEcf(DataEcf d) {
    char t[16];
    std::snprintf(t, sizeof t, "%02u/%02u/%04d", static_cast<unsigned>(d.day()), static_cast<unsigned>(d.month()),
                  static_cast<int>(d.year()));
    return t;
}
