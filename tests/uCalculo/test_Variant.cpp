/*
 * Checks how Variant adds, converts and compares its kinds. In a sum, += picks the result's kind
 * from both operands, converts them to it and stores the result in the left one, so a Currency on
 * either side makes the result Currency unless the other side is null. Tests that read numbers
 * from text first put a ComSeparador in scope, since the decimal separator decides what counts as
 * a number. Failures are compared by the exact text that Mensagem gets from the error the lambda
 * raises.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "Currency.h"
#include "Erro.h"
#include "Apoio.h"
#include "Separador.h"
#include "Variant.h"

namespace {

// The count is in ten-thousandths: 15000 is 1.5.
Variant Moeda(std::int64_t contagem) { return Variant(Currency::FromCount(contagem)); }

// Each double becomes a count before the addition, 0.1 as 1000 and 0.2 as 2000, so the total is
// exactly 3000 and carries no binary remainder.
TEST(VariantSoma, DoublesAddedToACurrencyTotalAreConvertedFirst) {
    Variant total = Moeda(0);
    total += Variant(0.1);
    total += Variant(0.2);
    ASSERT_EQ(total.tipo(), Variant::Tipo::Currency);
    EXPECT_EQ(total.Moeda().Count(), 3000);

    // The left operand changes kind even when the Currency added to it is zero.
    Variant antes(0.1);
    antes += Moeda(0);
    ASSERT_EQ(antes.tipo(), Variant::Tipo::Currency);
    EXPECT_EQ(antes.Moeda().Count(), 1000);
}

TEST(VariantSoma, FollowsTheKindTable) {
    ComSeparador virgula(',');
    const struct {
        Variant esquerda;
        Variant direita;
        Variant::Tipo tipo;
        // Compared exactly, so the Double row repeats 0.1 + 0.2, whose double sum is not the
        // literal 0.3.
        double valor;
    } casos[] = {
        {Moeda(15000), Variant(2), Variant::Tipo::Currency, 3.5},
        {Variant(2), Moeda(15000), Variant::Tipo::Currency, 3.5},
        {Moeda(15000), Variant(std::string("1,25")), Variant::Tipo::Currency, 2.75},
        {Moeda(10000), Moeda(-2500), Variant::Tipo::Currency, 0.75},
        {Variant(0.5), Variant(2), Variant::Tipo::Double, 2.5},
        {Variant(0.1), Variant(0.2), Variant::Tipo::Double, 0.1 + 0.2},
        {Variant(2), Variant(3), Variant::Tipo::Integer, 5},
    };
    for (const auto& c : casos) {
        Variant soma = c.esquerda;
        soma += c.direita;
        ASSERT_EQ(soma.tipo(), c.tipo) << c.valor;
        EXPECT_EQ(soma.ToDouble(), c.valor);
    }
}

TEST(VariantSoma, NullWinsOverEveryKind) {
    // The text "x" is no number, yet the sum gives null and raises nothing.
    for (const Variant& outro : {Moeda(10000), Variant(1.5), Variant(7), Variant(std::string("x")), Variant()}) {
        Variant a;
        a += outro;
        EXPECT_TRUE(a.IsNull());
        Variant b = outro;
        b += Variant();
        EXPECT_TRUE(b.IsNull());
    }
}

TEST(VariantSoma, ErrorsLeaveTheLeftOperandAsItWas) {
    ComSeparador virgula(',');
    // The largest count there is, so one more ten-thousandth overflows 64 bits.
    Variant total = Moeda(std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(Mensagem([&] { total += Moeda(1); }), "Invalid floating point operation");
    EXPECT_EQ(total.Moeda().Count(), std::numeric_limits<std::int64_t>::max());
    // Here the right operand fails to convert, and the total must still be untouched.
    EXPECT_EQ(Mensagem([&] { total += Variant(std::string("abc")); }),
              "Could not convert variant of type (UString) into type (Currency)");
    EXPECT_EQ(total.Moeda().Count(), std::numeric_limits<std::int64_t>::max());
}

TEST(VariantConversao, NullDoesNotConvert) {
    Variant soma;
    soma += Moeda(10000);
    EXPECT_EQ(Mensagem([&] { soma.ToCurrency(); }), "Could not convert variant of type (Null) into type (Currency)");
    EXPECT_EQ(Mensagem([&] { soma.ToDouble(); }), "Could not convert variant of type (Null) into type (Double)");
}

TEST(VariantConversao, ValuesBeyondTheCurrencyRangeOverflow) {
    const std::string doDouble = "Overflow while converting variant of type (Double) into type (Currency)";
    // 1e15 times 10000 is 1e19, past the 64-bit limit of about 9.22e18.
    for (double v : {1e15, -1e15, std::numeric_limits<double>::infinity()})
        EXPECT_EQ(Mensagem([v] { Variant(v).ToCurrency(); }), doDouble) << v;
    EXPECT_EQ(Mensagem([] { Variant(std::numeric_limits<double>::quiet_NaN()).ToCurrency(); }),
              "Invalid floating point operation");
    // 2^60 fits an Int64, but not once multiplied by 10000.
    EXPECT_EQ(Mensagem([] { Variant(std::int64_t{1} << 60).ToCurrency(); }),
              "Overflow while converting variant of type (Int64) into type (Currency)");
    ComSeparador virgula(',');
    EXPECT_EQ(Mensagem([] { Variant(std::string("1E20")).ToCurrency(); }),
              "Overflow while converting variant of type (UString) into type (Currency)");
    EXPECT_EQ(Mensagem([] { Variant(std::string("1E400")).ToDouble(); }),
              "Overflow while converting variant of type (UString) into type (Double)");
}

TEST(VariantConversao, EachKindConverts) {
    ComSeparador virgula(',');
    EXPECT_EQ(Variant(7).ToCurrency().Count(), 70000);
    EXPECT_EQ(Variant(2.34).ToCurrency().Count(), 23400);
    EXPECT_EQ(Moeda(-5).ToCurrency().Count(), -5);
    // Surrounding blanks are accepted, and 0,00015 is 1.5 counts, rounded to 2.
    EXPECT_EQ(Variant(std::string(" 0,00015 ")).ToCurrency().Count(), 2);  // read in extended, never as a double
    EXPECT_EQ(Variant(7).ToDouble(), 7.0);
    EXPECT_EQ(Moeda(23400).ToDouble(), 2.34);
    EXPECT_EQ(Variant(std::string("-2,5")).ToDouble(), -2.5);
    // With the comma in force a point is an error, not a second separator.
    EXPECT_EQ(Mensagem([] { Variant(std::string("2.5")).ToDouble(); }),
              "Could not convert variant of type (UString) into type (Double)");
}

TEST(VariantComparacao, NullIsBelowEveryNumber) {
    const struct {
        Variant esquerda;
        Variant direita;
        bool maior;
    } casos[] = {
        {Variant(), Variant(0), false},       {Variant(), Variant(), false},     {Variant(0), Variant(), true},
        {Moeda(-10000), Variant(), true},     {Variant(0.01), Variant(0), true}, {Moeda(1), Variant(0), true},
        {Moeda(0), Variant(-0.00001), false},  // compared as Currency: both are the count 0
        {Variant(2.5), Variant(2), true},     {Variant(2), Variant(2.5), false}, {Variant(3), Variant(2), true},
        {Variant(2), Variant(2), false},
    };
    for (const auto& c : casos) EXPECT_EQ(c.esquerda > c.direita, c.maior);
    // Plain doubles would answer false for NaN; Variant raises an error.
    EXPECT_EQ(Mensagem([] { (void)(Variant(std::numeric_limits<double>::quiet_NaN()) > Variant(1)); }),
              "Invalid floating point operation");
}

}  // namespace
