#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// A program run by a test as a process, what it wrote and how it ended.
struct Execucao {
    int status = -1;
    std::string out, err;
};

// Environment of the program: a name with no value is removed.
using Ambiente = std::map<std::string, std::optional<std::string>>;

// While the program runs, given its stdout (a one-page pipe): returns what it read of it.
using Durante = std::function<std::string(int saida)>;

// A program started, its stdout and stderr on pipes.
struct Filho {
    pid_t pid;
    int out, err;
};

// `programa` started with `args`; stdin is /dev/null, so it never prompts, and VERIFICAECF_SENHA is
// unset unless `ambiente` gives it. `pequena`: a stdout pipe of one page. With a `limite` in
// seconds, it runs under timeout(1): one that hangs is killed and exits 124, instead of hanging the test.
Filho IniciarPrograma(const char* programa, const std::vector<std::string>& args, const Ambiente& ambiente,
                      bool pequena = false, int limite = 0);
// What the program started wrote and its exit status, once it ends.
Execucao Terminar(const Filho& f, const Durante& durante = {});
// `programa` with `args`, to its end.
Execucao RodarPrograma(const char* programa, const std::vector<std::string>& args, const Ambiente& ambiente = {},
                       const Durante& durante = {}, int limite = 0);
