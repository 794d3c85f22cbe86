/*
 * Checks how money and numbers become text, how text becomes a number again, and how blanks are
 * trimmed. Writing and reading both follow the current decimal separator, so the tests that depend
 * on it set it first through ComSeparador. Tables pin down the forms, the limits and the error
 * messages. The significant digits are also compared, over many random doubles, with digits
 * derived from the standard library.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "Currency.h"
#include "Erro.h"
#include "Estendido.h"
#include "Apoio.h"
#include "Separador.h"
#include "Textos.h"

namespace {

TEST(MoedaParaTexto, ShowsEveryDecimalTheValueHasAndNoMore) {
    ComSeparador virgula(',');
    // The smallest count matters because its magnitude, 9223372036854775808, has no positive
    // signed 64-bit form.
    const struct {
        std::int64_t contagem;
        const char* texto;
    } casos[] = {
        {0, "0"},
        {100000, "10"},
        {12345000, "1234,5"},
        {-2500, "-0,25"},
        {1, "0,0001"},
        {-1, "-0,0001"},
        {123450, "12,345"},
        {10000000000, "1000000"},
        {10010, "1,001"},
        {std::numeric_limits<std::int64_t>::min(), "-922337203685477,5808"},
        {std::numeric_limits<std::int64_t>::max(), "922337203685477,5807"},
    };
    for (const auto& c : casos) EXPECT_EQ(MoedaParaTexto(Currency::FromCount(c.contagem)), c.texto) << c.contagem;
}

TEST(MoedaParaTexto, UsesTheCurrentSeparator) {
    ComSeparador ponto('.');
    EXPECT_EQ(MoedaParaTexto(Currency::FromCount(12345000)), "1234.5");
}

struct CasoTexto {
    double valor;
    const char* texto;
};

TEST(NumeroParaTexto, WritesAtMostFifteenSignificantDigits) {
    ComSeparador virgula(',');
    // The exponent form starts below 0.0001 and at 10^15, judged after rounding to 15 digits:
    // 99999999999999.98 becomes 10^14 and stays plain. Trailing zeros are dropped, and negative
    // zero loses its sign.
    const CasoTexto casos[] = {
        {2.345, "2,345"},
        {-2.349, "-2,349"},
        {0.1 + 0.2, "0,3"},
        {1.0 / 3, "0,333333333333333"},
        {2.0 / 3, "0,666666666666667"},
        {100, "100"},
        {1234.5, "1234,5"},
        {0.0001, "0,0001"},
        {-0.00012, "-0,00012"},
        {0.00001, "1E-5"},
        {0.000012345, "1,2345E-5"},
        {-0.000012345, "-1,2345E-5"},
        {999999999999999, "999999999999999"},
        {1e15, "1E15"},
        {1.5e15, "1,5E15"},
        {123456789012345.6, "123456789012346"},
        {99999999999999.98, "100000000000000"},
        {0.99999999999999999, "1"},
        {1e100, "1E100"},
        {-1e-100, "-1E-100"},
        {std::numeric_limits<double>::max(), "1,79769313486232E308"},
        {std::numeric_limits<double>::denorm_min(), "4,94065645841247E-324"},
        {0.0, "0"},
        {-0.0, "0"},
        {kInf, "INF"},
        {-kInf, "-INF"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
    };
    for (const auto& c : casos) EXPECT_EQ(NumeroParaTexto(c.valor), c.texto) << c.texto;
}

TEST(NumeroParaTexto, CutsTheEighteenRoundedDigitsHalfUp) {
    // Their exact digits from the 16th on are 4998…, which round to 500 at 18 digits first.
    ComSeparador virgula(',');
    // A single rounding to 15 digits would end in 48 here; going through 18 digits first makes it
    // end in 49.
    EXPECT_EQ(NumeroParaTexto(1809.565693989485), "1809,56569398949");
    EXPECT_EQ(NumeroParaTexto(10123.21650708165), "10123,2165070817");
    EXPECT_EQ(NumeroParaTexto(-99052.51553133165), "-99052,5155313317");
}

TEST(NumeroParaTexto, UsesTheCurrentSeparator) {
    ComSeparador ponto('.');
    EXPECT_EQ(NumeroParaTexto(2.345), "2.345");
    EXPECT_EQ(NumeroParaTexto(1.5e15), "1.5E15");
}

// 18 significant digits of the exact value from the standard library, cut to 15 half up.
estendido::Digitos DigitosDeReferencia(double magnitude) {
    char texto[40];
    // Precision 17 fixes the layout: one digit, the point, 17 digits, the letter e at index 19 and
    // the exponent's sign at index 20. The magnitude must be positive, since a minus sign would
    // shift it all.
    const auto fim = std::to_chars(texto, texto + sizeof texto, magnitude, std::chars_format::scientific, 17).ptr;
    std::uint64_t n18 = static_cast<std::uint64_t>(texto[0] - '0');
    for (int i = 2; i < 19; ++i) n18 = n18 * 10 + static_cast<std::uint64_t>(texto[i] - '0');
    int expoente = 0;
    // std::from_chars takes a minus sign but not a plus, so a plus is skipped.
    std::from_chars(texto + 20 + (texto[20] == '+'), fim, expoente);
    std::uint64_t valor = (n18 + 500) / 1000;
    // The exponent counts the digits before the separator: 2.345 gives valor 2345, quantos 4 and
    // expoente 1.
    int e = expoente + 1;
    // Rounding up a run of nines gives a sixteenth digit, so one zero is dropped and the exponent
    // grows.
    if (valor == 1000000000000000) {
        valor /= 10;
        ++e;
    }
    int quantos = 15;
    // Zero would never leave this loop, so the caller skips it.
    for (; valor % 10 == 0; valor /= 10) --quantos;
    return {valor, quantos, e};
}

TEST(NumeroParaTexto, DigitsMatchTheExactDigitsOverRandomDoubles) {
    std::mt19937_64 gerador(7);
    int conferidos = 0;
    for (int i = 0; i < 400000; ++i) {
        double v;
        if (i % 2 == 0) {
            // Clearing the sign bit leaves a random magnitude of any exponent, including
            // subnormals, infinities and NaN; the last two are filtered out below.
            const std::uint64_t bits = gerador() & 0x7fffffffffffffffULL;
            std::memcpy(&v, &bits, sizeof v);
        } else {
            v = static_cast<double>(gerador() % 100000000) / static_cast<double>(1 + gerador() % 100000);
        }
        if (!std::isfinite(v) || v == 0) continue;
        const auto obtido = estendido::DigitosSignificativos(v);
        const auto esperado = DigitosDeReferencia(v);
        ASSERT_EQ(obtido.valor, esperado.valor) << v;
        ASSERT_EQ(obtido.quantos, esperado.quantos) << v;
        ASSERT_EQ(obtido.expoente, esperado.expoente) << v;
        ++conferidos;
    }
    // Guards against a filter that skips too much: about one bit pattern in 2048 is not finite, so
    // nearly all 400000 values must have been compared.
    EXPECT_GT(conferidos, 390000);
}

struct CasoLeitura {
    const char* texto;
    long double valor;
};

TEST(TextoParaNumero, ReadsTheNumberGrammar) {
    ComSeparador virgula(',');
    // Digits may be absent on one side of the separator, and an exponent without digits counts as
    // zero. A result too small for the extended range reads as 0 without an error. The expected
    // values divide exact integers, so they are rounded once, like a correct reading.
    const CasoLeitura casos[] = {
        {"2,34", 234.0L / 100},
        {"  -1,5  ", -1.5L},
        {"+7", 7.0L},
        {"2,", 2.0L},
        {",5", 0.5L},
        {"1E3", 1000.0L},
        {"1e-2", 1.0L / 100},
        {"1,5E+2", 150.0L},
        {"1E", 1.0L},
        {"1e-", 1.0L},
        {"0,1", 1.0L / 10},
        {"123456789012345", 123456789012345.0L},
        {"9999999999999999999", 9999999999999999999.0L},
        {"12345678901234567891", 12345678901234567891.0L},
        {"0,0000000000000000000000000000000001", 1.0L / 100 / 0x9dc5ada82b70b59ep+43L},  // 10^2, then 10^32
        {"1E-4999", 0.0L},
    };
    for (const auto& c : casos) EXPECT_EQ(TextoParaNumero(c.texto), c.valor) << c.texto;
}

TEST(TextoParaNumero, NegativeZeroKeepsItsSign) {
    ComSeparador virgula(',');
    const long double x = TextoParaNumero("-0,00");
    EXPECT_EQ(x, 0.0L);
    EXPECT_TRUE(std::signbit(x));
}

TEST(TextoParaNumero, OneFactorPowersAreTheNearestExtended) {
    ComSeparador virgula(',');
    for (int k : {27, 28, 29, 30, 31, 32, 64, 288, 480, 512, 1024, 2048, 4096, 4608}) {
        const std::string texto = "1E" + std::to_string(k);
        long double esperado = 0;
        // The text has no separator, so the standard reader accepts it as well and supplies the
        // nearest extended value.
        std::from_chars(texto.data(), texto.data() + texto.size(), esperado);
        EXPECT_EQ(TextoParaNumero(texto), esperado) << texto;
    }
}

TEST(TextoParaNumero, FailsOutsideTheGrammarWithTheWholeText) {
    ComSeparador virgula(',');
    // With a comma set, 1.5 is refused. So is a leading tab, although leading spaces are accepted.
    // 1E4933 is well formed but beyond the extended range, about 1.19 × 10^4932, and reports the
    // same message, not an overflow.
    for (const char* texto : {"", "   ", "INF", "NAN", "1.5", "1 5", "-", "+", "E5", "1,5,", "1e5x", "\t1", "--1",
                              "1E5000", "1E4933", "1E4000,5"}) {
        try {
            TextoParaNumero(texto);
            ADD_FAILURE() << "'" << texto << "' was read";
        } catch (const Erro& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(texto) + "' is not a valid floating point value");
        }
    }
}

TEST(TextoParaNumero, UsesTheCurrentSeparator) {
    ComSeparador ponto('.');
    EXPECT_EQ(TextoParaNumero("1.5"), 1.5L);
    EXPECT_THROW(TextoParaNumero("1,5"), Erro);
}

// Tabs and line ends are trimmed here along with spaces, and a text of blanks alone becomes empty.
TEST(SemBrancosNasPontas, KeepsTheBlanksInsideOnly) {
    const struct {
        const char* texto;
        const char* esperado;
    } casos[] = {
        {" DR0911BR000000275349 ", "DR0911BR000000275349"},
        {"\tDR0911BR000000275349\r\n", "DR0911BR000000275349"},
        {"DR0911BR000000275349", "DR0911BR000000275349"},
        {"  DR 0911  ", "DR 0911"},
        {"x", "x"},
        {" \t\n ", ""},
        {"", ""},
    };
    for (const auto& c : casos) EXPECT_EQ(SemBrancosNasPontas(c.texto), c.esperado) << '"' << c.texto << '"';
}

}  // namespace
