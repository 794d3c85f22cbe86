#pragma once

#include <exception>
#include <string>

#include "Erro.h"

// Whether the server's error number is its refusal of a privilege that the account lacks (on a
// database, a table, a column or the server): what the database's administrator must grant, the
// same on every day.
bool FaltaDePermissao(unsigned codigo);

// The line under an error box that tells a technician what to check, in Portuguese, from the
// error's kind and the server's or client library's number, or the error's own hint where it has
// one; "" when there is nothing to add.
// host and porta are the connection settings that were used, to name them in the line.
std::string DicaDoErro(const Erro& erro, const std::string& host, int porta);

// What the program shows of an error: its text and, on a line under it, what to check.
struct MensagemDeErro {
    std::string texto;
    std::string dica;  // "" when there is nothing to add
};
// The one way from an error to what is shown: an Erro with its hint for the connection settings
// used, any other exception with its own text.
MensagemDeErro MensagemDoErro(const Erro& erro, const std::string& host, int porta);
MensagemDeErro MensagemDaExcecao(std::exception_ptr excecao, const std::string& host, int porta);
