#include <algorithm>
#include <functional>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BancoDeTeste.h"
#include "ChaveDoSelo.h"
#include "Cli.h"
#include "Confronto.h"
#include "Correcao.h"
#include "Detalhes.h"
#include "Erro.h"
#include "EscritorEcf.h"
#include "FonteMariaDB.h"
#include "ManifestoDoDemo.h"
#include "MundoGerado.h"
#include "PaginaDeManual.h"
#include "Periodo.h"
#include "Processo.h"
#include "Registro.h"
#include "RegistrosForjados.h"
#include "Relatorio.h"
#include "SenhaPadrao.h"
#include "Separador.h"
#include "TabelasNoBanco.h"
#include "TZConnection.h"
#include "TZQuery.h"
#include "Textos.h"
#include "TextosDaCorrecao.h"
#include "TextosDosDetalhes.h"
#include "TextosDosRegistros.h"

// verificaecf-cli run as a process against the private test server, its output read back and
// compared with the core's own check of the same database.

namespace {

const char* const DR = "DR0911BR000000275349";  // rounds
const char* const BE = "BE091310100011207412";  // truncates
// What the demo's generator seeded.
const ManifestoDoDemo& M = Manifesto();
// A serial number that breaks SQL built by concatenation, CSV without quoting and JSON without escaping.
const char* const kHostil = "x' OR '1'='1\";--";

// The program started with `args` (Processo.h).
Filho Iniciar(const std::vector<std::string>& args, const Ambiente& ambiente, bool pequena = false, int limite = 0) {
    return IniciarPrograma(VERIFICAECF_CLI, args, ambiente, pequena, limite);
}

// The program with `args`, to its end.
Execucao Rodar(const std::vector<std::string>& args, const Ambiente& ambiente = {}, const Durante& durante = {},
               int limite = 0) {
    return RodarPrograma(VERIFICAECF_CLI, args, ambiente, durante, limite);
}

// RFC 4180 with ';': every record, its fields unquoted.
std::vector<std::vector<std::string>> LerCsv(const std::string& t) {
    // A state machine of one character at a time. aspas tells whether the position is inside
    // quotes, where ';' and line ends are plain text; campo and linha gather the current field and
    // record until a separator closes them. Empty input gives no records at all, not one empty
    // record.
    std::vector<std::vector<std::string>> linhas;
    std::vector<std::string> linha;
    std::string campo;
    bool aspas = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (aspas) {
            // Inside quotes, two quotes in a row stand for one: the second is appended and the
            // index moves past it. So the text \"a\"\";b\" between separators is read as the
            // single field a\";b, with its semicolon kept.
            if (c == '"' && i + 1 < t.size() && t[i + 1] == '"') campo += t[++i];
            else if (c == '"') aspas = false;
            else campo += c;
        } else if (c == '"') {
            aspas = true;
        } else if (c == ';') {
            // A moved-from string is valid but its content is unspecified, so each move is
            // followed by clear. Without it the next field could start with leftovers.
            linha.push_back(std::move(campo));
            campo.clear();
        } else if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n') {
            // Only the pair CR LF ends a record, and the index skips the LF. A lone CR or LF
            // outside quotes becomes part of the field, so output with bare line feeds would fail
            // the column checks instead of passing unnoticed.
            ++i;
            linha.push_back(std::move(campo));
            campo.clear();
            linhas.push_back(std::move(linha));
            linha.clear();
        } else {
            campo += c;
        }
    }
    // After a final CR LF both buffers are empty. Text left in them means the last record was not
    // closed; that record is left out of the result and the test is marked as failed, though the
    // caller goes on.
    EXPECT_TRUE(campo.empty() && linha.empty()) << "the last record does not end in CRLF";
    return linhas;
}

// Cuts the parts at fixed positions, so the text must be yyyy-mm-dd: for 2017-01-13 the pieces are
// 2017, 01 and 13. Nothing checks that the day exists in the month, since the tests pass literals
// or dates the program itself printed; text that is not a number makes stoi throw.
std::chrono::year_month_day Dia(const std::string& iso) {
    return {std::chrono::year(std::stoi(iso.substr(0, 4))),
            std::chrono::month(static_cast<unsigned>(std::stoi(iso.substr(5, 2)))),
            std::chrono::day(static_cast<unsigned>(std::stoi(iso.substr(8, 2))))};
}

// The fields of one printer-day as the program wrote them, from either format.
struct Linha {
    std::string serie, data, crz, cooInicial, cooFinal, regra, automatico, situacao, erro;
    std::vector<std::string> ecf, itens, dif, vereditos;  // five each, '.' as the decimal mark
    std::vector<std::int64_t> ccfs;
    std::string reducoesFaltando;  // as the CSV writes it
};

// The CSV writes decimal commas and the JSON decimal points. Turning commas into points makes the
// two comparable as text, and also lets a CSV value be put into an SQL expression.
std::string Ponto(std::string s) {
    for (char& c : s)
        if (c == ',') c = '.';
    return s;
}

std::vector<Linha> DoCsv(const std::string& out) {
    const auto registros = LerCsv(out);
    EXPECT_FALSE(registros.empty());
    if (registros.empty()) return {};
    EXPECT_EQ(registros[0].size(), 30u);
    EXPECT_EQ(registros[0][0], "serie");
    std::vector<Linha> r;
    for (std::size_t i = 1; i < registros.size(); ++i) {
        const auto& c = registros[i];
        EXPECT_EQ(c.size(), 30u);
        if (c.size() != 30) continue;
        Linha l{c[0], c[1], c[2], c[3], c[4], c[5], "", c[27], c[28], {}, {}, {}, {}, {}, c[29]};
        // "Truncamento (auto: Truncamento)": the rule used and what Automático found.
        if (const auto p = l.regra.find(" (auto: "); p != std::string::npos) {
            l.automatico = l.regra.substr(p + 8, l.regra.size() - p - 9);
            l.regra.resize(p);
        }
        for (int k = 0; k < 5; ++k) {
            if (!c[6 + k].empty()) l.ecf.push_back(Ponto(c[6 + k]));
            if (!c[11 + k].empty()) l.itens.push_back(Ponto(c[11 + k]));
            if (!c[16 + k].empty()) l.dif.push_back(Ponto(c[16 + k]));
            if (!c[21 + k].empty()) l.vereditos.push_back(c[21 + k]);
        }
        std::istringstream ccfs(c[26]);
        for (std::int64_t n; ccfs >> n;) l.ccfs.push_back(n);
        r.push_back(std::move(l));
    }
    return r;
}

Linha DoJson(const nlohmann::json& j) {
    const auto texto = [](const nlohmann::json& v) {
        return v.is_null() ? std::string() : v.is_string() ? v.get<std::string>() : std::to_string(v.get<long>());
    };
    Linha l{texto(j.at("serie")),
            texto(j.at("data")),
            texto(j.at("crz")),
            texto(j.at("coo_inicial")),
            texto(j.at("coo_final")),
            texto(j.at("regra")),
            texto(j.at("auto")),
            texto(j.at("situacao")),
            texto(j.at("erro")),
            {},
            {},
            {},
            {},
            j.at("ccf_faltando").get<std::vector<std::int64_t>>(),
            {}};
    // Written as the CSV's rule column writes it.
    if (j.at("regra_provavel") == true) l.automatico += "; regra provável";
    EXPECT_EQ(j.at("regra_provavel").is_null(), j.at("auto").is_null());
    for (const char* k : {"vb", "canc", "desc", "acres", "liquido"}) {
        if (!j.at("ecf").is_null()) l.ecf.push_back(j.at("ecf").at(k).get<std::string>());
        if (!j.at("itens").is_null()) l.itens.push_back(j.at("itens").at(k).get<std::string>());
        if (!j.at("dif").is_null()) l.dif.push_back(j.at("dif").at(k).get<std::string>());
        if (!j.at("veredito").is_null()) l.vereditos.push_back(j.at("veredito").at(k).get<std::string>());
    }
    DiaDoPeriodo faltando;
    for (const auto& f : j.at("reducoes_faltando")) faltando.crzFaltando.emplace_back(f.at("de"), f.at("ate"));
    l.reducoesFaltando = TextoDasReducoesFaltando(faltando);
    return l;
}

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        banco.CarregarDemo();
        SetDecimalSeparator(',');
    }

    std::vector<std::string> Conexao(int porta = 0) const {
        return {"--host",    Servidor().host,    "--porta", std::to_string(porta ? porta : Servidor().porta),
                "--usuario", Servidor().usuario, "--banco", banco.Nome()};
    }

    // The program with the test server's connection and password.
    Execucao Programa(std::vector<std::string> args, Ambiente ambiente = {}, const Durante& durante = {}) {
        const auto c = Conexao();
        args.insert(args.end(), c.begin(), c.end());
        ambiente.emplace("VERIFICAECF_SENHA", Servidor().senha);
        return Rodar(args, ambiente, durante);
    }
    // The same, started: Terminar waits for it.
    Filho ProgramaIniciado(std::vector<std::string> args, Ambiente ambiente = {}) {
        const auto c = Conexao();
        args.insert(args.end(), c.begin(), c.end());
        ambiente.emplace("VERIFICAECF_SENHA", Servidor().senha);
        return Iniciar(args, ambiente);
    }

    // A row checked against the core's own check of the printer-day by the row's rule.
    void ConferirComONucleo(const Linha& l, bool cupons) {
        SCOPED_TRACE(l.serie + " " + l.data);
        if (l.situacao == "sem redução" || l.situacao == "fechado" || l.situacao == "sem redução (fechado?)") {
            EXPECT_EQ(l.situacao == "sem redução (fechado?)", EsquemaMinimo());
            EXPECT_TRUE(l.ecf.empty() && l.crz.empty());
            EXPECT_FALSE(Verificar(fonte, Pedido{{l.serie, Dia(l.data)}, Regra::Arredondamento, false}).reducao);
            return;
        }
        ASSERT_TRUE(l.regra == "Arredondamento" || l.regra == "Truncamento") << l.regra;
        Pedido p{{l.serie, Dia(l.data)}, l.regra == "Truncamento" ? Regra::Truncamento : Regra::Arredondamento, cupons};
        const Resultado r = Verificar(fonte, p);
        ASSERT_TRUE(r.reducao);
        EXPECT_EQ(l.crz, std::to_string(r.reducao->crz));
        EXPECT_EQ(l.cooInicial, std::to_string(r.Faixa().cooInicial));
        EXPECT_EQ(l.cooFinal, std::to_string(r.Faixa().cooFinal));
        std::vector<std::string> ecf, itens, dif, vereditos;
        for (int k = 0; k < kTotais; ++k) {
            ecf.push_back(DecimalExato(r.totaisReducao[k], '.'));
            itens.push_back(DecimalExato(r.totaisItens[k], '.'));
            dif.push_back(DecimalExato(r.Diferenca(static_cast<Total>(k)), '.'));
            vereditos.push_back(NomeDoVeredito(r.VereditoDe(static_cast<Total>(k))));
        }
        EXPECT_EQ(l.ecf, ecf);
        EXPECT_EQ(l.itens, itens);
        EXPECT_EQ(l.dif, dif);
        EXPECT_EQ(l.vereditos, vereditos);
        EXPECT_EQ(l.ccfs, CcfsFaltando(r));
        EXPECT_EQ(l.situacao, r.TodosIguais() ? "confere" : "diverge");
        EXPECT_EQ(l.erro, "");
    }

    // Members are constructed in this order, and servidor is built from banco. The two references
    // below it are short names for parts of servidor, so they have to be declared after it.
    BancoDeTeste banco;
    FonteDoBanco servidor{banco};
    FonteMariaDB& fonte = servidor.fonte;
    TZConnection& conexao = servidor.conexao;
};

// ---- The command line itself ----

TEST(CliUso, AjudaEVersao) {
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> contem;
    } casos[] = {
        {{"--help"}, {"verificar", "periodo", "VERIFICAECF_SENHA", "sem redução"}},
        {{"verificar", "--help"},
         {"--serie", "--data", "--iat", "--cupons", "--senha-arquivo", "--tls", "=se-houver", "--tls-ca", "';'",
          "vírgula decimal"}},
        {{"periodo", "--help"}, {"--de", "--ate", "--serie", "=auto", "--formato", "';'", "planilhas brasileiras"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.args[0]);
        const Execucao e = Rodar(c.args);
        EXPECT_EQ(e.status, 0) << e.err;
        for (const std::string& t : c.contem) EXPECT_NE(e.out.find(t), std::string::npos) << t << "\n" << e.out;
    }
    const Execucao v = Rodar({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out.rfind("verificaecf-cli ", 0), 0u) << v.out;
    EXPECT_GT(v.out.size(), std::string("verificaecf-cli \n").size());
}

// Every command's help is Portuguese, CLI11's own words included, and its descriptions start in one
// column whatever accents the names before them carry.
TEST(CliUso, AjudaDeCadaComandoEmPortugues) {
    const auto caracteres = [](const std::string& t) {
        std::size_t n = 0;
        for (const unsigned char c : t) n += (c & 0xC0) != 0x80;
        return n;
    };
    for (const char* comando : {"", "verificar", "periodo", "corrigir", "correcoes", "desfazer", "confrontar"}) {
        SCOPED_TRACE(comando);
        std::vector<std::string> args;
        if (*comando) args.push_back(comando);
        args.push_back("--help");
        const Execucao e = Rodar(args);
        ASSERT_EQ(e.status, 0) << e.err;
        EXPECT_NE(e.out.find("\nUso: verificaecf-cli "), std::string::npos) << e.out;
        for (const char* ingles :
             {"Usage", "OPTIONS", "Options", "Positionals", "REQUIRED", "SUBCOMMAND", "Subcommands", "TEXT", "INT"})
            EXPECT_EQ(e.out.find(ingles), std::string::npos) << ingles << "\n" << e.out;
        std::istringstream linhas(e.out);
        for (std::string l; std::getline(linhas, l);) {
            // "  --name TYPE   description": the description at column 30, after the blanks.
            if (l.rfind("  ", 0) != 0 || l.size() < 30 || l[2] == ' ') continue;
            const std::size_t fim = l.find("  ", 2);
            if (fim == std::string::npos) continue;
            const std::size_t descricao = l.find_first_not_of(' ', fim);
            EXPECT_EQ(caracteres(l.substr(0, descricao)), 30u) << l;
        }
    }
    // The id is the one argument of its command, named once.
    const Execucao desfazer = Rodar({"desfazer", "--help"});
    EXPECT_NE(desfazer.out.find("Argumentos:\n  ID (obrigatória)    "), std::string::npos) << desfazer.out;
}

// The manual page is the command line's reference: every command the help lists and every option of
// each command's help has an item of its own in the page, so a new option cannot go undocumented.
TEST(CliUso, PaginaDeManualTemCadaComandoECadaOpcao) {
    const std::set<std::string> itens = ItensDaPagina(VERIFICAECF_MAN_DIR "/verificaecf-cli.1.in");
    ASSERT_FALSE(itens.empty()) << VERIFICAECF_MAN_DIR "/verificaecf-cli.1.in";
    const Execucao ajuda = Rodar({"--help"});
    ASSERT_EQ(ajuda.status, 0) << ajuda.err;
    const std::vector<std::string> comandos = ComandosDaAjuda(ajuda.out);
    EXPECT_EQ(comandos, (std::vector<std::string>{"verificar", "periodo", "corrigir", "correcoes", "desfazer",
                                                  "confrontar", "esquema"}));
    for (const std::string& o : OpcoesDaAjuda(ajuda.out)) EXPECT_TRUE(itens.count(o)) << o;
    for (const std::string& comando : comandos) {
        SCOPED_TRACE(comando);
        EXPECT_TRUE(itens.count(comando)) << "no item for the command";
        const Execucao e = Rodar({comando, "--help"});
        ASSERT_EQ(e.status, 0) << e.err;
        const std::vector<std::string> opcoes = OpcoesDaAjuda(e.out);
        EXPECT_GE(opcoes.size(), 3u) << e.out;
        for (const std::string& o : opcoes) EXPECT_TRUE(itens.count(o)) << o << " has no item in the page";
    }
}

// Every usage error exits 64 with its message in Portuguese, before anything connects: the port is a closed one.
TEST(CliUso, ErrosDeUsoSaemCom64) {
    const int porta = PortaSemServidor();
    const std::string base[] = {"--porta", std::to_string(porta)};
    const char* const kSenhaRecusada = "verificaecf-cli: a senha não é aceita na linha de comando";
    const struct {
        const char* caso;
        std::vector<std::string> args;
        const char* mensagem;
        Ambiente ambiente = {};
    } casos[] = {
        {"unknown option",
         {"verificar", "--serie", DR, "--data", "2017-01-13", "--nada"},
         "verificaecf-cli: o argumento 6 não era esperado (contados depois de verificaecf-cli"},
        {"unknown option and its value",
         {"verificar", "--serie", DR, "--data", "2017-01-13", "--nada", "x"},
         "verificaecf-cli: os argumentos 6 e 7 não eram esperados"},
        {"a word before the command",
         {"x", "verificar", "--serie", DR, "--data", "2017-01-13"},
         "o argumento 1 não era esperado"},
        {"a word typed twice, the second left over",
         {"verificar", "--serie", DR, "--data", "2017-01-13", "2017-01-13"},
         "o argumento 6 não era esperado"},
        {"undo with two ids", {"desfazer", "20170113-000000", "20170113-000001"}, "o argumento 3 não era esperado"},
        {"no subcommand",
         {},
         "verificaecf-cli: falta o comando: verificar, periodo, corrigir, correcoes, desfazer ou confrontar\n"},
        {"confrontar without its file", {"confrontar", "--serie", DR}, "verificaecf-cli: falta --arquivo\n"},
        {"confrontar, --de after --ate",
         {"confrontar", "--arquivo", "x.txt", "--de", "2017-01-31", "--ate", "2017-01-01"},
         "depois de --ate"},
        {"confrontar, an impossible day", {"confrontar", "--arquivo", "x.txt", "--de", "2017-02-30"}, "data inválida"},
        {"unknown subcommand", {"corrija"}, "falta o comando"},
        {"corrigir without --simular or --aplicar",
         {"corrigir", "--serie", DR, "--data", "2017-01-13"},
         "corrigir: diga --simular (só mostra o plano) ou --aplicar (grava)"},
        {"corrigir with both",
         {"corrigir", "--serie", DR, "--data", "2017-01-13", "--simular", "--aplicar"},
         "--simular e --aplicar não vão juntas"},
        {"corrigir by auto",
         {"corrigir", "--serie", DR, "--data", "2017-01-13", "--simular", "--iat", "auto"},
         "verificaecf-cli: --iat: 'auto' não é uma das opções: arredondamento, truncamento\n"},
        {"a rule's ambiguous start",
         {"verificar", "--serie", DR, "--data", "2017-01-13", "--iat", "a"},
         "verificaecf-cli: --iat: 'a' é o começo de mais de uma opção: arredondamento, auto\n"},
        {"an empty rule",
         {"verificar", "--serie", DR, "--data", "2017-01-13", "--iat", ""},
         "verificaecf-cli: --iat: '' não é uma das opções: arredondamento, truncamento, auto\n"},
        {"a flag with a value",
         {"verificar", "--serie", DR, "--data", "2017-01-13", "--cupons=sim"},
         "verificaecf-cli: --cupons: não leva valor\n"},
        {"an option without its value",
         {"verificar", "--data", "2017-01-13", "--serie"},
         "verificaecf-cli: --serie: falta o valor\n"},
        {"a blank serial number",
         {"verificar", "--serie", " \t ", "--data", "2017-01-13"},
         "verificaecf-cli: --serie: informe o número de fabricação do ECF\n"},
        {"a blank serial number in a period",
         {"periodo", "--de", "2017-01-01", "--ate", "2017-01-31", "--serie", ""},
         "--serie: informe o número de fabricação do ECF"},
        {"details in CSV",
         {"verificar", "--serie", DR, "--data", "2017-01-13", "--detalhes", "--formato", "csv"},
         "--detalhes"},
        {"undo without a record", {"desfazer"}, "ID"},
        {"no serial number", {"verificar", "--data", "2017-01-13"}, "verificaecf-cli: falta --serie\n"},
        {"no such day", {"verificar", "--serie", DR, "--data", "2017-02-30"}, "data inválida: 2017-02-30"},
        {"Brazilian date", {"verificar", "--serie", DR, "--data", "13/01/2017"}, "data inválida"},
        {"date with time", {"periodo", "--de", "2017-01-01T00", "--ate", "2017-01-31"}, "data inválida"},
        {"--de after --ate", {"periodo", "--de", "2017-01-31", "--ate", "2017-01-01"}, "depois de --ate"},
        {"unknown rule",
         {"periodo", "--de", "2017-01-01", "--ate", "2017-01-31", "--iat", "ambas"},
         "verificaecf-cli: --iat: 'ambas' não é uma das opções: arredondamento, truncamento, auto\n"},
        {"unknown format",
         {"periodo", "--de", "2017-01-01", "--ate", "2017-01-31", "--formato", "xml"},
         "verificaecf-cli: --formato: 'xml' não é uma das opções: texto, csv, json\n"},
        {"no connections",
         {"periodo", "--de", "2017-01-01", "--ate", "2017-01-31", "--conexoes", "0"},
         "verificaecf-cli: --conexoes: número de conexões inválido: 0 (só algarismos, de 1 a 64)\n"},
        {"more connections than it takes",
         {"confrontar", "--arquivo", "x.txt", "--conexoes", "65"},
         "número de conexões inválido: 65"},
        {"connections not a number",
         {"periodo", "--de", "2017-01-01", "--ate", "2017-01-31", "--conexoes", "oito"},
         "número de conexões inválido: oito"},
        {"connections for one day",
         {"verificar", "--serie", DR, "--data", "2017-01-13", "--conexoes", "2"},
         "os argumentos 6 e 7 não eram esperados"},
        {"port 0", {"verificar", "--serie", DR, "--data", "2017-01-13", "--porta", "0"}, "porta inválida: 0"},
        {"port 65536", {"verificar", "--serie", DR, "--data", "2017-01-13", "--porta", "65536"}, "porta inválida"},
        {"negative port", {"verificar", "--serie", DR, "--data", "2017-01-13", "--porta", "-1"}, "porta inválida"},
        {"port not a number", {"verificar", "--serie", DR, "--data", "2017-01-13", "--porta", "abc"}, "porta inválida"},
        {"hexadecimal port",
         {"verificar", "--serie", DR, "--data", "2017-01-13", "--porta", "0x8279"},
         "verificaecf-cli: --porta: porta inválida: 0x8279 (só algarismos, de 1 a 65535)\n"},
        {"the window's hexadecimal port",
         {"verificar", "--serie", DR, "--data", "2017-01-13", "--porta", "$8279"},
         "porta inválida: $8279"},
        {"port with a sign",
         {"verificar", "--serie", DR, "--data", "2017-01-13", "--porta", "+3306"},
         "porta inválida"},
        {"port with a blank",
         {"verificar", "--serie", DR, "--data", "2017-01-13", "--porta", " 3306"},
         "porta inválida"},
        {"port with decimals",
         {"verificar", "--serie", DR, "--data", "2017-01-13", "--porta", "3306.0"},
         "porta inválida"},
        {"port past 32 bits",
         {"verificar", "--serie", DR, "--data", "2017-01-13", "--porta", "4294970602"},
         "porta inválida"},
        {"unknown TLS mode",
         {"verificar", "--serie", DR, "--data", "2017-01-13", "--tls", "sim"},
         "verificaecf-cli: --tls: 'sim' não é uma das opções: exigir, se-houver, nao\n"},
        {"a CA without TLS",
         {"periodo", "--de", "2017-01-01", "--ate", "2017-01-31", "--tls", "n", "--tls-ca", "ca.pem"},
         "verificaecf-cli: --tls-ca não vale com --tls nao: sem TLS não há certificado a conferir\n"},
        {"password file missing",
         {"verificar", "--serie", DR, "--data", "2017-01-13", "--senha-arquivo", "/nao/existe/senha"},
         "arquivo de senha: /nao/existe/senha"},
        {"password file missing, the environment set",
         {"verificar", "--serie", DR, "--data", "2017-01-13", "--senha-arquivo", "/nao/existe/senha"},
         "arquivo de senha: /nao/existe/senha",
         {{"VERIFICAECF_SENHA", "x"}}},
        {"password file a folder",
         {"verificar", "--serie", DR, "--data", "2017-01-13", "--senha-arquivo", "/"},
         "arquivo de senha"},
        {"password as an option",
         {"verificar", "--serie", DR, "--data", "2017-01-13", "--senha", "segredo"},
         kSenhaRecusada},
        {"password as an option with =",
         {"periodo", "--de", "2017-01-01", "--ate", "2017-01-31", "--senha=segredo"},
         kSenhaRecusada},
        {"--password", {"verificar", "--serie", DR, "--data", "2017-01-13", "--password", "segredo"}, kSenhaRecusada},
        {"--password=",
         {"corrigir", "--serie", DR, "--data", "2017-01-13", "--simular", "--password=segredo"},
         kSenhaRecusada},
        {"--pass", {"desfazer", "20170113-000000", "--pass", "segredo"}, kSenhaRecusada},
        {"-p", {"verificar", "--serie", DR, "--data", "2017-01-13", "-p", "segredo"}, kSenhaRecusada},
        {"-p joined", {"verificar", "--serie", DR, "--data", "2017-01-13", "-psegredo"}, kSenhaRecusada},
        {"an empty password", {"verificar", "--serie", DR, "--data", "2017-01-13", "--senha", ""}, kSenhaRecusada},
        {"a password option without its value",
         {"verificar", "--serie", DR, "--data", "2017-01-13", "--pass"},
         kSenhaRecusada},
        {"a password before a missing option",
         {"verificar", "--data", "2017-01-13", "--password", "segredo"},
         kSenhaRecusada},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        std::vector<std::string> args = c.args;
        // The closed port last, unless the case sets its own (the last --porta wins otherwise).
        if (!args.empty() && std::find(args.begin(), args.end(), "--porta") == args.end())
            args.insert(args.end(), std::begin(base), std::end(base));
        const Execucao e = Rodar(args, c.ambiente);
        EXPECT_EQ(e.status, 64) << e.err;
        EXPECT_NE(e.err.find(c.mensagem), std::string::npos) << e.err;
        EXPECT_EQ(e.err.find("segredo"), std::string::npos) << e.err;
        EXPECT_EQ(e.out, "");
        EXPECT_EQ(e.err.find("SQL Error"), std::string::npos) << "it tried to connect: " << e.err;
    }
}

// A word the command line did not expect may be a password typed in the wrong place: whatever
// else is wrong, its text never reaches the output.
TEST(CliUso, UmArgumentoInesperadoNuncaERepetido) {
    // A text odd enough not to occur in any message by chance, so finding it in either stream
    // means that the program repeated the argument.
    const std::string segredo = "Zq9-Secreta";
    const std::string porta = std::to_string(PortaSemServidor());
    const std::vector<std::string> verificar = {"verificar", "--serie", DR, "--data", "2017-01-13", "--porta", porta};
    // Takes the base by value and returns the longer copy, so each case starts from the same valid
    // command and verificar itself stays unchanged.
    const auto com = [](std::vector<std::string> a, std::initializer_list<std::string> mais) {
        a.insert(a.end(), mais);
        return a;
    };
    // The secret is placed as an option's value, joined to an option, as an option name, after the
    // end-of-options mark, before and after the command, and together with other mistakes such as
    // an impossible date or a missing option. The combined cases matter because another check may
    // be the one that reports, and its message must not carry the word either.
    const std::vector<std::string> casos[] = {
        com(verificar, {"--password", segredo}),
        com(verificar, {"--password=" + segredo}),
        com(verificar, {"-p", segredo}),
        com(verificar, {"-p" + segredo}),
        com(verificar, {"--senha", segredo}),
        com(verificar, {segredo}),
        com(verificar, {"--" + segredo}),
        com(verificar, {"-" + segredo}),
        com(verificar, {"--pw", segredo}),
        com(verificar, {"--pw=" + segredo}),
        com(verificar, {"--", segredo}),
        com(verificar, {"--cupons=" + segredo}),
        com(verificar, {"--detalhes", segredo, "--formato", "csv"}),
        {segredo, "verificar", "--serie", DR, "--data", "2017-01-13"},
        {segredo},
        {"verificar", "--data", "2017-01-13", segredo},
        {"verificar", "--serie", DR, "--data", "2017-02-30", segredo},
        {"periodo", "--de", "2017-01-01", "--ate", "2017-01-31", "--porta", porta, "--pw", segredo},
        {"periodo", "--de", "2017-01-31", "--ate", "2017-01-01", segredo},
        {"corrigir", "--serie", DR, "--data", "2017-01-13", "--aplicar", "--porta", porta, segredo},
        {"corrigir", "--serie", DR, "--data", "2017-01-13", segredo},
        {"correcoes", segredo},
        {"desfazer", "20170113-000000", "--porta", porta, segredo},
        {"desfazer", segredo + "-id", segredo},
    };
    for (const auto& args : casos) {
        std::string linha;
        for (const std::string& a : args) linha += a + " ";
        SCOPED_TRACE(linha);
        // Some cases name commands that work with correction records. Pointing the data folder at
        // the temporary one keeps a run from touching the records of the person who runs the
        // tests.
        const Execucao e = Rodar(args, {{"XDG_DATA_HOME", testing::TempDir()}});
        EXPECT_EQ(e.status, 64) << e.err;
        EXPECT_EQ(e.out.find(segredo), std::string::npos) << e.out;
        EXPECT_EQ(e.err.find(segredo), std::string::npos) << e.err;
        EXPECT_EQ(e.err.find("SQL Error"), std::string::npos) << "it tried to connect: " << e.err;
    }
}

TEST(CliUso, ServidorForaDoArSai2ComAMensagemDaJanela) {
    const int porta = PortaSemServidor();
    for (const char* comando : {"verificar", "periodo"}) {
        SCOPED_TRACE(comando);
        std::vector<std::string> args =
            std::string(comando) == "verificar"
                ? std::vector<std::string>{"verificar", "--serie", DR, "--data", "2017-01-13"}
                : std::vector<std::string>{"periodo", "--de", "2017-01-01", "--ate", "2017-01-31"};
        for (const std::string& a :
             {std::string("--host"), std::string("127.0.0.1"), std::string("--porta"), std::to_string(porta)})
            args.push_back(a);
        const Execucao e = Rodar(args, {{"VERIFICAECF_SENHA", "x"}});
        EXPECT_EQ(e.status, 2);
        EXPECT_EQ(e.err.rfind("SQL Error: Can't connect to server on '127.0.0.1'", 0), 0u) << e.err;
        // Under it, the line of what to check that the window's error box adds.
        const std::string dica = "\nNão foi possível conectar a 127.0.0.1:" + std::to_string(porta) +
                                 ". Confira Host Name e Porta e se o servidor está ligado.\n";
        EXPECT_TRUE(e.err.size() > dica.size() && e.err.substr(e.err.size() - dica.size()) == dica) << e.err;
        EXPECT_EQ(e.out, "");
    }
}

// ---- Against the demo database ----

// Where the password comes from: the environment first, then the file's first line, then (stdin
// not a terminal) the build's default password, empty here, which the test user does not have.
TEST_F(Cli, ASenhaVemDoAmbienteDoArquivoOuDaSenhaPadrao) {
    const std::string arquivo = testing::TempDir() + "senha-cli-" + std::to_string(getpid());
    const auto escrever = [&](const std::string& t) { std::ofstream(arquivo, std::ios::binary) << t; };
    const struct {
        const char* caso;
        std::optional<std::string> ambiente;
        std::optional<std::string> arquivo;
        int status;
    } casos[] = {
        {"environment", Servidor().senha, std::nullopt, 0},
        {"file, first line", std::nullopt, Servidor().senha + "\noutra linha\n", 0},
        {"file with CRLF", std::nullopt, Servidor().senha + "\r\n", 0},
        {"file without a line end", std::nullopt, Servidor().senha, 0},
        {"file of 4 KiB", std::nullopt, (Servidor().senha + "\n" + std::string(4096, 'x')).substr(0, 4096), 0},
        {"environment before the file", "errada", Servidor().senha + "\n", 2},
        {"file's second line is not read", std::nullopt, "errada\n" + Servidor().senha + "\n", 2},
        {"default password", std::nullopt, std::nullopt, Servidor().senha == kSenhaPadrao ? 0 : 2},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        std::vector<std::string> args = {"verificar", "--serie", DR, "--data", "2017-01-10"};
        const auto con = Conexao();
        args.insert(args.end(), con.begin(), con.end());
        if (c.arquivo) {
            escrever(*c.arquivo);
            args.insert(args.end(), {"--senha-arquivo", arquivo});
        }
        const Execucao e = Rodar(args, {{"VERIFICAECF_SENHA", c.ambiente}});
        EXPECT_EQ(e.status, c.status) << e.err;
        if (c.status == 2) {
            EXPECT_EQ(e.err.rfind("SQL Error: Access denied for user", 0), 0u) << e.err;
        }
    }
    std::remove(arquivo.c_str());
}

// One printer-day in each format, read back and checked against the core; under auto, each rule,
// both and neither.
TEST_F(Cli, VerificarEmCadaFormatoConfereComONucleo) {
    const struct {
        const char* caso;
        const char* serie;
        const char* data;
        const char* iat;
        bool cupons;
        int status;
        const char* situacao;
        const char* regra;
        const char* automatico;  // "" when not asked
    } casos[] = {
        {"agrees", DR, "2017-01-10", "arredondamento", false, 0, "confere", "Arredondamento", ""},
        {"five differences", DR, "2017-01-13", "arredondamento", false, 1, "diverge", "Arredondamento", ""},
        {"truncated by weight", DR, "2017-01-11", "truncamento", false, 1, "diverge", "Truncamento", ""},
        {"missing coupons", BE, "2017-01-13", "truncamento", true, 1, "diverge", "Truncamento", ""},
        {"missing coupon, agreeing totals", DR, "2017-01-17", "arredondamento", true, 1, "diverge", "Arredondamento",
         ""},
        // Where the documents have no date, a lost reduction and a closed day look alike.
        {"no reduction", BE, "2017-01-27", "truncamento", false, 1,
         EsquemaMinimo() ? "sem redução (fechado?)" : "sem redução", "", ""},
        {"Sunday: no reduction and no coupon, nothing checked", DR, "2017-01-15", "auto", false, 1,
         EsquemaMinimo() ? "sem redução (fechado?)" : "fechado", "", ""},
        {"auto finds rounding", DR, "2017-01-11", "auto", false, 0, "confere", "Arredondamento", "Arredondamento"},
        {"auto finds truncation", DR, "2017-01-24", "auto", false, 0, "confere", "Truncamento", "Truncamento"},
        {"auto finds both", DR, "2017-01-10", "auto", false, 0, "confere", "Arredondamento", "ambas"},
        {"auto finds neither", DR, "2017-01-13", "auto", false, 1, "diverge", "Arredondamento",
         "nenhuma; regra provável"},
        // The days before it tell that this printer truncates.
        {"neither, shown by the printer's likely rule", BE, "2017-01-20", "auto", false, 1, "diverge", "Truncamento",
         "nenhuma; regra provável"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        std::vector<std::string> args = {"verificar", "--serie", c.serie, "--data", c.data, "--iat", c.iat};
        if (c.cupons) args.push_back("--cupons");
        std::vector<Linha> lidas;
        for (const char* formato : {"csv", "json"}) {
            SCOPED_TRACE(formato);
            auto a = args;
            a.insert(a.end(), {"--formato", formato});
            const Execucao e = Programa(a);
            EXPECT_EQ(e.status, c.status) << e.err;
            EXPECT_EQ(e.err, "");
            if (std::string(formato) == "csv") {
                const auto linhas = DoCsv(e.out);
                ASSERT_EQ(linhas.size(), 1u);
                lidas.push_back(linhas[0]);
            } else {
                lidas.push_back(DoJson(nlohmann::json::parse(e.out)));
            }
            const Linha& l = lidas.back();
            EXPECT_EQ(l.serie, c.serie);
            EXPECT_EQ(l.data, c.data);
            EXPECT_EQ(l.situacao, c.situacao);
            EXPECT_EQ(l.regra, c.regra);
            EXPECT_EQ(l.automatico, c.automatico);
            ConferirComONucleo(l, c.cupons);
        }
        // Both formats carry the same values.
        EXPECT_EQ(lidas[0].ecf, lidas[1].ecf);
        EXPECT_EQ(lidas[0].dif, lidas[1].dif);
        EXPECT_EQ(lidas[0].ccfs, lidas[1].ccfs);
        const Execucao t = Programa(args);
        EXPECT_EQ(t.status, c.status);
        EXPECT_NE(t.out.find(std::string("Situação      ") + c.situacao), std::string::npos) << t.out;
    }
}

// The server's refusals: its text, then the window's line of what to check.
TEST_F(Cli, ErrosDoServidorDizemOQueConferir) {
    const std::string endereco = Servidor().host + ":" + std::to_string(Servidor().porta);
    const struct {
        const char* caso;
        const char* banco;
        std::string senha;
        std::string dica;
    } casos[] = {
        {"no such database", "nao_existe_nenhum", Servidor().senha,
         "Esse banco de dados não existe no servidor " + endereco + ". Confira Data Base."},
        {"wrong password", nullptr, Servidor().senha + "-errada",
         "O servidor recusou o usuário ou a senha. Confira Usuário e Senha."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const Execucao e = Rodar({"verificar", "--serie", DR, "--data", "2017-01-13", "--host", Servidor().host,
                                  "--porta", std::to_string(Servidor().porta), "--usuario", Servidor().usuario,
                                  "--banco", c.banco ? c.banco : banco.Nome()},
                                 {{"VERIFICAECF_SENHA", c.senha}});
        EXPECT_EQ(e.status, 2);
        EXPECT_EQ(e.err.rfind("SQL Error: ", 0), 0u) << e.err;
        EXPECT_NE(e.err.find("\n" + c.dica + "\n"), std::string::npos) << e.err;
        EXPECT_EQ(e.out, "");
    }
}

// Blanks around a serial number and the start of a rule's or a format's name: the printer-day is
// found and checked by that rule, in that format.
TEST_F(Cli, BrancosEAbreviacoesSaoAceitos) {
    const std::string dr = std::string(" ") + DR + " ", be = std::string("\t") + BE + "\r\n";
    const struct {
        std::vector<std::string> args;
        int status;
        const char* serie;
        const char* regra;
        const char* situacao;
    } casos[] = {
        {{"verificar", "--serie", dr, "--data", "2017-01-24", "--iat", "trunc", "--formato", "j"},
         0,
         DR,
         "Truncamento",
         "confere"},
        {{"verificar", "--serie", be, "--data", "2017-01-13", "--iat", "TR", "--formato", "JS"},
         1,
         BE,
         "Truncamento",
         "diverge"},
        {{"periodo", "--serie", dr, "--de", "2017-01-24", "--ate", "2017-01-24", "--iat", "Arr", "--formato", "json"},
         1,
         DR,
         "Arredondamento",
         "diverge"},
        {{"corrigir", "--serie", dr, "--data", "2017-01-13", "--iat", "t", "--simular", "--formato", "json"},
         1,
         DR,
         "Truncamento",
         "a corrigir"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.args[0] + " " + c.args[6]);
        const Execucao e = Programa(c.args);
        EXPECT_EQ(e.status, c.status) << e.err;
        auto j = nlohmann::json::parse(e.out);
        if (j.contains("dias")) j = j.at("dias").at(0);
        EXPECT_EQ(j.at("serie"), c.serie);
        EXPECT_EQ(j.at("regra"), c.regra);
        EXPECT_EQ(j.at("situacao"), c.situacao);
    }
    // A format's start: CSV's header.
    const Execucao csv = Programa({"verificar", "--serie", dr, "--data", "2017-01-24", "--formato", "c"});
    EXPECT_EQ(csv.out.rfind("serie;data;", 0), 0u) << csv.out;
}

// The text table writes money as the window does, under Brazilian settings whatever the locale.
// A day checked by itself without a reduction says why, as the window does: the lost reduction,
// the closed store, the serial number the database does not know; none of them is a checked day.
TEST_F(Cli, DiaSemReducaoDizPorQue) {
    const DiaDoDemo& perdida = M.DoCaso("reducao_perdida");
    const struct {
        std::string serie;
        std::string data;
        std::string situacao;
    } casos[] = {
        // Where the database does not date its documents, the first two say what it can tell.
        {perdida.serie, perdida.data,
         EsquemaMinimo()
             ? "Situação      sem redução (fechado?) (nenhuma Redução Z neste dia; a base não guarda a data dos "
               "cupons, o arquivo da impressora diz se a redução se perdeu)\n"
             : "Situação      sem redução (há " + std::to_string(perdida.cupons) +
                   " cupons deste ECF neste dia e nenhuma Redução Z: a redução pode "
                   "ter se perdido; confronte com o arquivo da impressora)\n"},
        {DR, M.fechados.at(0),
         EsquemaMinimo()
             ? "Situação      sem redução (fechado?) (nenhuma Redução Z neste dia; a base não guarda a data dos "
               "cupons, o arquivo da impressora diz se a redução se perdeu)\n"
             : "Situação      fechado (nenhum cupom e nenhuma redução neste dia: loja fechada?)\n"},
        {"XX123", "2017-01-13",
         "Situação      sem redução (não há ECF com este número de fabricação na base: confira)\n"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.serie);
        const Execucao e = Programa({"verificar", "--serie", c.serie, "--data", c.data});
        EXPECT_EQ(e.status, 1) << e.err;
        EXPECT_NE(e.out.find(c.situacao), std::string::npos) << e.out;
    }
}

// A total's row of the text table: its name, the reduction's value ending at the 20th character, the
// items' and the difference in 12 each, then its verdict.
std::string LinhaDoTotal(const std::string& nome, const FiltrarNoDemo& f, std::size_t k) {
    const auto largura = [](const std::string& t) {
        return static_cast<std::size_t>(std::count_if(t.begin(), t.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    };
    const auto direita = [](const std::string& t, std::size_t n) { return std::string(n - t.size(), ' ') + t; };
    const std::string ecf = TextoDaJanela(f.ecf[k]);
    const std::int64_t d = f.diferencas[k];
    return nome + std::string(20 - largura(nome) - ecf.size(), ' ') + ecf + direita(TextoDaJanela(f.itens[k]), 12) +
           direita(TextoDaJanela(d), 12) + "  " +
           (d == 0  ? "igual"
            : d > 0 ? "os itens somam menos que a redução"
                    : "os itens somam mais que a redução") +
           "\n";
}

TEST_F(Cli, VerificarEmTextoEscreveComoAJanela) {
    const DiaDoDemo& d = M.DoCaso("cupons_faltando");
    const FiltrarNoDemo& f = d.NaRegra();
    const Execucao e = Programa({"verificar", "--serie", d.serie, "--data", d.data, "--iat", "truncamento", "--cupons"},
                                {{"LC_ALL", "C"}, {"LANG", "C"}});
    EXPECT_EQ(e.status, 1);
    std::string ccfs;
    for (int c : d.CcfsFaltando()) ccfs += (ccfs.empty() ? "" : " ") + std::to_string(c);
    const std::string linhas[] = {
        "Redução       CRZ " + std::to_string(d.crz) + ", COO " + std::to_string(d.cooInicial) + " a " +
            std::to_string(d.cooFinal) + "\n",
        "                 ECF       Itens   Diferença\n",
        LinhaDoTotal("VB", f, 0),
        LinhaDoTotal("Canc.", f, 1),
        LinhaDoTotal("Acrés.", f, 3),
        LinhaDoTotal("Líquido", f, 4),
        "CCF faltando  " + ccfs + "\n",
    };
    for (const std::string& l : linhas) EXPECT_NE(e.out.find(l), std::string::npos) << l << "\n" << e.out;
    // The other way, the window's yellow.
    const DiaDoDemo& outra = M.DoCaso("reducao_na_outra_regra");
    const Execucao mais = Programa({"verificar", "--serie", outra.serie, "--data", outra.data});
    EXPECT_NE(mais.out.find(LinhaDoTotal("VB", outra.Por("Arredondamento"), 0)), std::string::npos) << mais.out;
    EXPECT_NE(LinhaDoTotal("VB", outra.Por("Arredondamento"), 0).find("mais"), std::string::npos);
}

// The month of the demo: every printer-day in CSV and JSON, each checked against the core.
TEST_F(Cli, PeriodoDoMesEmCsvEJsonConfereComONucleo) {
    PedidoDePeriodo pedido{Dia("2017-01-01"), Dia("2017-01-31"), {}, ModoIat::Automatico, true};
    const std::vector<DiaDoPeriodo> dias = DiasDoPeriodo(fonte, pedido);
    // Every printer-day with sales, and each printer's closed days between them.
    const int fechados = static_cast<int>(M.fechados.size() * M.impressoras.size());
    const int impressoraDias = static_cast<int>(M.dias.size()) + fechados;
    ASSERT_EQ(dias.size(), static_cast<std::size_t>(impressoraDias));
    const DiaDoDemo& perdida = M.DoCaso("reducao_perdida");
    const DiaDoDemo& seguinte = M.QueCobre(perdida.data);
    const std::string reducaoFaltando = "redução faltando: CRZ " + std::to_string(perdida.crz) + " não está na base";
    const std::vector<std::string> args = {"periodo", "--de", "2017-01-01", "--ate", "2017-01-31", "--cupons"};

    const Execucao csv = Programa({args[0], args[1], args[2], args[3], args[4], args[5], "--formato", "csv"});
    EXPECT_EQ(csv.status, 1);
    EXPECT_EQ(csv.err, "");
    const Execucao json = Programa({args[0], args[1], args[2], args[3], args[4], args[5], "--formato", "json"});
    EXPECT_EQ(json.status, 1);
    const auto doc = nlohmann::json::parse(json.out);
    std::vector<Linha> linhasJson;
    for (const auto& d : doc.at("dias")) linhasJson.push_back(DoJson(d));
    for (const std::vector<Linha>& linhas : {DoCsv(csv.out), linhasJson}) {
        ASSERT_EQ(linhas.size(), dias.size());
        std::map<std::string, int> situacoes;
        for (std::size_t i = 0; i < dias.size(); ++i) {
            EXPECT_EQ(linhas[i].serie, dias[i].dia.serie);
            EXPECT_EQ(linhas[i].data, TextoIso(dias[i].dia.dia));
            ConferirComONucleo(linhas[i], true);
            ++situacoes[linhas[i].situacao + (linhas[i].automatico.empty() ? "" : " " + linhas[i].automatico)];
            // The reduction lost from the database is a gap in BE's CRZ, before its next reduction.
            EXPECT_EQ(linhas[i].reducoesFaltando,
                      linhas[i].serie == seguinte.serie && linhas[i].data == seguinte.data ? reducaoFaltando : "");
        }
        // The faulty days and BE's 28/01, whose range in the database holds the coupons of the lost
        // reduction of 27/01, agree by neither rule, DR's 24/01 only truncated like every day of BE;
        // the Sundays and BE's 27/01 have no reduction.
        std::map<std::string, int> esperadas;
        for (const DiaDoDemo& d : M.dias) {
            const bool arredondando = d.Por("Arredondamento").Confere(), truncando = d.Por("Truncamento").Confere();
            ++esperadas[!d.reducaoNoBanco           ? (EsquemaMinimo() ? "sem redução (fechado?)" : "sem redução")
                        : arredondando && truncando ? "confere ambas"
                        : arredondando              ? "confere Arredondamento"
                        : truncando                 ? "confere Truncamento"
                                                    : "diverge nenhuma; regra provável"];
        }
        esperadas[EsquemaMinimo() ? "sem redução (fechado?)" : "fechado"] += fechados;
        EXPECT_EQ(situacoes, esperadas);
    }
    const auto contar = [](auto condicao) {
        return static_cast<int>(std::count_if(M.dias.begin(), M.dias.end(), condicao));
    };
    const int conferem = contar([](const DiaDoDemo& d) { return d.reducaoNoBanco && d.ConfereEmAlguma(); });
    const int divergem = contar([](const DiaDoDemo& d) { return d.reducaoNoBanco && !d.ConfereEmAlguma(); });
    const int semReducao = contar([](const DiaDoDemo& d) { return !d.reducaoNoBanco; });
    const int comFaltando = contar([](const DiaDoDemo& d) { return !d.CcfsFaltando().empty(); });
    EXPECT_EQ(doc.at("regras_provaveis"), nlohmann::json({{BE, "Truncamento"}, {DR, "Arredondamento"}}));
    EXPECT_EQ(doc.at("resumo").at("impressora_dias"), impressoraDias);
    EXPECT_EQ(doc.at("resumo").at("com_cupons_faltando"), comFaltando);
    EXPECT_EQ(doc.at("resumo").at("sem_reducao"), EsquemaMinimo() ? 0 : semReducao);
    EXPECT_EQ(doc.at("resumo").at("fechados"), EsquemaMinimo() ? 0 : fechados);
    EXPECT_EQ(doc.at("resumo").at("sem_reducao_sem_data"), EsquemaMinimo() ? semReducao + fechados : 0);
    EXPECT_EQ(doc.at("resumo").at("reducoes_faltando"), semReducao);

    // Text: one line per printer-day, then the likely rule of each printer.
    const Execucao texto = Programa(args);
    EXPECT_EQ(texto.status, 1);
    EXPECT_NE(texto.out.find(std::string("  ") + BE + " Truncamento\n  " + DR + " Arredondamento\n"), std::string::npos)
        << texto.out;
    // A day that agrees by neither rule, shown by its printer's likely rule: BE truncates. The
    // lines as the table aligns them, their words the generator's.
    const DiaDoDemo &dr13 = M.DoCaso("diferencas_em_tudo"), &be13 = M.DoCaso("cupons_faltando");
    const std::string linhaDr13 =
        std::string(DR) + " 13/01/2017    5 106-125     Arredondamento (auto: nenhuma; regra provável)  ";
    const std::string linhaBe13 = std::string(BE) +
                                  " 13/01/2017  415 23939-23958 Truncamento (auto: nenhuma; regra provável)"
                                  "       169,52         0         0         0    169,52  diverge     21612 21620\n";
    const auto palavrasDoDia = [](const DiaDoDemo& d, bool comDiferencas) {
        std::vector<std::string> p = {d.serie,
                                      d.DataBrasileira(),
                                      std::to_string(d.crz),
                                      std::to_string(d.cooInicial) + "-" + std::to_string(d.cooFinal),
                                      d.regra,
                                      "(auto:",
                                      "nenhuma;",
                                      "regra",
                                      "provável)"};
        if (!comDiferencas) return p;
        for (const std::string& t : TextosDaJanela(d.NaRegra().diferencas)) p.push_back(t);
        p.push_back("diverge");
        for (int c : d.CcfsFaltando()) p.push_back(std::to_string(c));
        return p;
    };
    const auto palavras = [](const std::string& t) {
        std::vector<std::string> p;
        std::istringstream in(t);
        for (std::string w; in >> w;) p.push_back(w);
        return p;
    };
    EXPECT_EQ(palavras(linhaDr13), palavrasDoDia(dr13, false));
    EXPECT_EQ(palavras(linhaBe13), palavrasDoDia(be13, true));
    EXPECT_NE(texto.out.find(linhaDr13), std::string::npos) << texto.out;
    EXPECT_NE(texto.out.find(linhaBe13), std::string::npos) << texto.out;
    const std::string resumo = std::to_string(impressoraDias) + " impressora-dias: " + std::to_string(conferem) +
                               " conferem, " + std::to_string(divergem) + " divergem, " +
                               std::to_string(EsquemaMinimo() ? 0 : semReducao) + " sem redução, " +
                               std::to_string(EsquemaMinimo() ? 0 : fechados) + " fechados, 0 com erro; " +
                               std::to_string(comFaltando) + " com cupons faltando.\n" + std::to_string(semReducao) +
                               " redução falta na sequência de CRZ das impressoras.\n";
    EXPECT_NE(texto.out.find(resumo + (EsquemaMinimo()
                                           ? std::to_string(semReducao + fechados) +
                                                 " dias sem redução (fechado?): sem movimentacao.dtMovimento, um "
                                                 "dia sem redução não se distingue entre perdido e fechado"
                                           : std::string("\nRegra provável"))),
              std::string::npos)
        << texto.out;
    // The lost reduction is named on the day its range swallowed.
    EXPECT_NE(texto.out.find("diverge     " + reducaoFaltando + "\n"), std::string::npos) << texto.out;
}

TEST_F(Cli, PeriodoSaiPeloPiorDia) {
    const struct {
        const char* caso;
        std::vector<std::string> args;
        int status;
        std::size_t linhas;  // CSV records, header included
    } casos[] = {
        {"every day agrees", {"--de", "2017-01-09", "--ate", "2017-01-12", "--serie", DR}, 0, 5},
        {"by the other rule",
         {"--de", "2017-01-09", "--ate", "2017-01-12", "--serie", DR, "--iat", "truncamento"},
         1,
         5},
        {"a closed Sunday between two reductions", {"--de", "2017-01-14", "--ate", "2017-01-16", "--serie", BE}, 0, 4},
        {"a day with coupons but no reduction", {"--de", "2017-01-26", "--ate", "2017-01-28", "--serie", BE}, 1, 4},
        {"a missing coupon", {"--de", "2017-01-17", "--ate", "2017-01-17", "--serie", DR, "--cupons"}, 1, 2},
        {"two printers, one differs", {"--de", "2017-01-20", "--ate", "2017-01-20"}, 1, 3},
        {"one printer of two", {"--de", "2017-01-20", "--ate", "2017-01-20", "--serie", DR}, 0, 2},
        {"no reduction at all", {"--de", "2016-12-01", "--ate", "2016-12-31"}, 0, 1},
        {"a printer with no reduction", {"--de", "2017-01-20", "--ate", "2017-01-20", "--serie", "XX1"}, 1, 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        std::vector<std::string> args = {"periodo", "--formato", "csv"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Execucao e = Programa(args);
        EXPECT_EQ(e.status, c.status) << e.err;
        EXPECT_EQ(LerCsv(e.out).size(), c.linhas) << e.out;
    }
}

// A serial number is a value bound to the query, never SQL; in CSV it is quoted, in JSON escaped.
// "esquema" on the demo's database as this pass loads it: 0 with every column, 1 without the
// optional ones, 2 without a column the program relies on, named.
TEST_F(Cli, EsquemaDizOQueABaseTem) {
    const Execucao e = Programa({"esquema"});
    EXPECT_EQ(e.status, EsquemaMinimo() ? 1 : 0) << e.err;
    EXPECT_EQ(e.err, "");
    EXPECT_EQ(e.out.rfind("Base " + banco.Nome() + " em " + Servidor().host + ":" + std::to_string(Servidor().porta) +
                              "\n\n",
                          0),
              0u)
        << e.out;
    EXPECT_NE(e.out.find("Colunas de que o programa depende: todas presentes.\n"), std::string::npos) << e.out;
    EXPECT_NE(e.out.find(EsquemaMinimo()
                             ? "itens.numItem             ausente: o confronto emparelha os itens do arquivo da "
                               "impressora com os da base pela ordem (idItem)"
                             : "itens.numItem             presente: "),
              std::string::npos)
        << e.out;
    banco.Executar("ALTER TABLE movimentacao DROP COLUMN CCF");
    const Execucao sem = Programa({"esquema"});
    EXPECT_EQ(sem.status, 2);
    EXPECT_NE(sem.out.find("faltam movimentacao.CCF."), std::string::npos) << sem.out;
}

TEST_F(Cli, NumeroDeSerieComAspasESql) {
    for (const char* tabela : {"reducoes", "movimentacao"})
        banco.Executar(std::string("UPDATE ") + tabela +
                       " SET numFabricacao = 'x'' OR ''1''=''1\";--' WHERE numFabricacao = '" + DR + "'");
    // The text that would match every row if it were pasted into the query: no printer of that
    // number is found, neither its reduction nor a coupon.
    const Execucao injecao =
        Programa({"verificar", "--serie", "x' OR '1'='1", "--data", "2017-01-13", "--formato", "json"});
    EXPECT_EQ(injecao.status, 1);
    EXPECT_EQ(nlohmann::json::parse(injecao.out).at("situacao"), "sem redução");
    const Execucao texto = Programa({"verificar", "--serie", "x' OR '1'='1", "--data", "2017-01-13"});
    EXPECT_NE(texto.out.find("sem redução (não há ECF com este número de fabricação na base: confira)"),
              std::string::npos)
        << texto.out;

    for (const char* formato : {"csv", "json"}) {
        SCOPED_TRACE(formato);
        const Execucao e = Programa({"periodo", "--de", "2017-01-09", "--ate", "2017-01-13", "--serie", kHostil,
                                     "--formato", formato, "--iat", "arredondamento"});
        EXPECT_EQ(e.status, 1) << e.err;
        std::vector<Linha> linhas;
        if (std::string(formato) == "csv") {
            linhas = DoCsv(e.out);
            EXPECT_NE(e.out.find("\r\n\"x' OR '1'='1\"\";--\";2017-01-09;"), std::string::npos) << e.out;
        } else {
            const auto doc = nlohmann::json::parse(e.out);
            for (const auto& d : doc.at("dias")) linhas.push_back(DoJson(d));
        }
        ASSERT_EQ(linhas.size(), 5u);
        for (const Linha& l : linhas) {
            EXPECT_EQ(l.serie, kHostil);
            ConferirComONucleo(l, false);
        }
        EXPECT_EQ(linhas[4].situacao, "diverge");
    }
}

// A connection lost in the middle of a period ends it: exit 2 with the library's text, and the
// printer-days written before it stay written.
TEST_F(Cli, ConexaoPerdidaNoMeioDoPeriodoSai2) {
    const std::string propria = std::to_string(mysql_thread_id(conexao.Handle()));
    // The period runs on the two connections asked for: losing either one ends it.
    for (std::size_t qual : {0u, 1u}) {
        SCOPED_TRACE(qual);
        bool morta = false;
        const auto matar = [&](int saida) {
            // The first printer-day is written; the program then blocks on its full one-page stdout
            // long before the month ends, and one of its connections is killed.
            std::string lido;
            char b[256];
            for (ssize_t n; lido.find("},\n") == std::string::npos && (n = read(saida, b, sizeof b)) > 0;)
                lido.append(b, static_cast<std::size_t>(n));
            const auto ids =
                banco.Linhas("SELECT id FROM information_schema.processlist WHERE user = '" + Servidor().usuario +
                             "' AND db = '" + banco.Nome() + "' AND id <> " + propria + " ORDER BY id");
            if (ids.size() == 2) {
                banco.Executar("KILL CONNECTION " + ids[qual]);
                morta = true;
            }
            return lido;
        };
        const Execucao e =
            Programa({"periodo", "--de", "2017-01-01", "--ate", "2017-01-31", "--formato", "json", "--conexoes", "2"},
                     {}, matar);
        ASSERT_TRUE(morta) << "the program's two connections were not found";
        EXPECT_EQ(e.status, 2) << e.err;
        EXPECT_EQ(e.err.rfind("SQL Error: ", 0), 0u) << e.err;
        EXPECT_EQ(e.out.rfind("{\"dias\":[\n{\"serie\":\"BE091310100011207412\",\"data\":\"2017-01-10\"", 0), 0u)
            << e.out;
        EXPECT_EQ(e.out.find("\"resumo\""), std::string::npos);
    }
}

// A store's reporting account is often let have one or two connections at once: periodo and
// confrontar read on those the server gives and write the same bytes as on as many as they ask
// for, whether the number is the server's or --conexoes; one or eight alike.
TEST_F(Cli, PoucasConexoesDaoOsMesmosBytes) {
    const std::string arquivo = CaminhoNoProjeto(std::string("demo/") + BE + "_201701.txt");
    const std::vector<std::vector<std::string>> comandos = {
        {"periodo", "--de", "2017-01-01", "--ate", "2017-01-31", "--cupons", "--formato", "json"},
        {"periodo", "--de", "2017-01-09", "--ate", "2017-01-28", "--iat", "arredondamento"},
        {"confrontar", "--arquivo", arquivo, "--formato", "csv"},
        {"confrontar", "--arquivo", arquivo, "--de", "2017-01-10", "--ate", "2017-01-20"},
    };
    ContaLimitada uma(banco, 1), duas(banco, 2), duasComUmaTomada(banco, 2);
    const FonteConectada outroPrograma(duasComUmaTomada.Dados());
    const struct {
        const char* caso;
        std::string usuario, senha;
    } contas[] = {
        {"as many as asked for", Servidor().usuario, Servidor().senha},
        {"an account of one connection", uma.Usuario(), ContaLimitada::kSenha},
        {"an account of two", duas.Usuario(), ContaLimitada::kSenha},
        {"an account of two, one taken", duasComUmaTomada.Usuario(), ContaLimitada::kSenha},
    };
    for (const std::vector<std::string>& comando : comandos) {
        SCOPED_TRACE(comando[0] + " " + comando.back());
        std::vector<std::string> umaConexao = comando;
        umaConexao.insert(umaConexao.end(), {"--conexoes", "1"});
        const Execucao referencia = Programa(umaConexao);
        EXPECT_EQ(referencia.status, 1) << referencia.err;
        EXPECT_EQ(referencia.err, "");
        for (const auto& conta : contas) {
            for (const char* conexoes : {"", "1", "2", "8"}) {
                SCOPED_TRACE(std::string(conta.caso) + ", --conexoes " + conexoes);
                std::vector<std::string> args = comando;
                if (*conexoes) args.insert(args.end(), {"--conexoes", conexoes});
                args.insert(args.end(), {"--host", Servidor().host, "--porta", std::to_string(Servidor().porta),
                                         "--usuario", conta.usuario, "--banco", banco.Nome()});
                const Execucao e = Rodar(args, {{"VERIFICAECF_SENHA", conta.senha}});
                EXPECT_EQ(e.status, referencia.status) << e.err;
                EXPECT_EQ(e.err, referencia.err);
                EXPECT_EQ(e.out, referencia.out);
            }
        }
    }
    // Every connection of the runs was closed: the accounts have only what another program holds.
    EXPECT_EQ(uma.Abertas(0), 0);
    EXPECT_EQ(duas.Abertas(0), 0);
    EXPECT_EQ(duasComUmaTomada.Abertas(1), 1);
}

// ---- Corrections: corrigir, correcoes, desfazer ----

// The item columns a correction writes, every row: what changed is read from two of these.
std::vector<std::string> ColunasDosItens(BancoDeTeste& banco) {
    // Each row is one text with its columns separated by '|', the id first. The fixed order by id
    // makes two readings comparable index by index, as long as no row is added or removed in
    // between.
    return banco.Linhas("SELECT idItem, valUn, valDesconto, valAcrecimo FROM itens ORDER BY idItem");
}

// A folder of its own for the correction records of the child process.
class CliCorrecao : public Cli {
protected:
    // The base runs first, since it loads the database. The folder name joins the process id and
    // the test's name, so tests do not see each other's records, and whatever an earlier run left
    // under that name is deleted before use.
    void SetUp() override {
        Cli::SetUp();
        pasta = testing::TempDir() + "dados-cli-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(pasta);
        std::filesystem::create_directories(pasta);
    }
    void TearDown() override { std::filesystem::remove_all(pasta); }

    Execucao ComRegistros(std::vector<std::string> args, const Durante& durante = {}) {
        return Programa(std::move(args), {{"XDG_DATA_HOME", pasta}}, durante);
    }
    // correcoes takes no connection.
    Execucao Correcoes(const std::string& formato) {
        return Rodar({"correcoes", "--formato", formato}, {{"XDG_DATA_HOME", pasta}});
    }
    std::string Pasta() const { return pasta + "/verificaecf/correcoes"; }
    // The demo loaded afresh, undoing what a case wrote.
    void Recarregar() {
        banco.Executar("SET foreign_key_checks = 0; DROP TABLE itens, movimentacao, totalizadores, reducoes; "
                       "SET foreign_key_checks = 1");
        banco.CarregarDemo();
    }
    // The core's own plan of the printer-day, checked as "Filtrar" checks it.
    PlanoDeCorrecao PlanoDoNucleo(const std::string& serie, const std::string& data, Regra regra, Resultado& r) {
        r = Verificar(fonte, Pedido{{serie, Dia(data)}, regra, false});
        return PlanejarCorrecao(fonte, r);
    }

    // The item rows' order by quantity leaves rows of equal quantity in the server's order, which
    // may change from one query to the next: two plans of the same rows are compared by what each
    // write moves (its total, column and amount) and the quantity of the row it picks.
    std::multiset<std::string> Escolhas(const nlohmann::json& alteracoes) {
        std::multiset<std::string> e;
        for (const auto& a : alteracoes) {
            const std::string id = a.at("id_item");
            e.insert(a.at("total").get<std::string>() + " " + a.at("coluna").get<std::string>() + " " +
                     banco
                         .Valor("SELECT CAST(" + a.at("novo").get<std::string>() + " - " +
                                a.at("antigo").get<std::string>() + " AS DECIMAL(12,4))")
                         .value_or("?") +
                     " qtde " + banco.Valor("SELECT qtde FROM itens WHERE idItem = " + id).value_or("?"));
        }
        return e;
    }
    // A write as the rows hold it: the old value is the row's, the coupon the item's.
    void ConferirComAsLinhas(const nlohmann::json& a) {
        const std::string id = a.at("id_item");
        SCOPED_TRACE(id);
        EXPECT_EQ(banco.Valor("SELECT " + a.at("coluna").get<std::string>() + " = " +
                              a.at("antigo").get<std::string>() + " FROM itens WHERE idItem = " + id),
                  "1");
        EXPECT_EQ(banco.Linhas("SELECT m.CCF, m.numNF FROM itens i JOIN movimentacao m USING (idMovimentacao) "
                               "WHERE i.idItem = " +
                               id),
                  std::vector<std::string>{std::to_string(a.at("ccf").get<long>()) + "|" +
                                           std::to_string(a.at("coo").get<long>())});
    }

    std::string pasta;
};

// The demo's DR on 13/01 by Arredondamento: four totals off, each moved on a row of quantity 1.
const std::multiset<std::string> kQuatroTotais = {"acres valAcrecimo 1.5000 qtde 1.000",
                                                  "canc valUn -0.3500 qtde 1.000", "desc valDesconto 1.5000 qtde 1.000",
                                                  "liquido valUn -0.9000 qtde 1.000"};

// Builds the object from the core's totals with the same keys and exact decimals as the program.
// Compared as JSON, the order of the keys does not matter.
nlohmann::json TotaisEmJson(const Totais& t) {
    nlohmann::json j;
    for (int k = 0; k < kTotais; ++k) j[ChaveDoTotal(static_cast<Total>(k))] = DecimalExato(t[k], '.');
    return j;
}

// --simular: every format, nothing written, the plan the core makes from the same rows.
TEST_F(CliCorrecao, SimularMostraOPlanoDoNucleoENaoGrava) {
    const struct {
        const char* caso;
        const char* serie;
        const char* data;
        const char* iat;
        int status;
        const char* situacao;
        // Each write as Escolhas reads it: total, column, new minus old, and the row's quantity.
        std::multiset<std::string> escolhas;
    } casos[] = {
        {"four totals off", DR, "2017-01-13", "arredondamento", 1, "a corrigir", kQuatroTotais},
        // The discount alone: the net sales' difference is what it takes from them.
        {"a lost discount", BE, "2017-01-20", "truncamento", 1, "a corrigir", {"desc valDesconto 0.2300 qtde 1.000"}},
        {"agrees in the other rule", DR, "2017-01-24", "arredondamento", 4, "nada a gravar", {}},
        {"missing coupons: no price takes their sales", BE, "2017-01-13", "truncamento", 4, "nada a gravar", {}},
        {"agrees", DR, "2017-01-10", "arredondamento", 0, "dados ok", {}},
        {"by the rule the printer does not use", DR, "2017-01-11", "truncamento", 4, "nada a gravar", {}},
        {"more items than the reduction: no row can take it", BE, "2017-01-28", "truncamento", 4, "nada a gravar", {}},
        {"no reduction", BE, "2017-01-27", "truncamento", 1, "sem redução", {}},
    };
    const auto antes = ColunasDosItens(banco);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const std::vector<std::string> args = {"corrigir", "--serie", c.serie, "--data",
                                               c.data,     "--iat",   c.iat,   "--simular"};
        Resultado r;
        const Regra regra = std::string(c.iat) == "truncamento" ? Regra::Truncamento : Regra::Arredondamento;
        const PlanoDeCorrecao plano = PlanoDoNucleo(c.serie, c.data, regra, r);

        auto a = args;
        a.insert(a.end(), {"--formato", "json"});
        const Execucao json = ComRegistros(a);
        EXPECT_EQ(json.status, c.status) << json.err;
        EXPECT_EQ(json.err, "");
        const auto j = nlohmann::json::parse(json.out);
        EXPECT_EQ(j.at("situacao"), c.situacao);
        EXPECT_EQ(j.at("serie"), c.serie);
        EXPECT_EQ(j.at("data"), c.data);
        EXPECT_EQ(j.at("regra"), NomeDaRegra(regra));
        EXPECT_TRUE(j.at("registro").is_null());
        ASSERT_EQ(j.at("alteracoes").size(), plano.alteracoes.size());
        EXPECT_EQ(std::string(c.situacao) == "a corrigir", !plano.alteracoes.empty());
        EXPECT_EQ(Escolhas(j.at("alteracoes")), c.escolhas);
        for (const auto& alteracao : j.at("alteracoes")) ConferirComAsLinhas(alteracao);
        if (r.reducao) {
            EXPECT_EQ(j.at("ecf"), TotaisEmJson(plano.reducao));
            EXPECT_EQ(j.at("antes"), TotaisEmJson(plano.antes));
        }
        if (!plano.alteracoes.empty()) {
            const PrevisaoDeCorrecao previsao = PreverCorrecao(fonte, plano);
            EXPECT_EQ(j.at("depois"), TotaisEmJson(previsao.depois));
            EXPECT_EQ(j.at("outra_regra_confere"), previsao.outraRegraConfere);
            EXPECT_EQ(j.at("avisos").size(), previsao.outraRegraConfere ? 1u : 0u) << j.at("avisos");

            // Text: the preview the window shows before it asks, line by line; the writes' lines
            // themselves may name other rows of the same quantity.
            const Execucao texto = ComRegistros(args);
            EXPECT_EQ(texto.status, c.status);
            const std::vector<std::string> linhas = LinhasDaPrevisao(plano, previsao);
            std::istringstream lidas(texto.out);
            std::vector<std::string> escritas;
            for (std::string l; std::getline(lidas, l);) escritas.push_back(l);
            ASSERT_EQ(escritas.size(), linhas.size() + 2) << texto.out;
            // The title, the warnings, a blank line, "Por que difere" with its causes and a blank line, the header.
            const std::size_t primeiraEscrita =
                2 + j.at("avisos").size() + (plano.causas.empty() ? 0 : plano.causas.size() + 2) + 1;
            for (std::size_t i = 0; i < linhas.size(); ++i)
                if (i < primeiraEscrita || i >= primeiraEscrita + plano.alteracoes.size()) {
                    EXPECT_EQ(escritas[i], linhas[i]) << i;
                }
            EXPECT_EQ(escritas.back(), "Simulação: nada foi gravado.");
        } else {
            EXPECT_TRUE(j.at("depois").is_null());
        }
        // Nothing written though the totals differ: why, in JSON and as the window's preview.
        EXPECT_EQ(j.at("motivo").is_null(), TextoDaRecusa(plano).empty());
        if (c.status == 4) {
            EXPECT_EQ(j.at("motivo"), TextoDaRecusa(plano));
            EXPECT_FALSE(j.at("recusa").is_null());
            const Execucao texto = ComRegistros(args);
            EXPECT_EQ(texto.status, 4);
            std::string esperado;
            for (const std::string& l : LinhasDaPrevisao(plano, PreverCorrecao(fonte, plano))) esperado += l + "\n";
            EXPECT_EQ(texto.out.substr(0, esperado.size()), esperado);
            EXPECT_NE(esperado.find("Nada a gravar: " + TextoDaRecusa(plano)), std::string::npos) << esperado;
        }

        // CSV: a header and one record per write.
        a = args;
        a.insert(a.end(), {"--formato", "csv"});
        const Execucao csv = ComRegistros(a);
        EXPECT_EQ(csv.status, c.status);
        const auto registros = LerCsv(csv.out);
        ASSERT_EQ(registros.size(), plano.alteracoes.size() + 1);
        EXPECT_EQ(registros[0],
                  (std::vector<std::string>{"idItem", "ccf", "coo", "coluna", "antigo", "novo", "total"}));
        nlohmann::json doCsv = nlohmann::json::array();
        for (std::size_t i = 1; i < registros.size(); ++i)
            doCsv.push_back({{"id_item", registros[i][0]},
                             {"coluna", registros[i][3]},
                             {"antigo", Ponto(registros[i][4])},
                             {"novo", Ponto(registros[i][5])},
                             {"total", registros[i][6]}});
        EXPECT_EQ(Escolhas(doCsv), c.escolhas);
    }
    EXPECT_EQ(ColunasDosItens(banco), antes) << "--simular wrote";
    EXPECT_FALSE(std::filesystem::exists(Pasta())) << "--simular left a record";
}

// --aplicar writes exactly the plan with its record; correcoes lists it; desfazer puts every value back.
TEST_F(CliCorrecao, AplicarListarEDesfazer) {
    const auto antes = ColunasDosItens(banco);
    Resultado r;
    const PlanoDeCorrecao plano = PlanoDoNucleo(DR, "2017-01-13", Regra::Arredondamento, r);
    // Four writes are the basis of the counts further down, where the list must report the same
    // number. A change in the demo data stops here rather than in a less clear place.
    ASSERT_EQ(plano.alteracoes.size(), 4u);

    const Execucao aplicar =
        ComRegistros({"corrigir", "--serie", DR, "--data", "2017-01-13", "--aplicar", "--formato", "json"});
    ASSERT_EQ(aplicar.status, 0) << aplicar.err;
    const auto j = nlohmann::json::parse(aplicar.out);
    EXPECT_EQ(j.at("situacao"), "aplicada");
    EXPECT_EQ(j.at("registro").at("estado"), "aplicada");
    const std::string id = j.at("registro").at("id");

    // Exactly the plan's columns changed, each to its new value.
    const auto depois = ColunasDosItens(banco);
    ASSERT_EQ(depois.size(), antes.size());
    // Two sets are built from different sources, the rows that differ between the readings and the
    // rows the program says it wrote. Their equality shows both that every planned row was changed
    // and that no other row was.
    std::set<std::string> mudaram;
    for (std::size_t i = 0; i < antes.size(); ++i)
        if (antes[i] != depois[i]) mudaram.insert(depois[i].substr(0, depois[i].find('|')));
    std::set<std::string> planejados;
    for (const auto& a : j.at("alteracoes")) {
        const std::string idItem = a.at("id_item");
        planejados.insert(idItem);
        // Compares as numbers on the server, so the written form of the value does not matter. The
        // answer 1 means that the column holds the planned value.
        EXPECT_EQ(banco.Valor("SELECT " + a.at("coluna").get<std::string>() + " = " + a.at("novo").get<std::string>() +
                              " FROM itens WHERE idItem = " + idItem),
                  "1")
            << a;
    }
    EXPECT_EQ(mudaram, planejados);
    EXPECT_EQ(Escolhas(j.at("alteracoes")), kQuatroTotais);
    // The effect is confirmed by two independent commands: the check now agrees, and a new
    // simulation finds nothing left to do, so applying twice would not move the values further.
    EXPECT_EQ(Programa({"verificar", "--serie", DR, "--data", "2017-01-13"}).status, 0);
    EXPECT_EQ(ComRegistros({"corrigir", "--serie", DR, "--data", "2017-01-13", "--simular"}).out, "Dados Ok\n");

    // The record as the window would read it, and as correcoes lists it.
    const RegistroDeCorrecao registro = LerRegistro(Pasta(), id);
    EXPECT_EQ(registro.estado, EstadoDoRegistro::Aplicada);
    EXPECT_EQ(registro.destino.banco, banco.Nome());
    EXPECT_EQ(registro.destino.porta, Servidor().porta);
    // Used before and after the undo, with only the state differing. An ASSERT inside a lambda
    // leaves the lambda alone, so a failure here does not end the test.
    const auto listar = [&](const char* estado) {
        SCOPED_TRACE(estado);
        const Execucao lista = Correcoes("json");
        EXPECT_EQ(lista.status, 0) << lista.err;
        const auto l = nlohmann::json::parse(lista.out);
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0].at("id"), id);
        EXPECT_EQ(l[0].at("serie"), DR);
        EXPECT_EQ(l[0].at("data"), "2017-01-13");
        EXPECT_EQ(l[0].at("banco"), banco.Nome());
        EXPECT_EQ(l[0].at("servidor"), Servidor().host + ":" + std::to_string(Servidor().porta));
        EXPECT_EQ(l[0].at("alteracoes"), 4);
        EXPECT_EQ(l[0].at("estado"), estado);
        const Execucao texto = Correcoes("texto");
        EXPECT_NE(texto.out.find(id), std::string::npos) << texto.out;
        EXPECT_NE(texto.out.find(estado), std::string::npos) << texto.out;
    };
    listar("aplicada");
    std::ifstream arquivo(Pasta() + "/" + id + ".json");
    std::ostringstream conteudo;
    conteudo << arquivo.rdbuf();
    // The search is skipped for a server without a password, because an empty text is found in any
    // string and the check would fail for no reason.
    if (!Servidor().senha.empty()) {
        EXPECT_EQ(conteudo.str().find(Servidor().senha), std::string::npos) << "the password was kept";
    }

    const Execucao desfazer = ComRegistros({"desfazer", id});
    EXPECT_EQ(desfazer.status, 0) << desfazer.err;
    EXPECT_NE(desfazer.out.find("desfeita"), std::string::npos) << desfazer.out;
    // The whole table is compared with the first reading, so the undo must restore the old values
    // exactly and leave the other rows alone.
    EXPECT_EQ(ColunasDosItens(banco), antes);
    listar("desfeita");

    // Undone once: a second time is refused, and writes nothing.
    const Execucao outraVez = ComRegistros({"desfazer", id});
    EXPECT_EQ(outraVez.status, 2);
    EXPECT_NE(outraVez.err.find("desfeita"), std::string::npos) << outraVez.err;
    EXPECT_EQ(ColunasDosItens(banco), antes);
}

// desfazer refuses, writing nothing: a row changed since, another database, a record that does not exist.
// An account without a privilege: each command says which, on which table, for which account, and
// the GRANT to ask the administrator for; a period says it once, with the printer-days it left
// unchecked; a correction refused writes nothing and its record says so.
TEST_F(CliCorrecao, ContaSemPermissaoDizOQuePedir) {
    const ContaLimitada semTotais(banco, {{"SELECT", "reducoes"}, {"SELECT", "movimentacao"}, {"SELECT", "itens"}});
    const ContaLimitada soLeitura(
        banco, {{"SELECT", "reducoes"}, {"SELECT", "totalizadores"}, {"SELECT", "movimentacao"}, {"SELECT", "itens"}});
    const auto como = [&](const ContaLimitada& conta, std::vector<std::string> args) {
        const std::vector<std::string> c{"--host",    Servidor().host, "--porta", std::to_string(Servidor().porta),
                                         "--usuario", conta.Usuario(), "--banco", banco.Nome()};
        args.insert(args.end(), c.begin(), c.end());
        return Rodar(args, {{"VERIFICAECF_SENHA", ContaLimitada::kSenha}, {"XDG_DATA_HOME", pasta}});
    };
    const std::string semSelect = "Sem permissão: o usuário " + semTotais.Conta() +
                                  " não tem o privilégio SELECT (ler) na tabela totalizadores do banco " +
                                  banco.Nome() + "\nPeça ao administrador do banco de dados: GRANT SELECT ON `" +
                                  banco.Nome() + "`.`totalizadores` TO " + semTotais.Conta() + "\n";

    const Execucao verificar = como(semTotais, {"verificar", "--serie", DR, "--data", "2017-01-13"});
    EXPECT_EQ(verificar.status, 2);
    EXPECT_EQ(verificar.err, std::string(DR) + " 2017-01-13: " + semSelect);

    const Execucao periodo =
        como(semTotais, {"periodo", "--de", "2017-01-01", "--ate", "2017-01-31", "--serie", DR, "--formato", "csv"});
    EXPECT_EQ(periodo.status, 2);
    // Each printer-day with a reduction ended in it; those without one need no totals.
    const auto linhas = LerCsv(periodo.out);
    std::size_t comErro = 0;
    for (std::size_t i = 1; i < linhas.size(); ++i) comErro += std::count(linhas[i].begin(), linhas[i].end(), "erro");
    ASSERT_GT(comErro, 10u) << periodo.out;
    EXPECT_EQ(periodo.err, semSelect + std::to_string(comErro) + " impressora-dias não foram verificados por isso.\n");

    const auto antes = ColunasDosItens(banco);
    const Execucao corrigir = como(soLeitura, {"corrigir", "--serie", DR, "--data", "2017-01-13", "--aplicar"});
    EXPECT_EQ(corrigir.status, 2);
    const std::string semUpdate = "Sem permissão: o usuário " + soLeitura.Conta() +
                                  " não tem o privilégio UPDATE (alterar) na tabela itens do banco " + banco.Nome() +
                                  "\nPeça ao administrador do banco de dados: GRANT UPDATE ON `" + banco.Nome() +
                                  "`.`itens` TO " + soLeitura.Conta() + "\nRegistro ";
    EXPECT_EQ(corrigir.err.rfind(semUpdate, 0), 0u) << corrigir.err;
    EXPECT_NE(corrigir.err.find(": não aplicada\n"), std::string::npos) << corrigir.err;
    EXPECT_EQ(ColunasDosItens(banco), antes);
}

TEST_F(CliCorrecao, DesfazerRecusa) {
    BancoDeTeste outro("outro");
    const struct {
        const char* caso;
        bool mudar;  // the first row written is changed after the correction
        bool outroBanco;
        const char* id;  // "" for the correction's own
        int status;
        const char* mensagem;  // for a changed row, "Item ID (CCF ..., COO ...), coluna"
    } casos[] = {
        {"a row changed since", true, false, "", 1, ""},
        {"another database", false, true, "", 2, "não em "},
        {"no such record", false, false, "20000101-000000", 2, "20000101-000000"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        Recarregar();
        const Execucao aplicar =
            ComRegistros({"corrigir", "--serie", DR, "--data", "2017-01-13", "--aplicar", "--formato", "json"});
        ASSERT_EQ(aplicar.status, 0) << aplicar.err;
        const auto plano = nlohmann::json::parse(aplicar.out);
        const std::string id = *c.id ? c.id : plano.at("registro").at("id").get<std::string>();
        std::string mensagem = c.mensagem;
        if (c.mudar) {
            const auto& a = plano.at("alteracoes").at(0);
            const std::string idItem = a.at("id_item"), coluna = a.at("coluna");
            banco.Executar("UPDATE itens SET " + coluna + " = " + coluna + " + 1 WHERE idItem = " + idItem);
            // The column as people read it, not its name in the table.
            const std::map<std::string, std::string> palavras = {
                {"valUn", "preço unitário"}, {"valDesconto", "desconto"}, {"valAcrecimo", "acréscimo"}};
            mensagem = "Item " + idItem + " (CCF " + std::to_string(a.at("ccf").get<long>()) + ", COO " +
                       std::to_string(a.at("coo").get<long>()) + "), " + palavras.at(coluna) + ":";
        }
        const auto antes = ColunasDosItens(banco);
        const Execucao e =
            Rodar({"desfazer", id, "--host", Servidor().host, "--porta", std::to_string(Servidor().porta), "--usuario",
                   Servidor().usuario, "--banco", c.outroBanco ? outro.Nome() : banco.Nome()},
                  {{"XDG_DATA_HOME", pasta}, {"VERIFICAECF_SENHA", Servidor().senha}});
        EXPECT_EQ(e.status, c.status) << e.err;
        EXPECT_NE(e.err.find(mensagem), std::string::npos) << e.err;
        EXPECT_EQ(e.out, "");
        EXPECT_EQ(ColunasDosItens(banco), antes) << "it wrote";
        if (!*c.id) {
            EXPECT_EQ(LerRegistro(Pasta(), id).estado, EstadoDoRegistro::Aplicada);
        }
    }
}

// correcoes lists every file of the folder: an unreadable one by its name, an altered record as
// "alterado", with exit status 1; desfazer refuses an altered record and an id that is not a
// record's, writing nothing.
TEST_F(CliCorrecao, RegistrosIlegiveisEAlteradosEIdsRecusados) {
    const Execucao aplicar =
        ComRegistros({"corrigir", "--serie", DR, "--data", "2017-01-13", "--aplicar", "--formato", "json"});
    ASSERT_EQ(aplicar.status, 0) << aplicar.err;
    const std::string id = nlohmann::json::parse(aplicar.out).at("registro").at("id");
    // The record's own file with an old value edited, beside a file cut short.
    nlohmann::json alterado = nlohmann::json::parse(std::ifstream(Pasta() + "/" + id + ".json"));
    alterado["alteracoes"][0]["antigo"] = "0.0100";
    std::ofstream(Pasta() + "/" + id + ".json") << alterado.dump(2);
    std::ofstream(Pasta() + "/20170101-000000.json") << "{\"id\": \"20170101-000000\", \"dia\": ";

    const Execucao json = Correcoes("json");
    EXPECT_EQ(json.status, 1) << json.err;
    const auto l = nlohmann::json::parse(json.out);
    ASSERT_EQ(l.size(), 2u) << json.out;
    EXPECT_EQ(l[0].at("id"), id);
    EXPECT_EQ(l[0].at("estado"), "aplicada");
    EXPECT_EQ(l[0].at("selo"), "alterado");
    EXPECT_EQ(l[0].at("motivo_do_selo"), "o selo não confere com o conteúdo");
    EXPECT_EQ(l[0].at("selado"), false);
    EXPECT_EQ(l[1].at("arquivo"), "20170101-000000.json");
    EXPECT_EQ(l[1].at("estado"), "ilegível");
    const Execucao texto = Correcoes("texto");
    EXPECT_EQ(texto.status, 1);
    for (const std::string& parte :
         std::vector<std::string>{"20170101-000000.json", "ilegível (registro ilegível: não é JSON válido", id + "  ",
                                  "aplicada      alterado (o selo não confere com o conteúdo)"})
        EXPECT_NE(texto.out.find(parte), std::string::npos) << parte << "\n" << texto.out;

    const auto antes = ColunasDosItens(banco);
    const struct {
        const char* id;
        const char* mensagem;
    } casos[] = {
        {id.c_str(), "registro alterado fora do programa ou de outra instalação (o selo não confere com o conteúdo)"},
        {"../correcoes/20170101-000000", "não é o id de uma correção"},
        {"../../../../../../etc/passwd", "não é o id de uma correção"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.id);
        const Execucao e = ComRegistros({"desfazer", c.id});
        EXPECT_EQ(e.status, 2);
        EXPECT_NE(e.err.find(c.mensagem), std::string::npos) << e.err;
        EXPECT_EQ(e.out, "");
    }
    EXPECT_EQ(ColunasDosItens(banco), antes);
}

// The record of a cancel flag, as "Corrigir pelo arquivo" writes it: correcoes lists it as any other,
// and desfazer puts the database's text back where the row still holds the one written.
TEST_F(CliCorrecao, RegistroDoCancelamentoListadoEDesfeito) {
    const std::string dia = "2017-01-13";
    // The first valid item of the day: its idItem, its coupon's CCF and COO.
    const auto campo = [&](int n) {
        const char* colunas[] = {"i.idItem", "m.CCF", "m.numNF"};
        return std::stoll(banco
                              .Valor(std::string("SELECT ") + colunas[n] +
                                     " FROM itens i JOIN movimentacao m USING (idMovimentacao) WHERE " +
                                     DoDia("m", DR, dia) + " AND i.cancelado = 'N' ORDER BY i.idItem LIMIT 1")
                              .value_or("0"));
    };
    ASSERT_NE(campo(0), 0);
    const std::optional<ReducaoEncontrada> reducao = fonte.BuscarReducao(DR, Dia(dia));
    ASSERT_TRUE(reducao);
    RegistroDeCorrecao r;
    r.destino = {Servidor().host, Servidor().porta, banco.Nome(), Servidor().usuario};
    r.plano.dia = {DR, Dia(dia)};
    r.plano.faixa = reducao->faixa;
    r.plano.alteracoes = {{IdItem{campo(0)},
                           campo(1),
                           campo(2),
                           ColunaItem::cancelado,
                           ValorDoCancelado(false),
                           ValorDoCancelado(true),
                           kCanc,
                           {}}};
    const std::string linha = "SELECT cancelado FROM itens WHERE idItem = " + std::to_string(campo(0));
    banco.Executar("UPDATE itens SET cancelado = 'S' WHERE idItem = " + std::to_string(campo(0)));
    GravarRegistro(Pasta(), r);
    MarcarRegistro(Pasta(), r, EstadoDoRegistro::Aplicada);

    const Execucao lista = Correcoes("json");
    ASSERT_EQ(lista.status, 0) << lista.err;
    const auto l = nlohmann::json::parse(lista.out);
    ASSERT_EQ(l.size(), 1u) << lista.out;
    EXPECT_EQ(l[0].at("id"), r.id);
    EXPECT_EQ(l[0].at("estado"), "aplicada");
    EXPECT_EQ(l[0].at("alteracoes"), 1);
    EXPECT_EQ(l[0].at("selado"), true);
    const Execucao desfazer = ComRegistros({"desfazer", r.id});
    EXPECT_EQ(desfazer.status, 0) << desfazer.err;
    EXPECT_EQ(banco.Valor(linha), "N");
    EXPECT_EQ(LerRegistro(Pasta(), r.id).estado, EstadoDoRegistro::Desfeita);
}

// A record that cannot be updated after the commit: the correction is applied and said so, with the
// record's id and file, exit status 3; desfazer then reads the pending record's rows and undoes it.
// The records' folder is taken away, and a file put in its place, while the correction's first
// write waits in a trigger of the test for a named lock the test holds.
TEST_F(CliCorrecao, RegistroNaoAtualizadoDepoisDoCommitSai3) {
    const auto antes = ColunasDosItens(banco);
    const std::string trava = "verificaecf-teste-registro-" + banco.Nome();
    banco.Executar("CREATE TRIGGER espera_gravacao BEFORE UPDATE ON itens FOR EACH ROW SET @espera = GET_LOCK('" +
                   trava + "', 60)");
    ASSERT_EQ(banco.Valor("SELECT GET_LOCK('" + trava + "', 0)"), "1");
    const std::string fora = Pasta() + "-fora";
    std::string erroDoTeste;
    const Execucao aplicar =
        ComRegistros({"corrigir", "--serie", DR, "--data", "2017-01-13", "--aplicar", "--formato", "json"}, [&](int) {
            const auto espera = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (banco
                       .Linhas("SELECT ID FROM information_schema.PROCESSLIST WHERE STATE = 'User lock' AND DB = '" +
                               banco.Nome() + "'")
                       .empty()) {
                if (std::chrono::steady_clock::now() > espera) {
                    erroDoTeste = "the correction never reached its first write";
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            std::filesystem::rename(Pasta(), fora);
            std::ofstream(Pasta()) << "no lugar da pasta";
            banco.Executar("DO RELEASE_LOCK('" + trava + "')");
            return std::string();
        });
    std::filesystem::remove(Pasta());
    std::filesystem::rename(fora, Pasta());
    banco.Executar("DROP TRIGGER espera_gravacao");
    ASSERT_EQ(erroDoTeste, "");
    ASSERT_EQ(aplicar.status, 3) << aplicar.err;
    const auto j = nlohmann::json::parse(aplicar.out);
    const std::string id = j.at("registro").at("id");
    EXPECT_EQ(j.at("registro").at("estado"), "pendente");
    for (const std::string& parte : std::vector<std::string>{"A correção FOI APLICADA na base", "o registro " + id,
                                                             Pasta() + "/" + id + ".json", "\"pendente\""})
        EXPECT_NE(aplicar.err.find(parte), std::string::npos) << parte << "\n" << aplicar.err;
    EXPECT_EQ(ComRegistros({"corrigir", "--serie", DR, "--data", "2017-01-13", "--simular"}).out, "Dados Ok\n");
    EXPECT_EQ(LerRegistro(Pasta(), id).estado, EstadoDoRegistro::Pendente);

    const Execucao desfazer = ComRegistros({"desfazer", id});
    EXPECT_EQ(desfazer.status, 0) << desfazer.err;
    EXPECT_EQ(ColunasDosItens(banco), antes);
    EXPECT_EQ(LerRegistro(Pasta(), id).estado, EstadoDoRegistro::Desfeita);
}

// A genuine record copied to a fresh id, one old value made 0,01 and sealed again as whoever edits
// it can: with the unkeyed digest of earlier versions, or with an HMAC under a key of their own.
// correcoes lists it as "sem selo desta instalação" or "alterado"; desfazer shows every value it
// would write and writes nothing; only --aceitar-sem-selo undoes it, as shown.
TEST_F(CliCorrecao, RegistroForjadoSoEDesfeitoComAceite) {
    const Execucao aplicar =
        ComRegistros({"corrigir", "--serie", DR, "--data", "2017-01-13", "--aplicar", "--formato", "json"});
    ASSERT_EQ(aplicar.status, 0) << aplicar.err;
    const std::string genuino = nlohmann::json::parse(aplicar.out).at("registro").at("id");
    const nlohmann::json original = nlohmann::json::parse(std::ifstream(Pasta() + "/" + genuino + ".json"));
    RegistroDeCorrecao lido = LerRegistro(Pasta(), genuino);
    std::size_t k = 0;
    while (k < lido.plano.alteracoes.size() && TextoDoId(lido.plano.alteracoes[k].idItem) != "480") ++k;
    ASSERT_LT(k, lido.plano.alteracoes.size());
    ASSERT_EQ(banco.Valor("SELECT valUn FROM itens WHERE idItem = 480"), "3.7900");
    const auto forjado = [&](const std::string& id) {
        nlohmann::json j = original;
        j["id"] = id;
        j["alteracoes"][k]["antigo"] = "0.01";
        RegistroDeCorrecao r = lido;
        r.plano.alteracoes[k].antigo = Currency::FromCount(100);
        j["desfazer_sql"] = ScriptDeDesfazer(r.plano);
        return j;
    };
    const ChaveDoSelo outra = ChaveDoSelo::DaInstalacao(pasta + "/outra/correcoes");
    std::string motivo;
    const std::optional<ChaveDoSelo> nossa = ChaveDoSelo::Existente(Pasta(), motivo);
    ASSERT_TRUE(nossa) << motivo;
    const struct {
        const char* caso;
        const char* id;
        std::string texto;
        const char* selo;
        const char* aviso;
        int listagem;  // correcoes' exit status
    } casos[] = {
        {"sealed the old way", "20000101-000001", SeladoComoAntes(forjado("20000101-000001")),
         "sem selo desta instalação",
         "Registro sem selo desta instalação:\nselado por uma versão anterior do programa, sem chave: qualquer um pode "
         "refazer esse selo.\n",
         0},
        {"sealed under a key of its own", "20000101-000002", SeladoCom(forjado("20000101-000002"), outra, nossa->Id()),
         "alterado", "Registro alterado fora do programa ou de outra instalação:\no selo não confere com o conteúdo.\n",
         1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        std::ofstream(Pasta() + "/" + c.id + ".json") << c.texto;
        const Execucao lista = Correcoes("json");
        EXPECT_EQ(lista.status, c.listagem) << lista.out;
        bool listado = false;
        for (const auto& r : nlohmann::json::parse(lista.out))
            if (r.value("id", "") == c.id) {
                listado = true;
                EXPECT_EQ(r.at("estado"), "aplicada");
                EXPECT_EQ(r.at("selo"), c.selo);
                EXPECT_EQ(r.at("selado"), false);
            } else if (r.value("id", "") == genuino) {
                EXPECT_EQ(r.at("selo"), "confere");
            }
        EXPECT_TRUE(listado) << lista.out;

        const auto antes = ColunasDosItens(banco);
        const Execucao recusa = ComRegistros({"desfazer", c.id});
        EXPECT_EQ(recusa.status, 2) << recusa.err;
        EXPECT_EQ(recusa.out, "");
        for (const std::string& parte : std::vector<std::string>{
                 c.aviso, "Confira cada um na base antes de desfazê-la.",
                 "480             98     108  preço unitário          3,79 → 0,01",
                 "O registro " + std::string(c.id) + " não é desfeito sem que se aceite o que ele diz",
                 "verificaecf-cli desfazer " + std::string(c.id) + " --aceitar-sem-selo"})
            EXPECT_NE(recusa.err.find(parte), std::string::npos) << parte << "\n" << recusa.err;
        EXPECT_EQ(ColunasDosItens(banco), antes) << "it wrote";
    }

    // Accepted, the undo writes what the record says, shown first; the record stays unsealed.
    const Execucao aceito = ComRegistros({"desfazer", casos[0].id, "--aceitar-sem-selo"});
    EXPECT_EQ(aceito.status, 0) << aceito.err;
    const std::size_t valores = aceito.out.find("480             98     108  preço unitário          3,79 → 0,01");
    const std::size_t desfeita = aceito.out.find("Correção " + std::string(casos[0].id) + " desfeita: 4 valores");
    EXPECT_NE(valores, std::string::npos) << aceito.out;
    EXPECT_NE(desfeita, std::string::npos) << aceito.out;
    EXPECT_LT(valores, desfeita);
    EXPECT_EQ(banco.Valor("SELECT valUn FROM itens WHERE idItem = 480"), "0.0100");
    const RegistroDeCorrecao depois = LerRegistro(Pasta(), casos[0].id);
    EXPECT_EQ(depois.estado, EstadoDoRegistro::Desfeita);
    EXPECT_EQ(depois.selo, SeloDoRegistro::SemSeloDestaInstalacao);
}

// Correctors of three printer-days started together, twenty times: each takes a record of its own,
// the first free "-N" of the second they share, and none is refused. The third day's plan writes
// nothing (the other rule agrees): it is corrected on purpose.
TEST_F(CliCorrecao, TresCorretoresAoMesmoTempo) {
    const std::vector<std::vector<std::string>> dias = {
        {"--serie", DR, "--data", "2017-01-13"},
        {"--serie", BE, "--data", "2017-01-20", "--iat", "truncamento"},
        {"--serie", DR, "--data", "2017-01-24", "--forcar"},
    };
    const auto antes = ColunasDosItens(banco);
    std::set<std::string> ids;
    for (int rodada = 0; rodada < 20; ++rodada) {
        SCOPED_TRACE("round " + std::to_string(rodada));
        std::vector<Filho> filhos;
        for (const auto& dia : dias) {
            std::vector<std::string> args{"corrigir", "--aplicar", "--formato", "json"};
            args.insert(args.end(), dia.begin(), dia.end());
            filhos.push_back(ProgramaIniciado(args, {{"XDG_DATA_HOME", pasta}}));
        }
        std::vector<std::string> daRodada;
        for (std::size_t i = 0; i < filhos.size(); ++i) {
            const Execucao e = Terminar(filhos[i]);
            ASSERT_EQ(e.status, 0) << dias[i][1] << " " << dias[i][3] << ": " << e.err;
            const auto j = nlohmann::json::parse(e.out);
            EXPECT_EQ(j.at("registro").at("estado"), "aplicada");
            daRodada.push_back(j.at("registro").at("id"));
            EXPECT_TRUE(ids.insert(daRodada.back()).second) << daRodada.back();
        }
        for (const std::string& id : daRodada) {
            const Execucao desfazer = ComRegistros({"desfazer", id});
            ASSERT_EQ(desfazer.status, 0) << id << ": " << desfazer.err;
        }
        ASSERT_EQ(ColunasDosItens(banco), antes);
    }
    const Execucao lista = Correcoes("json");
    EXPECT_EQ(lista.status, 0) << lista.out;
    EXPECT_EQ(nlohmann::json::parse(lista.out).size(), ids.size());
}

// correcoes names each record's kind: a normal correction, one forced (--forcar), one from the
// printer's file, and one whose record predates the kind.
TEST_F(CliCorrecao, CorrecoesDizOTipo) {
    const std::string arquivo = CaminhoNoProjeto(std::string("demo/") + DR + "_201701.txt");
    const struct {
        const char* caso;
        std::vector<std::string> args;
        const char* tipo;
    } casos[] = {
        {"normal", {"corrigir", "--serie", BE, "--data", "2017-01-20", "--iat", "truncamento"}, "normal"},
        {"forced", {"corrigir", "--serie", BE, "--data", "2017-01-13", "--iat", "truncamento", "--forcar"}, "forçada"},
        {"from the file",
         {"corrigir", "--serie", DR, "--data", "2017-01-13", "--pelo-arquivo", arquivo},
         "pelo arquivo"},
    };
    std::map<std::string, std::string> tipos;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--aplicar", "--formato", "json"});
        const Execucao e = ComRegistros(args);
        ASSERT_EQ(e.status, 0) << e.err;
        tipos[nlohmann::json::parse(e.out).at("registro").at("id")] = c.tipo;
    }
    // The normal one as an earlier version wrote it, without its kind.
    const std::string antigo = tipos.begin()->first;
    const std::string semTipo = SeladoComoAntes(nlohmann::json::parse(std::ifstream(Pasta() + "/" + antigo + ".json")));
    std::ofstream(Pasta() + "/" + antigo + ".json") << semTipo;
    tipos[antigo] = "não registrado";
    const Execucao lista = Correcoes("json");
    ASSERT_EQ(lista.status, 0) << lista.err;
    const auto l = nlohmann::json::parse(lista.out);
    ASSERT_EQ(l.size(), tipos.size());
    for (const auto& r : l) EXPECT_EQ(r.at("tipo"), tipos.at(r.at("id"))) << r;
    const Execucao texto = Correcoes("texto");
    for (const auto& [id, tipo] : tipos) EXPECT_NE(texto.out.find(id + "  "), std::string::npos) << texto.out;
    EXPECT_NE(texto.out.find("  forçada  "), std::string::npos) << texto.out;
    EXPECT_NE(texto.out.find("  não registrado  "), std::string::npos) << texto.out;
}

// A record of another server, port or database is refused from the options alone, before anything
// connects: a closed port, a database or a host that does not exist give the record's reason, not
// the server's, and no password is read.
TEST_F(CliCorrecao, DesfazerDeOutroDestinoRecusaAntesDeConectar) {
    const Execucao aplicar =
        ComRegistros({"corrigir", "--serie", DR, "--data", "2017-01-13", "--aplicar", "--formato", "json"});
    ASSERT_EQ(aplicar.status, 0) << aplicar.err;
    const std::string id = nlohmann::json::parse(aplicar.out).at("registro").at("id");
    const std::string porta = std::to_string(Servidor().porta), fechada = std::to_string(PortaSemServidor());
    const std::string feita =
        "A correção " + id + " foi feita em " + Servidor().host + ":" + porta + "/" + banco.Nome();
    const struct {
        const char* caso;
        std::string host, porta, banco;
    } casos[] = {
        {"another port", Servidor().host, fechada, banco.Nome()},
        {"another database", Servidor().host, porta, "nao_existe_nenhum"},
        {"another host", "host-que-nao-existe.invalid", porta, banco.Nome()},
    };
    const auto antes = ColunasDosItens(banco);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const Execucao e = Rodar({"desfazer", id, "--host", c.host, "--porta", c.porta, "--usuario", Servidor().usuario,
                                  "--banco", c.banco, "--senha-arquivo", "/nao/existe/senha"},
                                 {{"XDG_DATA_HOME", pasta}});
        EXPECT_EQ(e.status, 2) << e.err;
        EXPECT_EQ(e.err, feita + ", não em " + c.host + ":" + c.porta + "/" + c.banco + "\n");
        EXPECT_EQ(e.out, "");
    }
    EXPECT_EQ(ColunasDosItens(banco), antes);
    EXPECT_EQ(LerRegistro(Pasta(), id).estado, EstadoDoRegistro::Aplicada);
}

// verificar --detalhes: the core's details of the same check after the row, in text and nested in the JSON.
TEST_F(Cli, VerificarComDetalhes) {
    const struct {
        const char* caso;
        const char* serie;
        const char* data;
        const char* iat;
        bool cupons;
        int status;
    } casos[] = {
        {"missing coupons", BE, "2017-01-13", "truncamento", true, 1},
        {"four totals off", DR, "2017-01-13", "arredondamento", false, 1},
        {"agrees in the other rule", DR, "2017-01-24", "arredondamento", false, 1},
        {"agrees", DR, "2017-01-10", "arredondamento", false, 0},
        {"no reduction", BE, "2017-01-27", "truncamento", false, 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        std::vector<std::string> semDetalhes = {"verificar", "--serie", c.serie, "--data", c.data, "--iat", c.iat};
        if (c.cupons) semDetalhes.push_back("--cupons");
        std::vector<std::string> args = semDetalhes;
        args.push_back("--detalhes");
        const Regra regra = std::string(c.iat) == "truncamento" ? Regra::Truncamento : Regra::Arredondamento;
        const Resultado r = Verificar(fonte, Pedido{{c.serie, Dia(c.data)}, regra, c.cupons});
        // Details exist only for a day with a reduction, so the optional stays empty in the last
        // case, and the JSON must then hold null.
        std::optional<Detalhes> d;
        if (r.reducao) d = ExplicarDia(fonte, r);

        auto a = args;
        a.insert(a.end(), {"--formato", "json"});
        const Execucao json = Programa(a);
        EXPECT_EQ(json.status, c.status) << json.err;
        EXPECT_EQ(json.err, "");
        const auto j = nlohmann::json::parse(json.out);
        ConferirComONucleo(DoJson(j), c.cupons);
        if (d) {
            // The core's details go through text and back, as the program's did, so that both
            // sides are compared as parsed documents.
            EXPECT_EQ(j.at("detalhes"), nlohmann::json::parse(DetalhesEmJson(*d).dump()));
            for (const char* secao : {"leituras", "documentos_fora", "faltando", "outra_regra", "subtotais", "cupons"})
                EXPECT_TRUE(j.at("detalhes").contains(secao)) << secao;
            EXPECT_FALSE(j.at("detalhes").at("leituras").empty());
        } else {
            EXPECT_TRUE(j.at("detalhes").is_null());
        }

        const Execucao texto = Programa(args);
        EXPECT_EQ(texto.status, c.status);
        // Ties the two text forms together: the details come after the usual output and a blank
        // line, and leave that output unchanged. Without a reduction the option adds nothing at
        // all.
        EXPECT_EQ(texto.out, Programa(semDetalhes).out + (d ? "\n" + DetalhesEmTexto(*d) : ""));
    }
}

// Texts of the database that are not UTF-8 (a latin1 "é" in stMov, a stray byte in tpNota): the
// details still come as one valid JSON document, each bad byte replaced by U+FFFD.
TEST_F(Cli, DetalhesEmJsonComTextoQueNaoEhUtf8) {
    const std::string serie = DR;
    const auto r = fonte.BuscarReducao(serie, Dia("2017-01-10"));
    ASSERT_TRUE(r);
    banco.Executar(
        "ALTER TABLE movimentacao MODIFY tpNota VARBINARY(2) NOT NULL, MODIFY stMov VARBINARY(1);"
        "INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov) VALUES (999999, "
        "X'FF41', '" +
        serie + "', " + std::to_string(r->faixa.cooInicial) +
        ", NULL, X'E9');"
        "INSERT INTO itens (idMovimentacao, idProduto, qtde, valUn, valAcrecimo, valDesconto, subTotal,"
        " cancelado) VALUES (999999, 1, 1, 7, 0, 0, 7, 'N')");
    const Execucao e = Programa({"verificar", "--serie", serie, "--data", "2017-01-10", "--iat", "arredondamento",
                                 "--detalhes", "--formato", "json"});
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_EQ(e.err, "");
    const auto j = nlohmann::json::parse(e.out);
    const auto& fora = j.at("detalhes").at("documentos_fora");
    ASSERT_EQ(fora.size(), 1u) << e.out;
    EXPECT_EQ(fora[0].at("tpNota"), "\xEF\xBF\xBD"
                                    "A");
    EXPECT_EQ(fora[0].at("estado"), "\xEF\xBF\xBD");
    EXPECT_EQ(fora[0].at("motivo"), "tipo \xEF\xBF\xBD"
                                    "A");
}

// A serial number that is not UTF-8 (a latin1 "É" where the database keeps bytes): the period's
// document is still valid JSON, the byte replaced by U+FFFD in the day and in the likely rules.
TEST_F(Cli, PeriodoEmJsonComSerieQueNaoEhUtf8) {
    banco.Executar(
        "ALTER TABLE reducoes MODIFY numFabricacao VARBINARY(20) NOT NULL;"
        "ALTER TABLE movimentacao MODIFY numFabricacao VARBINARY(20);"
        "UPDATE reducoes SET numFabricacao = CONCAT(LEFT(numFabricacao, 19), X'C9') WHERE numFabricacao = '" +
        std::string(DR) +
        "';"
        "UPDATE movimentacao SET numFabricacao = CONCAT(LEFT(numFabricacao, 19), X'C9') WHERE numFabricacao = '" +
        std::string(DR) + "'");
    const std::string substituido = std::string(DR).substr(0, 19) + "\xEF\xBF\xBD";
    // The day agrees by both rules at DR, only truncated at BE.
    for (const auto& [iat, status] : {std::pair{"auto", 0}, std::pair{"arredondamento", 1}}) {
        SCOPED_TRACE(iat);
        const Execucao e =
            Programa({"periodo", "--de", "2017-01-10", "--ate", "2017-01-10", "--iat", iat, "--formato", "json"});
        EXPECT_EQ(e.status, status) << e.err;
        EXPECT_EQ(e.err, "");
        const auto doc = nlohmann::json::parse(e.out);
        std::vector<std::string> series;
        for (const auto& d : doc.at("dias")) series.push_back(d.at("serie"));
        EXPECT_EQ(series, (std::vector<std::string>{BE, substituido}));
        EXPECT_EQ(doc.at("dias")[1].at("situacao"), "confere");
        EXPECT_EQ(doc.at("resumo").at("impressora_dias"), 2);
        if (std::string(iat) == "auto")
            EXPECT_EQ(doc.at("regras_provaveis"), nlohmann::json({{BE, "Truncamento"}, {substituido, nullptr}}));
        else EXPECT_FALSE(doc.contains("regras_provaveis"));
    }
}

}  // namespace

// ---- confrontar: the printers' files of the demo against the demo database ----

namespace {

// A finding of confrontar's JSON as one line: printer, CRZ, day, kind (and total), COO, CCF, item,
// both values and the five amounts; with "totais_guardados", the stored coupon totals listed apart.
std::vector<std::string> Achados(const nlohmann::json& doc, const char* lista = "achados") {
    std::vector<std::string> l;
    const auto texto = [](const nlohmann::json& v) {
        return v.is_null() ? std::string("-") : v.is_string() ? v.get<std::string>() : v.dump();
    };
    for (const auto& d : doc.at("dias"))
        for (const auto& a : d.at(lista)) {
            std::string s = doc.at("serie").get<std::string>().substr(0, 2) + " " +
                            std::to_string(d.at("crz").get<int>()) + " " + d.at("data").get<std::string>() + " " +
                            a.at("achado").get<std::string>();
            if (!a.at("total").is_null()) s += " " + a.at("total").get<std::string>();
            s += " " + texto(a.at("coo")) + " " + texto(a.at("ccf")) + " " + texto(a.at("item")) + ": " +
                 texto(a.at("arquivo")) + " | " + texto(a.at("banco")) + " [";
            for (const char* k : {"vb", "canc", "desc", "acres", "liquido"})
                s += a.at("efeito").at(k).get<std::string>() + (std::string(k) == "liquido" ? "]" : " ");
            l.push_back(s);
        }
    return l;
}

std::string Ponto(std::int64_t centavos) { return TextoEmDuasCasas(centavos, '.'); }

// The start of a finding's line as Achados writes it, for a printer-day of the demo.
std::string InicioDoAchado(const DiaDoDemo& d) {
    return d.serie.substr(0, 2) + " " + std::to_string(d.crz) + " " + d.data + " ";
}

// What the confrontation should name on a printer-day, as Achados writes it: each fault the
// generator seeded, with the amounts it moves (a lost coupon or item its total in VB and Líquido; a
// changed unit price, of an item of quantity 1, its difference in VB and in Cancelamentos or
// Líquido; a surcharge in VB, Acréscimos and Líquido; a discount in Descontos and, less, in
// Líquido), in the order of their COO and item; a lost reduction moves nothing.
std::vector<std::string> AchadosSemeados(const DiaDoDemo& d) {
    std::vector<std::pair<std::pair<int, int>, std::string>> l;
    const std::string inicio = InicioDoAchado(d);
    const auto efeito = [](std::int64_t vb, std::int64_t canc, std::int64_t desc, std::int64_t acres,
                           std::int64_t liquido) {
        return " [" + Ponto(vb) + " " + Ponto(canc) + " " + Ponto(desc) + " " + Ponto(acres) + " " + Ponto(liquido) +
               "]";
    };
    for (const CupomPerdidoNoDemo& c : d.cuponsPerdidos)
        l.push_back({{c.coo, 0},
                     inicio + "cupom falta no banco " + std::to_string(c.coo) + " " + std::to_string(c.ccf) +
                         " -: " + Ponto(c.total) + " | -" + efeito(c.total, 0, 0, 0, c.total)});
    for (const ItemPerdidoNoDemo& i : d.itensPerdidos)
        l.push_back({{i.coo, i.item},
                     inicio + "item falta no banco " + std::to_string(i.coo) + " " + std::to_string(i.ccf) + " " +
                         std::to_string(i.item) + ": - | -" + efeito(i.total, 0, 0, 0, i.total)});
    for (const AlteracaoNoDemo& a : d.alteracoes) {
        const std::int64_t v = a.impressora - a.banco;
        const std::string nome = a.coluna == "valUn"         ? "valor unitário"
                                 : a.coluna == "valDesconto" ? "desconto"
                                                             : "acréscimo";
        const std::string e = a.coluna == "valDesconto"   ? efeito(0, 0, v, 0, -v)
                              : a.coluna == "valAcrecimo" ? efeito(v, 0, 0, v, v)
                              : a.cancelado               ? efeito(v, v, 0, 0, 0)
                                                          : efeito(v, 0, 0, 0, v);
        l.push_back({{a.coo, a.item},
                     inicio + nome + " " + std::to_string(a.coo) + " " + std::to_string(a.ccf) + " " +
                         std::to_string(a.item) + ": " + Ponto(a.impressora) + " | " + Ponto(a.banco) + e});
    }
    std::stable_sort(l.begin(), l.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> r;
    for (const auto& [chave, texto] : l) r.push_back(texto);
    if (!d.reducaoNoBanco) r.push_back(inicio + "redução falta no banco - - -: - | -" + efeito(0, 0, 0, 0, 0));
    return r;
}

// The coupons' stored totals that differ on a printer-day, as Achados writes them: they move nothing.
std::vector<std::string> TotaisGuardadosSemeados(const DiaDoDemo& d) {
    std::vector<std::string> r;
    for (const TotalGuardadoNoDemo& t : d.totaisGuardados)
        r.push_back(InicioDoAchado(d) + "total guardado do cupom " + std::to_string(t.coo) + " " +
                    std::to_string(t.ccf) + " -: " + Ponto(t.impressora) + " | " + Ponto(t.banco) +
                    " [0.00 0.00 0.00 0.00 0.00]");
    return r;
}

}  // namespace

// The month of both demo printers: every seeded fault named, with the amounts it moves, and
// nothing else; each reduction's findings add up to what "Filtrar" shows, but where the database
// lost the reduction before.
TEST_F(Cli, ConfrontarODemoNomeiaCadaFalhaSemeadaESoElas) {
    std::vector<std::string> achados, guardados, semeados, guardadosNoDemo;
    std::map<std::string, std::string> naoSomam;
    for (const char* serie : {DR, BE})
        for (const DiaDoDemo& d : M.dias)
            if (d.serie == serie) {
                for (const std::string& a : AchadosSemeados(d)) semeados.push_back(a);
                for (const std::string& t : TotaisGuardadosSemeados(d)) guardadosNoDemo.push_back(t);
            }
    for (const char* serie : {DR, BE}) {
        SCOPED_TRACE(serie);
        const std::string arquivo = CaminhoNoProjeto(std::string("demo/") + serie + "_201701.txt");
        const Execucao json = Programa({"confrontar", "--arquivo", arquivo, "--formato", "json"});
        EXPECT_EQ(json.status, 1) << json.err;
        EXPECT_EQ(json.err, "");
        const auto doc = nlohmann::json::parse(json.out);
        EXPECT_EQ(doc.at("serie"), serie);
        EXPECT_EQ(doc.at("resumo").at("reducoes"),
                  std::count_if(M.dias.begin(), M.dias.end(), [&](const DiaDoDemo& d) { return d.serie == serie; }));
        for (const std::string& a : Achados(doc)) achados.push_back(a);
        for (const auto& d : doc.at("dias")) {
            if (!d.at("nao_somam").is_null()) {
                naoSomam[std::string(serie).substr(0, 2) + " " + d.at("data").get<std::string>()] = d.at("nao_somam");
                continue;
            }
            if (!d.at("no_banco").get<bool>()) continue;
            EXPECT_EQ(d.at("soma_dos_achados"), d.at("diferenca_filtrar")) << d.at("data");
        }
        for (const std::string& a : Achados(doc, "totais_guardados")) guardados.push_back(a);
        // The same findings in CSV, one line each after the header, the stored totals too, and in
        // the text's summary.
        const Execucao csv = Programa({"confrontar", "--arquivo", arquivo, "--formato", "csv"});
        EXPECT_EQ(csv.status, 1);
        EXPECT_EQ(LerCsv(csv.out).size(), 1 + Achados(doc).size() + Achados(doc, "totais_guardados").size());
        const Execucao texto = Programa({"confrontar", "--arquivo", arquivo});
        EXPECT_EQ(texto.status, 1);
        EXPECT_NE(texto.out.find(" " + std::to_string(Achados(doc).size()) + " achados"), std::string::npos)
            << texto.out;
    }
    ASSERT_FALSE(semeados.empty());
    EXPECT_EQ(achados, semeados);
    // The stored totals of the coupons whose items differ, apart: they move none of the five totals;
    // a database without them has none.
    EXPECT_EQ(guardados, EsquemaMinimo() ? std::vector<std::string>{} : guardadosNoDemo);
    // The day after the lost reduction agrees with the file, and says why "Filtrar" differs.
    const DiaDoDemo& seguinte = M.QueCobre(M.DoCaso("reducao_perdida").data);
    EXPECT_EQ(naoSomam, (std::map<std::string, std::string>{
                            {seguinte.serie.substr(0, 2) + " " + seguinte.data,
                             "a faixa de COO do banco (" + std::to_string(seguinte.cooInicial) + " a " +
                                 std::to_string(seguinte.cooFinal) + ") não é a do arquivo (" +
                                 std::to_string(seguinte.cooInicialNoArquivo) + " a " +
                                 std::to_string(seguinte.cooFinalNoArquivo) +
                                 "): \"Filtrar\" soma os documentos de outra faixa"}}));
}

TEST_F(Cli, ConfrontarSai0QuandoNadaDifereE1SemReducaoNoPeriodo) {
    const std::string arquivo = CaminhoNoProjeto(std::string("demo/") + DR + "_201701.txt");
    const Execucao confere =
        Programa({"confrontar", "--arquivo", arquivo, "--serie", DR, "--de", "2017-01-09", "--ate", "2017-01-12"});
    EXPECT_EQ(confere.status, 0) << confere.err;
    EXPECT_NE(confere.out.find("\n4 reduções confrontadas: 4 conferem, 0 com diferenças; 0 achados.\n"),
              std::string::npos)
        << confere.out;
    const Execucao umDia = Programa({"confrontar", "--arquivo", arquivo, "--de", "2017-01-17", "--ate", "2017-01-17",
                                     "--formato", "json"});
    EXPECT_EQ(umDia.status, 1);
    EXPECT_EQ(nlohmann::json::parse(umDia.out).at("resumo").at("achados"), 1);
    const Execucao nenhuma =
        Programa({"confrontar", "--arquivo", arquivo, "--de", "2016-12-01", "--ate", "2016-12-31"});
    EXPECT_EQ(nenhuma.status, 1);
    EXPECT_NE(nenhuma.err.find(": nenhuma Redução Z no período"), std::string::npos) << nenhuma.err;
}

// A file that cannot be read, or of another printer, is an error that names it, before any
// connection: the port here has no server.
TEST(CliUso, ConfrontarComArquivoRuimSai2SemConectar) {
    const std::string porta = std::to_string(PortaSemServidor());
    const std::filesystem::path pasta =
        std::filesystem::temp_directory_path() / ("confrontar-" + std::to_string(getpid()));
    std::filesystem::create_directories(pasta);
    std::ofstream(pasta / "vazio.txt").close();
    const std::string demo = CaminhoNoProjeto(std::string("demo/") + DR + "_201701.txt");
    const struct {
        const char* caso;
        std::vector<std::string> args;
        const char* mensagem;
    } casos[] = {
        {"no such file", {"--arquivo", (pasta / "nao-existe.txt").string()}, "nao-existe.txt"},
        {"an empty file", {"--arquivo", (pasta / "vazio.txt").string()}, "vazio.txt"},
        {"a file of another printer", {"--arquivo", demo, "--serie", BE}, BE},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        std::vector<std::string> args = {"confrontar", "--host", "127.0.0.1", "--porta", porta};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Execucao e = Rodar(args, {{"VERIFICAECF_SENHA", "x"}});
        EXPECT_EQ(e.status, 2) << e.err;
        EXPECT_NE(e.err.find(c.mensagem), std::string::npos) << e.err;
        EXPECT_EQ(e.err.find("SQL Error"), std::string::npos) << "it tried to connect: " << e.err;
        EXPECT_EQ(e.out, "");
    }
    std::filesystem::remove_all(pasta);
}

// Only a regular file is read, for --arquivo and --senha-arquivo alike: a pipe, a device, a socket
// and a folder are refused at once by what they are, and a password file of more than 4 KiB by
// its size, before any connection (the port has no server). Each run is under a time limit, so
// that one that waits on its file fails instead of hanging.
TEST(CliUso, SoArquivosComunsSemEsperar) {
    const std::string porta = std::to_string(PortaSemServidor());
    const std::filesystem::path pasta = std::filesystem::temp_directory_path() / ("comuns-" + std::to_string(getpid()));
    std::filesystem::create_directories(pasta);
    const std::string fifo = (pasta / "fifo.txt").string(), soquete = (pasta / "socket.txt").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    ASSERT_LT(soquete.size(), sizeof endereco.sun_path);
    std::memcpy(endereco.sun_path, soquete.c_str(), soquete.size() + 1);
    ASSERT_EQ(bind(s, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco), 0);
    const std::string grande = (pasta / "senha-grande").string();
    std::ofstream(grande, std::ios::binary) << "segredo\n" << std::string(4089, 'x');
    ASSERT_EQ(std::filesystem::file_size(grande), 4097u);
    const std::vector<std::string> confrontar = {"confrontar", "--host", "127.0.0.1", "--porta", porta, "--arquivo"};
    const std::vector<std::string> verificar = {"verificar", "--serie",   DR,        "--data", "2017-01-13",
                                                "--host",    "127.0.0.1", "--porta", porta,    "--senha-arquivo"};
    const auto com = [](std::vector<std::string> a, const std::string& arquivo) {
        a.push_back(arquivo);
        return a;
    };
    const std::string senhaIlegivel = "verificaecf-cli: não foi possível ler o arquivo de senha: ";
    const struct {
        const char* caso;
        std::vector<std::string> args;
        int status;
        std::string mensagem;
    } casos[] = {
        {"--arquivo a pipe", com(confrontar, fifo), 2, "fifo.txt: não é um arquivo comum, é um pipe (FIFO)\n"},
        {"--arquivo /dev/zero", com(confrontar, "/dev/zero"), 2, "zero: não é um arquivo comum, é um dispositivo\n"},
        {"--arquivo a socket", com(confrontar, soquete), 2, "socket.txt: não é um arquivo comum, é um socket\n"},
        {"--arquivo a folder", com(confrontar, pasta.string()), 2,
         pasta.filename().string() + ": não é um arquivo comum, é uma pasta\n"},
        {"--senha-arquivo a pipe", com(verificar, fifo), 64,
         senhaIlegivel + fifo + ": não é um arquivo comum, é um pipe (FIFO)\n"},
        {"--senha-arquivo /dev/zero", com(verificar, "/dev/zero"), 64,
         senhaIlegivel + "/dev/zero: não é um arquivo comum, é um dispositivo\n"},
        {"--senha-arquivo a socket", com(verificar, soquete), 64,
         senhaIlegivel + soquete + ": não é um arquivo comum, é um socket\n"},
        {"--senha-arquivo a folder", com(verificar, pasta.string()), 64,
         senhaIlegivel + pasta.string() + ": não é um arquivo comum, é uma pasta\n"},
        {"--senha-arquivo of more than 4 KiB", com(verificar, grande), 64,
         senhaIlegivel + grande + ": maior que 4 KiB: não foi lido\n"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const Execucao e = Rodar(c.args, {{"VERIFICAECF_SENHA", "x"}}, {}, 20);
        EXPECT_EQ(e.status, c.status) << e.err;
        EXPECT_EQ(e.err, c.mensagem);
        EXPECT_EQ(e.out, "");
    }
    close(s);
    std::filesystem::remove_all(pasta);
}

// corrigir --pelo-arquivo reads only a regular file too, refused after the connection and before
// anything is read from the database or written.
TEST_F(Cli, CorrigirPeloArquivoSoDeArquivoComum) {
    const std::string fifo = testing::TempDir() + "pelo-arquivo-" + std::to_string(getpid()) + ".txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::string> args = {"corrigir",   "--serie",        DR,   "--data",
                                     "2017-01-13", "--pelo-arquivo", fifo, "--simular"};
    const auto c = Conexao();
    args.insert(args.end(), c.begin(), c.end());
    const Execucao e = Rodar(args, {{"VERIFICAECF_SENHA", Servidor().senha}}, {}, 20);
    EXPECT_EQ(e.status, 2) << e.err;
    EXPECT_EQ(e.err, std::filesystem::path(fifo).filename().string() + ": não é um arquivo comum, é um pipe (FIFO)\n");
    EXPECT_EQ(e.out, "");
    std::remove(fifo.c_str());
}

// corrigir --pelo-arquivo on DR's 13/01: exactly the item values the generator changed, back to the
// printer's, each on its own row, through the same preview, transaction and record as corrigir; the
// record names the file and its SHA-256; the day then agrees, and desfazer puts the values back.
// On BE's 13/01 the lost coupon and items are listed and not created.
TEST_F(CliCorrecao, PeloArquivoGravaSoOsValoresQueOGeradorMudou) {
    const DiaDoDemo& dia = M.DoCaso("diferencas_em_tudo");
    const std::string arquivo = CaminhoNoProjeto(M.DaImpressora(dia.serie).arquivo);
    const std::vector<std::string> args = {"corrigir", "--serie",        dia.serie, "--data",
                                           dia.data,   "--pelo-arquivo", arquivo};
    const auto antes = ColunasDosItens(banco);
    auto simular = args;
    simular.insert(simular.end(), {"--simular"});
    const Execucao texto = ComRegistros(simular);
    EXPECT_EQ(texto.status, 1) << texto.err;
    EXPECT_EQ(texto.out.rfind("Correção do ECF " + dia.serie + " em " + dia.DataBrasileira() + " (" + dia.regra +
                                  ") pelo arquivo " + arquivo + "\n",
                              0),
              0u)
        << texto.out;
    EXPECT_NE(texto.out.find("Simulação: nada foi gravado."), std::string::npos);
    EXPECT_EQ(ColunasDosItens(banco), antes);

    auto aplicar = args;
    aplicar.insert(aplicar.end(), {"--aplicar", "--formato", "json"});
    const Execucao feito = ComRegistros(aplicar);
    ASSERT_EQ(feito.status, 0) << feito.err;
    const auto j = nlohmann::json::parse(feito.out);
    EXPECT_EQ(j.at("situacao"), "aplicada");
    const auto depois = ColunasDosItens(banco);
    ASSERT_EQ(depois.size(), antes.size());
    std::vector<std::string> mudaram;
    for (std::size_t i = 0; i < antes.size(); ++i)
        if (antes[i] != depois[i]) mudaram.push_back(antes[i] + " -> " + depois[i]);
    // idItem|valUn|valDesconto|valAcrecimo: each value the generator changed, from the database's
    // to the printer's, and no other: the surcharge and discount lost by 1,50 and the two prices too
    // high, the cancelled item's among them.
    std::map<int, std::vector<std::string>> semeadas;
    for (const AlteracaoNoDemo& a : dia.alteracoes) {
        auto& linha = semeadas.try_emplace(a.idItem, std::vector<std::string>{std::to_string(a.idItem), "", "", ""})
                          .first->second;
        const std::size_t coluna = a.coluna == "valUn" ? 1 : a.coluna == "valDesconto" ? 2 : 3;
        linha[coluna] =
            Ponto(a.impressora) + (coluna == 1 ? "00" : "") + "/" + Ponto(a.banco) + (coluna == 1 ? "00" : "");
    }
    const auto separar = [](const std::string& linha) {
        std::vector<std::string> c;
        std::istringstream in(linha);
        for (std::string campo; std::getline(in, campo, '|');) c.push_back(campo);
        return c;
    };
    std::vector<std::string> esperadas;
    for (std::size_t i = 0; i < antes.size(); ++i) {
        const auto campos = separar(antes[i]);
        const auto s = semeadas.find(std::stoi(campos[0]));
        if (s == semeadas.end()) continue;
        std::vector<std::string> corrigida = campos;
        for (std::size_t k = 1; k < 4; ++k)
            if (!s->second[k].empty()) {
                const std::size_t barra = s->second[k].find('/');
                EXPECT_EQ(campos[k], s->second[k].substr(barra + 1)) << antes[i];
                corrigida[k] = s->second[k].substr(0, barra);
            }
        esperadas.push_back(antes[i] + " -> " + corrigida[0] + "|" + corrigida[1] + "|" + corrigida[2] + "|" +
                            corrigida[3]);
    }
    EXPECT_EQ(esperadas.size(), semeadas.size());
    EXPECT_EQ(mudaram, esperadas);
    EXPECT_EQ(Programa({"verificar", "--serie", dia.serie, "--data", dia.data}).status, 0);
    // The item rows now hold the printer's values: nothing differs. The coupons' stored totals,
    // which no correction writes, still hold the database's, listed apart, as the preview said.
    ASSERT_FALSE(dia.totaisGuardados.empty());
    const TotalGuardadoNoDemo& guardado = dia.totaisGuardados.front();
    EXPECT_EQ(texto.out.find("Continua diferente depois da correção: cupom COO " + std::to_string(guardado.coo) +
                             ": total guardado do cupom " + TextoEmDuasCasas(guardado.impressora) + " no arquivo, " +
                             TextoEmDuasCasas(guardado.banco) + " no banco") != std::string::npos,
              !EsquemaMinimo())
        << texto.out;
    const Execucao depoisDoConfronto =
        Programa({"confrontar", "--arquivo", arquivo, "--de", dia.data, "--ate", dia.data, "--formato", "json"});
    EXPECT_EQ(depoisDoConfronto.status, 0);
    const auto confrontoDepois = nlohmann::json::parse(depoisDoConfronto.out);
    EXPECT_EQ(Achados(confrontoDepois), std::vector<std::string>{});
    EXPECT_EQ(Achados(confrontoDepois, "totais_guardados"),
              EsquemaMinimo() ? std::vector<std::string>{} : TotaisGuardadosSemeados(dia));
    EXPECT_EQ(confrontoDepois.at("sem_colunas"),
              EsquemaMinimo() ? nlohmann::json({"itens.numItem", "movimentacao.valTotal"}) : nlohmann::json::array());

    const RegistroDeCorrecao registro = LerRegistro(Pasta(), j.at("registro").at("id"));
    EXPECT_EQ(NomeDoTipo(registro), "pelo arquivo");
    EXPECT_EQ(registro.plano.arquivoEcf, arquivo);
    EXPECT_EQ(registro.plano.sha256ArquivoEcf, Sha256DoArquivo(arquivo));
    EXPECT_EQ(registro.plano.sha256ArquivoEcf.size(), 64u);
    const Execucao desfazer = ComRegistros({"desfazer", registro.id});
    EXPECT_EQ(desfazer.status, 0) << desfazer.err;
    EXPECT_EQ(ColunasDosItens(banco), antes);

    // Only what is missing differs: nothing to write, and the missing rows said.
    const DiaDoDemo& faltando = M.DoCaso("cupons_faltando");
    ASSERT_FALSE(faltando.cuponsPerdidos.empty());
    const std::string be = CaminhoNoProjeto(M.DaImpressora(faltando.serie).arquivo);
    const Execucao faltam = ComRegistros({"corrigir", "--serie", faltando.serie, "--data", faltando.data,
                                          "--pelo-arquivo", be, "--simular"});
    EXPECT_EQ(faltam.status, 4);
    EXPECT_NE(faltam.out.find("Nenhum valor de item do banco difere do arquivo da impressora: nada a gravar.\n"
                              "Falta no banco o cupom COO " +
                              std::to_string(faltando.cuponsPerdidos[0].coo) + " (CCF " +
                              std::to_string(faltando.cuponsPerdidos[0].ccf) + "): não é criado.\n"),
              std::string::npos)
        << faltam.out;
    // The reduction the database lacks: nothing to correct; a day the file does not have (the store
    // closed): an error.
    const DiaDoDemo& perdida = M.DoCaso("reducao_perdida");
    ASSERT_EQ(perdida.serie, faltando.serie);
    EXPECT_EQ(ComRegistros({"corrigir", "--serie", perdida.serie, "--data", perdida.data, "--pelo-arquivo", be,
                            "--simular"})
                  .status,
              1);
    const std::string fechado = M.fechados.back();
    const Execucao semDia =
        ComRegistros({"corrigir", "--serie", faltando.serie, "--data", fechado, "--pelo-arquivo", be, "--simular"});
    EXPECT_EQ(semDia.status, 2);
    EXPECT_NE(semDia.err.find("o arquivo não tem Redução Z do ECF " + faltando.serie + " em " + fechado.substr(8, 2) +
                              "/" + fechado.substr(5, 2) + "/" + fechado.substr(0, 4)),
              std::string::npos)
        << semDia.err;
    EXPECT_EQ(ColunasDosItens(banco), antes);
    EXPECT_EQ(LerPasta(Pasta()).registros.size(), 1u);

    // The file's name and digest are sealed with the record: changed by hand, the record says so.
    const std::string caminho = Pasta() + "/" + registro.id + ".json";
    std::ifstream lido(caminho);
    std::string conteudo((std::istreambuf_iterator<char>(lido)), std::istreambuf_iterator<char>());
    lido.close();
    const std::size_t onde = conteudo.find(registro.plano.sha256ArquivoEcf);
    ASSERT_NE(onde, std::string::npos);
    conteudo.replace(onde, 1, conteudo[onde] == '0' ? "1" : "0");
    std::ofstream(caminho) << conteudo;
    EXPECT_EQ(LerRegistro(Pasta(), registro.id).selo, SeloDoRegistro::Alterado);
}

// The issue's day at the command line: one coupon of subtotal 20,00 with a discount of 1,00 on it
// and two items of 10,00, the database holding 0,50 of discount on each. It agrees with its
// reduction, the file names nothing and the correction writes nothing; with the discount lost in
// the database, the coupon's discount is the finding and the correction writes it back in shares.
TEST_F(CliCorrecao, DescontoNoSubtotalConfrontadoECorrigidoPeloArquivo) {
    const std::string serie = "SB000000000000000001";
    // The promised columns, and the coupon's stored total and the items' numbers where the tables have them.
    const bool opcionais = !EsquemaMinimo();
    banco.Executar(
        "INSERT INTO reducoes (idEcf, numFabricacao, dtMovimento, CRZ, COO, gt, gtInicial) VALUES "
        "(99, '" +
        serie + "', '2017-01-12', 1, 10, 0, 0), (99, '" + serie +
        "', '2017-01-13', 2, 20, 20, 0);"
        "INSERT INTO totalizadores (idReducao, codTotalizador, valor) SELECT idReducao, 'DT', 1.00 FROM reducoes "
        "WHERE numFabricacao = '" +
        serie +
        "' AND CRZ = 2;"
        "INSERT INTO movimentacao (tpNota, numFabricacao, numNF, CCF, stMov" +
        (opcionais ? ", valTotal" : "") +
        ") VALUES "
        "('CF', '" +
        serie + "', 11, 1, 'E'" + (opcionais ? ", 19.00" : "") +
        ");"
        "INSERT INTO itens (idMovimentacao, idProduto, qtde, valUn, valAcrecimo, valDesconto, subTotal, cancelado" +
        (opcionais ? ", numItem" : "") + ") SELECT idMovimentacao, n, 1, 10, 0, 0.50, 10, 'N'" +
        (opcionais ? ", n" : "") + " FROM movimentacao, (SELECT 1 AS n UNION SELECT 2) AS d WHERE numFabricacao = '" +
        serie + "' ORDER BY n");
    const std::string arquivo = pasta + "/" + serie + ".txt";
    {
        RegistroE01 e01;
        e01.numeroFabricacao = serie;
        EscritorEcf escritor(arquivo, e01);
        const auto dia = [](unsigned d) {
            return std::chrono::year(2017) / std::chrono::January / std::chrono::day(d);
        };
        escritor.Escrever(RegistroE12{1, 1, 10, 1, dia(12), dia(12), std::nullopt, Currency(), 'N'});
        escritor.Escrever(RegistroE12{1, 2, 20, 1, dia(13), dia(13), std::nullopt, Currency::FromCount(200000), 'N'});
        escritor.Escrever(RegistroE13{1, 2, "DT", Currency::FromCount(10000)});
        escritor.Escrever(RegistroE14{1,
                                      1,
                                      11,
                                      dia(13),
                                      Currency::FromCount(200000),
                                      Currency::FromCount(10000),
                                      'V',
                                      {},
                                      ' ',
                                      Currency::FromCount(190000),
                                      false,
                                      {},
                                      'D',
                                      "",
                                      ""});
        for (int n = 1; n <= 2; ++n)
            escritor.Escrever(RegistroE15{1,
                                          11,
                                          1,
                                          n,
                                          std::to_string(n),
                                          "PRODUTO",
                                          {1000, 3},
                                          "UN",
                                          {1000, 2},
                                          {},
                                          {},
                                          Currency::FromCount(100000),
                                          "01T1800",
                                          'N',
                                          {},
                                          {},
                                          {},
                                          'A',
                                          ' '});
        escritor.Fechar();
    }
    const std::vector<std::string> verificar = {"verificar", "--serie", serie, "--data", "2017-01-13"};
    const std::vector<std::string> corrigir = {"corrigir",   "--serie",        serie,  "--data",
                                               "2017-01-13", "--pelo-arquivo", arquivo};
    const auto aplicar = [&] {
        auto a = corrigir;
        a.push_back("--aplicar");
        return ComRegistros(a);
    };
    const auto descontos = [&] {
        return banco.Linhas("SELECT valDesconto FROM itens i JOIN movimentacao m USING (idMovimentacao) "
                            "WHERE m.numFabricacao = '" +
                            serie + "' ORDER BY idItem");
    };

    EXPECT_EQ(Programa(verificar).status, 0);
    const Execucao confere = Programa({"confrontar", "--arquivo", arquivo});
    EXPECT_EQ(confere.status, 0) << confere.out;
    EXPECT_NE(confere.out.find("2 reduções confrontadas: 2 conferem, 0 com diferenças; 0 achados.\n"),
              std::string::npos)
        << confere.out;
    const Execucao nada = aplicar();
    EXPECT_EQ(nada.status, 0);
    EXPECT_EQ(nada.out, "Dados Ok\n");
    EXPECT_EQ(descontos(), (std::vector<std::string>{"0.50", "0.50"}));
    EXPECT_EQ(Programa(verificar).status, 0);

    banco.Executar("UPDATE itens i JOIN movimentacao m USING (idMovimentacao) SET i.valDesconto = 0 "
                   "WHERE m.numFabricacao = '" +
                   serie + "'");
    EXPECT_EQ(Programa(verificar).status, 1);
    const Execucao difere = Programa({"confrontar", "--arquivo", arquivo, "--formato", "json"});
    EXPECT_EQ(difere.status, 1);
    EXPECT_EQ(Achados(nlohmann::json::parse(difere.out)),
              std::vector<std::string>{
                  "SB 2 2017-01-13 desconto no subtotal 11 1 -: 1.00 | 0.00 [0.00 0.00 1.00 0.00 -1.00]"});
    auto simular = corrigir;
    simular.push_back("--simular");
    const Execucao previa = ComRegistros(simular);
    EXPECT_NE(previa.out.find(
                  "cupom COO 11: desconto no subtotal 1,00 no arquivo, 0,00 nos itens: os itens do cupom passam a "
                  "somar o do arquivo"),
              std::string::npos)
        << previa.out;
    EXPECT_EQ(aplicar().status, 0);
    EXPECT_EQ(descontos(), (std::vector<std::string>{"0.50", "0.50"}));
    EXPECT_EQ(Programa(verificar).status, 0);
    EXPECT_EQ(Programa({"confrontar", "--arquivo", arquivo}).status, 0);
}

// --forcar, the seed's writes on purpose: only where the plan writes nothing. Where the plan makes
// the day agree it refuses (exit 4); where the seed's rule leaves totals differing, its preview says
// so first; where that rule meets a NULL it ends in the conversion error with nothing written.
TEST_F(CliCorrecao, ForcarSoOndeOPlanoNaoGrava) {
    const auto antes = ColunasDosItens(banco);
    const Execucao dispensado =
        ComRegistros({"corrigir", "--serie", DR, "--data", "2017-01-13", "--forcar", "--aplicar"});
    EXPECT_EQ(dispensado.status, 4) << dispensado.err;
    EXPECT_NE(dispensado.out.find("--forcar não vale aqui: sem ele, o plano acima faz os cinco totais conferirem. Nada "
                                  "foi gravado.\n"),
              std::string::npos)
        << dispensado.out;
    EXPECT_NE(dispensado.out.find("480             98     108  preço unitário          4,69 → 3,79"), std::string::npos)
        << dispensado.out;
    const Execucao semNada = ComRegistros({"corrigir", "--serie", BE, "--data", "2017-01-28", "--iat", "truncamento",
                                           "--forcar", "--aplicar", "--formato", "json"});
    EXPECT_EQ(semNada.status, 4) << semNada.err;
    EXPECT_EQ(nlohmann::json::parse(semNada.out).at("recusa"), "nenhum_item");
    EXPECT_EQ(ColunasDosItens(banco), antes);
    EXPECT_FALSE(std::filesystem::exists(Pasta()));

    const Execucao forcada =
        ComRegistros({"corrigir", "--serie", DR, "--data", "2017-01-24", "--forcar", "--aplicar", "--formato", "json"});
    ASSERT_EQ(forcada.status, 0) << forcada.err;
    const auto j = nlohmann::json::parse(forcada.out);
    EXPECT_EQ(j.at("situacao"), "aplicada");
    EXPECT_TRUE(j.at("forcada").get<bool>());
    EXPECT_EQ(j.at("continuam_diferentes"), nlohmann::json::array({"vb", "liquido"}));
    EXPECT_EQ(j.at("avisos").at(0), "Depois desta correção continuam diferentes: VB em -0,13 e Líquido em -0,13.");
    EXPECT_EQ(banco.Valor("SELECT valUn FROM itens WHERE idItem = 1690"), "39.7300");
    EXPECT_EQ(ComRegistros({"desfazer", j.at("registro").at("id").get<std::string>()}).status, 0);
    EXPECT_EQ(ColunasDosItens(banco), antes);

    // The seed's first row for the missing coupons' sales holds a NULL price.
    banco.Executar("UPDATE itens SET valUn = NULL WHERE idItem = 538");
    const Execucao nulo = ComRegistros({"corrigir", "--serie", BE, "--data", "2017-01-13", "--iat", "truncamento",
                                        "--forcar", "--aplicar"});
    EXPECT_EQ(nulo.status, 2) << nulo.out;
    EXPECT_EQ(nulo.err, "Could not convert variant of type (Null) into type (Currency)\n");
    // Without it, why nothing is written, and no --forcar offered.
    const Execucao semForcar =
        ComRegistros({"corrigir", "--serie", BE, "--data", "2017-01-13", "--iat", "truncamento", "--aplicar"});
    EXPECT_EQ(semForcar.status, 4) << semForcar.err;
    EXPECT_NE(semForcar.out.find("Nada a gravar: parte da diferença é de cupons que faltam na base"), std::string::npos)
        << semForcar.out;
    EXPECT_EQ(semForcar.out.find("--forcar"), std::string::npos) << semForcar.out;
}

// Forty generated worlds, weighed items of three-decimal quantities and NULL columns among them:
// every printer-day that differs by its printer's rule goes through `corrigir --aplicar`. What it
// writes makes all five totals agree, and a second run finds "Dados Ok"; where it writes nothing it
// says why, ends with exit 4 and leaves every row as it was.
TEST_F(CliCorrecao, DiasGeradosConferemDepoisOuDizemPorque) {
    int dias = 0, diferem = 0, gravados = 0;
    std::map<std::string, int> recusas;
    for (std::uint64_t semente = 1; semente <= 40; ++semente) {
        banco.Executar("SET foreign_key_checks = 0; DROP TABLE itens, movimentacao, totalizadores, reducoes; "
                       "SET foreign_key_checks = 1");
        banco.CriarTabelas();
        FonteEmMemoria tabelas;
        const std::vector<DiaDoMundo> mundo = GerarMundo(tabelas, semente);
        CarregarTabelas(banco, tabelas);
        for (const DiaDoMundo& d : mundo) {
            ++dias;
            const std::string data = TextoIso(d.dia.dia);
            SCOPED_TRACE(d.dia.serie + " " + data + " " + NomeDaRegra(d.regra) + ": " + d.falha);
            const Pedido pedido{d.dia, d.regra, false};
            if (Verificar(fonte, pedido).TodosIguais()) continue;
            ++diferem;
            const auto antes = ColunasDosItens(banco);
            const std::vector<std::string> args{"corrigir",
                                                "--serie",
                                                d.dia.serie,
                                                "--data",
                                                data,
                                                "--iat",
                                                d.regra == Regra::Truncamento ? "truncamento" : "arredondamento",
                                                "--aplicar",
                                                "--formato",
                                                "json"};
            const Execucao e = ComRegistros(args);
            ASSERT_TRUE(e.status == 0 || e.status == 4) << e.status << "\n" << e.out << e.err;
            const auto j = nlohmann::json::parse(e.out);
            if (e.status == 0) {
                ++gravados;
                EXPECT_EQ(j.at("situacao"), "aplicada");
                EXPECT_TRUE(j.at("continuam_diferentes").empty()) << j.at("continuam_diferentes");
                EXPECT_TRUE(Verificar(fonte, pedido).TodosIguais());
                const Execucao outra = ComRegistros(args);
                EXPECT_EQ(outra.status, 0) << outra.out;
                EXPECT_EQ(nlohmann::json::parse(outra.out).at("situacao"), "dados ok");
            } else {
                EXPECT_EQ(j.at("situacao"), "nada a gravar");
                ASSERT_TRUE(j.at("motivo").is_string()) << e.out;
                ++recusas[j.at("recusa").get<std::string>()];
                EXPECT_EQ(ColunasDosItens(banco), antes);
            }
        }
    }
    std::string porque;
    for (const auto& [recusa, n] : recusas) porque += " " + recusa + " " + std::to_string(n);
    std::cout << dias << " dias, " << diferem << " diferem, " << gravados << " gravados (todos conferem depois), "
              << diferem - gravados << " sem gravar:" << porque << "\n";
    // Enough of each kind to mean something.
    EXPECT_GE(diferem, 80);
    EXPECT_GE(gravados, 30);
    EXPECT_GE(diferem - gravados, 20);
}

// ---- The commands in-process: ExecutarCli, as the program's main calls it ----

struct NoProcesso {
    int status = -1;
    std::string out, err;
    int senhas = 0;  // how many times the password was asked for
};

// ExecutarCli with `args` and the test server's password, on string streams; `terminal`: the
// error output taken for a terminal.
NoProcesso ExecutarNoProcesso(const std::vector<std::string>& args, bool terminal = false) {
    std::vector<std::string> argumentos = {"verificaecf-cli"};
    argumentos.insert(argumentos.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argumentos) argv.push_back(a.data());
    argv.push_back(nullptr);
    NoProcesso r;
    std::ostringstream out, err;
    const Terminal t{[&r](const std::optional<std::string>&) {
                         ++r.senhas;
                         return Servidor().senha;
                     },
                     terminal};
    r.status = ExecutarCli(static_cast<int>(argumentos.size()), argv.data(), out, err, t);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// The library is the program: each command writes in-process what the process writes, byte for
// byte, with the same status, and asks for the password once, only where it connects.
TEST_F(CliCorrecao, NoProcessoEscreveOQueOProgramaEscreve) {
    const std::string arquivo = CaminhoNoProjeto(std::string("demo/") + DR + "_201701.txt");
    const std::vector<std::string> dia = {"--serie", DR, "--data", "2017-01-13"};
    const auto com = [](std::vector<std::string> a, const std::vector<std::string>& mais) {
        a.insert(a.end(), mais.begin(), mais.end());
        return a;
    };
    const struct {
        const char* caso;
        std::vector<std::string> args;
        int senhas;
    } casos[] = {
        {"verificar", com({"verificar"}, dia), 1},
        {"verificar --detalhes as JSON", com({"verificar", "--detalhes", "--formato", "json"}, dia), 1},
        {"verificar a day without a reduction", {"verificar", "--serie", DR, "--data", "2017-02-20"}, 1},
        {"periodo as CSV",
         {"periodo", "--de", "2017-01-01", "--ate", "2017-01-31", "--formato", "csv", "--conexoes", "2"},
         1},
        {"periodo of one printer", {"periodo", "--de", "2017-01-10", "--ate", "2017-01-16", "--serie", BE}, 1},
        {"corrigir --simular", com({"corrigir", "--simular"}, dia), 1},
        {"corrigir --simular as JSON", com({"corrigir", "--simular", "--formato", "json"}, dia), 1},
        {"corrigir --forcar --simular", com({"corrigir", "--forcar", "--simular", "--iat", "truncamento"}, dia), 1},
        {"corrigir --pelo-arquivo --simular", com({"corrigir", "--simular", "--pelo-arquivo", arquivo}, dia), 1},
        {"confrontar", {"confrontar", "--arquivo", arquivo, "--de", "2017-01-12", "--ate", "2017-01-14"}, 1},
        {"esquema", {"esquema"}, 1},
        {"correcoes, with no connection", {"correcoes"}, 0},
        {"desfazer of no record", {"desfazer", "20170113-000000"}, 0},
        {"confrontar of no file", {"confrontar", "--arquivo", "/nao/existe.txt"}, 0},
        {"a usage error", {"verificar", "--serie", DR}, 0},
        {"help", {"corrigir", "--help"}, 0},
    };
    const char* antes = std::getenv("XDG_DATA_HOME");
    const std::optional<std::string> dados = antes ? std::optional<std::string>(antes) : std::nullopt;
    setenv("XDG_DATA_HOME", pasta.c_str(), 1);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const bool conecta = c.senhas > 0;
        std::vector<std::string> args = c.args;
        if (conecta) args = com(args, Conexao());
        const Execucao processo = conecta ? ComRegistros(c.args) : Rodar(c.args, {{"XDG_DATA_HOME", pasta}});
        const NoProcesso e = ExecutarNoProcesso(args);
        EXPECT_EQ(e.status, processo.status) << e.err;
        EXPECT_EQ(e.out, processo.out);
        EXPECT_EQ(e.err, processo.err);
        EXPECT_EQ(e.senhas, c.senhas);
        EXPECT_FALSE(e.out.empty() && e.err.empty());
    }
    dados ? setenv("XDG_DATA_HOME", dados->c_str(), 1) : unsetenv("XDG_DATA_HOME");
    EXPECT_FALSE(std::filesystem::exists(Pasta())) << "a simulation wrote a record";
}

// On a terminal the period and the confrontation rewrite one progress line on the error output,
// and clear it before each row and at the end; elsewhere the error output stays empty.
TEST_F(Cli, NoProcessoProgressoSoNoTerminal) {
    const std::string arquivo = CaminhoNoProjeto(std::string("demo/") + DR + "_201701.txt");
    for (const std::vector<std::string>& comando :
         {std::vector<std::string>{"periodo", "--de", "2017-01-01", "--ate", "2017-01-31"},
          std::vector<std::string>{"confrontar", "--arquivo", arquivo}}) {
        SCOPED_TRACE(comando[0]);
        std::vector<std::string> args = comando;
        const auto c = Conexao();
        args.insert(args.end(), c.begin(), c.end());
        const NoProcesso sem = ExecutarNoProcesso(args, false);
        const NoProcesso com = ExecutarNoProcesso(args, true);
        EXPECT_EQ(sem.err, "");
        EXPECT_EQ(com.out, sem.out);
        EXPECT_EQ(com.status, sem.status);
        ASSERT_NE(com.err.find(" dias, "), std::string::npos) << com.err;
        EXPECT_EQ(com.err.rfind("\r", 0), 0u) << com.err;
        // The last thing written is the line cleared.
        ASSERT_GE(com.err.size(), 4u);
        EXPECT_EQ(com.err.substr(com.err.size() - 4), "\r\x1b[K");
    }
}
