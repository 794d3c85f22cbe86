#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "Erro.h"

// A file descriptor that is closed with its owner.
class Descritor {
public:
    Descritor() = default;
    explicit Descritor(int fd) : fd_(fd) {}
    Descritor(Descritor&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Descritor& operator=(Descritor&& o) noexcept;
    ~Descritor();
    Descritor(const Descritor&) = delete;
    Descritor& operator=(const Descritor&) = delete;
    int get() const { return fd_; }

    // Reads up to `n` bytes from where the file's offset is, moving it on, again after a signal:
    // the bytes read, 0 at the end, -1 on an error of the system (errno tells which).
    std::ptrdiff_t Ler(char* destino, std::size_t n) const;
    // The same at byte `posicao` of the file, the offset left as it is: for readers on other threads.
    std::ptrdiff_t LerEm(char* destino, std::size_t n, std::int64_t posicao) const;
    // The size of the open file, in bytes.
    std::int64_t Tamanho() const;

private:
    int fd_ = -1;
};

// A file that could not be opened or read: the text names the file; the reason alone and the
// system's error number (0 when the path is there but is not a regular file, or is too large) are
// kept apart for callers that say it in their own words.
class ErroDeArquivo : public Erro {
public:
    ErroDeArquivo(const std::string& nome, std::string motivo, int numero)
        : Erro(nome + ": " + motivo), motivo_(std::move(motivo)), numero_(numero) {}
    const std::string& Motivo() const { return motivo_; }
    int Numero() const { return numero_; }

private:
    std::string motivo_;
    int numero_;
};

enum class Link { Seguir, Recusar };

// Opens `caminho` to read, only when it is a regular file: a folder, a pipe (FIFO), a device or a
// socket is refused at once with "não é um arquivo comum", never opened to wait on a writer or
// read without end. `nome` is how the message calls the file. With Link::Recusar a symbolic link
// in the path's last place is refused too.
Descritor AbrirArquivoComum(const std::filesystem::path& caminho, const std::string& nome, Link link = Link::Seguir);

// The whole of a regular file of at most `maximo` bytes; a larger one is refused without being
// read past `maximo` + 1 bytes.
std::string LerArquivoPequeno(const std::filesystem::path& caminho, const std::string& nome, std::size_t maximo,
                              Link link = Link::Seguir);
