// The reader of the printer's file never crashes on any bytes: it reads them, or stops with one
// Erro that names the file and the line (and the record with a field). Every record it reads,
// written back, gives its own line again (a date of zeros comes back blank, the reader's way of
// saying "none"), and that line read again gives the same record: no field is read from another
// place or into another value than its line holds. Read from a file in parts, one thread each, the
// bytes group as read from start to end, or give the same error.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "Erro.h"
#include "EscritorEcf.h"
#include "LeitorEcf.h"
#include "Referencias.h"

namespace {

// An error names the file, and the line unless it is about the whole file; one that names a field
// names its record too.
void Conferir(const Erro& e) {
    const std::string& t = e.Texto();
    if (t.rfind("f.txt", 0) != 0) ref::Quebrou("an error that does not name the file: " + t);
    const bool doArquivo = t == "f.txt: o arquivo está vazio" || t == "f.txt: o arquivo só tem linhas vazias";
    if (!doArquivo && (t.rfind("f.txt, linha ", 0) != 0 || t.size() < 14 || t[13] < '1' || t[13] > '9'))
        ref::Quebrou("an error that does not name the line: " + t);
    const std::size_t campo = t.find(", campo ");
    if (campo != std::string::npos && t.rfind(", registro E", campo) == std::string::npos)
        ref::Quebrou("an error that names a field and not its record: " + t);
}

// The line of a record, in the length it was read in.
std::string Linha(const RegistroE01& e01, const RegistroEcf& r) {
    const auto* item = std::get_if<RegistroE15>(&r);
    return LinhaEcf(e01, r, item && item->producaoPropria != ' ' ? 268 : 267);
}

// A line written from what was read equals the line read, but for a date of zeros written blank,
// the additional MF and model that every record after the E01 repeats (written from the E01's),
// and the field that a shorter variant of the record lacks (E12 of 100, E16 of 84).
void MesmaLinha(std::string_view lida, const std::string& escrita) {
    const bool e01 = lida.substr(0, 3) == "E01";
    if (lida.size() == 84 && lida.substr(0, 3) == "E16") return;
    const std::size_t tamanho = lida.size() == 100 && lida.substr(0, 3) == "E12" ? 100 : escrita.size();
    if (tamanho != lida.size()) ref::Quebrou("a record written back has another length: " + std::string(lida));
    for (std::size_t i = 0; i < tamanho; ++i)
        if (lida[i] != escrita[i] && !(lida[i] == '0' && escrita[i] == ' ') && (e01 || i < 23 || i >= 44))
            ref::Quebrou("a record written back differs at column " + std::to_string(i + 1) + ": " + std::string(lida));
}

// A grouped read as text, every record as its line in the place it was grouped in, or its error.
template <class Ler>
std::string Agrupado(Ler ler) {
    try {
        const ArquivoEcf a = ler();
        std::string t = Linha(a.identificacao, a.identificacao) + "\n";
        const auto documentos = [&](const DocumentosEcf& d) {
            for (const CupomEcf& c : d.cupons) {
                t += Linha(a.identificacao, c.cupom) + "\n";
                for (const RegistroE15& i : c.itens) t += Linha(a.identificacao, i) + "\n";
            }
            for (const RegistroE16& o : d.outros) t += "outro " + Linha(a.identificacao, o) + "\n";
            for (const RegistroE15& i : d.itensSemCupom) t += "sem cupom " + Linha(a.identificacao, i) + "\n";
        };
        for (const DiaEcf& d : a.dias) {
            t += "dia " + std::to_string(d.cooReducaoAnterior.value_or(-1)) + " " + Linha(a.identificacao, d.reducao) +
                 "\n";
            for (const RegistroE13& e : d.totalizadores) t += Linha(a.identificacao, e) + "\n";
            documentos(d.documentos);
        }
        t += "sem redução\n";
        documentos(a.semReducao);
        for (const auto& [tipo, n] : a.ignorados) t += tipo + " " + std::to_string(n) + "\n";
        return t + std::to_string(a.linhas) + " linhas";
    } catch (const Erro& e) {
        Conferir(e);
        return e.Texto();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string texto(reinterpret_cast<const char*>(dados), tamanho);
    const FiltroEcf filtro{"", DataEcf{std::chrono::year(2017) / 1 / 10}, std::nullopt};
    const std::string agrupado = Agrupado([&] {
        std::istringstream entrada(texto);
        return LerArquivoEcf(entrada, "f.txt", filtro);
    });
    // A folder of this process for the file, gone when the process ends.
    static const struct Pasta {
        std::filesystem::path p =
            std::filesystem::temp_directory_path() / ("fuzz_LeitorEcf-" + std::to_string(getpid()));
        Pasta() { std::filesystem::create_directories(p); }
        ~Pasta() {
            std::error_code ec;
            std::filesystem::remove_all(p, ec);
        }
    } pasta;
    const std::filesystem::path caminho = pasta.p / "f.txt";
    std::ofstream(caminho, std::ios::binary) << texto;
    const auto n = static_cast<std::int64_t>(tamanho);
    for (const std::vector<std::int64_t>& cortes : {std::vector<std::int64_t>{n / 2}, {n / 4, n / 2, 3 * n / 4}})
        if (Agrupado([&] { return LerArquivoEcf(caminho, filtro, cortes); }) != agrupado)
            ref::Quebrou("read in parts, the file groups otherwise than from start to end");
    std::vector<std::string> linhas;
    std::string escrito;
    try {
        std::istringstream entrada(texto);
        LeitorEcf leitor(entrada, "f.txt");
        while (const RegistroEcf* r = leitor.Proximo()) {
            linhas.push_back(Linha(leitor.Identificacao(), *r));
            escrito += linhas.back() + "\r\n";
            MesmaLinha(leitor.TextoDaLinha(), linhas.back());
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
