// TCalculo::Arredondamento and TCalculo::Truncamento on every double bit pattern and every Digit:
// a dynamic value holding a double, or one of the errors the rules name, and nothing else. Inside
// the range the rules fully define, the result is the one the rules' steps give, bit for bit.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <climits>
#include <optional>
#include <string>

#include "Erro.h"
#include "Referencias.h"
#include "Separador.h"
#include "TCalculo.h"

namespace {

constexpr long double kDoisA63 = 9223372036854775808.0L;

// 10^n by square and multiply, every product rounded to extended; 1 / that for a negative n.
long double Potencia(int n) {
    unsigned k = static_cast<unsigned>(n < 0 ? -n : n);
    long double resultado = 1, fator = 10;
    while (k) {
        if (k & 1) resultado *= fator;
        k >>= 1;
        if (k) fator *= fator;
    }
    return n < 0 ? 1 / resultado : resultado;
}

// What the rounding's steps give: a value, the invalid operation of a truncation outside the
// signed 64-bit range, or, from 9.2 × 10^18 up where tens × 10 leaves that range, nothing defined.
struct Regra {
    enum { Valor, Invalida, Livre } tipo;
    double valor = 0;
};

Regra ArredondamentoDasRegras(double valor, int digit, double tolerancia) {
    if (std::isnan(valor)) return {Regra::Invalida};
    const bool negativo = valor < 0;
    const long double pow = Potencia(std::abs(digit));
    const long double x = std::fabs(static_cast<long double>(valor)) / 10;
    if (!(x < kDoisA63)) return {Regra::Invalida};
    const auto dezenas = static_cast<std::int64_t>(std::truncl(x));
    const long double f = x - std::truncl(x);
    const long double s = (f * 10) * pow;
    const long double p9 = Potencia(-9);
    const long double q = s >= 0 ? s / p9 + 0.5L : s / p9 - 0.5L;
    const long double y = std::truncl(q) * p9;
    if (!(y < kDoisA63)) return {Regra::Invalida};
    auto mantidos = static_cast<std::int64_t>(std::truncl(y));
    const long double fracaoY = y - std::truncl(y);
    const auto par = static_cast<std::int64_t>(std::truncl(fracaoY * 100));
    if (par > 50) {
        ++mantidos;
    } else if (par == 50) {
        const long double decimo = static_cast<long double>(mantidos) / 10;
        const auto ultimo = static_cast<std::int64_t>(std::nearbyintl((decimo - std::truncl(decimo)) * 10));
        if (ultimo % 2 != 0) {
            ++mantidos;
        } else {
            const long double y10 = y * 10;
            const auto cauda = static_cast<double>(y10 - std::truncl(y10));
            if (cauda > tolerancia) ++mantidos;
        }
    }
    if (dezenas > INT64_MAX / 10) return {Regra::Livre};
    const auto r =
        static_cast<double>(static_cast<long double>(dezenas * 10) + static_cast<long double>(mantidos) / pow);
    return {Regra::Valor, negativo ? -r : r};
}

std::string Envolvido(const char* funcao, const std::string& m) {
    return std::string("TCalculo.") + funcao + ": \r" + m;
}

bool ErroAritmetico(const std::string& mensagem, const char* funcao) {
    for (const char* m : {kInvalidOp, kZeroDivide, kOverflow})
        if (mensagem == Envolvido(funcao, m)) return true;
    return false;
}

// Runs one of the two functions: its double, or its error's message.
template <class F>
void Chamar(F f, std::optional<double>& valor, std::string& erro, const char* funcao, const std::string& alvo) {
    try {
        const Variant r = f();
        if (r.tipo() != Variant::Tipo::Double) ref::Quebrou(std::string(funcao) + " gave no double for " + alvo);
        valor = r.Real();
    } catch (const Erro& e) {
        erro = e.what();
    }
}

void Verificar(double v, TRoundToRange digit) {
    // The system's own range of Digit is -37 to 0; other values only must not crash.
    const bool digitDasRegras = digit >= -37 && digit <= 0;
    const std::string alvo = ref::Hexa(v) + " Digit " + std::to_string(digit);

    std::optional<double> arredondado;
    std::string erroA;
    Chamar([&] { return TCalculo::Arredondamento(v, digit); }, arredondado, erroA, "Arredondamento", alvo);
    if (!arredondado && !ErroAritmetico(erroA, "Arredondamento"))
        ref::Quebrou("Arredondamento: unexpected error [" + erroA + "] for " + alvo);
    if (digitDasRegras) {
        const Regra r = ArredondamentoDasRegras(v, digit, 0.00001);
        if (r.tipo == Regra::Invalida && erroA != Envolvido("Arredondamento", kInvalidOp))
            ref::Quebrou("Arredondamento of " + alvo + " must fail with an invalid operation");
        if (r.tipo == Regra::Valor && !(arredondado && ref::MesmosBits(*arredondado, r.valor)))
            ref::Quebrou("Arredondamento of " + alvo + " gave " + (arredondado ? ref::Hexa(*arredondado) : erroA) +
                         ", the rules give " + ref::Hexa(r.valor));
    }

    std::optional<double> truncado;
    std::string erroT;
    Chamar([&] { return TCalculo::Truncamento(v, digit); }, truncado, erroT, "Truncamento", alvo);
    const std::string texto = ref::TextoDoNumero(v, ',');
    if (!std::isfinite(v)) {
        if (erroT != Envolvido("Truncamento", "'" + texto + "' is not a valid floating point value"))
            ref::Quebrou("Truncamento of " + alvo + ": [" + erroT + "]");
        return;
    }
    if (!truncado && !ErroAritmetico(erroT, "Truncamento"))
        ref::Quebrou("Truncamento: unexpected error [" + erroT + "] for " + alvo);
    // The plain texts: cut after |Digit| characters past the ",", then read back and rounded to double.
    if (digitDasRegras && texto.find('E') == std::string::npos) {
        std::string cortado = texto;
        const std::size_t p = cortado.find(',');
        if (p != std::string::npos) cortado.resize(std::min(cortado.size(), p + 1 + static_cast<std::size_t>(-digit)));
        const auto esperado = static_cast<double>(ref::LerComoC(cortado, ','));
        if (!(truncado && ref::MesmosBits(*truncado, esperado)))
            ref::Quebrou("Truncamento of " + alvo + " [" + texto + "] gave " +
                         (truncado ? ref::Hexa(*truncado) : erroT) + ", the cut text [" + cortado + "] reads " +
                         ref::Hexa(esperado));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    if (tamanho < 9) return 0;
    SetDecimalSeparator(',');
    double v;
    std::memcpy(&v, dados, sizeof v);
    const auto digit = static_cast<TRoundToRange>(dados[8]);
    Verificar(v, digit);
    // Also as an item value: the nearest double to a decimal of up to 12 digits and 0 to 6
    // decimals, where the halves and near-halves that the rounding decides on are dense.
    if (tamanho >= 10) {
        std::int64_t n;
        std::memcpy(&n, dados, sizeof n);
        const std::string decimal = std::to_string(n % 1000000000000) + "e-" + std::to_string(dados[9] % 7);
        Verificar(std::strtod(decimal.c_str(), nullptr), digit);
    }
    return 0;
}
