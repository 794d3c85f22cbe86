#pragma once

#include <functional>
#include <limits>
#include <string>

#include "Erro.h"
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

// The message of the error a call raises, or "no error".
inline std::string Mensagem(const std::function<void()>& chamada) {
    try {
        chamada();
    } catch (const Erro& e) {
        return e.what();
    }
    return "no error";
}
