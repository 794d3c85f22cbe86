#include "Senha.h"

#include <csignal>
#include <cstdlib>
#include <iterator>
#include <iostream>

#include <termios.h>
#include <unistd.h>

#include "ArquivoComum.h"
#include "Opcoes.h"
#include "SenhaPadrao.h"

namespace {

// A password is a line; a file larger than this is not a password file.
constexpr std::size_t kMaiorArquivoDeSenha = 4096;

// The terminal's settings while echo is off, for the signal handler to put back.
struct termios gAntes;

extern "C" void RestaurarESair(int sinal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &gAntes);
    std::signal(sinal, SIG_DFL);
    std::raise(sinal);
}

// Echo off for its lifetime; the terminal is put back on every way out, an interrupt included.
class SemEco {
public:
    SemEco() {
        if (tcgetattr(STDIN_FILENO, &gAntes) != 0) return;
        for (std::size_t i = 0; i < std::size(kSinais); ++i) anteriores_[i] = std::signal(kSinais[i], RestaurarESair);
        struct termios t = gAntes;
        t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ativo_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &t) == 0;
    }
    ~SemEco() {
        if (ativo_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &gAntes);
        for (std::size_t i = 0; i < std::size(kSinais); ++i)
            if (anteriores_[i] != SIG_ERR) std::signal(kSinais[i], anteriores_[i]);
    }
    SemEco(const SemEco&) = delete;
    SemEco& operator=(const SemEco&) = delete;

private:
    static constexpr int kSinais[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    bool ativo_ = false;
    void (*anteriores_[std::size(kSinais)])(int) = {SIG_ERR, SIG_ERR, SIG_ERR, SIG_ERR};
};

std::string SemFimDeLinha(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

}  // namespace

std::string LerSenha(const std::optional<std::string>& arquivo) {
    // A file named but unreadable is a mistake in the command, even when the environment wins.
    std::optional<std::string> doArquivo;
    if (arquivo) {
        std::string texto;
        try {
            texto = LerArquivoPequeno(*arquivo, *arquivo, kMaiorArquivoDeSenha);
        } catch (const ErroDeArquivo& e) {
            throw ErroDeUso("não foi possível ler o arquivo de senha: " + e.Texto());
        }
        doArquivo = SemFimDeLinha(texto.substr(0, texto.find('\n')));
    }
    if (const char* v = std::getenv("VERIFICAECF_SENHA")) return v;
    if (doArquivo) return *doArquivo;
    if (isatty(STDIN_FILENO)) {
        std::string senha;
        std::cerr << "Senha: " << std::flush;
        {
            SemEco semEco;
            std::getline(std::cin, senha);
        }
        std::cerr << '\n';
        return SemFimDeLinha(senha);
    }
    return kSenhaPadrao;
}
