#pragma once

// Exact helpers on extended values and decimal digits, shared by the sources of this module only.

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <limits>

#include "Erro.h"

static_assert(LDBL_MANT_DIG == 64, "the printer rules need the 80-bit extended format");

namespace estendido {

// The 80-bit layout: 64-bit significand with its explicit integer bit, then sign and 15-bit exponent.
struct Partes {
    std::uint64_t significando;
    std::uint16_t sinalExpoente;
};

inline Partes Decompor(long double x) {
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &x, sizeof x);
    Partes p;
    std::memcpy(&p.significando, bytes, sizeof p.significando);
    std::memcpy(&p.sinalExpoente, bytes + sizeof p.significando, sizeof p.sinalExpoente);
    return p;
}

inline long double Compor(Partes p) {
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &p.significando, sizeof p.significando);
    std::memcpy(bytes + sizeof p.significando, &p.sinalExpoente, sizeof p.sinalExpoente);
    long double x;
    std::memcpy(&x, bytes, sizeof x);
    return x;
}

// Power of two of the highest significand bit; far below zero for 0, far above 63 for INF and NAN.
inline int ExpoenteBinario(Partes p) { return (p.sinalExpoente & 0x7fff) - 16383; }

// x with its fraction dropped toward zero, the sign kept (the whole part of -0.5 is -0).
inline long double ParteInteira(long double x) {
    Partes p = Decompor(x);
    const int e = ExpoenteBinario(p);
    if (e >= 63) return x;
    if (e < 0) return (p.sinalExpoente & 0x8000) ? -0.0L : 0.0L;
    p.significando &= ~((std::uint64_t{1} << (63 - e)) - 1);
    return Compor(p);
}

// 2^63: from this magnitude up the extended format holds whole numbers only.
inline constexpr long double kDoisA63 = 0x1p63L;

// The nearest whole number to 0 ≤ x < 2^63, ties to even, without leaving the FPU's registers.
inline long double InteiroMaisProximoPositivo(long double x) { return (x + kDoisA63) - kDoisA63; }

// The whole part of 0 ≤ x < 2^63, also without a trip through memory.
inline long double ParteInteiraPositiva(long double x) {
    const long double maisProximo = InteiroMaisProximoPositivo(x);
    return maisProximo - (maisProximo > x ? 1.0L : 0.0L);
}

// The whole part of x as a 64-bit integer; false when it does not fit (INF and NAN included).
inline bool TruncarSemErro(long double x, std::int64_t& inteiro) {
    const Partes p = Decompor(x);
    const int e = ExpoenteBinario(p);
    const bool negativo = (p.sinalExpoente & 0x8000) != 0;
    if (e < 0) {
        inteiro = 0;
        return true;
    }
    if (e < 63) {
        const auto m = static_cast<std::int64_t>(p.significando >> (63 - e));
        inteiro = negativo ? -m : m;
        return true;
    }
    if (e == 63 && negativo && p.significando == std::uint64_t{1} << 63) {
        inteiro = std::numeric_limits<std::int64_t>::min();
        return true;
    }
    return false;
}

// The nearest 64-bit integer to x, ties to the even one; false when it does not fit.
inline bool ArredondarSemErro(long double x, std::int64_t& inteiro) {
    const long double inteira = ParteInteira(x);
    if (!TruncarSemErro(inteira, inteiro)) return false;
    const long double fracao = x - inteira;
    const bool impar = (inteiro & 1) != 0;
    if (fracao > 0.5L || (fracao == 0.5L && impar)) {
        if (inteiro == std::numeric_limits<std::int64_t>::max()) return false;
        ++inteiro;
    } else if (fracao < -0.5L || (fracao == -0.5L && impar)) {
        if (inteiro == std::numeric_limits<std::int64_t>::min()) return false;
        --inteiro;
    }
    return true;
}

inline std::int64_t ArredondarParaInteiro(long double x) {
    std::int64_t inteiro;
    if (!ArredondarSemErro(x, inteiro)) throw Erro(kInvalidOp);
    return inteiro;
}

// A positive finite double as 0.d1d2…dn × 10^expoente: its exact value rounded to 18 significant
// digits (ties to even), those cut to 15 (half up), trailing zeros dropped.
struct Digitos {
    std::uint64_t valor;  // d1d2…dn as an integer
    int quantos;          // n, 1 to 15
    int expoente;
};
Digitos DigitosSignificativos(double magnitude);

// x times 10^escala as a number text is read: one factor up to 10^31, else up to three
// (below 32, the multiple of 32 below 512, the multiple of 512), each step rounded to extended.
// False when a factor or the result overflows.
bool EscalarPorDez(long double& x, std::int64_t escala);

}  // namespace estendido
