#include "TCalculo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "Erro.h"
#include "Estendido.h"
#include "Textos.h"

namespace {

using estendido::InteiroMaisProximoPositivo;
using estendido::kDoisA63;
using estendido::ParteInteira;
using estendido::ParteInteiraPositiva;

// 10^k by square and multiply, every product rounded to extended.
constexpr long double QuadradoEMultiplica(unsigned k) {
    long double resultado = 1;
    long double fator = 10;
    for (;;) {
        if ((k & 1) != 0) resultado *= fator;
        k >>= 1;
        if (k == 0) return resultado;
        fator *= fator;
    }
}

// One power for every |Digit| that a signed 8-bit integer can carry.
constexpr auto kPotencias = [] {
    std::array<long double, 129> t{};
    for (unsigned k = 0; k < t.size(); ++k) t[k] = QuadradoEMultiplica(k);
    return t;
}();

// The step of the nine-decimal rounding that takes away the double representation's error.
constexpr long double kPassoNano = 1 / QuadradoEMultiplica(9);
static_assert(kPassoNano == 0x89705f4136b4a597p-93L, "the extended nearest to 10^-9");

// The printer's tolerance for the digits that follow a dropped half.
constexpr double kTolerancia = 0.00001;

constexpr std::array<std::uint64_t, 16> kPot10Inteira = [] {
    std::array<std::uint64_t, 16> t{};
    std::uint64_t p = 1;
    for (auto& v : t) {
        v = p;
        p *= 10;
    }
    return t;
}();

long double SimplesCom(long double valor, long double potencia) {
    if (std::isnan(valor)) throw Erro(kInvalidOp);
    const long double q = valor >= 0 ? valor / potencia + 0.5L : valor / potencia - 0.5L;
    const long double resultado = ParteInteira(q) * potencia;
    if (std::isinf(resultado) && !std::isinf(valor)) throw Erro(kOverflow);
    return resultado;
}

double ParaDouble(long double x) {
    const auto d = static_cast<double>(x);
    if (std::isinf(d) && !std::isinf(x)) throw Erro(kOverflow);
    return d;
}

// Cut on the digits of the number text, so the cut falls on the decimal point whatever its character.
double CortarDecimais(double valor, unsigned casas) {
    // INF and NAN have texts that do not read back: this raises the reading error.
    if (!std::isfinite(valor)) return ParaDouble(TextoParaNumero(NumeroParaTexto(valor)));
    if (valor == 0) return 0;
    const estendido::Digitos d = estendido::DigitosSignificativos(std::fabs(valor));
    const int decimais = d.quantos - d.expoente;
    long double x;
    if (d.expoente > 15) {
        // From 10^15 up there are no decimals to cut: the text reads back whole.
        x = static_cast<long double>(d.valor);
        estendido::EscalarPorDez(x, d.expoente - d.quantos);  // never beyond extended: at most the double's magnitude
    } else if (decimais <= 0) {
        x = static_cast<long double>(d.valor * kPot10Inteira[-decimais]);
    } else {
        // Below 0.0001 too, as its plain text would be cut: a zero keeps the value's sign.
        const unsigned lidas = std::min(casas, static_cast<unsigned>(decimais));
        const unsigned cortadas = static_cast<unsigned>(decimais) - lidas;
        const std::uint64_t inteiro =
            cortadas >= static_cast<unsigned>(d.quantos) ? 0 : d.valor / kPot10Inteira[cortadas];
        x = static_cast<long double>(inteiro);
        estendido::EscalarPorDez(x, -static_cast<std::int64_t>(lidas));  // a division never overflows
    }
    return ParaDouble(std::signbit(valor) ? -x : x);
}

// A dropped half goes up after an odd last digit, after an even one only when its tail exceeds the tolerance.
bool SobeNaMetade(long double y, long double mantidos, double tolerancia) {
    const long double decimo = mantidos / 10;
    const long double ultimo = InteiroMaisProximoPositivo((decimo - ParteInteiraPositiva(decimo)) * 10);
    if (ParteInteiraPositiva(ultimo / 2) * 2 != ultimo) return true;
    const long double y10 = y * 10;
    const auto cauda = static_cast<double>(y10 - ParteInteira(y10));
    if (std::isnan(tolerancia)) throw Erro(kInvalidOp);
    return cauda > tolerancia;
}

[[noreturn]] void Envolver(const char* funcao, const std::exception& e) {
    throw Erro(std::string("TCalculo.") + funcao + ": \r" + e.what());
}

}  // namespace

long double PotenciaDeDez(int n) {
    const unsigned k = n < 0 ? 0U - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    const long double p = QuadradoEMultiplica(k);
    if (std::isinf(p)) throw Erro(kOverflow);
    return n < 0 ? 1 / p : p;
}

long double ArredondamentoSimples(long double Value, std::int8_t Exponent) {
    return SimplesCom(Value, PotenciaDeDez(Exponent));
}

double ArredondamentoPar(double Value, TRoundToRange Digit, double Tolerance) {
    if (std::isnan(Value)) throw Erro(kInvalidOp);
    const bool negativo = Value < 0;
    const long double pot = kPotencias[static_cast<unsigned>(std::abs(Digit))];
    // Whole numbers stay in extended below 2^63, where they are exact and equal the 64-bit integers.
    const long double x = static_cast<long double>(std::fabs(Value)) / 10;
    if (!(x < kDoisA63)) throw Erro(kInvalidOp);
    const long double dezenas = ParteInteiraPositiva(x);
    const long double s = ((x - dezenas) * 10) * pot;
    const long double q = s / kPassoNano + 0.5L;
    const long double y = (q < kDoisA63 ? ParteInteiraPositiva(q) : q) * kPassoNano;
    if (!(y < kDoisA63)) throw Erro(kInvalidOp);
    long double mantidos = ParteInteiraPositiva(y);
    const long double par = ParteInteiraPositiva((y - mantidos) * 100);
    if (par > 50 || (par == 50 && SobeNaMetade(y, mantidos, Tolerance))) {
        mantidos += 1;
        if (!(mantidos < kDoisA63)) throw Erro(kInvalidOp);
    }
    // Beyond 9.2 × 10^18 the tens times ten leave the 64-bit range.
    const long double dezenasVezesDez = dezenas * 10;
    if (!(dezenasVezesDez < kDoisA63)) throw Erro(kInvalidOp);
    const auto r = static_cast<double>(dezenasVezesDez + mantidos / pot);
    return negativo ? -r : r;
}

Variant TCalculo::Arredondamento(double Value, TRoundToRange Digit) {
    try {
        return Variant(ArredondamentoPar(Value, Digit, kTolerancia));
    } catch (const std::exception& e) {
        Envolver("Arredondamento", e);
    }
}

Variant TCalculo::Truncamento(double Value, TRoundToRange Digit) {
    try {
        return Variant(CortarDecimais(Value, static_cast<unsigned>(std::abs(Digit))));
    } catch (const std::exception& e) {
        Envolver("Truncamento", e);
    }
}
