#pragma once

#include <stdexcept>
#include <string>

// Every error of the system travels as an Erro whose message is the text the user sees.
class Erro : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Texts of the arithmetic errors, shared by every module that raises them.
inline constexpr const char* kInvalidOp = "Invalid floating point operation";
inline constexpr const char* kZeroDivide = "Floating point division by zero";
inline constexpr const char* kOverflow = "Floating point overflow";
