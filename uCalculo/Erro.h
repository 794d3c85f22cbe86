#pragma once

#include <stdexcept>
#include <string>

// Every error of the system travels as an Erro whose message is the text the user sees.
class Erro : public std::runtime_error {
public:
    explicit Erro(const std::string& texto) : std::runtime_error(texto), texto_(texto) {}
    explicit Erro(const char* texto) : Erro(std::string(texto)) {}
    // The whole message, also past a NUL that a value from the database may carry.
    const std::string& Texto() const { return texto_; }

private:
    std::string texto_;
};

// Texts of the arithmetic errors, shared by every module that raises them.
inline constexpr const char* kInvalidOp = "Invalid floating point operation";
inline constexpr const char* kZeroDivide = "Floating point division by zero";
inline constexpr const char* kOverflow = "Floating point overflow";
