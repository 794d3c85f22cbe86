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
#include <limits>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "ChaveDoSelo.h"
#include "ArquivoComum.h"
#include "Erro.h"
#include "Hexadecimal.h"
#include "PastaSegura.h"
#include "Relatorio.h"
#include "Textos.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

const char* NomeDoEstado(EstadoDoRegistro e) {
    switch (e) {
        case EstadoDoRegistro::Pendente: return "pendente";
        case EstadoDoRegistro::Aplicada: return "aplicada";
        case EstadoDoRegistro::NaoAplicada: return "não aplicada";
        case EstadoDoRegistro::Incerta: return "incerta";
        case EstadoDoRegistro::Desfazendo: return "desfazendo";
        case EstadoDoRegistro::Desfeita: return "desfeita";
    }
    return "";
}

const char* NomeDoSelo(SeloDoRegistro s) {
    switch (s) {
        case SeloDoRegistro::Confere: return "confere";
        case SeloDoRegistro::Alterado: return "alterado";
        case SeloDoRegistro::NaoVerificavel: return "não verificável";
        case SeloDoRegistro::SemSeloDestaInstalacao: return "sem selo desta instalação";
        case SeloDoRegistro::SemSelo: return "sem selo";
    }
    return "";
}

namespace {

constexpr const char* kNormal = "normal";
constexpr const char* kForcada = "forçada";
constexpr const char* kPeloArquivo = "pelo arquivo";

}  // namespace

std::string NomeDoTipo(const RegistroDeCorrecao& r) {
    if (!r.plano.arquivoEcf.empty()) return kPeloArquivo;
    if (!r.tipoRegistrado) return "não registrado";
    return r.plano.forcado ? kForcada : kNormal;
}

bool PedeAceite(const RegistroDeCorrecao& r) {
    return r.selo == SeloDoRegistro::Alterado || r.selo == SeloDoRegistro::NaoVerificavel ||
           r.selo == SeloDoRegistro::SemSeloDestaInstalacao;
}

namespace {

// What a record's seal that PedeAceite is, as the user reads it after "registro", and why.
std::string NomeDescrito(const RegistroDeCorrecao& r) {
    switch (r.selo) {
        case SeloDoRegistro::Alterado: return "alterado fora do programa ou de outra instalação";
        case SeloDoRegistro::NaoVerificavel: return "não verificável";
        case SeloDoRegistro::SemSeloDestaInstalacao: return "sem selo desta instalação";
        case SeloDoRegistro::Confere:
        case SeloDoRegistro::SemSelo: break;
    }
    return "";
}

std::string DescricaoDoSelo(const RegistroDeCorrecao& r) { return NomeDescrito(r) + " (" + r.motivoDoSelo + ")"; }

}  // namespace

std::string AvisoDoSelo(const RegistroDeCorrecao& r) {
    if (!PedeAceite(r)) return "";
    // Short lines: the boxes and lists that show it do not wrap.
    return "Registro " + NomeDescrito(r) + ":\n" + r.motivoDoSelo +
           ".\nNada prova que os valores abaixo sejam os gravados pela correção.\nConfira cada um na base antes de "
           "desfazê-la.";
}

bool PodeSerDesfeito(const RegistroDeCorrecao& r) {
    return r.selo != SeloDoRegistro::SemSelo &&
           (r.estado == EstadoDoRegistro::Aplicada || r.estado == EstadoDoRegistro::Pendente ||
            r.estado == EstadoDoRegistro::Incerta || r.estado == EstadoDoRegistro::Desfazendo);
}

std::vector<std::string> LinhasDoDesfazer(const RegistroDeCorrecao& r) {
    const PlanoDeCorrecao& p = r.plano;
    std::vector<std::string> l{
        "ECF " + p.dia.serie + " em " + TextoBrasileiro(p.dia.dia) + " (" + NomeDaRegra(p.regra) + "), corrigido em " +
            r.quando + ",",
        "em " + r.destino.host + ":" + std::to_string(r.destino.porta) + "/" + r.destino.banco + ".",
        "",
        Alinhar("Item", 10) + Alinhar("CCF", 8, true) + Alinhar("COO", 8, true) + "  " + Alinhar("Coluna", 16) +
            Alinhar("Agora", 12, true) + " → Volta a"};
    for (const Alteracao& a : p.alteracoes)
        l.push_back(Alinhar(a.idItem.ToString(), 10) + Alinhar(std::to_string(a.ccf), 8, true) +
                    Alinhar(std::to_string(a.coo), 8, true) + "  " + Alinhar(PalavraDaColuna(a.coluna), 16) +
                    Alinhar(TextoDoValor(a.coluna, a.novo), 12, true) + " → " + TextoDoValor(a.coluna, a.antigo));
    return l;
}

const char* NomeDaRecusa(const ArquivoRecusado& a) { return a.alterado ? "alterado" : "ilegível"; }

std::string PastaDeCorrecoes() {
    // A relative XDG_DATA_HOME is passed over, as is an empty one, and the folder falls under
    // HOME; without HOME the path starts at /.local/share.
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

// The id becomes a file name in Caminho, so nothing but digits and hyphens gets through, in the
// shape GravarRegistro gives it.
bool IdDeRegistroValido(const std::string& id) {
    constexpr std::string_view modelo = "00000000-000000";
    if (id.size() < modelo.size()) return false;
    for (std::size_t i = 0; i < modelo.size(); ++i)
        if (modelo[i] == '-' ? id[i] != '-' : (id[i] < '0' || id[i] > '9')) return false;
    if (id.size() == modelo.size()) return true;
    // The number a later correction of the same second takes: 2 and on, at most nine digits.
    const std::string_view numero = std::string_view(id).substr(modelo.size());
    // `numero` still has its hyphen: "-10" has three characters and passes, "-02" is refused for
    // its leading zero, and ten digits make eleven characters, one too many.
    if (numero.size() < 2 || numero.size() > 10 || numero[0] != '-' || numero[1] == '0') return false;
    return std::all_of(numero.begin() + 1, numero.end(), [](char c) { return c >= '0' && c <= '9'; });
}

namespace {

std::string Caminho(const std::string& pasta, const std::string& id) { return pasta + "/" + id + ".json"; }

// ---- The record's text ----

// A record that cannot be read as one; `alterado` for an unsealed record under another file's name.
struct Recusa {
    bool alterado;
    std::string motivo;
};

// Recusa is not a std::exception, so handlers for that type do not see it; LerRegistro and
// LerPasta catch it by its own name.
[[noreturn]] void Ilegivel(const std::string& motivo) { throw Recusa{false, motivo}; }

std::string Decimal(Currency c) { return DecimalExato(c, '.'); }

// "-123.4567": a sign, digits, at most four decimals; a value past the money's range is refused.
Currency MoedaDoDecimal(const std::string& t) {
    std::size_t i = t.starts_with('-') ? 1 : 0;
    const bool negativo = i == 1;
    std::int64_t n = 0;
    // `casas` is -1 until the point is seen and then counts decimals. "-123.45" gives n = 12345
    // with casas 2, the last loop multiplies twice by ten for 1234500, and the sign makes it
    // -1234500 ten-thousandths.
    int casas = -1, digitos = 0;
    for (; i < t.size(); ++i) {
        // A point needs a digit before it, so ".5" falls through to the refusal below, as does a
        // second point.
        if (t[i] == '.' && casas < 0 && digitos > 0) {
            casas = 0;
            continue;
        }
        // A fifth decimal is refused and not rounded, since the text must give back the exact
        // value.
        if (t[i] < '0' || t[i] > '9' || casas == 4) Ilegivel("valor inválido: \"" + t + "\"");
        if (__builtin_mul_overflow(n, 10, &n) || __builtin_add_overflow(n, t[i] - '0', &n))
            Ilegivel("valor fora do alcance: \"" + t + "\"");
        ++digitos;
        if (casas >= 0) ++casas;
    }
    if (digitos == 0 || casas == 0) Ilegivel("valor inválido: \"" + t + "\"");
    for (int c = std::max(casas, 0); c < 4; ++c)
        if (__builtin_mul_overflow(n, 10, &n)) Ilegivel("valor fora do alcance: \"" + t + "\"");
    return Currency::FromCount(negativo ? -n : n);
}

const json& Campo(const json& j, const char* nome) {
    if (!j.is_object()) Ilegivel(std::string("esperava um objeto com \"") + nome + "\"");
    const auto it = j.find(nome);
    if (it == j.end()) Ilegivel(std::string("falta \"") + nome + "\"");
    return *it;
}

std::string TextoDe(const json& j, const char* nome) {
    const json& v = Campo(j, nome);
    if (!v.is_string()) Ilegivel(std::string("\"") + nome + "\" não é um texto");
    return v.get<std::string>();
}

std::int64_t InteiroDe(const json& j, const char* nome, std::int64_t minimo, std::int64_t maximo) {
    const json& v = Campo(j, nome);
    // The parser stores non-negative integers as unsigned. Those are compared as unsigned first,
    // since one above the int64 range would turn negative in get<std::int64_t>; `maximo` must not
    // be negative.
    const bool cabe = v.is_number_unsigned() ? v.get<std::uint64_t>() <= static_cast<std::uint64_t>(maximo)
                                             : v.is_number_integer() && v.get<std::int64_t>() <= maximo;
    if (!cabe || v.get<std::int64_t>() < minimo)
        Ilegivel(std::string("\"") + nome + "\" não é um número inteiro de " + std::to_string(minimo) + " a " +
                 std::to_string(maximo));
    return v.get<std::int64_t>();
}

// An integer id stays a JSON number and other ids become text, and IdItemDe reads each back as the
// same kind. The kind matters: it shows in the digested text and decides whether the undo script
// quotes the id.
json Valor(const Variant& v) {
    if (v.tipo() == Variant::Tipo::Integer) return v.Inteiro();
    return v.ToString();
}

Variant IdItemDe(const json& a) {
    const json& v = Campo(a, "idItem");
    if (v.is_string()) return Variant(v.get<std::string>());
    return Variant(InteiroDe(a, "idItem", std::numeric_limits<std::int64_t>::min(),
                             std::numeric_limits<std::int64_t>::max()));
}

// A value of column `c` as the record writes it: the cancel flag "S" or "N", the others decimals.
Currency ValorDe(ColunaItem c, const std::string& t) {
    if (c != ColunaItem::cancelado) return MoedaDoDecimal(t);
    if (t != "S" && t != "N") Ilegivel("valor inválido: \"" + t + "\"");
    return ValorDoCancelado(t == "S");
}

// The counterpart of NomeDaColuna: a column added to ColunaItem must be added to this list too, or
// records that name it are refused.
ColunaItem ColunaDe(const std::string& nome) {
    for (ColunaItem c : {ColunaItem::valUn, ColunaItem::valDesconto, ColunaItem::valAcrecimo, ColunaItem::qtde,
                         ColunaItem::cancelado})
        if (nome == NomeDaColuna(c)) return c;
    Ilegivel("coluna inválida: \"" + nome + "\"");
}

std::chrono::year_month_day DiaDe(const std::string& t) {
    int a = 0, m = 0, d = 0;
    const auto numero = [&](std::size_t de, std::size_t n, int& v) {
        const auto r = std::from_chars(t.data() + de, t.data() + de + n, v);
        return r.ec == std::errc() && r.ptr == t.data() + de + n;
    };
    // The length comes first, so that `numero` stays inside the text. Month and day must be
    // positive before the cast to unsigned; ok() then refuses a thirteenth month or the 30th of
    // February.
    if (t.size() != 10 || t[4] != '-' || t[7] != '-' || !numero(0, 4, a) || !numero(5, 2, m) || !numero(8, 2, d) ||
        m < 1 || d < 1)
        Ilegivel("dia inválido: \"" + t + "\"");
    const std::chrono::year_month_day dia{std::chrono::year(a), std::chrono::month(static_cast<unsigned>(m)),
                                          std::chrono::day(static_cast<unsigned>(d))};
    if (!dia.ok()) Ilegivel("dia inválido: \"" + t + "\"");
    return dia;
}

// Written by position, in the order of the array, and read back the same way by TotaisDe;
// reordering the totals would change the meaning of records on disk.
json Totais_(const Totais& t) {
    json a = json::array();
    for (Currency c : t) a.push_back(Decimal(c));
    return a;
}

Totais TotaisDe(const json& j, const char* nome) {
    const json& a = Campo(j, nome);
    if (!a.is_array() || a.size() != kTotais) Ilegivel(std::string("\"") + nome + "\" não tem os cinco totais");
    Totais t{};
    for (int k = 0; k < kTotais; ++k) {
        if (!a[static_cast<std::size_t>(k)].is_string()) Ilegivel(std::string("\"") + nome + "\" não tem os cinco totais");
        t[k] = MoedaDoDecimal(a[static_cast<std::size_t>(k)].get<std::string>());
    }
    return t;
}

// What the record says but its kind, state and seal, each field from the record itself, so that
// the same record always gives the same text: what the digest of earlier versions covers, and the
// most of what the keyed seal covers.
json Imutavel(const RegistroDeCorrecao& r) {
    // nlohmann::json keeps an object's keys sorted, so the order of these assignments does not
    // reach the text. Key names and value formats do: changing one makes the digest of existing
    // records differ.
    json j;
    j["id"] = r.id;
    j["quando"] = r.quando;
    j["servidor"] = r.destino.host;
    j["porta"] = r.destino.porta;
    j["banco"] = r.destino.banco;
    j["usuario"] = r.destino.usuario;
    j["serie"] = r.plano.dia.serie;
    j["dia"] = TextoIso(r.plano.dia.dia);
    j["coo_inicial"] = r.plano.faixa.cooInicial;
    j["coo_final"] = r.plano.faixa.cooFinal;
    j["regra"] = NomeDaRegra(r.plano.regra);
    j["reducao"] = Totais_(r.plano.reducao);
    j["antes"] = Totais_(r.plano.antes);
    json alteracoes = json::array();
    for (const Alteracao& a : r.plano.alteracoes) {
        alteracoes.push_back({{"idItem", Valor(a.idItem)},
                              {"ccf", a.ccf},
                              {"coo", a.coo},
                              {"coluna", NomeDaColuna(a.coluna)},
                              {"antigo", ValorExato(a.coluna, a.antigo, '.')},
                              {"novo", ValorExato(a.coluna, a.novo, '.')},
                              {"total", NomeDoTotal(a.total)}});
    }
    j["alteracoes"] = alteracoes;
    // Only a correction from the printer's file has them: the text of every other record stays as it was.
    if (!r.plano.arquivoEcf.empty() || !r.plano.sha256ArquivoEcf.empty()) {
        j["arquivo_ecf"] = r.plano.arquivoEcf;
        j["sha256_arquivo_ecf"] = r.plano.sha256ArquivoEcf;
    }
    return j;
}

std::string Json(const json& j, int recuo) {
    // Bytes that are not UTF-8 (a serial number from a latin1 table) are written as U+FFFD, alike on
    // both sides of the seal.
    return j.dump(recuo, ' ', false, json::error_handler_t::replace);
}

// The SHA-256 digest of the record's canonical text, in lowercase hex: the seal of earlier
// versions, which anyone can recompute.
std::string Digest(const RegistroDeCorrecao& r) {
    const std::string texto = Json(Imutavel(r), -1);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_Digest(texto.data(), texto.size(), digest, &n, EVP_sha256(), nullptr) != 1)
        throw Erro("não foi possível calcular o selo do registro " + r.id);
    return EmHexadecimal(digest, n);
}

// What the keyed seal covers: everything the record says, its kind, its state and the key's name.
json Canonico(const RegistroDeCorrecao& r, const std::string& idDaChave) {
    json j = Imutavel(r);
    j["tipo"] = NomeDoTipo(r);
    j["estado"] = NomeDoEstado(r.estado);
    j["chave"] = idDaChave;
    return j;
}

std::string TextoSelado(const RegistroDeCorrecao& r, const ChaveDoSelo& chave) {
    json j = Canonico(r, chave.Id());
    j["selo_hmac"] = chave.Selar(Json(j, -1));
    j["desfazer_sql"] = ScriptDeDesfazer(r.plano);
    return Json(j, 2) + "\n";
}

// The installation's key as the records are checked against it, read once for a folder.
struct ChaveLida {
    std::optional<ChaveDoSelo> chave;
    std::string motivo;  // why there is none
};

ChaveLida LerChave(const std::string& pasta) {
    ChaveLida c;
    c.chave = ChaveDoSelo::Existente(pasta, c.motivo);
    return c;
}

// The record in the file named by `id`, whose text is `texto`; refuses a malformed one. Its seal
// is checked: the record says how far it can be trusted.
RegistroDeCorrecao RegistroDe(const json& j, const std::string& id, const ChaveLida& chave, const std::string& texto) {
    RegistroDeCorrecao r;
    r.id = id;
    r.quando = TextoDe(j, "quando");
    r.destino = {TextoDe(j, "servidor"), static_cast<int>(InteiroDe(j, "porta", 0, 65535)), TextoDe(j, "banco"),
                 TextoDe(j, "usuario")};
    r.plano.dia.serie = TextoDe(j, "serie");
    r.plano.dia.dia = DiaDe(TextoDe(j, "dia"));
    const std::string regra = TextoDe(j, "regra");
    if (regra != NomeDaRegra(Regra::Truncamento) && regra != NomeDaRegra(Regra::Arredondamento))
        Ilegivel("regra inválida: \"" + regra + "\"");
    r.plano.regra = regra == NomeDaRegra(Regra::Truncamento) ? Regra::Truncamento : Regra::Arredondamento;
    const std::string estado = TextoDe(j, "estado");
    bool conhecido = false;
    for (EstadoDoRegistro e : {EstadoDoRegistro::Pendente, EstadoDoRegistro::Aplicada, EstadoDoRegistro::NaoAplicada,
                               EstadoDoRegistro::Incerta, EstadoDoRegistro::Desfazendo, EstadoDoRegistro::Desfeita})
        if (estado == NomeDoEstado(e)) {
            r.estado = e;
            conhecido = true;
        }
    if (!conhecido) Ilegivel("estado inválido: \"" + estado + "\"");
    r.plano.reducao = TotaisDe(j, "reducao");
    r.plano.antes = TotaisDe(j, "antes");
    const json& alteracoes = Campo(j, "alteracoes");
    if (!alteracoes.is_array()) Ilegivel("\"alteracoes\" não é uma lista");
    constexpr std::int64_t kMaior = std::numeric_limits<std::int64_t>::max();
    for (const json& a : alteracoes) {
        Alteracao x;
        x.idItem = IdItemDe(a);
        x.ccf = InteiroDe(a, "ccf", 0, kMaior);
        x.coo = InteiroDe(a, "coo", 0, kMaior);
        x.coluna = ColunaDe(TextoDe(a, "coluna"));
        x.antigo = ValorDe(x.coluna, TextoDe(a, "antigo"));
        x.novo = ValorDe(x.coluna, TextoDe(a, "novo"));
        const std::string total = TextoDe(a, "total");
        bool achado = false;
        for (Total t : {kCanc, kDesc, kAcres, kLiquido})
            if (total == NomeDoTotal(t)) {
                x.total = t;
                achado = true;
            }
        if (!achado) Ilegivel("total inválido: \"" + total + "\"");
        r.plano.alteracoes.push_back(std::move(x));
    }
    if (j.contains("arquivo_ecf") || j.contains("sha256_arquivo_ecf")) {
        r.plano.arquivoEcf = TextoDe(j, "arquivo_ecf");
        r.plano.sha256ArquivoEcf = TextoDe(j, "sha256_arquivo_ecf");
    }
    r.tipoRegistrado = j.contains("tipo");
    if (r.tipoRegistrado) {
        const std::string tipo = TextoDe(j, "tipo");
        if (tipo != kNormal && tipo != kForcada && tipo != kPeloArquivo) Ilegivel("tipo inválido: \"" + tipo + "\"");
        if ((tipo == kPeloArquivo) != !r.plano.arquivoEcf.empty())
            Ilegivel("tipo \"" + tipo + "\" " + (tipo == kPeloArquivo ? "sem" : "com") + " o arquivo da impressora");
        r.plano.forcado = tipo == kForcada;
    }
    // A record kept under another file's name would be undone and marked under that name.
    const bool idConfere = TextoDe(j, "id") == id;
    const bool chaveado = j.contains("selo_hmac");
    if (!chaveado && !j.contains("selo")) {
        if (!idConfere) throw Recusa{true, "o id escrito nele não é o nome do arquivo"};
        r.selo = SeloDoRegistro::SemSelo;
        r.motivoDoSelo = "gravado por uma versão anterior do programa, sem selo";
        r.original = texto;
        return r;
    }
    constexpr int kMaiorCoo = std::numeric_limits<int>::max();
    r.plano.faixa = {static_cast<int>(InteiroDe(j, "coo_inicial", 0, kMaiorCoo)),
                     static_cast<int>(InteiroDe(j, "coo_final", 0, kMaiorCoo))};
    const auto selo = [&](SeloDoRegistro s, std::string motivo) {
        r.selo = s;
        r.motivoDoSelo = std::move(motivo);
    };
    if (chaveado) {
        const std::string idDaChave = TextoDe(j, "chave"), seloHmac = TextoDe(j, "selo_hmac");
        if (!idConfere)
            selo(SeloDoRegistro::Alterado, "o id escrito nele não é o nome do arquivo");
        else if (!chave.chave)
            selo(SeloDoRegistro::NaoVerificavel, chave.motivo);
        else if (idDaChave != chave.chave->Id())
            selo(SeloDoRegistro::NaoVerificavel,
                 "selado com outra chave: a de outra instalação, ou uma desta instalação que se perdeu");
        else if (!chave.chave->Confere(Json(Canonico(r, idDaChave), -1), seloHmac))
            selo(SeloDoRegistro::Alterado, "o selo não confere com o conteúdo");
    } else if (!idConfere) {
        selo(SeloDoRegistro::Alterado, "o id escrito nele não é o nome do arquivo");
    } else if (TextoDe(j, "selo") != Digest(r)) {
        selo(SeloDoRegistro::Alterado, "o selo não confere com o conteúdo");
    } else {
        selo(SeloDoRegistro::SemSeloDestaInstalacao,
             "selado por uma versão anterior do programa, sem chave: qualquer um pode refazer esse selo");
    }
    if (r.selo != SeloDoRegistro::Alterado && TextoDe(j, "desfazer_sql") != ScriptDeDesfazer(r.plano))
        selo(SeloDoRegistro::Alterado, "o script de desfazer não é o das alterações");
    if (r.selo != SeloDoRegistro::Confere) r.original = texto;
    return r;
}

// The record `id` of the folder, or why it is refused; raises only for a missing file.
RegistroDeCorrecao LerArquivo(const std::string& pasta, const std::string& id, const ChaveLida& chave) {
    const std::string caminho = Caminho(pasta, id);
    // A pipe in its place is refused instead of waited on; never read through a link.
    std::string texto;
    try {
        texto = LerArquivoPequeno(caminho, caminho, static_cast<std::size_t>(kMaiorRegistro), Link::Recusar);
    } catch (const ErroDeArquivo& e) {
        if (e.Numero() == ENOENT) throw Erro("Correção " + id + " não encontrada em " + pasta);
        Ilegivel(e.Motivo());
    }
    json j;
    try {
        j = json::parse(texto);
    } catch (const json::exception& e) {
        Ilegivel(std::string("não é JSON válido (") + e.what() + ")");
    }
    return RegistroDe(j, id, chave, texto);
}

std::string MotivoDaRecusa(const Recusa& r) {
    return r.alterado ? "registro alterado fora do programa: " + r.motivo : "registro ilegível: " + r.motivo;
}

// One column of one item as the plan leaves it: the value before its first write and after its last.
struct Coluna {
    // Points into the plan's list, which must stay alive and unchanged while the Coluna is used.
    const Alteracao* primeira;
    Currency antigo, novo;
};

// Folds several writes to one column of one item into a single entry. Changes 10 to 9 and 9 to 8
// give antigo 10 and novo 8, which is what the row held before the plan and holds after it.
std::vector<Coluna> ColunasEscritas(const PlanoDeCorrecao& plano) {
    std::vector<Coluna> colunas;
    for (const Alteracao& a : plano.alteracoes) {
        // Kind and text of the id both count, so the number 12 and the text "12" are separate
        // items.
        const auto mesma = std::find_if(colunas.begin(), colunas.end(), [&](const Coluna& c) {
            return c.primeira->coluna == a.coluna && c.primeira->idItem.tipo() == a.idItem.tipo() &&
                   c.primeira->idItem.ToString() == a.idItem.ToString();
        });
        if (mesma == colunas.end())
            colunas.push_back({&a, a.antigo, a.novo});
        else
            mesma->novo = a.novo;
    }
    return colunas;
}

// What the rows of a written column hold.
enum class Conteudo { Novo, Antigo, Outro };

Conteudo ConteudoDe(const std::vector<LinhaDoItem>& linhas, const Coluna& c) {
    const auto tem = [&](Currency v) {
        return std::any_of(linhas.begin(), linhas.end(), [&](const LinhaDoItem& l) { return l.valor == v; });
    };
    // The new value is looked for first, so one row that holds it is enough; no rows at all give
    // Outro.
    return tem(c.novo) ? Conteudo::Novo : tem(c.antigo) ? Conteudo::Antigo : Conteudo::Outro;
}

// What the rows of a plan's written columns hold now.
struct LinhasDoPlano {
    bool novas = true, antigas = true;  // every column holds its new value; every one its old value
    std::vector<Alteracao> naoNovas;    // the first write of each column that does not hold its new value
    std::string alheias;                // items that are not of the plan's printer-day, by id
};

// Every column is read before anything is decided, and an item outside the plan's printer-day is
// named, never taken for one of its rows.
LinhasDoPlano LerLinhas(FonteDeVendas& fonte, const PlanoDeCorrecao& plano) {
    LinhasDoPlano l;
    for (const Coluna& c : ColunasEscritas(plano)) {
        const std::vector<LinhaDoItem> linhas =
            fonte.LerItem(c.primeira->idItem, c.primeira->coluna, plano.dia.serie, plano.faixa);
        if (linhas.empty() || std::any_of(linhas.begin(), linhas.end(), [](const LinhaDoItem& x) { return !x.doDia; })) {
            l.alheias += (l.alheias.empty() ? "" : ", ") + c.primeira->idItem.ToString();
            continue;
        }
        const Conteudo v = ConteudoDe(linhas, c);
        if (v != Conteudo::Novo) l.naoNovas.push_back(*c.primeira);
        l.novas = l.novas && v == Conteudo::Novo;
        l.antigas = l.antigas && v == Conteudo::Antigo;
    }
    return l;
}

// The one rule for a step whose outcome was not known (a correction's or an undo's confirmation
// lost, a record left pending): its rows tell. Every column new, the plan's writes are in the
// database (Aplicada); every one old, none is (NaoAplicada); a mix tells nothing.
std::optional<EstadoDoRegistro> Desfecho(const LinhasDoPlano& l) {
    if (!l.alheias.empty()) return std::nullopt;
    if (l.novas) return EstadoDoRegistro::Aplicada;
    if (l.antigas) return EstadoDoRegistro::NaoAplicada;
    return std::nullopt;
}

// Which outcome the database shows after a confirmation whose answer was lost; nothing when the
// server cannot be reached or the rows hold a mix.
std::optional<EstadoDoRegistro> DesfechoNaBase(FonteDeVendas& fonte, const PlanoDeCorrecao& plano) {
    try {
        fonte.Reconectar();
        return Desfecho(LerLinhas(fonte, plano));
    } catch (const Erro&) {
        // The server is still out of reach: the outcome stays unknown.
    }
    return std::nullopt;
}

// The plan that undoing `plano` writes: every write the other way, the last first.
PlanoDeCorrecao Inverso(const PlanoDeCorrecao& plano) {
    PlanoDeCorrecao inverso = plano;
    for (Alteracao& a : inverso.alteracoes) std::swap(a.antigo, a.novo);
    std::reverse(inverso.alteracoes.begin(), inverso.alteracoes.end());
    return inverso;
}

// Marks the record; "" when done, otherwise what the user must be told (the record keeps its state).
std::string TentarMarcar(const std::string& pasta, RegistroDeCorrecao& r, EstadoDoRegistro estado) {
    // MarcarRegistro changes r.estado only after the file is replaced, so after a failure the
    // message can still name the state on disk.
    try {
        MarcarRegistro(pasta, r, estado);
        return "";
    } catch (const Erro& e) {
        return "o registro " + r.id + " (" + Caminho(pasta, r.id) + ") não pôde ser atualizado para \"" +
               NomeDoEstado(estado) + "\" (" + e.Texto() + "): ele ainda diz \"" + NomeDoEstado(r.estado) + "\"";
    }
}

// How to learn an unknown outcome, for every message that reports one.
std::string ComoSaber(const RegistroDeCorrecao& r) {
    return "Para saber: \"verificaecf-cli correcoes\" lista o registro " + r.id + " e seu estado; \"verificaecf-cli desfazer " +
           r.id + "\" (ou \"Desfazer\" em Correções…) confere as linhas na base: se a correção foi gravada, ela é "
           "desfeita; se não foi, o registro passa a \"não aplicada\". Filtrar o dia de novo mostra os totais atuais.";
}

}  // namespace

std::string ScriptDeDesfazer(const PlanoDeCorrecao& plano) {
    std::string sql = "START TRANSACTION;\n";
    // Goes backwards because each UPDATE looks for the value its change left. For 10 to 9 and then
    // 9 to 8, the script sets 8 to 9 and then 9 to 10; forwards, the first statement would look
    // for 9, find 8 and change nothing.
    for (auto a = plano.alteracoes.rbegin(); a != plano.alteracoes.rend(); ++a) {
        const std::string coluna = NomeDaColuna(a->coluna);
        const std::string id = a->idItem.tipo() == Variant::Tipo::Integer ? a->idItem.ToString()
                                                                           : "'" + a->idItem.ToString() + "'";
        // The cancel flag is a text column.
        const auto valor = [&](Currency v) {
            return a->coluna == ColunaItem::cancelado ? "'" + ValorExato(a->coluna, v, '.') + "'" : Decimal(v);
        };
        sql += "UPDATE itens SET " + coluna + " = " + valor(a->antigo) + " WHERE idItem = " + id + " AND " + coluna +
               " = " + valor(a->novo) + ";\n";
    }
    return sql + "COMMIT;\n";
}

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
    r.motivoDoSelo.clear();
    r.original.clear();
    r.tipoRegistrado = true;
    // Corrections of one second get the same time: each takes the first number free after it, by
    // an exclusive creation of its file, so that programs started together never take the same one.
    for (int n = 1; IdDeRegistroValido(r.id = n == 1 ? std::string(id) : std::string(id) + "-" + std::to_string(n)); ++n) {
        struct stat s {};
        if (::fstatat(p.get(), (r.id + ".json").c_str(), &s, AT_SYMLINK_NOFOLLOW) == 0) continue;
        if (p.Criar(r.id + ".json", TextoSelado(r, chave))) return;
    }
    throw Erro(pasta + ": nenhum id livre para as correções de " + quando);
}

void MarcarRegistro(const std::string& pasta, RegistroDeCorrecao& r, EstadoDoRegistro estado) {
    // A record without a seal is never sealed afterwards: its content was never checked.
    if (r.selo == SeloDoRegistro::SemSelo || !IdDeRegistroValido(r.id))
        throw Erro("o registro " + r.id + " não pode ser regravado");
    std::string texto;
    if (r.selo == SeloDoRegistro::Confere) {
        RegistroDeCorrecao novo = r;
        novo.estado = estado;
        std::string motivo;
        const std::optional<ChaveDoSelo> chave = ChaveDoSelo::Existente(pasta, motivo);
        if (!chave) throw Erro("o registro " + r.id + " não pode ser selado: " + motivo);
        texto = TextoSelado(novo, *chave);
    } else {
        // Its state only, its seal as it was: what this installation did not seal it never seals.
        json j = json::parse(r.original);
        j["estado"] = NomeDoEstado(estado);
        texto = Json(j, 2) + "\n";
    }
    PastaSegura(pasta).Substituir(r.id + ".json", texto);
    r.estado = estado;
    if (r.selo != SeloDoRegistro::Confere) r.original = texto;
}

RegistroDeCorrecao LerRegistro(const std::string& pasta, const std::string& id) {
    if (!IdDeRegistroValido(id))
        throw Erro("\"" + id + "\" não é o id de uma correção (AAAAMMDD-HHMMSS ou AAAAMMDD-HHMMSS-N)");
    try {
        return LerArquivo(pasta, id, LerChave(pasta));
    } catch (const Recusa& r) {
        throw Erro("O registro " + Caminho(pasta, id) + " não pode ser usado: " + MotivoDaRecusa(r));
    } catch (const Erro&) {
        throw;
    } catch (const std::exception& e) {
        throw Erro("O registro " + Caminho(pasta, id) + " não pode ser usado: registro ilegível: " + e.what());
    }
}

ConteudoDaPasta LerPasta(const std::string& pasta) {
    ConteudoDaPasta c;
    std::error_code erro;
    fs::directory_iterator it(pasta, erro);
    if (erro == std::errc::no_such_file_or_directory) return c;
    if (erro) throw Erro("A pasta de correções " + pasta + " não pode ser lida: " + erro.message());
    const ChaveLida chaveDaInstalacao = LerChave(pasta);
    for (; it != fs::directory_iterator(); it.increment(erro)) {
        if (erro) throw Erro("A pasta de correções " + pasta + " não pode ser lida: " + erro.message());
        const fs::directory_entry& e = *it;
        const std::string nome = e.path().filename().string();
        const std::string id = nome.ends_with(".json") ? nome.substr(0, nome.size() - 5) : std::string();
        // A record being written, or one a crash left (".json.tmp" of earlier versions): the record
        // beside it still holds the last state written.
        const std::optional<std::string> de = ArquivoDoTemporario(nome);
        if (de && de->ends_with(".json") && IdDeRegistroValido(de->substr(0, de->size() - 5))) continue;
        if (nome.ends_with(".json.tmp") && IdDeRegistroValido(nome.substr(0, nome.size() - 9))) continue;
        if (!IdDeRegistroValido(id)) {
            c.recusados.push_back({nome, false, "não é um registro de correção"});
            continue;
        }
        try {
            c.registros.push_back(LerArquivo(pasta, id, chaveDaInstalacao));
        } catch (const Recusa& r) {
            c.recusados.push_back({nome, r.alterado, MotivoDaRecusa(r)});
        } catch (const std::exception& x) {
            c.recusados.push_back({nome, false, std::string("registro ilegível: ") + x.what()});
        }
    }
    // The time, then the number a later correction of the same second takes: "…-10" after "…-9".
    auto chave = [](const std::string& id) {
        constexpr std::size_t n = std::string_view("AAAAMMDD-HHMMSS").size();
        long long numero = 1;
        if (id.size() > n + 1) std::from_chars(id.data() + n + 1, id.data() + id.size(), numero);
        return std::make_pair(id.substr(0, n), numero);
    };
    std::sort(c.registros.begin(), c.registros.end(), [&](const auto& a, const auto& b) { return chave(a.id) > chave(b.id); });
    std::sort(c.recusados.begin(), c.recusados.end(), [](const auto& a, const auto& b) { return a.arquivo < b.arquivo; });
    return c;
}

std::vector<RegistroDeCorrecao> ListarRegistros(const std::string& pasta) { return LerPasta(pasta).registros; }

std::string AplicarComRegistro(FonteDeVendas& fonte, const std::string& pasta, const Destino& destino,
                               RegistroDeCorrecao& registro) {
    return AplicarComRegistro(std::vector<FonteDeVendas*>{&fonte}, pasta, destino, registro);
}

std::string AplicarComRegistro(const std::vector<FonteDeVendas*>& fontes, const std::string& pasta, const Destino& destino,
                               RegistroDeCorrecao& registro) {
    FonteDeVendas& fonte = *fontes.front();
    registro.destino = destino;
    registro.estado = EstadoDoRegistro::Pendente;
    try {
        GravarRegistro(pasta, registro);
    } catch (const Erro& e) {
        registro.id.clear();
        throw Erro("Não foi possível gravar o registro da correção " + e.Texto() + ". Nada foi gravado na base",
                   e.Tipo());
    }
    bool transacional = true;
    try {
        transacional = fonte.ItensTransacionais();
        AplicarCorrecao(fontes, registro.plano);
    } catch (const Erro& e) {
        if (e.Tipo() != TipoErro::Incerto) {
            // Rolled back, unless the table cannot roll back: then what was written is not known.
            if (!transacional) throw;
            const std::string falha = TentarMarcar(pasta, registro, EstadoDoRegistro::NaoAplicada);
            if (falha.empty()) throw;
            throw Erro(e.Texto() + "\nNada foi gravado na base, mas " + falha + ".", e.Tipo(), e.Codigo(), e.Dica(), e.Causa());
        }
        const std::optional<EstadoDoRegistro> desfecho = DesfechoNaBase(fonte, registro.plano);
        if (desfecho == EstadoDoRegistro::NaoAplicada) {
            const std::string falha = TentarMarcar(pasta, registro, EstadoDoRegistro::NaoAplicada);
            throw Erro("A conexão falhou na confirmação da correção (" + e.Texto() +
                           "). Consultada de novo, a base não tem nenhum valor da correção: nada foi gravado" +
                           (falha.empty() ? "" : "; " + falha) + ".",
                       TipoErro::Conexao, e.Codigo(), {}, e.Causa());
        }
        if (desfecho != EstadoDoRegistro::Aplicada) {
            const std::string falha = TentarMarcar(pasta, registro, EstadoDoRegistro::Incerta);
            throw Erro("Não se sabe se a correção foi gravada: a conexão falhou na confirmação (" + e.Texto() +
                           ") e a base não pôde ser consultada depois. O registro " + registro.id + " (" +
                           Caminho(pasta, registro.id) + ") está \"" + NomeDoEstado(registro.estado) + "\"" +
                           (falha.empty() ? "" : "; " + falha) + ".\n" + ComoSaber(registro),
                       TipoErro::Incerto, e.Codigo(), {}, e.Causa());
        }
    } catch (...) {
        if (transacional) TentarMarcar(pasta, registro, EstadoDoRegistro::NaoAplicada);
        throw;
    }
    const std::string falha = TentarMarcar(pasta, registro, EstadoDoRegistro::Aplicada);
    if (falha.empty()) return "";
    return "A correção FOI APLICADA na base, mas " + falha + ". \"verificaecf-cli desfazer " + registro.id +
           "\" confere as linhas na base antes de desfazê-la.";
}

// Prints r.estado, which still holds the old state when the marking failed, so the sentence agrees
// with the file.
std::string TextoDeNaoAplicada(const RegistroDeCorrecao& r) {
    return "A correção " + r.id + " não tinha sido aplicada: cada item ainda tem o valor de antes. Nada foi gravado; o "
           "registro diz \"" + NomeDoEstado(r.estado) + "\".";
}

std::string TextoDeJaDesfeita(const RegistroDeCorrecao& r) {
    return "A correção " + r.id + " já tinha sido desfeita: cada item tem o valor de antes dela. Nada foi gravado; o "
           "registro diz \"" + NomeDoEstado(r.estado) + "\".";
}

std::string TextoDeDesfeita(const RegistroDeCorrecao& r) {
    return "Correção " + r.id + " desfeita: " + Contado(r.plano.alteracoes.size(), "valor", "valores") + " de volta no ECF " +
           r.plano.dia.serie + " em " + TextoBrasileiro(r.plano.dia.dia) + ".";
}

std::string TextoDeNadaDesfeito(const RegistroDeCorrecao& r, const Desfazimento& d) {
    std::string texto = "Nada foi desfeito: estes itens não têm o valor gravado pela correção " + r.id + " (" +
                        NomeDoEstado(r.estado) + "):";
    for (const Alteracao& a : d.mudadas)
        texto += "\nItem " + a.idItem.ToString() + " (CCF " + std::to_string(a.ccf) + ", COO " + std::to_string(a.coo) +
                 "), " + PalavraDaColuna(a.coluna) + ": não tem " + TextoDoValor(a.coluna, a.novo);
    return texto;
}

std::string TextoDaRecusaDoSelo(const RegistroDeCorrecao& r) {
    return "O registro " + r.id + " não é desfeito sem que se aceite o que ele diz: registro " + DescricaoDoSelo(r);
}

void ConferirParaDesfazer(const RegistroDeCorrecao& r, const Destino& atual, bool aceitarSemSelo) {
    if (r.selo == SeloDoRegistro::SemSelo)
        throw Erro("O registro " + r.id + " foi gravado por uma versão anterior do programa, sem selo: seu conteúdo não "
                   "pode ser conferido e ele não é desfeito. Confira cada valor na base antes de desfazê-lo à mão");
    if (r.estado == EstadoDoRegistro::NaoAplicada || r.estado == EstadoDoRegistro::Desfeita)
        throw Erro("A correção " + r.id + " está " + NomeDoEstado(r.estado) + ": não há o que desfazer");
    if (r.destino.host != atual.host || r.destino.porta != atual.porta || r.destino.banco != atual.banco)
        throw Erro("A correção " + r.id + " foi feita em " + r.destino.host + ":" + std::to_string(r.destino.porta) + "/" +
                   r.destino.banco + ", não em " + atual.host + ":" + std::to_string(atual.porta) + "/" + atual.banco);
    if (PedeAceite(r) && !aceitarSemSelo) throw Erro(TextoDaRecusaDoSelo(r));
}

Desfazimento Desfazer(FonteDeVendas& fonte, const std::string& pasta, const Destino& atual, RegistroDeCorrecao& r,
                      bool aceitarSemSelo) {
    ConferirParaDesfazer(r, atual, aceitarSemSelo);
    // Not while a correction of the same printer-day runs: a pending record's rows are read whole.
    const TravaDoDia trava(fonte, r.plano.dia);
    const std::string dia = "o ECF " + r.plano.dia.serie + " em " + TextoBrasileiro(r.plano.dia.dia);
    const std::string faixa =
        "COO " + std::to_string(r.plano.faixa.cooInicial) + " a " + std::to_string(r.plano.faixa.cooFinal);
    // The printer-day the record names must still cover the same documents in the database.
    const std::optional<ReducaoEncontrada> reducao = fonte.BuscarReducao(r.plano.dia.serie, r.plano.dia.dia);
    if (!reducao || reducao->faixa.cooInicial != r.plano.faixa.cooInicial ||
        reducao->faixa.cooFinal != r.plano.faixa.cooFinal)
        throw Erro("A Redução Z d" + dia + " não cobre mais os " + faixa + " do registro " + r.id +
                   ": nada foi desfeito");
    const bool transacional = fonte.ItensTransacionais();
    Desfazimento d;
    LinhasDoPlano linhas;
    // Whether this undo marked the record "desfazendo" over rows that all held the correction.
    bool desfazendo = false;
    // Rolled back: the correction stands, as its rows were read.
    const auto voltar = [&] {
        if (desfazendo && transacional) TentarMarcar(pasta, r, EstadoDoRegistro::Aplicada);
    };
    try {
        Transacao gravacao(fonte, Transacao::Modo::Gravacao);
        // Every row is read before any is written, so that a table without transactions is never
        // left half undone, and no row outside the record's printer-day is ever written.
        linhas = LerLinhas(fonte, r.plano);
        if (!linhas.alheias.empty())
            throw Erro("O registro " + r.id + " nomeia itens que não são de um cupom d" + dia + " (" + faixa +
                       ") na base: " + linhas.alheias + ". Nada foi desfeito");
        if (linhas.novas) {
            // Before the first write the record says that the undo is under way: a confirmation
            // whose answer is lost, or a record not updated after it, is then read against the rows.
            try {
                MarcarRegistro(pasta, r, EstadoDoRegistro::Desfazendo);
            } catch (const Erro& e) {
                throw Erro("Não foi possível gravar no registro " + r.id + " que a correção está sendo desfeita (" +
                           e.Texto() + "). Nada foi desfeito");
            }
            desfazendo = true;
            for (auto a = r.plano.alteracoes.rbegin(); a != r.plano.alteracoes.rend(); ++a)
                if (fonte.Gravar(a->idItem, a->coluna, a->novo, a->antigo) != 1)
                    throw Erro("O item " + a->idItem.ToString() + " mudou durante o desfazer: nada foi desfeito");
            gravacao.Confirmar();
        }
    } catch (const Erro& e) {
        if (e.Tipo() != TipoErro::Incerto) {
            voltar();
            throw;
        }
        // The undo's own confirmation failed: its rows tell whether it was kept (the old values back).
        const std::optional<EstadoDoRegistro> desfecho = DesfechoNaBase(fonte, Inverso(r.plano));
        if (desfecho == EstadoDoRegistro::NaoAplicada) {
            const std::string falha = TentarMarcar(pasta, r, EstadoDoRegistro::Aplicada);
            throw Erro("A conexão falhou na confirmação do desfazer (" + e.Texto() +
                           "). Consultada de novo, a base ainda tem os valores da correção: nada foi desfeito" +
                           (falha.empty() ? "" : "; " + falha) + ".",
                       TipoErro::Conexao, e.Codigo(), {}, e.Causa());
        }
        if (desfecho != EstadoDoRegistro::Aplicada)
            throw Erro("Não se sabe se a correção " + r.id + " foi desfeita: a conexão falhou na confirmação (" +
                           e.Texto() + ") e a base não pôde ser consultada depois. O registro está \"" +
                           NomeDoEstado(r.estado) + "\"; \"verificaecf-cli desfazer " + r.id +
                           "\" confere as linhas de novo.",
                       TipoErro::Incerto, e.Codigo(), {}, e.Causa());
    } catch (...) {
        voltar();
        throw;
    }
    if (!linhas.novas) {
        // A step whose outcome was not known, whose rows hold none of the correction's values: a
        // correction never applied, or an undo that was made.
        if (Desfecho(linhas) == EstadoDoRegistro::NaoAplicada && r.estado != EstadoDoRegistro::Aplicada) {
            const bool desfeita = r.estado == EstadoDoRegistro::Desfazendo;
            (desfeita ? d.jaDesfeita : d.naoAplicada) = true;
            d.registroNaoAtualizado =
                TentarMarcar(pasta, r, desfeita ? EstadoDoRegistro::Desfeita : EstadoDoRegistro::NaoAplicada);
        } else {
            d.mudadas = linhas.naoNovas;
        }
        return d;
    }
    d.feito = true;
    if (const std::string falha = TentarMarcar(pasta, r, EstadoDoRegistro::Desfeita); !falha.empty())
        d.registroNaoAtualizado = "A correção " + r.id + " FOI DESFEITA na base, mas " + falha + ".";
    return d;
}
