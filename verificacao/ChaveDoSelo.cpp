/*
 * Finds, reads or creates the secret key kept beside the records' folder, and computes and checks
 * seals with it. DaInstalacao and Existente both go through LerArquivo, which tells an absent key
 * from a damaged one; only DaInstalacao answers absence by creating a key, while Existente just
 * reports it. Either way the bytes reach the private constructor, and Selar and Confere then rest
 * on Mac. Buffers that hold the key are wiped when destroyed.
 */
#include "ChaveDoSelo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "Erro.h"
#include "Hexadecimal.h"
#include "PastaSegura.h"
#include "TextosDosRegistros.h"

namespace {

constexpr const char* kArquivo = "chave-dos-registros";

// The parent folder, worked out on the text alone: "/a/registros//" gives "/a", "/registros" gives
// "/", and a bare "registros" gives ".".
std::string PastaDaChave(std::string pasta) {
    while (pasta.size() > 1 && pasta.back() == '/') pasta.pop_back();
    const std::size_t barra = pasta.rfind('/');
    if (barra == std::string::npos) return ".";
    return barra == 0 ? "/" : pasta.substr(0, barra);
}

// Bytes that held the key, wiped before they are let go.
struct Apagados {
    std::string bytes;
    ~Apagados() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

enum class Leitura { Lida, Ausente, Danificada };

// The key file of the folder held open as `pasta`: never through a link, never anything but a
// regular file of exactly the key's size.
Leitura LerArquivo(int pasta, std::size_t tamanho, Apagados& bytes, std::string& motivo) {
    // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO, which the
    // S_ISREG test then refuses. A symbolic link fails the open itself and counts as damaged, not
    // absent.
    Descritor fd(::openat(pasta, kArquivo, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return Leitura::Ausente;
        motivo = std::strerror(errno);
        return Leitura::Danificada;
    }
    struct stat s {};
    if (::fstat(fd.get(), &s) != 0) {
        motivo = std::strerror(errno);
        return Leitura::Danificada;
    }
    if (!S_ISREG(s.st_mode)) {
        motivo = TextoDoDefeitoDaChave(DefeitoDaChave::NaoComum, tamanho);
        return Leitura::Danificada;
    }
    // Checked before reading, because the loop below stops at `tamanho` and would otherwise accept
    // the first bytes of a longer file.
    if (static_cast<std::size_t>(s.st_size) != tamanho) {
        motivo = TextoDoDefeitoDaChave(DefeitoDaChave::Tamanho, tamanho);
        return Leitura::Danificada;
    }
    // Sized once, so the reads fill it in place and no reallocation leaves an unwiped copy behind.
    bytes.bytes.assign(tamanho, '\0');
    std::size_t lidos = 0;
    while (lidos < tamanho) {
        const ssize_t n = ::read(fd.get(), bytes.bytes.data() + lidos, tamanho - lidos);
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended early, as when it shrinks after fstat.
        if (n <= 0) {
            motivo = n < 0 ? std::strerror(errno) : TextoDoDefeitoDaChave(DefeitoDaChave::Curta, tamanho);
            return Leitura::Danificada;
        }
        lidos += static_cast<std::size_t>(n);
    }
    return Leitura::Lida;
}

std::string SemChave(const std::string& pasta) { return TextoDeChaveAusente(ArquivoDaChave(pasta)); }

}  // namespace

std::string ArquivoDaChave(const std::string& pasta) { return PastaDaChave(pasta) + "/" + kArquivo; }

ChaveDoSelo::ChaveDoSelo(const std::string& bytes) {
    // Copies exactly kBytes without checking, so callers must pass at least 32 bytes. It has to
    // come before Mac, which reads bytes_.
    std::memcpy(bytes_.data(), bytes.data(), kBytes);
    const auto nome = Mac("verificaecf: o nome da chave dos registros");
    id_ = EmHexadecimal(nome.data(), 8);
}

ChaveDoSelo::~ChaveDoSelo() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }

ChaveDoSelo ChaveDoSelo::DaInstalacao(const std::string& pasta) {
    PastaSegura dados(PastaDaChave(pasta));
    // Two programs making the first key at once: one file is made, and both use it.
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        Apagados bytes;
        std::string motivo;
        switch (LerArquivo(dados.get(), kBytes, bytes, motivo)) {
            case Leitura::Lida: return ChaveDoSelo(bytes.bytes);
            case Leitura::Danificada: throw Erro(TextoDeChaveInutil(ArquivoDaChave(pasta), motivo));
            // Leaves only the switch: control goes on to create the key.
            case Leitura::Ausente: break;
        }
        Apagados nova{BytesAleatorios(kBytes)};
        // When this creates no file, the new bytes are dropped and the second turn reads the key
        // that is there by then.
        if (dados.Criar(kArquivo, nova.bytes)) return ChaveDoSelo(nova.bytes);
    }
    throw Erro(TextoDeChaveNaoCriada(ArquivoDaChave(pasta)));
}

// `motivo` is written only when nothing is returned; a missing folder and a missing file give the
// same reason.
std::optional<ChaveDoSelo> ChaveDoSelo::Existente(const std::string& pasta, std::string& motivo) {
    Descritor dados(::open(PastaDaChave(pasta).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dados.get() < 0) {
        motivo = errno == ENOENT ? SemChave(pasta) : ArquivoDaChave(pasta) + ": " + std::strerror(errno);
        return std::nullopt;
    }
    Apagados bytes;
    std::string porque;
    switch (LerArquivo(dados.get(), kBytes, bytes, porque)) {
        case Leitura::Lida: return ChaveDoSelo(bytes.bytes);
        case Leitura::Ausente: motivo = SemChave(pasta); break;
        case Leitura::Danificada: motivo = TextoDeChaveIlegivel(ArquivoDaChave(pasta), porque); break;
    }
    return std::nullopt;
}

std::array<unsigned char, ChaveDoSelo::kBytes> ChaveDoSelo::Mac(std::string_view texto) const {
    std::array<unsigned char, kBytes> mac{};
    unsigned int n = 0;
    if (!HMAC(EVP_sha256(), bytes_.data(), static_cast<int>(kBytes),
              reinterpret_cast<const unsigned char*>(texto.data()), texto.size(), mac.data(), &n) ||
        n != kBytes)
        throw Erro(kSeloIncalculavel);
    return mac;
}

std::string ChaveDoSelo::Selar(std::string_view texto) const {
    const auto mac = Mac(texto);
    return EmHexadecimal(mac.data(), mac.size());
}

bool ChaveDoSelo::Confere(std::string_view texto, std::string_view selo) const {
    // CRYPTO_memcmp below reads 64 characters from both sides, so a shorter `selo` must be turned
    // away first.
    if (selo.size() != 2 * kBytes) return false;
    // The seal as Selar writes it, compared in constant time: any other text, uppercase hex too, differs.
    const std::string esperado = Selar(texto);
    return CRYPTO_memcmp(esperado.data(), selo.data(), esperado.size()) == 0;
}
