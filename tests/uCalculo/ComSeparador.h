#pragma once

#include <limits>

#include "Separador.h"

// Sets the decimal separator for one test and puts the previous one back.
class ComSeparador {
public:
    explicit ComSeparador(char separador) : anterior_(DecimalSeparator()) { SetDecimalSeparator(separador); }
    ~ComSeparador() { SetDecimalSeparator(anterior_); }
    ComSeparador(const ComSeparador&) = delete;
    ComSeparador& operator=(const ComSeparador&) = delete;

private:
    char anterior_;
};

inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
