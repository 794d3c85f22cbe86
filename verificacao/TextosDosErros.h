#pragma once

#include <exception>
#include <string>

#include "Erro.h"

// How a program names the connection settings that a message or a hint tells the user to check:
// the window by its fields' captions, the command line by the same words, which the technician knows.
struct NomesDosCampos {
    std::string host, porta, usuario, senha, banco;
    // The encryption's setting, and its choices of TLS or no connection and of TLS when offered.
    std::string seguranca, exigir, seHouver;
};

// The line under an error that tells a technician what to check, in Portuguese, from the error's
// kind and the cause and facts the database layer found, or the error's own hint where it has one; "" when
// there is nothing to add. host and porta are the connection settings that were used, to name them
// in the line.
std::string DicaDoErro(const Erro& erro, const std::string& host, int porta, const NomesDosCampos& campos);

// What the program shows of an error: its text (a refused encrypted connection's in words that name
// the settings, from the error's facts) and, on a line under it, what to check.
struct MensagemDeErro {
    std::string texto;
    std::string dica;  // "" when there is nothing to add
};
// The one way from an error to what is shown: an Erro with its hint for the connection settings
// used, any other exception with its own text.
MensagemDeErro MensagemDoErro(const Erro& erro, const std::string& host, int porta, const NomesDosCampos& campos);
MensagemDeErro MensagemDaExcecao(std::exception_ptr excecao, const std::string& host, int porta,
                                 const NomesDosCampos& campos);
