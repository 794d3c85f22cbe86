#include "ConfrontarArquivo.h"

#include <cerrno>
#include <filesystem>
#include <istream>
#include <system_error>
#include <vector>

#include "ArquivoComum.h"

namespace casos {

namespace {

// A regular file read block by block, telling how many bytes were read, and ending early once
// asked to stop.
class LeituraAcompanhada : public std::streambuf {
public:
    LeituraAcompanhada(const std::filesystem::path& caminho, PortaDoConfronto& porta)
        : arquivo_(AbrirArquivoComum(caminho, caminho.filename().string())), porta_(porta), bloco_(1 << 16),
          total_(arquivo_.Tamanho()) {}

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (porta_.Cancelado()) return traits_type::eof();
        const std::ptrdiff_t n = arquivo_.Ler(bloco_.data(), bloco_.size());
        // The stream that reads it turns this into its bad state, which the reader names at its line.
        if (n < 0) throw std::system_error(errno, std::generic_category());
        if (n == 0) return traits_type::eof();
        lidos_ += n;
        porta_.Lendo(lidos_, total_);
        setg(bloco_.data(), bloco_.data(), bloco_.data() + n);
        return traits_type::to_int_type(*gptr());
    }

private:
    Descritor arquivo_;
    PortaDoConfronto& porta_;
    std::vector<char> bloco_;
    std::int64_t lidos_ = 0, total_ = 0;
};

// Thrown from the confrontation's progress to stop it after a reduction.
struct Cancelamento {};

ArquivoEcf Ler(const std::string& arquivo, const FiltroEcf& filtro, PortaDoConfronto& porta) {
    if (!porta.AcompanharALeitura()) return LerArquivoEcf(arquivo, filtro);
    const std::filesystem::path caminho(arquivo);
    LeituraAcompanhada leitura(caminho, porta);
    std::istream entrada(&leitura);
    return LerArquivoEcf(entrada, caminho.filename().string(), filtro);
}

}  // namespace

ArquivoConfrontado ConfrontarArquivo(FabricaDeFontes& fabrica, const std::string& arquivo, const FiltroEcf& filtro,
                                     std::size_t conexoes, PortaDoConfronto& porta) {
    ArquivoConfrontado c;
    try {
        const ArquivoEcf lido = Ler(arquivo, filtro, porta);
        if (porta.Cancelado()) throw Cancelamento{};
        porta.Lido(lido);
        // On several connections: the server reads some reductions' documents while another is compared.
        const auto fontes = fabrica.Abrir(conexoes);
        c.confronto = ::Confrontar(fontes->Todas(), lido, filtro, std::nullopt, [&](int feitos, int total) {
            if (porta.Cancelado()) throw Cancelamento{};
            porta.Confrontando(feitos, total);
        });
        if (porta.Cancelado()) throw Cancelamento{};
    } catch (const Cancelamento&) {
        c.cancelado = true;
    } catch (...) {
        // A read stopped by a cancellation may end in the middle of a line: that is no error of the file.
        if (!porta.Cancelado()) throw;
        c.cancelado = true;
    }
    return c;
}

}  // namespace casos
