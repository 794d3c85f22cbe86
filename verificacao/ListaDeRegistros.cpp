/*
 * Reads a folder of correction records into two lists: the records that load, newest first, and
 * the files refused, by name with their defect. A file that fails to load becomes an entry in the
 * second list, while a folder that cannot be opened raises Erro. The installation key is read
 * once, before the loop, and serves every record.
 */
#include <algorithm>
#include <charconv>
#include <filesystem>

#include "ArquivoComum.h"
#include "Erro.h"
#include "PastaDeRegistros.h"
#include "PastaSegura.h"
#include "TextosDosRegistros.h"

namespace fs = std::filesystem;

ConteudoDaPasta LerPasta(const std::string& pasta) {
    ConteudoDaPasta c;
    std::error_code erro;
    fs::directory_iterator it(pasta, erro);
    // A folder that does not exist gives two empty lists, before any key is read.
    if (erro == std::errc::no_such_file_or_directory) return c;
    if (erro) throw Erro(TextoDaPastaIlegivel(pasta, erro.message()));
    const registro::ChaveLida chaveDaInstalacao = registro::LerChave(pasta);
    for (; it != fs::directory_iterator(); it.increment(erro)) {
        if (erro) throw Erro(TextoDaPastaIlegivel(pasta, erro.message()));
        const fs::directory_entry& e = *it;
        const std::string nome = e.path().filename().string();
        const std::string id = nome.ends_with(".json") ? nome.substr(0, nome.size() - 5) : std::string();
        // A record being written, or one a crash left (".json.tmp" of earlier versions): the record
        // beside it still holds the last state written.
        const std::optional<std::string> de = ArquivoDoTemporario(nome);
        if (de && de->ends_with(".json") && IdDeRegistroValido(de->substr(0, de->size() - 5))) continue;
        if (nome.ends_with(".json.tmp") && IdDeRegistroValido(nome.substr(0, nome.size() - 9))) continue;
        if (!IdDeRegistroValido(id)) {
            c.recusados.push_back({nome, false, {DefeitoDoRegistro::Tipo::NaoERegistro}});
            continue;
        }
        try {
            c.registros.push_back(registro::LerArquivo(pasta, id, chaveDaInstalacao));
        } catch (const registro::Recusa& r) {
            c.recusados.push_back({nome, r.defeito.tipo == DefeitoDoRegistro::Tipo::IdNaoConfere, r.defeito});
        } catch (const std::exception& x) {
            // Other exceptions carry no typed defect, so the entry keeps their text and the loop
            // goes on.
            c.recusados.push_back({nome, false, {.detalhe = x.what()}});
        }
    }
    // The time, then the number a later correction of the same second takes: "…-10" after "…-9".
    auto chave = [](const std::string& id) {
        constexpr std::size_t n = std::string_view("AAAAMMDD-HHMMSS").size();
        // An id with no number after the time counts as 1, and so does one whose suffix does not
        // parse.
        long long numero = 1;
        // Skips the 15 characters of the time and the separator: "AAAAMMDD-HHMMSS-10" gives 10,
        // which compares above 9 as a number but not as text.
        if (id.size() > n + 1) std::from_chars(id.data() + n + 1, id.data() + id.size(), numero);
        return std::make_pair(id.substr(0, n), numero);
    };
    std::sort(c.registros.begin(), c.registros.end(),
              [&](const auto& a, const auto& b) { return chave(a.id) > chave(b.id); });
    // Directory iteration promises no order, so sorting by name keeps the list the same between
    // reads.
    std::sort(c.recusados.begin(), c.recusados.end(),
              [](const auto& a, const auto& b) { return a.arquivo < b.arquivo; });
    return c;
}

std::vector<RegistroDeCorrecao> ListarRegistros(const std::string& pasta) { return LerPasta(pasta).registros; }
