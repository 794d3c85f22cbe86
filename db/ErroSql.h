#pragma once

#include <string>

#include "DadosDeConexao.h"
#include "Erro.h"

// The one prefix of every error that the database layer raises in the server's or library's words.
inline constexpr const char* kSqlError = "SQL Error: ";

// Whether the server's error number is its refusal of a privilege that the account lacks (on a
// database, a table, a column or the server).
bool FaltaDePermissao(unsigned codigo);

// "SQL Error: " and the text, of the kind and cause that the server's or library's error number tells.
[[noreturn]] void FalhaSql(unsigned codigo, const std::string& texto);
// An error of the layer itself, with no number: a closed connection counts as a connection error.
[[noreturn]] void FalhaSql(TipoErro tipo, const std::string& texto);

// The server's refusal `codigo` of a privilege (FaltaDePermissao), with its text, said in Portuguese:
// the account, the privilege and where it is missing, and as its fact the GRANT to ask the database's
// administrator for. `conta` is the account the server matched (CURRENT_USER(): user@host), "" when it
// could not be asked (the user is then taken from the text, else from `destino`, at any host); `destino`
// names the database that the text leaves unnamed.
[[noreturn]] void FalhaDePermissao(unsigned codigo, const std::string& texto, const std::string& conta,
                                   const Destino& destino);

// The library's refusal `codigo` of an encrypted connection, in its words, of the cause they tell
// (the certificate, the handshake, or a server without TLS where the settings require it), with the
// server, the library's reason and the CA file as its facts.
[[noreturn]] void FalhaDeTls(unsigned codigo, const std::string& texto, const Destino& destino,
                             const SegurancaDaConexao& seguranca);
// What the settings ask of TLS cannot be had (CausaDoErro::ArquivoDaCaIlegivel or ConexaoEmClaro):
// the layer's own text, with the server and the CA file as its facts.
[[noreturn]] void FalhaDeTls(CausaDoErro causa, const std::string& texto, const Destino& destino,
                             const SegurancaDaConexao& seguranca);
