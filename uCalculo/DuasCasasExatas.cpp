#include "DuasCasasExatas.h"

namespace {

constexpr std::uint64_t kMaiorInteiro = 999999;
constexpr int kCasas = 11;                        // two for the cents, nine after them
constexpr std::uint64_t kUmCentavo = 1000000000;  // the rest's unit: a billionth of a cent
// The double nearest a text below 10^6 differs from it by under 2^-33, twelve rest units; the
// rule's steps in extended add less than one. A thousand units leave room to spare.
constexpr std::uint32_t kMargem = 1000;
constexpr std::uint32_t kMeio = kUmCentavo / 2;
// The rule's tolerance for the tail after a half: 0.00001 of a tenth of a cent, a millionth of a cent.
constexpr std::uint32_t kTolerancia = kUmCentavo / 1000000;

Currency DeCentavos(bool negativo, std::uint64_t centavos) {
    const auto n = static_cast<std::int64_t>(centavos * 100);
    return Currency::FromCount(negativo ? -n : n);
}

}  // namespace

std::optional<DecimalCurto> LerDecimalCurto(std::string_view texto) {
    const char* p = texto.data();
    const char* const fim = p + texto.size();
    auto digito = [&] { return p != fim && static_cast<unsigned>(*p - '0') < 10U; };
    DecimalCurto d;
    if (p != fim && *p == '-') {
        d.negativo = true;
        ++p;
    }
    std::uint64_t inteiro = 0;
    const char* const inicio = p;
    while (digito()) {
        inteiro = inteiro * 10 + static_cast<unsigned>(*p++ - '0');
        if (inteiro > kMaiorInteiro) return std::nullopt;
    }
    if (p == inicio) return std::nullopt;
    std::uint64_t fracao = 0;
    int casas = 0;
    if (p != fim && *p == '.') {
        const char* const decimais = ++p;
        for (; digito(); ++p) {
            // Beyond nine decimals the nearest double may not give the text back in fifteen digits.
            if (casas == 9) {
                if (*p != '0') return std::nullopt;
                continue;
            }
            fracao = fracao * 10 + static_cast<unsigned>(*p - '0');
            ++casas;
        }
        if (p == decimais) return std::nullopt;
    }
    if (p != fim) return std::nullopt;
    for (; casas < kCasas; ++casas) fracao *= 10;
    d.centavos = inteiro * 100 + fracao / kUmCentavo;
    d.resto = static_cast<std::uint32_t>(fracao % kUmCentavo);
    return d;
}

Currency TruncamentoExato(const DecimalCurto& d) {
    // Fifteen significant digits at most: the double's own text is the text, cut at the cents.
    return DeCentavos(d.negativo, d.centavos);
}

std::optional<Currency> ArredondamentoExato(const DecimalCurto& d) {
    // Below the half the cents stay; past the half and its tolerance they go up, after an even digit too.
    if (d.resto < kMeio - kMargem) return DeCentavos(d.negativo, d.centavos);
    if (d.resto > kMeio + kTolerancia + kMargem) return DeCentavos(d.negativo, d.centavos + 1);
    return std::nullopt;
}

std::optional<Currency> MoedaExata(const DecimalCurto& d) {
    constexpr std::uint32_t kUmaContagem = kUmCentavo / 100;
    if (d.resto % kUmaContagem != 0) return std::nullopt;
    const auto n = static_cast<std::int64_t>(d.centavos * 100 + d.resto / kUmaContagem);
    return Currency::FromCount(d.negativo ? -n : n);
}
