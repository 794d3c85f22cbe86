/*
 * Works on one folder through a descriptor held open, naming files relative to it. Criar and
 * Substituir both start from Temporario, which writes and flushes the text under a random name;
 * Criar then links it to the final name and fails if that exists, while Substituir renames over
 * it. ArquivoDoTemporario undoes the naming, matching a leftover to its file.
 */
#include "PastaSegura.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <openssl/rand.h>

#include "Erro.h"
#include "Hexadecimal.h"
#include "TextosDosRegistros.h"

namespace {

// ArquivoDoTemporario relies on this length too: after a change, temporaries left by earlier runs
// are no longer recognised.
constexpr std::size_t kBytesDoNome = 8;  // of the temporary name: 16 hex digits
constexpr const char* kFimDoTemporario = ".tmp";

}  // namespace

std::string BytesAleatorios(std::size_t n) {
    std::string bytes(n, '\0');
    // RAND_bytes gives 1 only on success; the count is passed as an int, so n must fit in one.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(n)) != 1)
        throw Erro(kGeradorNaoRespondeu);
    return bytes;
}

namespace {

int AbrirPasta(const std::string& caminho) {
    std::error_code erro;
    std::filesystem::create_directories(caminho, erro);
    if (erro) throw Erro(caminho + ": " + erro.message(), TipoErro::Dados);
    const int fd = ::open(caminho.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw Erro(caminho + ": " + std::strerror(errno), TipoErro::Dados);
    return fd;
}

}  // namespace

PastaSegura::PastaSegura(const std::string& caminho) : caminho_(caminho), fd_(AbrirPasta(caminho)) {}

void PastaSegura::Falha(const std::string& nome, int erro) const {
    throw Erro(caminho_ + "/" + nome + ": " + std::strerror(erro), TipoErro::Dados);
}

std::string PastaSegura::Temporario(const std::string& nome, const std::string& texto) {
    for (int tentativa = 1;; ++tentativa) {
        const std::string aleatorio = BytesAleatorios(kBytesDoNome);
        const std::string temporario =
            nome + "." + EmHexadecimal(reinterpret_cast<const unsigned char*>(aleatorio.data()), aleatorio.size()) +
            kFimDoTemporario;
        Descritor fd(::openat(fd_.get(), temporario.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              0600));
        if (fd.get() < 0) {
            // A path planted at the name is left alone: another name is drawn.
            if (errno == EEXIST && tentativa < 16) continue;
            Falha(nome, errno);
        }
        const auto falha = [&](int erro) {
            ::unlinkat(fd_.get(), temporario.c_str(), 0);
            Falha(nome, erro);
        };
        for (std::size_t feito = 0; feito < texto.size();) {
            // A write may take fewer bytes than asked, so each turn goes on from the bytes already
            // written.
            const ssize_t n = ::write(fd.get(), texto.data() + feito, texto.size() - feito);
            if (n < 0) {
                if (errno == EINTR) continue;
                falha(errno);
            }
            feito += static_cast<std::size_t>(n);
        }
        // The data must reach the disk before the final name points to it, or a crash could leave
        // that name on a partial file.
        if (::fsync(fd.get()) != 0) falha(errno);
        return temporario;
    }
}

bool PastaSegura::Criar(const std::string& nome, const std::string& texto) {
    const std::string temporario = Temporario(nome, texto);
    // A link fails where the name exists, whatever is there: the file appears whole or not at all.
    const int ligado = ::linkat(fd_.get(), temporario.c_str(), fd_.get(), nome.c_str(), 0);
    // Kept now, because the unlinkat below may overwrite errno.
    const int erro = errno;
    ::unlinkat(fd_.get(), temporario.c_str(), 0);
    if (ligado != 0) {
        if (erro == EEXIST) return false;
        Falha(nome, erro);
    }
    // Without the folder's flush the new name may not survive a crash, so it is withdrawn before
    // the error is raised.
    if (::fsync(fd_.get()) != 0) {
        const int e = errno;
        ::unlinkat(fd_.get(), nome.c_str(), 0);
        Falha(nome, e);
    }
    return true;
}

void PastaSegura::Substituir(const std::string& nome, const std::string& texto) {
    const std::string temporario = Temporario(nome, texto);
    if (::renameat(fd_.get(), temporario.c_str(), fd_.get(), nome.c_str()) != 0) {
        const int erro = errno;
        ::unlinkat(fd_.get(), temporario.c_str(), 0);
        Falha(nome, erro);
    }
    // The old file is already replaced by now: an error here leaves the new text in place.
    if (::fsync(fd_.get()) != 0) Falha(nome, errno);
}

std::optional<std::string> ArquivoDoTemporario(const std::string& nome) {
    const std::size_t hex = 2 * kBytesDoNome, fim = std::strlen(kFimDoTemporario);
    // At least 22 characters: one of the file's name, the dot, 16 digits and ".tmp". This keeps
    // the subtraction below from wrapping. For "a.json.0123456789abcdef.tmp", 27 long, ponto is 27
    // - 4 - 16 - 1 = 6 and the result "a.json".
    if (nome.size() < hex + fim + 2 || !nome.ends_with(kFimDoTemporario)) return std::nullopt;
    const std::size_t ponto = nome.size() - fim - hex - 1;
    if (nome[ponto] != '.') return std::nullopt;
    for (std::size_t i = ponto + 1; i < ponto + 1 + hex; ++i)
        if (!((nome[i] >= '0' && nome[i] <= '9') || (nome[i] >= 'a' && nome[i] <= 'f'))) return std::nullopt;
    return nome.substr(0, ponto);
}
