/*
 * Checks the arithmetic of a money value held as a signed 64-bit count of ten-thousandths, and its
 * conversions from and to floating point. The tests build values with FromCount and compare
 * Count(), so an error of a single unit shows even at the ends of the range. Conversion to money
 * is checked for ties, range and extended input, and conversion back against double literals.
 * Results outside the range must raise Erro with one fixed message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "Currency.h"
#include "Erro.h"

namespace {

// As money, the two ends are 922337203685477.5807 and -922337203685477.5808.
constexpr std::int64_t kMaximo = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinimo = std::numeric_limits<std::int64_t>::min();

TEST(Currency, SumsAndDifferencesAreExactOnTheCounts) {
    const Currency a = Currency::FromCount(kMaximo - 5);
    EXPECT_EQ((a + Currency::FromCount(5)).Count(), kMaximo);
    EXPECT_EQ((Currency::FromCount(kMinimo + 3) - Currency::FromCount(3)).Count(), kMinimo);
    Currency total;
    total += Currency::FromCount(1);
    total += Currency::FromCount(-3);
    EXPECT_EQ(total.Count(), -2);
    EXPECT_LT(Currency::FromCount(-1), Currency());
    EXPECT_EQ(Currency::FromCount(23400), Currency::FromCount(23400));
}

TEST(Currency, SumOrDifferenceOutOfRangeIsAnInvalidOperation) {
    const Currency maximo = Currency::FromCount(kMaximo);
    const Currency minimo = Currency::FromCount(kMinimo);
    const Currency um = Currency::FromCount(1);
    EXPECT_THROW(maximo + um, Erro);
    EXPECT_THROW(minimo - um, Erro);
    EXPECT_THROW(minimo + Currency::FromCount(-1), Erro);
    // The compound form runs on a copy, and its message is checked as well; FAIL() leaves the test
    // when nothing is raised.
    try {
        Currency soma = maximo;
        soma += um;
        FAIL() << "no error";
    } catch (const Erro& e) {
        EXPECT_STREQ(e.what(), "Invalid floating point operation");
    }
}

struct CasoMoeda {
    double valor;
    std::int64_t contagem;
};

TEST(NumeroParaMoeda, GivesTheNearestCountTiesToEven) {
    const CasoMoeda casos[] = {
        {2.34, 23400},
        {0.1, 1000},
        {-2.349, -23490},
        {0.03125, 312},  // 312.5: tie to the even count
        {0.09375, 938},  // 937.5: tie to the even count
        {-0.03125, -312},
        {0.00004, 0},
        {1.00005, 10001},  // the double lies above the half
        {-0.0, 0},
        {922337203685477.5, 9223372036854775000},
        {-922337203685477.5, -9223372036854775000},
    };
    for (const auto& c : casos) EXPECT_EQ(NumeroParaMoeda(c.valor).Count(), c.contagem) << c.valor;
}

TEST(NumeroParaMoeda, ValuesBeyondTheRangeAreAnInvalidOperation) {
    // Doubles of this size are 0.125 apart, so 922337203685477.625 is the first one above the
    // range: its count would be 9223372036854776250, past the largest, 9223372036854775807.
    for (double v : {922337203685477.625, -922337203685477.75, 1e300, std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        try {
            NumeroParaMoeda(v);
            ADD_FAILURE() << v << " converted";
        } catch (const Erro& e) {
            EXPECT_STREQ(e.what(), "Invalid floating point operation") << v;
        }
    }
}

TEST(NumeroParaMoeda, ExtendedValueIsNotRoundedToDoubleFirst) {
    // 0.00015 as a double lies below the half count; in extended it rounds onto the half, then to even.
    EXPECT_EQ(NumeroParaMoeda(0.00015).Count(), 1);
    EXPECT_EQ(NumeroParaMoeda(15.0L / 100000).Count(), 2);
    // This is the extended value just above 1, that is 1 + 2^-63; the excess is far below half a
    // count and must vanish.
    EXPECT_EQ(NumeroParaMoeda(0x1.0000000000000002p+0L).Count(), 10000);
}

TEST(MoedaParaNumero, DividesTheCountInExtendedThenRoundsToDouble) {
    EXPECT_EQ(MoedaParaNumero(Currency::FromCount(23400)), 2.34);
    EXPECT_EQ(MoedaParaNumero(Currency::FromCount(1)), 0.0001);
    EXPECT_EQ(MoedaParaNumero(Currency::FromCount(-3000)), -0.3);
    EXPECT_EQ(MoedaParaNumero(Currency::FromCount(kMinimo)), -922337203685477.5808);
    EXPECT_EQ(MoedaParaNumero(Currency()), 0.0);
}

}  // namespace
