#pragma once

#include <cfloat>
#include <cstdint>

#include "Variant.h"

static_assert(LDBL_MANT_DIG == 64, "the printer rules need the 80-bit extended format");

// Decimals asked for as a negative power of ten: -2 means two decimals.
using TRoundToRange = std::int8_t;

// The printer's two ways of bringing an item value to a number of decimals.
class TCalculo {
public:
    TCalculo() = delete;

    // Round half to even, with a tolerance for the digits after a dropped half.
    static Variant Arredondamento(double Value, TRoundToRange Digit);
    // Cut toward zero at the decimals of the value's number text.
    static Variant Truncamento(double Value, TRoundToRange Digit);
};

// 10 to the power n by square and multiply, every step rounded to extended.
long double PotenciaDeDez(int n);
// Value rounded to a multiple of 10^Exponent, half away from zero.
long double ArredondamentoSimples(long double Value, std::int8_t Exponent);
double ArredondamentoPar(double Value, TRoundToRange Digit, double Tolerance);
