/*
 * Runs a test's program as a child process and collects its output. IniciarPrograma forks and
 * hands back the pid with the read ends of two pipes; Terminar reads both to their end, closes
 * them and reaps the child, so a Filho goes to it once. RodarPrograma chains the two.
 */
#include "Processo.h"

#include <stdexcept>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Ler(int fd) {
    std::string t;
    char b[4096];
    for (ssize_t n; (n = read(fd, b, sizeof b)) > 0;) t.append(b, static_cast<std::size_t>(n));
    return t;
}

}  // namespace

Filho IniciarPrograma(const char* programa, const std::vector<std::string>& args, const Ambiente& ambiente,
                      bool pequena, int limite) {
    int out[2], err[2];
    if (pipe(out) || pipe(err)) throw std::runtime_error("pipe");
    // A program that writes more than this holds blocks until the test reads, so `durante` can
    // meet it still running.
    if (pequena) fcntl(out[1], F_SETPIPE_SZ, 4096);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        const int nada = open("/dev/null", O_RDONLY);
        dup2(nada, 0);
        for (int fd : {out[0], out[1], err[0], err[1], nada}) close(fd);
        unsetenv("VERIFICAECF_SENHA");
        for (const auto& [nome, valor] : ambiente)
            valor ? setenv(nome.c_str(), valor->c_str(), 1) : unsetenv(nome.c_str());
        std::vector<std::string> antes;
        if (limite > 0) antes = {"timeout", "-k", "5", std::to_string(limite)};
        antes.push_back(programa);
        std::vector<char*> argv;
        for (const std::string& a : antes) argv.push_back(const_cast<char*>(a.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only if execvp fails; _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    // While the parent holds a write end, read never reports end of file and Ler would not return.
    close(out[1]);
    close(err[1]);
    return {pid, out[0], err[0]};
}

Execucao Terminar(const Filho& f, const Durante& durante) {
    Execucao e;
    if (durante) e.out = durante(f.out);
    // stderr is small; stdout is drained first so that the program never blocks on it.
    e.out += Ler(f.out);
    e.err = Ler(f.err);
    close(f.out);
    close(f.err);
    int w = 0;
    waitpid(f.pid, &w, 0);
    // A death by signal is told as shells do: SIGKILL, 9, gives 137.
    e.status = WIFEXITED(w) ? WEXITSTATUS(w) : 128 + WTERMSIG(w);
    return e;
}

Execucao RodarPrograma(const char* programa, const std::vector<std::string>& args, const Ambiente& ambiente,
                       const Durante& durante, int limite) {
    return Terminar(IniciarPrograma(programa, args, ambiente, static_cast<bool>(durante), limite), durante);
}
