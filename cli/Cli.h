#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

// What the command line takes from the process it runs in: the database password, asked for only
// when a connection is made (from the file of --senha-arquivo when given), and whether the error
// output is a terminal, where a progress line is shown and rewritten in place.
struct Terminal {
    std::function<std::string(const std::optional<std::string>& arquivo)> senha;
    bool progresso = false;
};

// verificaecf-cli with `argv`: its output on `out`, its errors and progress on `err`. Returns the
// exit status.
int ExecutarCli(int argc, char** argv, std::ostream& out, std::ostream& err, const Terminal& terminal);
