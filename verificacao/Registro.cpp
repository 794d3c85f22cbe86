#include "Registro.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Erro.h"
#include "Relatorio.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

const char* NomeDoEstado(EstadoDoRegistro e) {
    switch (e) {
        case EstadoDoRegistro::Pendente: return "pendente";
        case EstadoDoRegistro::Aplicada: return "aplicada";
        case EstadoDoRegistro::NaoAplicada: return "não aplicada";
        case EstadoDoRegistro::Desfeita: return "desfeita";
    }
    return "";
}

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

namespace {

// A file descriptor that is closed with its owner.
class Descritor {
public:
    explicit Descritor(int fd) : fd_(fd) {}
    Descritor(Descritor&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Descritor& operator=(Descritor&&) = delete;
    ~Descritor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

[[noreturn]] void FalhaDoRegistro(const std::string& caminho, int erro) {
    throw Erro("Não foi possível gravar o registro da correção " + caminho + ": " + std::strerror(erro) +
                   ". Nada foi gravado na base",
               TipoErro::Dados);
}

// Writes the whole text to a new file, flushes it and its folder to disk.
void EscreverNoDisco(const std::string& caminho, const std::string& texto, bool novo) {
    Descritor fd(::open(caminho.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (novo ? O_EXCL : 0), 0600));
    if (fd.get() < 0) FalhaDoRegistro(caminho, errno);
    for (std::size_t feito = 0; feito < texto.size();) {
        const ssize_t n = ::write(fd.get(), texto.data() + feito, texto.size() - feito);
        if (n < 0) {
            if (errno == EINTR) continue;
            FalhaDoRegistro(caminho, errno);
        }
        feito += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0) FalhaDoRegistro(caminho, errno);
    Descritor pasta(::open(fs::path(caminho).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (pasta.get() < 0 || ::fsync(pasta.get()) != 0) FalhaDoRegistro(caminho, errno);
}

std::string Decimal(Currency c) { return DecimalExato(c, '.'); }

Currency MoedaDoDecimal(const std::string& t) {
    std::size_t i = 0;
    const bool negativo = !t.empty() && t[0] == '-';
    i += negativo;
    std::int64_t n = 0;
    int casas = -1;
    for (; i < t.size(); ++i) {
        if (t[i] == '.' && casas < 0) {
            casas = 0;
            continue;
        }
        if (t[i] < '0' || t[i] > '9' || casas == 4) throw Erro("valor inválido no registro: " + t);
        n = n * 10 + (t[i] - '0');
        if (casas >= 0) ++casas;
    }
    for (int c = std::max(casas, 0); c < 4; ++c) n *= 10;
    return Currency::FromCount(negativo ? -n : n);
}

json Valor(const Variant& v) {
    if (v.tipo() == Variant::Tipo::Integer) return v.Inteiro();
    return v.ToString();
}

Variant ValorDe(const json& j) {
    if (j.is_number_integer()) return Variant(j.get<std::int64_t>());
    return Variant(j.get<std::string>());
}

const char* NomeColuna(ColunaItem c) { return NomeDaColuna(c); }

ColunaItem ColunaDe(const std::string& nome) {
    for (ColunaItem c : {ColunaItem::valUn, ColunaItem::valDesconto, ColunaItem::valAcrecimo})
        if (nome == NomeDaColuna(c)) return c;
    throw Erro("coluna inválida no registro: " + nome);
}

json Totais_(const Totais& t) {
    json a = json::array();
    for (Currency c : t) a.push_back(Decimal(c));
    return a;
}

Totais TotaisDe(const json& a) {
    Totais t{};
    for (int k = 0; k < kTotais && k < static_cast<int>(a.size()); ++k) t[k] = MoedaDoDecimal(a[k].get<std::string>());
    return t;
}

std::string Texto(const RegistroDeCorrecao& r) {
    json j;
    j["id"] = r.id;
    j["quando"] = r.quando;
    j["servidor"] = r.destino.host;
    j["porta"] = r.destino.porta;
    j["banco"] = r.destino.banco;
    j["usuario"] = r.destino.usuario;
    j["serie"] = r.plano.dia.serie;
    j["dia"] = TextoIso(r.plano.dia.dia);
    j["regra"] = NomeDaRegra(r.plano.regra);
    j["estado"] = NomeDoEstado(r.estado);
    j["reducao"] = Totais_(r.plano.reducao);
    j["antes"] = Totais_(r.plano.antes);
    json alteracoes = json::array();
    for (const Alteracao& a : r.plano.alteracoes) {
        alteracoes.push_back({{"idItem", Valor(a.idItem)},
                              {"ccf", a.ccf},
                              {"coo", a.coo},
                              {"coluna", NomeColuna(a.coluna)},
                              {"antigo", Decimal(a.antigo)},
                              {"novo", Decimal(a.novo)},
                              {"total", NomeDoTotal(a.total)}});
    }
    j["alteracoes"] = alteracoes;
    j["desfazer_sql"] = ScriptDeDesfazer(r.plano);
    return j.dump(2) + "\n";
}

RegistroDeCorrecao RegistroDe(const json& j) {
    RegistroDeCorrecao r;
    r.id = j.at("id").get<std::string>();
    r.quando = j.at("quando").get<std::string>();
    r.destino = {j.at("servidor").get<std::string>(), j.at("porta").get<int>(), j.at("banco").get<std::string>(),
                 j.at("usuario").get<std::string>()};
    r.plano.dia.serie = j.at("serie").get<std::string>();
    const std::string dia = j.at("dia").get<std::string>();
    r.plano.dia.dia = std::chrono::year_month_day{std::chrono::year(std::stoi(dia.substr(0, 4))),
                                                  std::chrono::month(static_cast<unsigned>(std::stoi(dia.substr(5, 2)))),
                                                  std::chrono::day(static_cast<unsigned>(std::stoi(dia.substr(8, 2))))};
    r.plano.regra = j.at("regra").get<std::string>() == "Truncamento" ? Regra::Truncamento : Regra::Arredondamento;
    const std::string estado = j.at("estado").get<std::string>();
    for (EstadoDoRegistro e : {EstadoDoRegistro::Pendente, EstadoDoRegistro::Aplicada, EstadoDoRegistro::NaoAplicada,
                               EstadoDoRegistro::Desfeita})
        if (estado == NomeDoEstado(e)) r.estado = e;
    r.plano.reducao = TotaisDe(j.at("reducao"));
    r.plano.antes = TotaisDe(j.at("antes"));
    for (const json& a : j.at("alteracoes")) {
        Alteracao x;
        x.idItem = ValorDe(a.at("idItem"));
        x.ccf = a.at("ccf").get<std::int64_t>();
        x.coo = a.at("coo").get<std::int64_t>();
        x.coluna = ColunaDe(a.at("coluna").get<std::string>());
        x.antigo = MoedaDoDecimal(a.at("antigo").get<std::string>());
        x.novo = MoedaDoDecimal(a.at("novo").get<std::string>());
        const std::string total = a.at("total").get<std::string>();
        for (Total t : {kCanc, kDesc, kAcres, kLiquido})
            if (total == NomeDoTotal(t)) x.total = t;
        r.plano.alteracoes.push_back(std::move(x));
    }
    return r;
}

std::string Caminho(const std::string& pasta, const std::string& id) { return pasta + "/" + id + ".json"; }

}  // namespace

std::string ScriptDeDesfazer(const PlanoDeCorrecao& plano) {
    std::string sql = "START TRANSACTION;\n";
    for (auto a = plano.alteracoes.rbegin(); a != plano.alteracoes.rend(); ++a) {
        const std::string coluna = NomeDaColuna(a->coluna);
        const std::string id = a->idItem.tipo() == Variant::Tipo::Integer ? a->idItem.ToString()
                                                                           : "'" + a->idItem.ToString() + "'";
        sql += "UPDATE itens SET " + coluna + " = " + Decimal(a->antigo) + " WHERE idItem = " + id + " AND " + coluna +
               " = " + Decimal(a->novo) + ";\n";
    }
    return sql + "COMMIT;\n";
}

void GravarRegistro(const std::string& pasta, RegistroDeCorrecao& r) {
    std::error_code erro;
    fs::create_directories(pasta, erro);
    if (erro) FalhaDoRegistro(pasta, erro.value());
    const std::time_t agora = std::time(nullptr);
    std::tm local{};
    localtime_r(&agora, &local);
    char id[32], quando[32];
    std::strftime(id, sizeof id, "%Y%m%d-%H%M%S", &local);
    std::strftime(quando, sizeof quando, "%Y-%m-%d %H:%M:%S", &local);
    r.quando = quando;
    // Two corrections in one second get the same time: the second takes a number after it.
    for (int n = 1;; ++n) {
        r.id = n == 1 ? std::string(id) : std::string(id) + "-" + std::to_string(n);
        if (!fs::exists(Caminho(pasta, r.id))) break;
    }
    EscreverNoDisco(Caminho(pasta, r.id), Texto(r), true);
}

void MarcarRegistro(const std::string& pasta, RegistroDeCorrecao& r, EstadoDoRegistro estado) {
    r.estado = estado;
    const std::string temporario = Caminho(pasta, r.id) + ".tmp";
    EscreverNoDisco(temporario, Texto(r), false);
    if (std::rename(temporario.c_str(), Caminho(pasta, r.id).c_str()) != 0) FalhaDoRegistro(Caminho(pasta, r.id), errno);
}

RegistroDeCorrecao LerRegistro(const std::string& pasta, const std::string& id) {
    std::ifstream f(Caminho(pasta, id));
    if (!f) throw Erro("Correção " + id + " não encontrada em " + pasta);
    try {
        return RegistroDe(json::parse(f));
    } catch (const json::exception& e) {
        throw Erro("O registro " + Caminho(pasta, id) + " não pode ser lido: " + e.what());
    }
}

std::vector<RegistroDeCorrecao> ListarRegistros(const std::string& pasta) {
    std::vector<RegistroDeCorrecao> registros;
    std::error_code erro;
    for (const auto& e : fs::directory_iterator(pasta, erro)) {
        if (e.path().extension() != ".json") continue;
        try {
            registros.push_back(LerRegistro(pasta, e.path().stem().string()));
        } catch (const Erro&) {
            // A file that is not a record of this program is no correction to list.
        }
    }
    // The time, then the number a later correction of the same second takes: "…-10" after "…-9".
    auto chave = [](const std::string& id) {
        constexpr std::size_t n = std::string_view("AAAAMMDD-HHMMSS").size();
        long long numero = 1;
        if (id.size() > n + 1) std::from_chars(id.data() + n + 1, id.data() + id.size(), numero);
        return std::make_pair(id.substr(0, n), numero);
    };
    std::sort(registros.begin(), registros.end(), [&](const auto& a, const auto& b) { return chave(a.id) > chave(b.id); });
    return registros;
}

void AplicarComRegistro(FonteDeVendas& fonte, const std::string& pasta, const Destino& destino,
                        RegistroDeCorrecao& registro) {
    registro.destino = destino;
    registro.estado = EstadoDoRegistro::Pendente;
    GravarRegistro(pasta, registro);
    bool transacional = true;
    try {
        transacional = fonte.ItensTransacionais();
        AplicarCorrecao(fonte, registro.plano);
    } catch (...) {
        // Rolled back, unless the table cannot roll back: then what was written is not known.
        if (transacional) MarcarRegistro(pasta, registro, EstadoDoRegistro::NaoAplicada);
        throw;
    }
    MarcarRegistro(pasta, registro, EstadoDoRegistro::Aplicada);
}

void ConferirParaDesfazer(const RegistroDeCorrecao& r, const Destino& atual) {
    if (r.estado != EstadoDoRegistro::Aplicada)
        throw Erro("A correção " + r.id + " está " + NomeDoEstado(r.estado) + ": não há o que desfazer");
    if (r.destino.host != atual.host || r.destino.porta != atual.porta || r.destino.banco != atual.banco)
        throw Erro("A correção " + r.id + " foi feita em " + r.destino.host + ":" + std::to_string(r.destino.porta) + "/" +
                   r.destino.banco + ", não em " + atual.host + ":" + std::to_string(atual.porta) + "/" + atual.banco);
}

Desfazimento Desfazer(FonteDeVendas& fonte, const std::string& pasta, const Destino& atual, RegistroDeCorrecao& r) {
    ConferirParaDesfazer(r, atual);
    Desfazimento d;
    fonte.IniciarGravacao();
    try {
        // Every row is checked before any is written, so that a table without transactions is
        // never left half undone: writing the value it holds matches the row only if it still does.
        for (const Alteracao& a : r.plano.alteracoes)
            if (fonte.Gravar(a.idItem, a.coluna, a.novo, a.novo) != 1) d.mudadas.push_back(a);
        if (!d.mudadas.empty()) {
            fonte.ReverterGravacao();
            return d;
        }
        for (auto a = r.plano.alteracoes.rbegin(); a != r.plano.alteracoes.rend(); ++a)
            if (fonte.Gravar(a->idItem, a->coluna, a->novo, a->antigo) != 1)
                throw Erro("O item " + a->idItem.ToString() + " mudou durante o desfazer: nada foi desfeito");
        fonte.ConfirmarGravacao();
    } catch (...) {
        fonte.ReverterGravacao();
        throw;
    }
    d.feito = true;
    MarcarRegistro(pasta, r, EstadoDoRegistro::Desfeita);
    return d;
}
