#pragma once

#include <optional>
#include <string>

// The database password, never from the command line, where every user of the machine can read
// it in the process list: the environment variable VERIFICAECF_SENHA, else the first line of
// `arquivo`, else a prompt without echo when stdin is a terminal, else the build's default
// password, the window's. Raises ErroDeUso when `arquivo` is given and cannot be read, whatever
// the environment holds: when it is not a regular file (a pipe or a device is never read from), or
// has more than 4 KiB.
std::string LerSenha(const std::optional<std::string>& arquivo);
