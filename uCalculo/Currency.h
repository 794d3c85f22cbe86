#pragma once

#include <compare>
#include <cstdint>

// Fixed-point money: a signed 64-bit count of ten-thousandths.
class Currency {
public:
    constexpr Currency() = default;
    static constexpr Currency FromCount(std::int64_t count) { return Currency(count); }
    constexpr std::int64_t Count() const { return count_; }

    // Exact on the counts; a result outside the 64-bit range raises "Invalid floating point operation".
    friend Currency operator+(Currency a, Currency b);
    friend Currency operator-(Currency a, Currency b);
    Currency& operator+=(Currency b) { return *this = *this + b; }

    friend constexpr auto operator<=>(Currency, Currency) = default;

private:
    constexpr explicit Currency(std::int64_t count) : count_(count) {}
    std::int64_t count_ = 0;
};

// The nearest count to d × 10000 (formed in extended), ties to even. Beyond the count's range (INF and
// NAN included) it raises "Invalid floating point operation", as any rounding to a 64-bit integer does.
Currency NumeroParaMoeda(double d);
// The same from an extended value, for readers of decimal texts that never round to double first.
Currency NumeroParaMoeda(long double x);
// The count divided by 10000 in extended, rounded to double.
double MoedaParaNumero(Currency c);
