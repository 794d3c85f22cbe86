#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "Currency.h"

// A value that carries its kind, as database fields and the rounding functions hand them over.
class Variant {
public:
    enum class Tipo { Null, Integer, Double, Currency, Text };

    Variant() = default;  // null
    explicit Variant(std::int64_t v) : valor_(v) {}
    explicit Variant(int v) : valor_(std::int64_t{v}) {}
    explicit Variant(double v) : valor_(v) {}
    explicit Variant(Currency v) : valor_(v) {}
    explicit Variant(std::string v) : valor_(std::move(v)) {}

    Tipo tipo() const { return static_cast<Tipo>(valor_.index()); }
    bool IsNull() const { return tipo() == Tipo::Null; }

    // Payload access for a known kind; the caller has checked tipo().
    std::int64_t Inteiro() const { return std::get<std::int64_t>(valor_); }
    double Real() const { return std::get<double>(valor_); }
    Currency Moeda() const { return std::get<Currency>(valor_); }
    const std::string& Texto() const { return std::get<std::string>(valor_); }

    // Conversions with the error texts "Could not convert variant of type (%s) into type (%s)"
    // and "Overflow while converting variant of type (%s) into type (%s)".
    Currency ToCurrency() const;
    double ToDouble() const;
    // The value's text under the regional settings; null gives the empty text.
    std::string ToString() const;

    // left := left + right: null wins, then Currency, then double.
    Variant& operator+=(const Variant& direita);

    // Null is below every number and equal to null.
    friend bool operator>(const Variant& esquerda, const Variant& direita);

    // The kind's name as the conversion errors spell it.
    static const char* NomeDoTipo(Tipo t);

private:
    std::variant<std::monostate, std::int64_t, double, Currency, std::string> valor_;
};
