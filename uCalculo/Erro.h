#pragma once

#include <stdexcept>
#include <string>
#include <utility>

// What went wrong, so that a caller can tell a lost server from bad data without reading texts.
enum class TipoErro {
    Dados,           // a value, a field or a rule of the system
    Sql,             // the server refused a query (a missing table or column, a syntax error)
    Conexao,         // connecting, signing in, or the connection lost
    Incerto,         // the connection failed while confirming a transaction: whether it was kept is not known
    LinhasOcupadas,  // rows a writing transaction locks stayed locked by another one: nothing was written
};

// What the database layer found an error to be, for what a program tells the user to check: the
// layer alone reads the server's and the client library's numbers.
enum class CausaDoErro {
    Nenhuma,
    SemResposta,       // nothing answers at the host and port, or the connect timeout ran out
    HostDesconhecido,  // the host's name is not found on the network
    Credenciais,       // the user or the password refused
    SemAcessoAoBanco,  // the account may not use the database: a privilege it lacks
    BancoInexistente,
    SemPrivilegio,     // the account lacks a privilege on a table, a column or the server
    LimiteDeConexoes,  // the server's or the account's limit of connections
    ConexaoPerdida,
    EsquemaDiferente,  // a table or a column the program reads is missing
};

// Every error of the system travels as an Erro whose message is the text the user sees.
class Erro : public std::runtime_error {
public:
    explicit Erro(const std::string& texto, TipoErro tipo = TipoErro::Dados, unsigned codigo = 0, std::string dica = {},
                  CausaDoErro causa = CausaDoErro::Nenhuma)
        : std::runtime_error(texto), texto_(texto), tipo_(tipo), codigo_(codigo), dica_(std::move(dica)), causa_(causa) {}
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
    CausaDoErro Causa() const { return causa_; }
    // A privilege the account lacks: what the database's administrator grants, the same on every day.
    bool FaltaDePermissao() const {
        return causa_ == CausaDoErro::SemAcessoAoBanco || causa_ == CausaDoErro::SemPrivilegio;
    }

private:
    std::string texto_;
    TipoErro tipo_;
    unsigned codigo_;
    std::string dica_;
    CausaDoErro causa_;
};

// Texts of the arithmetic errors, shared by every module that raises them.
inline constexpr const char* kInvalidOp = "Invalid floating point operation";
inline constexpr const char* kZeroDivide = "Floating point division by zero";
inline constexpr const char* kOverflow = "Floating point overflow";
