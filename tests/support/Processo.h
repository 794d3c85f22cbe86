#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A program run by a test as a process, what it wrote and how it ended.
struct Execucao {
    int status = -1;
    std::string out, err;
};

// Environment of the program: a name with no value is removed.
using Ambiente = std::map<std::string, std::optional<std::string>>;

// While the program runs, given its stdout (a one-page pipe): returns what it read of it.
using Durante = std::function<std::string(int saida)>;

// `programa` with `args`; stdin is /dev/null, so it never prompts, and VERIFICAECF_SENHA is unset
// unless `ambiente` gives it.
Execucao RodarPrograma(const char* programa, const std::vector<std::string>& args, const Ambiente& ambiente = {},
                       const Durante& durante = {});
