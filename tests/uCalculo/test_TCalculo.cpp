/*
 * Checks decimal rounding and truncation against hand-made tables and against a second way of
 * computing the same result. Rounding is compared with a step-by-step calculation in extended
 * precision, truncation with writing the number as text, cutting it and reading it back. Both
 * comparisons draw their inputs from one generator with a fixed seed, which favours values on and
 * beside a half cent. Tests that cut or read text hold a ComSeparador for their whole scope,
 * because the result of the text route depends on the current separator.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Currency.h"
#include "Erro.h"
#include "Apoio.h"
#include "Separador.h"
#include "TCalculo.h"
#include "Textos.h"

namespace {

double Arredonda(double v) { return TCalculo::Arredondamento(v, -2).Real(); }
double Trunca(double v, TRoundToRange digit = -2) { return TCalculo::Truncamento(v, digit).Real(); }

// Both example tables share this type, as does the table of exponent forms; esperado is compared
// exactly, without a margin.
struct Caso {
    double valor;
    double esperado;
};

class ArredondamentoExemplos : public testing::TestWithParam<Caso> {};

TEST_P(ArredondamentoExemplos, RoundsHalfToEvenWithTheTolerance) {
    const Variant r = TCalculo::Arredondamento(GetParam().valor, -2);
    ASSERT_EQ(r.tipo(), Variant::Tipo::Double);
    EXPECT_EQ(r.Real(), GetParam().esperado);
}

// 2.345 stays at 2.34 because its last kept digit, 4, is even, while 2.355 goes up from an odd 5.
// From 65536 up, a double can be off by more than 5 × 10^-12, which in cents exceeds half of the
// 10^-9 step: 65536.135 then falls below the half and gives .13, while 65535.135 still counts as a
// half and gives .14.
INSTANTIATE_TEST_SUITE_P(TabelaDaImpressora, ArredondamentoExemplos,
                         testing::Values(Caso{2.345, 2.34}, Caso{2.355, 2.36}, Caso{-2.345, -2.34}, Caso{0.125, 0.12},
                                         Caso{0.135, 0.14}, Caso{0.005, 0.00}, Caso{1.005, 1.00}, Caso{1.015, 1.02},
                                         Caso{2.675, 2.68}, Caso{0.285, 0.28}, Caso{2.3450001, 2.35},
                                         Caso{2.345000001, 2.34}, Caso{1.0049999, 1.00}, Caso{1.9999999999, 2.00},
                                         Caso{99.995, 100.00}, Caso{10, 10.00}, Caso{123456.785, 123456.78},
                                         Caso{65535.135, 65535.14}, Caso{65536.135, 65536.13},
                                         Caso{90016.135, 90016.13}));

TEST(Arredondamento, ZeroAndNegativeZero) {
    const double zero = Arredonda(0);
    EXPECT_EQ(zero, 0.0);
    EXPECT_FALSE(std::signbit(zero));
    // A negative value that rounds to nothing stays -0.0; the money count has no signed zero, so
    // the sign ends there.
    const double negativo = Arredonda(-0.004);
    EXPECT_EQ(negativo, 0.0);
    EXPECT_TRUE(std::signbit(negativo));
    EXPECT_EQ(NumeroParaMoeda(negativo).Count(), 0);
}

TEST(Arredondamento, ErrorsAreWrappedWithACarriageReturn) {
    const std::string invalida = std::string("TCalculo.Arredondamento: ") + '\r' + "Invalid floating point operation";
    // The tens of -9.3e18 fit a signed 64-bit integer, but ten times them does not: the limit is
    // about 9.22 × 10^18.
    for (double v : {kNaN, kInf, -kInf, 1e20, -9.3e18}) EXPECT_EQ(Mensagem([v] { Arredonda(v); }), invalida) << v;
    // With digit -18 the units are scaled by 10^18, so 9.5 passes the 64-bit limit where 1.5, in
    // the next test, fits.
    EXPECT_EQ(Mensagem([] { TCalculo::Arredondamento(9.5, -18); }), invalida);
    EXPECT_EQ(invalida.find('\n'), std::string::npos);
}

TEST(Arredondamento, HugeValuesWhoseTensTimesTenStillFit) {
    EXPECT_EQ(Arredonda(9.2e18), 9.2e18);
    EXPECT_EQ(Arredonda(-9.2e18), -9.2e18);
    EXPECT_EQ(TCalculo::Arredondamento(1.5, -18).Real(), 1.5);
}

// The printer's rounding step by step on the standard library's whole parts, for |Value| below 9.2 × 10^18.
double ArredondamentoPasso(double valor, int digit, double tolerancia) {
    // False for -0.0 too, which therefore comes back as +0.0.
    const bool negativo = valor < 0;
    const long double pot = PotenciaDeDez(std::abs(digit));
    const long double x = std::fabs(static_cast<long double>(valor)) / 10;
    // The tens are set aside as an integer, so the scaling and the 10^-9 step work on a part below
    // ten: 123456.785 gives 12345 tens and s = 678.5 for two decimals.
    const auto dezenas = static_cast<std::int64_t>(std::trunc(x));
    const long double s = ((x - std::trunc(x)) * 10) * pot;
    const long double passo = PotenciaDeDez(-9);
    // Snapping to the nearest multiple of 10^-9 absorbs the small error of the double, so that
    // 2.345 lands on 234.5 rather than just beside it.
    const long double y = std::trunc(s / passo + 0.5L) * passo;
    auto mantidos = static_cast<std::int64_t>(std::trunc(y));
    // Two decimals of what is left: 50 stands for anything from the half up to just under 0.51,
    // and the tolerance has to settle those.
    const auto par = static_cast<std::int64_t>(std::trunc((y - std::trunc(y)) * 100));
    if (par > 50) {
        ++mantidos;
    } else if (par == 50) {
        const long double decimo = static_cast<long double>(mantidos) / 10;
        // The fraction of 234 / 10 is not exactly 0.4, so it is rounded, not cut, to get the digit
        // 4.
        const auto ultimo = static_cast<std::int64_t>(std::nearbyint((decimo - std::trunc(decimo)) * 10));
        const long double y10 = y * 10;
        // An odd digit goes up at once. An even one needs a remainder above the tolerance: with
        // 0.00001, 234.50001 leaves 0.0001 after the tenfold and goes up to 235, while 234.5000001
        // leaves 0.000001 and stays at 234.
        if (ultimo % 2 != 0 || static_cast<double>(y10 - std::trunc(y10)) > tolerancia) ++mantidos;
    }
    const auto r =
        static_cast<double>(static_cast<long double>(dezenas * 10) + static_cast<long double>(mantidos) / pot);
    return negativo ? -r : r;
}

// Each pass adds five values: a quantity times a unit value, a half cent, the doubles on either
// side of that half, and a number of random scale. The last kind reaches magnitudes that item
// values do not.
std::vector<double> ValoresDeItens(std::size_t quantos) {
    std::mt19937_64 gerador(31);
    auto inteiro = [&](std::uint64_t de, std::uint64_t ate) { return de + gerador() % (ate - de + 1); };
    std::vector<double> v;
    while (v.size() < quantos) {
        const double qtde = static_cast<double>(inteiro(1, 20000)) / 1000;
        const double casas[] = {100.0, 1000.0, 10000.0};
        const double valUn = static_cast<double>(inteiro(1, 500000)) / casas[inteiro(0, 2)];
        // The third decimal is fixed at 5: a draw of 234 gives 2.345.
        const double meio = static_cast<double>(inteiro(0, 100000000) * 10 + 5) / 1000;
        const double sinal = inteiro(0, 3) == 0 ? -1.0 : 1.0;
        v.push_back(sinal * qtde * valUn);
        v.push_back(sinal * meio);
        v.push_back(std::nextafter(meio, 0.0));
        v.push_back(std::nextafter(meio, 1e300));
        const auto expoente = 10 - static_cast<int>(inteiro(0, 70));
        v.push_back(sinal * std::ldexp(static_cast<double>(inteiro(1, 1ULL << 53)), expoente));
    }
    return v;
}

TEST(Arredondamento, MatchesTheStepByStepRoundingOverItemValues) {
    for (double v : ValoresDeItens(200000)) {
        for (int digit : {-2, -3, 0, -9}) {
            const double r = TCalculo::Arredondamento(v, static_cast<TRoundToRange>(digit)).Real();
            const double esperado = ArredondamentoPasso(v, digit, 0.00001);
            ASSERT_EQ(r, esperado) << v << " digit " << digit;
            // Equality takes -0.0 and 0.0 as the same, so the sign is compared apart.
            ASSERT_EQ(std::signbit(r), std::signbit(esperado)) << v;
        }
    }
}

TEST(PotenciaDeDez, SquaresAndMultipliesInExtended) {
    long double exata = 1;
    // Repeated multiplication is exact up to 10^27, since 5^27 still fits the 64-bit significand;
    // 5^28 does not, so later powers are compared with written constants.
    for (int k = 0; k <= 27; ++k, exata *= 10) EXPECT_EQ(PotenciaDeDez(k), exata) << k;
    EXPECT_EQ(PotenciaDeDez(28), 0x813f3978f8940984p+30L);
    EXPECT_EQ(PotenciaDeDez(-9), 0x89705f4136b4a597p-93L);  // not exact: the extended nearest to 10^-9
    EXPECT_EQ(PotenciaDeDez(-2), 1 / 100.0L);
    EXPECT_EQ(Mensagem([] { PotenciaDeDez(5000); }), "Floating point overflow");
    // A large negative exponent must fail in the same way as the positive one, not quietly give
    // zero.
    EXPECT_EQ(Mensagem([] { PotenciaDeDez(-5000); }), "Floating point overflow");
}

// Here the exponent names the place to round to with its own sign: 2 means hundreds, so 1250 is
// 12.5 hundreds and becomes 1300. A half moves away from zero even after an even digit.
TEST(ArredondamentoSimples, RoundsHalfAwayFromZero) {
    const struct {
        long double valor;
        std::int8_t expoente;
        long double esperado;
    } casos[] = {
        {2.5L, 0, 3.0L},         {-2.5L, 0, -3.0L},     {2.4999L, 0, 2.0L}, {1250.0L, 2, 1300.0L},
        {-1250.0L, 2, -1300.0L}, {1249.9L, 2, 1200.0L}, {0.4L, 0, 0.0L},
    };
    for (const auto& c : casos) EXPECT_EQ(ArredondamentoSimples(c.valor, c.expoente), c.esperado) << c.valor;
    EXPECT_TRUE(std::signbit(ArredondamentoSimples(-0.4L, 0)));
    EXPECT_EQ(Mensagem([] { ArredondamentoSimples(std::numeric_limits<long double>::quiet_NaN(), 0); }),
              "Invalid floating point operation");
}

TEST(ArredondamentoPar, TheToleranceDecidesAnEvenHalf) {
    // The remainder past the half is 0.0001 here: above a tolerance of 0.00001, below one of
    // 0.001.
    EXPECT_EQ(ArredondamentoPar(2.3450001, -2, 0.00001), 2.35);
    EXPECT_EQ(ArredondamentoPar(2.3450001, -2, 0.001), 2.34);
    EXPECT_EQ(ArredondamentoPar(2.355, -2, 1.0), 2.36);  // an odd last digit needs no tolerance
    EXPECT_EQ(Mensagem([] { ArredondamentoPar(2.345, -2, kNaN); }), "Invalid floating point operation");
}

class TruncamentoExemplos : public testing::TestWithParam<Caso> {};

TEST_P(TruncamentoExemplos, CutsTheNumberTextAfterTwoDecimals) {
    ComSeparador virgula(',');
    const Variant r = TCalculo::Truncamento(GetParam().valor, -2);
    ASSERT_EQ(r.tipo(), Variant::Tipo::Double);
    EXPECT_EQ(r.Real(), GetParam().esperado);
}

// The cut applies to the text of at most 15 digits, not to the exact value. So 0.1 + 0.2 reads as
// 0,3, and 123456789012345.6 comes out larger than it went in, since its text is already rounded
// to 123456789012346.
INSTANTIATE_TEST_SUITE_P(TabelaDaImpressora, TruncamentoExemplos,
                         testing::Values(Caso{2.345, 2.34}, Caso{2.349, 2.34}, Caso{-2.349, -2.34}, Caso{2.675, 2.67},
                                         Caso{0.29, 0.29}, Caso{0.1 + 0.2, 0.3}, Caso{1234.567, 1234.56},
                                         Caso{0.0001, 0}, Caso{10, 10}, Caso{150, 150},
                                         Caso{123456789012345.6, 123456789012346}, Caso{0.999, 0.99},
                                         Caso{1.9999999999999998, 2}, Caso{0, 0}));

TEST(Truncamento, DigitZeroKeepsTheTextUpToTheSeparator) {
    ComSeparador virgula(',');
    EXPECT_EQ(Trunca(2.9, 0), 2.0);
    EXPECT_EQ(Trunca(-2.9, 0), -2.0);
}

TEST(Truncamento, NegativeValuesCutToZeroKeepTheSign) {
    ComSeparador virgula(',');
    const double r = Trunca(-0.001);
    EXPECT_EQ(r, 0.0);
    EXPECT_TRUE(std::signbit(r));
    // Negative zero is written as plain 0, so there is no sign left to keep.
    EXPECT_FALSE(std::signbit(Trunca(-0.0)));
}

TEST(Truncamento, CutsAtTheCurrentSeparator) {
    for (char separador : {',', '.'}) {
        ComSeparador atual(separador);
        EXPECT_EQ(Trunca(2.349), 2.34) << separador;
        EXPECT_EQ(Trunca(-1234.567), -1234.56) << separador;
        EXPECT_EQ(Trunca(2.9, 0), 2.0) << separador;
    }
}

TEST(Truncamento, ExponentFormsAreCutSoundly) {
    ComSeparador virgula(',');
    // Large values lose no decimals but still pass through 15 digits: 123456789012345678 comes
    // back as 123456789012346000.
    const Caso casos[] = {
        {0.0000123, 0},                    // the text 1,23E-5 has no digit among two decimals
        {-0.0000123, -0.0}, {1e15, 1e15},  // from 10^15 up there is nothing to cut
        {1.5e15, 1.5e15},   {-1.5e15, -1.5e15}, {123456789012345678.0, 123456789012346000.0}, {1e300, 1e300},
    };
    for (const auto& c : casos) {
        const double r = Trunca(c.valor);
        EXPECT_EQ(r, c.esperado) << c.valor;
        EXPECT_EQ(std::signbit(r), std::signbit(c.esperado)) << c.valor;
    }
    EXPECT_EQ(Trunca(0.0000123, -7), 0.0000123);
    EXPECT_EQ(Trunca(0.0000123, -6), 0.000012);
}

TEST(Truncamento, ErrorsAreWrappedWithACarriageReturn) {
    ComSeparador virgula(',');
    const std::string inicio = std::string("TCalculo.Truncamento: ") + '\r';
    EXPECT_EQ(Mensagem([] { Trunca(kInf); }), inicio + "'INF' is not a valid floating point value");
    EXPECT_EQ(Mensagem([] { Trunca(-kInf); }), inicio + "'-INF' is not a valid floating point value");
    EXPECT_EQ(Mensagem([] { Trunca(kNaN); }), inicio + "'NAN' is not a valid floating point value");
    // The 15-digit text of the largest double reads back beyond the double range.
    EXPECT_EQ(Mensagem([] { Trunca(std::numeric_limits<double>::max()); }), inicio + "Floating point overflow");
}

// The truncation as the text route does it: number text, cut after the separator, read back.
double TruncamentoPeloTexto(double valor, std::size_t casas) {
    std::string texto = NumeroParaTexto(valor);
    const auto p = texto.find(DecimalSeparator());
    // For 2,349 and two decimals, p is 1 and four characters remain, 2,34. The minimum keeps a
    // shorter text such as 2,3 from being padded, and with no decimals the text 2, still reads as
    // 2.
    if (p != std::string::npos) texto.resize(std::min(texto.size(), p + 1 + casas));
    return static_cast<double>(TextoParaNumero(texto));
}

TEST(Truncamento, MatchesTheTextRouteOverItemValues) {
    std::vector<double> valores = ValoresDeItens(100000);
    for (char separador : {',', '.'}) {
        ComSeparador atual(separador);
        for (double v : valores) {
            const double m = std::fabs(v);
            // These sizes are written with an exponent, and cutting 1,23E-5 after two decimals
            // would drop the exponent and read 1,23. Zero stays in, as its text is just 0.
            if (m != 0 && (m < 0.0001 || m >= 1e15)) continue;
            for (int casas : {0, 2, 4}) {
                const double r = Trunca(v, static_cast<TRoundToRange>(-casas));
                const double esperado = TruncamentoPeloTexto(v, static_cast<std::size_t>(casas));
                ASSERT_EQ(r, esperado) << v << " casas " << casas;
                ASSERT_EQ(std::signbit(r), std::signbit(esperado)) << v;
            }
        }
    }
}

}  // namespace
