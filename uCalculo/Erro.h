#pragma once

#include <stdexcept>
#include <string>
#include <utility>

// What went wrong, so that a caller can tell a lost server from bad data without reading texts.
enum class TipoErro {
    Dados,    // a value, a field or a rule of the system
    Sql,      // the server refused a query (a missing table or column, a syntax error)
    Conexao,  // connecting, signing in, or the connection lost
    Incerto,  // the connection failed while confirming a transaction: whether it was kept is not known
};

// Every error of the system travels as an Erro whose message is the text the user sees.
class Erro : public std::runtime_error {
public:
    explicit Erro(const std::string& texto, TipoErro tipo = TipoErro::Dados, unsigned codigo = 0, std::string dica = {})
        : std::runtime_error(texto), texto_(texto), tipo_(tipo), codigo_(codigo), dica_(std::move(dica)) {}
    explicit Erro(const char* texto, TipoErro tipo = TipoErro::Dados, unsigned codigo = 0)
        : Erro(std::string(texto), tipo, codigo) {}
    // The whole message, also past a NUL that a value from the database may carry.
    const std::string& Texto() const { return texto_; }
    TipoErro Tipo() const { return tipo_; }
    // The server's or the client library's error number; 0 when the error is the system's own.
    unsigned Codigo() const { return codigo_; }
    // What to do about it, where the raiser knows better than the error's kind and number tell
    // (the privilege that an account lacks, the certificate that did not verify); "" otherwise.
    const std::string& Dica() const { return dica_; }

private:
    std::string texto_;
    TipoErro tipo_;
    unsigned codigo_;
    std::string dica_;
};

// Texts of the arithmetic errors, shared by every module that raises them.
inline constexpr const char* kInvalidOp = "Invalid floating point operation";
inline constexpr const char* kZeroDivide = "Floating point division by zero";
inline constexpr const char* kOverflow = "Floating point overflow";
