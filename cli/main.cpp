// verificaecf-cli's process: the password from the environment, a file or the terminal, and the
// progress line only where the error output is a terminal; the commands themselves are ExecutarCli's.
#include <iostream>

#include <malloc.h>
#include <unistd.h>

#include "Cli.h"
#include "Senha.h"

int main(int argc, char** argv) {
    // A printer's file of a month is tens of megabytes of records, grouped by several threads: the
    // heaps grow in steps of 8 MiB instead of 128 KiB, in a few calls to the kernel instead of hundreds.
    mallopt(M_TOP_PAD, 8 << 20);
    return ExecutarCli(argc, argv, std::cout, std::cerr, {LerSenha, isatty(STDERR_FILENO) == 1});
}
