#pragma once

#include <string>

#include "Erro.h"

// The line under an error box that tells a technician what to check, in Portuguese, from the
// error's kind and the server's or client library's number; "" when there is nothing to add.
// host and porta are the connection settings that were used, to name them in the line.
std::string DicaDoErro(const Erro& erro, const std::string& host, int porta);
