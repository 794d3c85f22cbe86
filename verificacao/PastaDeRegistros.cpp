#include "PastaDeRegistros.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "ArquivoComum.h"
#include "Erro.h"
#include "PastaSegura.h"
#include "TextosDosRegistros.h"

std::string PastaDeCorrecoes() {
    const char* dados = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (dados && dados[0] == '/') {
        base = dados;
    } else {
        const char* casa = std::getenv("HOME");
        base = std::string(casa ? casa : "") + "/.local/share";
    }
    return base + "/verificaecf/correcoes";
}

bool IdDeRegistroValido(const std::string& id) {
    constexpr std::string_view modelo = "00000000-000000";
    if (id.size() < modelo.size()) return false;
    for (std::size_t i = 0; i < modelo.size(); ++i)
        if (modelo[i] == '-' ? id[i] != '-' : (id[i] < '0' || id[i] > '9')) return false;
    if (id.size() == modelo.size()) return true;
    // The number a later correction of the same second takes: 2 and on, at most nine digits.
    const std::string_view numero = std::string_view(id).substr(modelo.size());
    if (numero.size() < 2 || numero.size() > 10 || numero[0] != '-' || numero[1] == '0') return false;
    return std::all_of(numero.begin() + 1, numero.end(), [](char c) { return c >= '0' && c <= '9'; });
}

namespace registro {

std::string Caminho(const std::string& pasta, const std::string& id) { return pasta + "/" + id + ".json"; }

RegistroDeCorrecao LerArquivo(const std::string& pasta, const std::string& id, const ChaveLida& chave) {
    const std::string caminho = Caminho(pasta, id);
    // A pipe in its place is refused instead of waited on; never read through a link.
    std::string texto;
    try {
        texto = LerArquivoPequeno(caminho, caminho, static_cast<std::size_t>(kMaiorRegistro), Link::Recusar);
    } catch (const ErroDeArquivo& e) {
        if (e.Numero() == ENOENT) throw Erro(TextoDeCorrecaoNaoEncontrada(id, pasta));
        throw Recusa{{.tipo = DefeitoDoRegistro::Tipo::Arquivo, .detalhe = e.Motivo()}};
    }
    return RegistroDoTexto(texto, id, chave);
}

}  // namespace registro

void GravarRegistro(const std::string& pasta, RegistroDeCorrecao& r) {
    PastaSegura p(pasta);
    const ChaveDoSelo chave = ChaveDoSelo::DaInstalacao(pasta);
    const std::time_t agora = std::time(nullptr);
    std::tm local{};
    localtime_r(&agora, &local);
    char id[32], quando[32];
    std::strftime(id, sizeof id, "%Y%m%d-%H%M%S", &local);
    std::strftime(quando, sizeof quando, "%Y-%m-%d %H:%M:%S", &local);
    r.quando = quando;
    r.selo = SeloDoRegistro::Confere;
    r.motivoDoSelo = MotivoDoSelo::Nenhum;
    r.motivoDaChave.clear();
    r.original.clear();
    r.tipoRegistrado = true;
    // Corrections of one second get the same time: each takes the first number free after it, by
    // an exclusive creation of its file, so that programs started together never take the same one.
    for (int n = 1; IdDeRegistroValido(r.id = n == 1 ? std::string(id) : std::string(id) + "-" + std::to_string(n));
         ++n) {
        struct stat s {};
        if (::fstatat(p.get(), (r.id + ".json").c_str(), &s, AT_SYMLINK_NOFOLLOW) == 0) continue;
        if (p.Criar(r.id + ".json", registro::TextoSelado(r, chave))) return;
    }
    throw Erro(TextoSemIdLivre(pasta, quando));
}

void MarcarRegistro(const std::string& pasta, RegistroDeCorrecao& r, EstadoDoRegistro estado) {
    // A record without a seal is never sealed afterwards: its content was never checked.
    if (r.selo == SeloDoRegistro::SemSelo || !IdDeRegistroValido(r.id)) throw Erro(TextoDeRegistroNaoRegravavel(r.id));
    std::string texto;
    if (r.selo == SeloDoRegistro::Confere) {
        RegistroDeCorrecao novo = r;
        novo.estado = estado;
        std::string motivo;
        const std::optional<ChaveDoSelo> chave = ChaveDoSelo::Existente(pasta, motivo);
        if (!chave) throw Erro(TextoDeRegistroNaoSelavel(r.id, motivo));
        texto = registro::TextoSelado(novo, *chave);
    } else {
        // Its state only, its seal as it was: what this installation did not seal it never seals.
        texto = registro::TextoComEstado(r.original, estado);
    }
    PastaSegura(pasta).Substituir(r.id + ".json", texto);
    r.estado = estado;
    if (r.selo != SeloDoRegistro::Confere) r.original = texto;
}

RegistroDeCorrecao LerRegistro(const std::string& pasta, const std::string& id) {
    if (!IdDeRegistroValido(id)) throw Erro(TextoDeIdInvalido(id));
    try {
        return registro::LerArquivo(pasta, id, registro::LerChave(pasta));
    } catch (const registro::Recusa& r) {
        throw Erro(TextoDeRegistroInutil(registro::Caminho(pasta, id), r.defeito));
    } catch (const Erro&) {
        throw;
    } catch (const std::exception& e) {
        throw Erro(TextoDeRegistroInutil(registro::Caminho(pasta, id), {.detalhe = e.what()}));
    }
}
