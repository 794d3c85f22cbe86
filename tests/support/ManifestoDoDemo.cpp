/*
 * Loads the demo's manifest into structs, answers questions about its days, and finds sections of
 * the project's Markdown files. Manifesto() parses the JSON at its first call and hands out the
 * same object afterwards; the lookups return references or pointers into it, so their results stay
 * valid while that object is unchanged. Amounts become whole cents on reading and texts again only
 * on request, which keeps comparisons exact. Missing fields, malformed amounts and failed lookups
 * of a printer or day raise, so a test stops there instead of comparing against defaults.
 */
#include "ManifestoDoDemo.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "BancoDeTeste.h"

namespace {

using Json = nlohmann::json;

// "169.52", "-0.90": the manifest's exact amounts, to cents.
std::int64_t Centavos(const std::string& t) {
    // The sign is kept apart because the whole part of "-0.90" is zero and would lose it: the text
    // gives 0 * 100 + 90 = 90, and then -90.
    const bool negativo = !t.empty() && t[0] == '-';
    const std::size_t ponto = t.find('.');
    // Exactly two characters must follow the point, so "5", "5.1" and "5.123" raise. Without this,
    // "5.1" would be read as 5 reais and 1 cent.
    if (ponto == std::string::npos || t.size() != ponto + 3) throw std::runtime_error("manifest: bad amount " + t);
    const std::string inteiro = t.substr(negativo ? 1 : 0, ponto - (negativo ? 1 : 0));
    const std::int64_t c = std::stoll(inteiro) * 100 + std::stoll(t.substr(ponto + 1));
    return negativo ? -c : c;
}

CincoTotais Cinco(const Json& j) {
    CincoTotais t{};
    // Same order as CincoTotais; the position in this list is the index of the total.
    const char* const nomes[] = {"vb", "canc", "desc", "acres", "liquido"};
    for (std::size_t k = 0; k < t.size(); ++k) t[k] = Centavos(j.at(nomes[k]).get<std::string>());
    return t;
}

// Fields are read with at(), which raises on a missing key, so no member silently keeps its
// default.
DiaDoDemo LerDia(const Json& j) {
    DiaDoDemo d;
    d.serie = j.at("serie");
    d.data = j.at("data");
    d.caso = j.at("caso");
    d.regra = j.at("regra");
    d.regraDaReducao = j.at("regra_da_reducao");
    d.regrasVistas = j.at("regras_vistas").get<std::vector<std::string>>();
    d.crz = j.at("crz");
    d.reducaoNoBanco = j.at("reducao_no_banco");
    // Without a reduction in the database the range is not read and stays 0 and 0; the range in
    // the printer's file is read in either case.
    if (d.reducaoNoBanco) {
        d.cooInicial = j.at("faixa").at(0);
        d.cooFinal = j.at("faixa").at(1);
    }
    d.cooInicialNoArquivo = j.at("faixa_no_arquivo").at(0);
    d.cooFinalNoArquivo = j.at("faixa_no_arquivo").at(1);
    d.cupons = j.at("cupons");
    d.cobre = j.at("cobre").get<std::vector<std::string>>();
    for (const auto& [regra, f] : j.at("filtrar").items())
        d.filtrar[regra] = {Cinco(f.at("ecf")), Cinco(f.at("itens")), Cinco(f.at("diferencas")),
                            f.at("cores").get<std::vector<std::string>>()};
    d.faltandoItens = j.at("faltando_itens").get<std::vector<int>>();
    d.faltandoCupons = j.at("faltando_cupons").get<std::vector<int>>();
    d.mensagens = j.at("mensagens").get<std::vector<std::string>>();
    // These rows are filled by position, here and in the three lists below, so the order must
    // follow the members' declaration in the header.
    for (const Json& a : j.at("alteracoes"))
        d.alteracoes.push_back({a.at("id_item"), a.at("coo"), a.at("ccf"), a.at("item"), a.at("id_produto"),
                                a.at("cancelado"), a.at("coluna"), Centavos(a.at("impressora")),
                                Centavos(a.at("banco"))});
    for (const Json& c : j.at("cupons_perdidos"))
        d.cuponsPerdidos.push_back({c.at("coo"), c.at("ccf"), Centavos(c.at("total"))});
    for (const Json& i : j.at("itens_perdidos"))
        d.itensPerdidos.push_back({i.at("coo"), i.at("ccf"), i.at("item"), Centavos(i.at("total"))});
    for (const Json& t : j.at("totais_guardados"))
        d.totaisGuardados.push_back({t.at("coo"), t.at("ccf"), Centavos(t.at("impressora")), Centavos(t.at("banco"))});
    return d;
}

ManifestoDoDemo Ler() {
    const Json j = Json::parse(ArquivoDoProjeto("demo/manifesto.json"));
    ManifestoDoDemo m;
    for (const Json& i : j.at("impressoras"))
        m.impressoras.push_back({i.at("serie"), i.at("regra"), "demo/" + i.at("arquivo").get<std::string>()});
    m.fechados = j.at("fechados").get<std::vector<std::string>>();
    for (const Json& d : j.at("dias")) m.dias.push_back(LerDia(d));
    return m;
}

}  // namespace

// The sign is written apart since -90 has a whole part of 0: it becomes "-", 0 and 90, giving
// "-0,90". The cents are padded to two digits, so 5 gives "0,05".
std::string TextoEmDuasCasas(std::int64_t centavos, char separador) {
    const std::int64_t m = centavos < 0 ? -centavos : centavos;
    char t[32];
    std::snprintf(t, sizeof t, "%s%lld%c%02lld", centavos < 0 ? "-" : "", static_cast<long long>(m / 100), separador,
                  static_cast<long long>(m % 100));
    return t;
}

std::string TextoDaJanela(std::int64_t centavos) {
    // Zeros are dropped from the right as far as the separator, which protects those of the whole
    // part: 1000 goes from "10,00" to "10," and then "10"; 16950 gives "169,5" and 0 gives "0".
    std::string t = TextoEmDuasCasas(centavos);
    while (t.back() == '0') t.pop_back();
    if (t.back() == ',') t.pop_back();
    return t;
}

std::vector<std::string> TextosDaJanela(const CincoTotais& totais) {
    std::vector<std::string> t;
    for (std::int64_t c : totais) t.push_back(TextoDaJanela(c));
    return t;
}

std::vector<std::string> TextosEmDuasCasas(const CincoTotais& totais, char separador) {
    std::vector<std::string> t;
    for (std::int64_t c : totais) t.push_back(TextoEmDuasCasas(c, separador));
    return t;
}

// A day with no rule in `filtrar` gives false.
bool DiaDoDemo::ConfereEmAlguma() const {
    return std::any_of(filtrar.begin(), filtrar.end(), [](const auto& f) { return f.second.Confere(); });
}

// Cuts by fixed positions, so `data` must have the form "aaaa-mm-dd": "2017-02-05" gives
// "05/02/2017".
std::string DiaDoDemo::DataBrasileira() const {
    return data.substr(8, 2) + "/" + data.substr(5, 2) + "/" + data.substr(0, 4);
}

std::chrono::year_month_day DiaDoDemo::DataCivil() const {
    return std::chrono::year(std::stoi(data.substr(0, 4))) /
           std::chrono::month(static_cast<unsigned>(std::stoi(data.substr(5, 2)))) /
           std::chrono::day(static_cast<unsigned>(std::stoi(data.substr(8, 2))));
}

// A coupon may be missing in both passes but is listed once: {12, 15} and {9, 12} give {9, 12,
// 15}. The sort must come first, since std::unique drops only neighbouring repeats.
std::vector<int> DiaDoDemo::CcfsFaltando() const {
    std::vector<int> c = faltandoItens;
    c.insert(c.end(), faltandoCupons.begin(), faltandoCupons.end());
    std::sort(c.begin(), c.end());
    c.erase(std::unique(c.begin(), c.end()), c.end());
    return c;
}

const ManifestoDoDemo::Impressora& ManifestoDoDemo::DaImpressora(const std::string& serie) const {
    for (const Impressora& i : impressoras)
        if (i.serie == serie) return i;
    throw std::runtime_error("manifest: no printer " + serie);
}

const DiaDoDemo& ManifestoDoDemo::Dia(const std::string& serie, const std::string& data) const {
    for (const DiaDoDemo& d : dias)
        if (d.serie == serie && d.data == data) return d;
    throw std::runtime_error("manifest: no day " + serie + " " + data);
}

// Goes on after the first match, because a second day with the same fault must raise rather than
// be ignored.
const DiaDoDemo& ManifestoDoDemo::DoCaso(const std::string& caso) const {
    const DiaDoDemo* achado = nullptr;
    for (const DiaDoDemo& d : dias)
        if (d.caso == caso) {
            if (achado) throw std::runtime_error("manifest: more than one day of " + caso);
            achado = &d;
        }
    if (!achado) throw std::runtime_error("manifest: no day of " + caso);
    return *achado;
}

// The first day in manifest order wins; unlike DoCaso, a second match is not looked for.
const DiaDoDemo& ManifestoDoDemo::QueCobre(const std::string& dia) const {
    for (const DiaDoDemo& d : dias)
        if (std::find(d.cobre.begin(), d.cobre.end(), dia) != d.cobre.end()) return d;
    throw std::runtime_error("manifest: no day holds the coupons of " + dia);
}

std::vector<const DiaDoDemo*> ManifestoDoDemo::Semeados() const {
    std::vector<const DiaDoDemo*> s;
    for (const DiaDoDemo& d : dias)
        if (d.Semeado()) s.push_back(&d);
    return s;
}

const ManifestoDoDemo& Manifesto() {
    // If reading raises, the object is not kept and the next call tries again.
    static const ManifestoDoDemo m = Ler();
    return m;
}

namespace {

// The level of a Markdown heading line ("## Title" is 2), 0 for any other line.
std::size_t NivelDoTitulo(const std::string& linha) {
    // The space after the signs is required: "#tag" gives 0, and so do "###" alone and an empty
    // line, where no other character is found.
    const std::size_t n = linha.find_first_not_of('#');
    return n > 0 && n != std::string::npos && linha[n] == ' ' ? n : 0;
}

bool TemOTitulo(const std::string& linha, const std::string& titulo) {
    // The rest of the line must equal the title exactly; a trailing space is enough to miss it.
    const std::size_t n = NivelDoTitulo(linha);
    return n > 0 && linha.substr(n + 1) == titulo;
}

// The lines of a Markdown text, each with whether it is inside a fenced block of code, where a "#"
// starts no heading.
std::vector<std::pair<std::string, bool>> Linhas(const std::string& texto) {
    std::vector<std::pair<std::string, bool>> l;
    std::istringstream in(texto);
    bool codigo = false;
    for (std::string linha; std::getline(in, linha);) {
        // The state changes before the line is stored, so an opening fence is marked as code and a
        // closing one is not. Neither can pass for a heading, as it starts with a backtick. Only
        // fences at the start of a line count.
        if (linha.rfind("```", 0) == 0) codigo = !codigo;
        l.emplace_back(linha, codigo);
    }
    return l;
}

}  // namespace

std::string ArquivoComASecao(const std::string& titulo) {
    std::vector<std::string> candidatos = {"README.md"};
    for (const auto& e : std::filesystem::recursive_directory_iterator(CaminhoNoProjeto("docs")))
        if (e.is_regular_file() && e.path().extension() == ".md")
            candidatos.push_back(std::filesystem::relative(e.path(), CaminhoNoProjeto("")).string());
    std::string achado;
    for (const std::string& c : candidatos)
        for (const auto& [l, codigo] : Linhas(ArquivoDoProjeto(c)))
            if (!codigo && TemOTitulo(l, titulo)) {
                // The same title twice in one file is accepted; in two files it raises, so the
                // result does not depend on the order in which the directory is walked.
                if (!achado.empty() && achado != c)
                    throw std::runtime_error(achado + " and " + c + " both have " + titulo);
                achado = c;
            }
    return achado;
}

std::vector<std::string> LinhasDaSecao(const std::string& arquivo, const std::string& titulo) {
    std::vector<std::string> secao;
    std::size_t nivel = 0;
    for (const auto& [l, codigo] : Linhas(ArquivoDoProjeto(arquivo))) {
        // `nivel` is 0 until the heading is found. The heading itself is not returned, and a title
        // that is never found gives an empty list.
        if (nivel == 0) {
            if (!codigo && TemOTitulo(l, titulo)) nivel = NivelDoTitulo(l);
            continue;
        }
        // Inside a code block a line such as "# make" counts as level 0 and does not end the
        // section. For a "##" section, "###" headings are kept while the next "##" or "#" ends it.
        const std::size_t n = codigo ? 0 : NivelDoTitulo(l);
        if (n > 0 && n <= nivel) break;
        secao.push_back(l);
    }
    return secao;
}
