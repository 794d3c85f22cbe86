// The reader of the printer's file never crashes on any bytes: it reads them, or stops with one
// Erro that names the file. Every record it reads, written back as a line and read again, gives
// the same line: no field is read into a value that its own line would not give back.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "Erro.h"
#include "EscritorEcf.h"
#include "LeitorEcf.h"
#include "Referencias.h"

namespace {

void Conferir(const Erro& e) {
    if (e.Texto().rfind("f.txt", 0) != 0) ref::Quebrou("an error that does not name the file: " + e.Texto());
}

// The line of a record, in the length it was read in.
std::string Linha(const RegistroE01& e01, const RegistroEcf& r) {
    const auto* item = std::get_if<RegistroE15>(&r);
    return LinhaEcf(e01, r, item && item->producaoPropria != ' ' ? 268 : 267);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string texto(reinterpret_cast<const char*>(dados), tamanho);
    try {
        std::istringstream entrada(texto);
        LerArquivoEcf(entrada, "f.txt", FiltroEcf{"", DataEcf{std::chrono::year(2017) / 1 / 10}, std::nullopt});
    } catch (const Erro& e) {
        Conferir(e);
    }
    std::vector<std::string> linhas;
    std::string escrito;
    try {
        std::istringstream entrada(texto);
        LeitorEcf leitor(entrada, "f.txt");
        while (const RegistroEcf* r = leitor.Proximo()) {
            linhas.push_back(Linha(leitor.Identificacao(), *r));
            escrito += linhas.back() + "\r\n";
        }
    } catch (const Erro& e) {
        Conferir(e);
    }
    if (linhas.empty()) return 0;
    // What was read before any error, written back, is a file that reads to the same lines.
    std::istringstream entrada(escrito);
    LeitorEcf leitor(entrada, "f.txt");
    for (const std::string& linha : linhas) {
        const RegistroEcf* r = leitor.Proximo();
        if (!r || Linha(leitor.Identificacao(), *r) != linha) ref::Quebrou("a record read back differs: " + linha);
    }
    if (leitor.Proximo()) ref::Quebrou("a record read back that was never written");
    return 0;
}
