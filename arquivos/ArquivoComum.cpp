#include "ArquivoComum.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a path that is not a regular file is, in the user's words.
std::string NaoComum(mode_t modo) {
    std::string t = "não é um arquivo comum";
    if (S_ISDIR(modo)) return t + ", é uma pasta";
    if (S_ISFIFO(modo)) return t + ", é um pipe (FIFO)";
    if (S_ISSOCK(modo)) return t + ", é um socket";
    if (S_ISCHR(modo) || S_ISBLK(modo)) return t + ", é um dispositivo";
    return t;
}

// A size as people say it: "10 MiB", "4 KiB", "100 bytes".
std::string TextoDeBytes(std::size_t n) {
    constexpr std::size_t kKiB = 1024, kMiB = 1024 * 1024;
    if (n >= kMiB && n % kMiB == 0) return std::to_string(n / kMiB) + " MiB";
    if (n >= kKiB && n % kKiB == 0) return std::to_string(n / kKiB) + " KiB";
    return std::to_string(n) + " bytes";
}

// Why the open failed, the common reasons in the user's words, and where the file was looked for
// when the name does not say it.
[[noreturn]] void Falhar(const std::filesystem::path& caminho, const std::string& nome, int numero) {
    std::string motivo;
    if (numero == ENOENT || numero == ENOTDIR) motivo = "o arquivo não existe";
    else if (numero == EACCES || numero == EPERM) motivo = "sem permissão para ler o arquivo";
    else motivo = std::string("não foi possível abrir o arquivo: ") + std::strerror(numero);
    if (caminho.string() != nome) motivo += " (" + caminho.string() + ")";
    throw ErroDeArquivo(nome, motivo, numero);
}

}  // namespace

Descritor& Descritor::operator=(Descritor&& o) noexcept {
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
}

Descritor::~Descritor() {
    if (fd_ >= 0) ::close(fd_);
}

Descritor AbrirArquivoComum(const std::filesystem::path& caminho, const std::string& nome, Link link) {
    // Looked at before it is opened, so that a device is never opened at all; the open below does
    // not wait on a pipe put in its place meanwhile, and what was opened is looked at again.
    struct stat s {};
    const int visto = link == Link::Seguir ? ::stat(caminho.c_str(), &s) : ::lstat(caminho.c_str(), &s);
    if (visto == 0 && !S_ISREG(s.st_mode) && !(link == Link::Recusar && S_ISLNK(s.st_mode)))
        throw ErroDeArquivo(nome, NaoComum(s.st_mode), 0);
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (link == Link::Recusar ? O_NOFOLLOW : 0);
    Descritor fd;
    for (;;) {
        fd = Descritor(::open(caminho.c_str(), flags));
        if (fd.get() >= 0 || errno != EINTR) break;
    }
    if (fd.get() < 0) {
        const int numero = errno;
        // A socket cannot be opened as a file: say what it is rather than the system's words.
        if (numero == ENXIO && ::stat(caminho.c_str(), &s) == 0 && !S_ISREG(s.st_mode))
            throw ErroDeArquivo(nome, NaoComum(s.st_mode), 0);
        if (numero == ELOOP && link == Link::Recusar)
            throw ErroDeArquivo(nome, "é um link simbólico, que não é seguido", numero);
        Falhar(caminho, nome, numero);
    }
    if (::fstat(fd.get(), &s) != 0) Falhar(caminho, nome, errno);
    if (!S_ISREG(s.st_mode)) throw ErroDeArquivo(nome, NaoComum(s.st_mode), 0);
    const int estado = ::fcntl(fd.get(), F_GETFL);
    if (estado < 0 || ::fcntl(fd.get(), F_SETFL, estado & ~O_NONBLOCK) != 0) Falhar(caminho, nome, errno);
    return fd;
}

std::string LerArquivoPequeno(const std::filesystem::path& caminho, const std::string& nome, std::size_t maximo,
                              Link link) {
    const Descritor fd = AbrirArquivoComum(caminho, nome, link);
    const auto grande = [&] { throw ErroDeArquivo(nome, "maior que " + TextoDeBytes(maximo) + ": não foi lido", 0); };
    const auto tamanho = static_cast<std::uint64_t>(fd.Tamanho());
    if (tamanho > maximo) grande();
    // One byte more than its size is asked for, and more as it comes, up to one past `maximo`: a
    // file that grew since it was looked at is read whole, or refused.
    std::string texto(static_cast<std::size_t>(tamanho) + 1, '\0');
    std::size_t lidos = 0;
    for (;;) {
        if (lidos == texto.size()) {
            if (texto.size() > maximo) break;
            texto.resize(std::min(texto.size() * 2, maximo + 1));
        }
        const std::ptrdiff_t n = fd.Ler(texto.data() + lidos, texto.size() - lidos);
        if (n < 0)
            throw ErroDeArquivo(nome, std::string("não foi possível ler o arquivo (") + std::strerror(errno) + ")",
                                errno);
        if (n == 0) break;
        lidos += static_cast<std::size_t>(n);
    }
    if (lidos > maximo) grande();
    texto.resize(lidos);
    return texto;
}

std::int64_t Descritor::Tamanho() const {
    struct stat s {};
    return ::fstat(fd_, &s) == 0 ? static_cast<std::int64_t>(s.st_size) : 0;
}

std::ptrdiff_t Descritor::LerEm(char* destino, std::size_t n, std::int64_t posicao) const {
    for (;;) {
        const ssize_t lidos = ::pread(fd_, destino, n, static_cast<off_t>(posicao));
        if (lidos >= 0 || errno != EINTR) return lidos;
    }
}

std::ptrdiff_t Descritor::Ler(char* destino, std::size_t n) const {
    for (;;) {
        const ssize_t lidos = ::read(fd_, destino, n);
        if (lidos >= 0 || errno != EINTR) return lidos;
    }
}
