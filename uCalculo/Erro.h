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
    // Refusals of an encrypted connection, the library's or the program's own:
    TlsNaoOferecido,           // the settings require TLS and the server does not offer it
    CertificadoDeOutroNome,    // the certificate verified, but is not for the host's name
    CertificadoSemAutoridade,  // no certificate authority of the system confirmed the certificate
    CertificadoSemACa,         // the settings' CA file did not confirm the certificate
    TlsFalhou,                 // the handshake failed for another reason than the certificate
    ArquivoDaCaIlegivel,       // the settings' CA file does not exist or cannot be read
    ConexaoEmClaro,            // the settings require TLS and the connection came up unencrypted
};

// The values that the words of an error's cause name, as the layer that raised it found them; the
// words themselves, which name the program's settings, are the program's text layer's.
struct FatosDoErro {
    std::string host{};  // the server the connection was made to
    int porta = 0;
    std::string motivo{};   // the client library's own reason
    std::string arquivo{};  // the CA file of the settings
    std::string pedido{};   // the GRANT to ask the database's administrator for
};

// Every error of the system travels as an Erro whose message is the text the user sees.
class Erro : public std::runtime_error {
public:
    explicit Erro(const std::string& texto, TipoErro tipo = TipoErro::Dados, unsigned codigo = 0, std::string dica = {},
                  CausaDoErro causa = CausaDoErro::Nenhuma, FatosDoErro fatos = {})
        : std::runtime_error(texto), texto_(texto), tipo_(tipo), codigo_(codigo), dica_(std::move(dica)), causa_(causa),
          fatos_(std::move(fatos)) {}
    explicit Erro(const char* texto, TipoErro tipo = TipoErro::Dados, unsigned codigo = 0)
        : Erro(std::string(texto), tipo, codigo) {}
    // The whole message, also past a NUL that a value from the database may carry.
    const std::string& Texto() const { return texto_; }
    TipoErro Tipo() const { return tipo_; }
    // The server's or the client library's error number; 0 when the error is the system's own.
    unsigned Codigo() const { return codigo_; }
    // What to do about it, where the raiser knows better than the error's kind and number tell and
    // the words name no setting of the program; "" otherwise.
    const std::string& Dica() const { return dica_; }
    CausaDoErro Causa() const { return causa_; }
    const FatosDoErro& Fatos() const { return fatos_; }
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
    FatosDoErro fatos_;
};

// Texts of the arithmetic errors, shared by every module that raises them.
inline constexpr const char* kInvalidOp = "Invalid floating point operation";
inline constexpr const char* kZeroDivide = "Floating point division by zero";
inline constexpr const char* kOverflow = "Floating point overflow";
