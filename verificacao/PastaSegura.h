#pragma once

#include <optional>
#include <string>
#include <utility>

#include "ArquivoComum.h"

// A folder of the user's data, held open while its files are written. Every file is first written
// whole into a new file of the folder under a name no one can predict (created exclusively, mode
// 0600, never a path that already exists), flushed to disk, then put in place in one step, and the
// folder flushed; a file or link already at the final name is never opened.
class PastaSegura {
public:
    // The folder at `caminho`, created with its parents when missing. Raises an Erro naming it.
    explicit PastaSegura(const std::string& caminho);

    const std::string& Caminho() const { return caminho_; }
    int get() const { return fd_.get(); }

    // Puts a new file `nome` holding `texto`; false, and nothing left behind, when `nome` exists.
    bool Criar(const std::string& nome, const std::string& texto);
    // Puts a file holding `texto` in the place of `nome`, in one step.
    void Substituir(const std::string& nome, const std::string& texto);

private:
    // Writes the new file under a fresh name and gives that name.
    std::string Temporario(const std::string& nome, const std::string& texto);
    [[noreturn]] void Falha(const std::string& nome, int erro) const;

    std::string caminho_;
    Descritor fd_;
};

// The file that `nome`, a temporary file of PastaSegura, was being written for; nothing when it is not one.
std::optional<std::string> ArquivoDoTemporario(const std::string& nome);

// `n` bytes from the system's random source (OpenSSL's CSPRNG); raises when it has none to give.
std::string BytesAleatorios(std::size_t n);
