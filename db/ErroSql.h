#pragma once

#include <string>

#include "Erro.h"

// The one prefix of every error that the database layer raises.
inline constexpr const char* kSqlError = "SQL Error: ";

// "SQL Error: " and the text, of the kind that the server's or library's error number tells.
[[noreturn]] void FalhaSql(unsigned codigo, const std::string& texto);
// An error of the layer itself, with no number: a closed connection counts as a connection error.
[[noreturn]] void FalhaSql(TipoErro tipo, const std::string& texto);
