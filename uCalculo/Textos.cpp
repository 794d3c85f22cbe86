/*
 * Turns doubles and money into text, and text back into numbers. A double is first reduced to at
 * most 15 significant digits plus the position of its decimal point, by exact integer arithmetic
 * where the magnitude allows and by the standard library elsewhere, and then laid out in plain or
 * exponent form. Reading runs the other way: the digits are gathered as one whole number and a
 * power of ten places the point, in extended precision. Money is written straight from its count
 * of ten-thousandths, without floating point.
 */
#include "Textos.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "Erro.h"
#include "Estendido.h"
#include "Separador.h"

namespace {

// Holds a 53-bit significand times at most 5^27, which is below 2^63, so 116 bits are enough.
__extension__ typedef unsigned __int128 U128;

constexpr std::array<std::uint64_t, 28> kPot5 = [] {
    std::array<std::uint64_t, 28> t{};
    std::uint64_t p = 1;
    for (auto& v : t) {
        v = p;
        // The product after 5^27 wraps, which unsigned arithmetic allows, and is not stored.
        p *= 5;
    }
    return t;
}();

// 10^k nearest in extended for k = 0 … 31 (exact up to 10^27).
constexpr std::array<long double, 32> kPot10 = [] {
    std::array<long double, 32> t{};
    long double p = 1;
    for (int k = 0; k <= 27; ++k) {
        t[k] = p;
        p *= 10;
    }
    // 5^27 still fits the 64-bit significand, so the products above are exact; from here on they
    // would be rounded, and the nearest values are written out instead.
    t[28] = 0x813f3978f8940984p+30L;
    t[29] = 0xa18f07d736b90be5p+33L;
    t[30] = 0xc9f2c9cd04674edfp+36L;
    t[31] = 0xfc6f7c4045812296p+39L;
    return t;
}();

// 10^(32m) nearest in extended, m = 0 … 15.
constexpr std::array<long double, 16> kPot10x32 = {
    1.0L,
    0x9dc5ada82b70b59ep+43L,
    0xc2781f49ffcfa6d5p+149L,
    0xefb3ab16c59b14a3p+255L,
    0x93ba47c980e98ce0p+362L,
    0xb616a12b7fe617aap+468L,
    0xe070f78d3927556bp+574L,
    0x8a5296ffe33cc930p+681L,
    0xaa7eebfb9df9de8ep+787L,
    0xd226fc195c6a2f8cp+893L,
    0x81842f29f2cce376p+1000L,
    0x9fa42700db900ad2p+1106L,
    0xc4c5e310aef8aa17p+1212L,
    0xf28a9c07e9b09c59p+1318L,
    0x957a4ae1ebf7f3d4p+1425L,
    0xb83ed8dc0795a262p+1531L,
};

// 10^(512m) nearest in extended, m = 0 … 9; 10^5120 is beyond the format.
constexpr std::array<long double, 10> kPot10x512 = {
    1.0L,
    0xe319a0aea60e91c7p+1637L,
    0xc976758681750c17p+3338L,
    0xb2b8353b3993a7e4p+5039L,
    0x9e8b3b5dc53d5de5p+6740L,
    0x8ca554c020a1f0a6p+8441L,
    0xf9895d25d88b5a8bp+10141L,
    0xdd5dc8a2bf27f3f8p+11842L,
    0xc46052028a20979bp+13543L,
    0xae3511626ed559f0p+15244L,
};

constexpr std::uint64_t k10a17 = 100000000000000000ULL;
constexpr std::uint64_t k10a18 = 1000000000000000000ULL;
constexpr std::uint64_t k10a15 = 1000000000000000ULL;

// The 18 leading digits, exact from the significand times 5^k; false outside 1e-10 ≤ v < 1e18.
bool Digitos18Rapido(double v, std::uint64_t& n18, int& expoente) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int expoenteBruto = static_cast<int>(bits >> 52) & 0x7ff;
    // Zero and subnormals lack the implicit leading bit that the next line adds.
    if (expoenteBruto == 0) return false;
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int e2 = expoenteBruto - 1075;
    // floor(log10(2) × t) for the leading bit 2^t; the loop corrects a miss by one.
    int k = 17 - ((e2 + 52) * 78913 >> 18);
    // Looks for the k that gives v × 10^k a whole part of 18 digits. For 15 the leading bit is
    // 2^3, so k starts at 17 and gives 1.5 × 10^18, one digit too many; k = 16 gives 1.5 × 10^17
    // and the exponent 2, as 15 = 0.15 × 10^2.
    for (int tentativa = 0; tentativa < 3; ++tentativa) {
        if (k < 0 || k >= static_cast<int>(kPot5.size())) return false;
        const U128 p = static_cast<U128>(m) * kPot5[k];
        // 10^k is 5^k × 2^k, so the power of two joins e2 and only a shift is left.
        const int s = k + e2;
        U128 q;
        U128 resto = 0;
        U128 metade = 0;
        if (s >= 0) {
            q = p << s;
        } else {
            const int deslocamento = -s;
            q = p >> deslocamento;
            resto = p & ((static_cast<U128>(1) << deslocamento) - 1);
            metade = static_cast<U128>(1) << (deslocamento - 1);
        }
        if (q >= k10a18) {
            --k;
            continue;
        }
        if (q < k10a17) {
            ++k;
            continue;
        }
        auto n = static_cast<std::uint64_t>(q);
        // Half goes to even. metade is 0 when nothing was shifted out, and without that test an
        // exact odd value would be raised. The result may reach 10^18, a 19th digit that
        // DigitosSignificativos absorbs.
        if (resto > metade || (resto == metade && metade != 0 && (n & 1) != 0)) ++n;
        n18 = n;
        expoente = 18 - k;
        return true;
    }
    return false;
}

// The same through the standard library's exact formatting, for the magnitudes the fast way leaves out.
void Digitos18Lento(double v, std::uint64_t& n18, int& expoente) {
    // Precision 17 fixes the layout: a digit, the point, 17 digits at 2 to 18, the 'e' at 19 and
    // the exponent's sign at 20. v must be finite.
    char texto[40];
    const auto fim = std::to_chars(texto, texto + sizeof texto, v, std::chars_format::scientific, 17).ptr;
    // "d.ddddddddddddddddde±x"
    n18 = static_cast<std::uint64_t>(texto[0] - '0');
    for (int i = 2; i < 19; ++i) n18 = n18 * 10 + static_cast<std::uint64_t>(texto[i] - '0');
    int x = 0;
    std::from_chars(texto + 20 + (texto[20] == '+'), fim, x);
    // The result has no digit before the point: 1.5e-20 is 0.15 × 10^-19.
    expoente = x + 1;
}

// Fills from the right, so missing leading digits become zeros: 5 in 2 places is "05", which the
// decimals of money rely on.
std::size_t EscreverDigitos(char* p, std::uint64_t valor, int quantos) {
    for (int i = quantos - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + valor % 10);
        valor /= 10;
    }
    return static_cast<std::size_t>(quantos);
}

// Writes the number text at `inicio` (room for 32 characters) and returns its length.
std::size_t EscreverNumero(char* inicio, double v, char separador) {
    char* p = inicio;
    if (std::isnan(v)) {
        std::memcpy(p, "NAN", 3);
        return 3;
    }
    // Has to come before the digits are asked for; -0 also ends here and loses its sign.
    if (v == 0) {
        *p = '0';
        return 1;
    }
    if (std::signbit(v)) *p++ = '-';
    if (std::isinf(v)) {
        std::memcpy(p, "INF", 3);
        return static_cast<std::size_t>(p + 3 - inicio);
    }
    const estendido::Digitos d = estendido::DigitosSignificativos(std::fabs(v));
    char digitos[16] = {};
    EscreverDigitos(digitos, d.valor, d.quantos);
    const int e = d.expoente;
    // 0.0001 has e = -3 and stays plain, 0.00001 has e = -4 and becomes 1E-5, and 10^15 has e = 16
    // and becomes 1E15.
    if (e > 15 || e < -3) {
        *p++ = digitos[0];
        if (d.quantos > 1) {
            *p++ = separador;
            std::memcpy(p, digitos + 1, static_cast<std::size_t>(d.quantos - 1));
            p += d.quantos - 1;
        }
        *p++ = 'E';
        if (e - 1 < 0) *p++ = '-';
        p = std::to_chars(p, p + 8, e - 1 < 0 ? 1 - e : e - 1).ptr;
    } else if (e <= 0) {
        *p++ = '0';
        *p++ = separador;
        for (int i = 0; i < -e; ++i) *p++ = '0';
        std::memcpy(p, digitos, static_cast<std::size_t>(d.quantos));
        p += d.quantos;
    } else {
        // Puts back the stripped zeros: 1200 is held as 12 with e = 4.
        for (int i = 0; i < e; ++i) *p++ = i < d.quantos ? digitos[i] : '0';
        if (d.quantos > e) {
            *p++ = separador;
            std::memcpy(p, digitos + e, static_cast<std::size_t>(d.quantos - e));
            p += d.quantos - e;
        }
    }
    return static_cast<std::size_t>(p - inicio);
}

bool EhDigito(char c) { return c >= '0' && c <= '9'; }

// The reading of a number text; false when the text is outside the grammar or its value overflows.
bool LerNumero(std::string_view t, char separador, long double& resultado) {
    std::size_t i = 0;
    const std::size_t n = t.size();
    while (i < n && t[i] == ' ') ++i;
    bool negativo = false;
    if (i < n && (t[i] == '+' || t[i] == '-')) negativo = t[i++] == '-';

    // Exact in 64 bits while it fits; beyond that digit by digit in extended.
    std::uint64_t inteiro = 0;
    long double grande = 0;
    bool usaGrande = false;
    std::int64_t casas = 0;
    bool tomou = false;
    auto tomarDigito = [&](char c) {
        const auto digito = static_cast<unsigned>(c - '0');
        // The limit leaves room for one more digit without wrapping. Once one digit has gone to
        // extended the rest must follow, as inteiro no longer holds the whole number.
        if (!usaGrande && inteiro <= (UINT64_MAX - 9) / 10) {
            inteiro = inteiro * 10 + digito;
        } else {
            if (!usaGrande) grande = static_cast<long double>(inteiro);
            usaGrande = true;
            grande = grande * 10;
            grande = grande + digito;
        }
    };
    while (i < n && EhDigito(t[i])) {
        tomarDigito(t[i++]);
        tomou = true;
    }
    if (i < n && t[i] == separador) {
        ++i;
        tomou = true;
        while (i < n && EhDigito(t[i])) {
            // Decimals join the same whole number and are only counted: "12,34" becomes 1234 with
            // 2 decimals.
            tomarDigito(t[i++]);
            ++casas;
        }
    }
    if (!tomou) return false;

    std::int64_t expoente = 0;
    if (i < n && (t[i] == 'E' || t[i] == 'e')) {
        ++i;
        bool expoenteNegativo = false;
        if (i < n && (t[i] == '+' || t[i] == '-')) expoenteNegativo = t[i++] == '-';
        while (i < n && EhDigito(t[i]) && expoente < 500) expoente = expoente * 10 + (t[i++] - '0');
        if (expoenteNegativo) expoente = -expoente;
    }
    while (i < n && t[i] == ' ') ++i;
    // Anything left over refuses the text, including exponent digits not taken: "1E5000" stops at
    // 500 with a 0 remaining.
    if (i != n) return false;

    long double x = usaGrande ? grande : static_cast<long double>(inteiro);
    // Exponent and decimals merge into one scale, so "12,34E2" is 1234 × 10^0 and is not rounded
    // by two opposing steps.
    if (!estendido::EscalarPorDez(x, expoente - casas)) return false;
    resultado = negativo ? -x : x;
    return true;
}

}  // namespace

namespace estendido {

// Gives the value as 0.ddd × 10^expoente without trailing zeros: 0.1 is the digit 1 with expoente
// 0. The magnitude must be finite and above zero, since the loop that strips zeros would not end
// on 0.
Digitos DigitosSignificativos(double magnitude) {
    std::uint64_t n18;
    int expoente;
    if (!Digitos18Rapido(magnitude, n18, expoente)) Digitos18Lento(magnitude, n18, expoente);
    std::uint64_t valor = n18 / 1000;
    if (n18 % 1000 >= 500) ++valor;
    // Fifteen nines can round up to a 16th digit: 0.9999999999999999 becomes 10^15, is cut to
    // 10^14 and moves the point by one, so it reads as 1.
    if (valor == k10a15) {
        valor /= 10;
        ++expoente;
    }
    int quantos = 15;
    while (valor % 10 == 0) {
        valor /= 10;
        --quantos;
    }
    return {valor, quantos, expoente};
}

bool EscalarPorDez(long double& x, std::int64_t escala) {
    const bool dividir = escala < 0;
    const std::uint64_t magnitude =
        dividir ? 0 - static_cast<std::uint64_t>(escala) : static_cast<std::uint64_t>(escala);
    // Divides by the positive power instead of multiplying by its inverse: 10 is exact in
    // extended, 1/10 is not.
    auto aplicar = [&](long double fator) { x = dividir ? x / fator : x * fator; };
    if (magnitude < kPot10.size()) {
        aplicar(kPot10[magnitude]);
    } else {
        // Splits the exponent over the three tables: 1000 is 8 + 15 × 32 + 1 × 512. From 5120 up,
        // in either direction, x stays as it was and the answer is false.
        const std::uint64_t de512 = magnitude / 512;
        if (de512 >= kPot10x512.size()) return false;
        aplicar(kPot10[magnitude % 32]);
        aplicar(kPot10x32[magnitude % 512 / 32]);
        aplicar(kPot10x512[de512]);
    }
    // Only a result too large fails; one too small may shrink to zero and still counts as scaled.
    return !std::isinf(x);
}

}  // namespace estendido

std::string MoedaParaTexto(Currency c) {
    const char separador = DecimalSeparator();
    const std::int64_t contagem = c.Count();
    if (contagem == 0) return "0";
    const std::uint64_t magnitude =
        contagem < 0 ? 0 - static_cast<std::uint64_t>(contagem) : static_cast<std::uint64_t>(contagem);
    char texto[32];
    char* p = texto;
    if (contagem < 0) *p++ = '-';
    p = std::to_chars(p, texto + sizeof texto, magnitude / 10000).ptr;
    std::uint64_t decimais = magnitude % 10000;
    if (decimais != 0) {
        // Each zero dropped also narrows the field, which keeps the leading zeros: a count of
        // 10500 leaves 500 in 4 places, then 50 in 3, then 5 in 2, written as "05".
        int quantos = 4;
        while (decimais % 10 == 0) {
            decimais /= 10;
            --quantos;
        }
        *p++ = separador;
        p += EscreverDigitos(p, decimais, quantos);
    }
    return std::string(texto, p);
}

std::string NumeroParaTexto(double v) {
    const char separador = DecimalSeparator();
    char texto[40];
    return std::string(texto, EscreverNumero(texto, v, separador));
}

long double TextoParaNumero(std::string_view t) {
    const char separador = DecimalSeparator();
    long double x;
    if (!LerNumero(t, separador, x)) throw Erro("'" + std::string(t) + "' is not a valid floating point value");
    return x;
}

std::string SemBrancosNasPontas(std::string_view t) {
    constexpr std::string_view kBrancos = " \t\r\n\v\f";
    const std::size_t inicio = t.find_first_not_of(kBrancos);
    if (inicio == std::string_view::npos) return {};
    return std::string(t.substr(inicio, t.find_last_not_of(kBrancos) - inicio + 1));
}

std::string DecimalExato(Currency c, char separador) {
    const std::int64_t n = c.Count();
    // The magnitude as unsigned, so that the smallest count has one too.
    const std::uint64_t m = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    std::string fracao = std::to_string(m % 10000);
    // to_string drops leading zeros that matter here: 12 ten-thousandths must read "0012".
    fracao.insert(0, 4 - fracao.size(), '0');
    while (fracao.size() > 2 && fracao.back() == '0') fracao.pop_back();
    // The sign comes from the count, so -0.05 keeps it although its whole part is 0.
    return (n < 0 ? "-" : "") + std::to_string(m / 10000) + separador + fracao;
}

std::string DecimalExato(Currency c) { return DecimalExato(c, DecimalSeparator()); }

std::string Contado(std::size_t n, const char* singular, const char* plural) {
    return std::to_string(n) + " " + (n == 1 ? singular : plural);
}

std::size_t LarguraDoTexto(std::string_view s) {
    std::size_t n = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted: "ção" has 5 bytes and
    // width 3.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

std::string Alinhar(const std::string& s, std::size_t largura, bool direita) {
    const std::size_t n = LarguraDoTexto(s);
    if (n >= largura) return s;
    return direita ? std::string(largura - n, ' ') + s : s + std::string(largura - n, ' ');
}

bool LerInteiro32(std::string_view t, int& valor) {
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    bool negativo = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negativo = t[i++] == '-';
    int base = 10;
    if (i < t.size() && t[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == t.size()) return false;
    std::uint64_t acumulado = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        int digito;
        if (c >= '0' && c <= '9') digito = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digito = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digito = c - 'A' + 10;
        else return false;
        // Checked after each digit, the value stays below 2^36 and cannot wrap, however long the
        // text is.
        acumulado = acumulado * static_cast<unsigned>(base) + static_cast<unsigned>(digito);
        if (acumulado > 0xFFFFFFFFull) return false;
    }
    // Hexadecimal texts name the 32-bit pattern, so $FFFFFFFF is -1; decimal ones must fit.
    std::int64_t v;
    if (base == 16) {
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(acumulado));
    } else {
        v = static_cast<std::int64_t>(acumulado);
        // The negative side reaches one further: "-2147483648" is read, "2147483648" is refused.
        if (v > (negativo ? 2147483648LL : 2147483647LL)) return false;
    }
    valor = static_cast<int>(negativo ? -v : v);
    return true;
}
