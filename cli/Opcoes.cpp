#include "Opcoes.h"

#include <iostream>

#include <CLI/CLI.hpp>

#include "Porta.h"
#include "Versao.h"

std::optional<std::chrono::year_month_day> DataIso(const std::string& t) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (t[i] < '0' || t[i] > '9') return std::nullopt;
    const std::chrono::year_month_day d{std::chrono::year(std::stoi(t.substr(0, 4))),
                                        std::chrono::month(static_cast<unsigned>(std::stoi(t.substr(5, 2)))),
                                        std::chrono::day(static_cast<unsigned>(std::stoi(t.substr(8, 2))))};
    if (!d.ok()) return std::nullopt;
    return d;
}

namespace {

const CLI::Validator kData(
    [](std::string& t) { return DataIso(t) ? std::string() : "data inválida: " + t + " (use AAAA-MM-DD)"; },
    "");

// The port with the window's grammar for whole numbers, but a port the window would quietly
// replace by 3306 is refused here: a script's typo must not reach another server.
const CLI::Validator kPorta(
    [](std::string& t) {
        int p = 0;
        return LerInteiro32(t, p) && p >= 1 && p <= 65535 ? std::string()
                                                           : "porta inválida: " + t + " (de 1 a 65535)";
    },
    "");

const char* const kAjudaFormato =
    "texto: uma tabela alinhada, valores como a janela os escreve; "
    "csv: RFC 4180 com ';' entre os campos e vírgula decimal, como as planilhas brasileiras o abrem, "
    "uma linha de cabeçalho e uma por impressora-dia; "
    "json: os mesmos campos, valores como texto decimal exato";

const char* const kSaida =
    "Saída: 0 quando toda impressora-dia confere e nenhum cupom falta; 1 quando alguma diverge, tem "
    "cupons faltando ou não tem redução (\"sem redução\"); 2 num erro (a mensagem na saída de erro); "
    "64 num erro de uso. A senha vem de VERIFICAECF_SENHA, de --senha-arquivo (a primeira linha), de uma "
    "pergunta sem eco quando a entrada é um terminal, ou da senha padrão da janela; nunca da linha de "
    "comando. Nada é gravado no banco.";

struct Campos {
    std::string iat, formato = "texto", porta = "3306", de, ate;
    std::vector<std::string> series;
    std::string senha;
};

void OpcoesDeConexao(CLI::App& c, Opcoes& o, Campos& f) {
    c.add_option("--host", o.conexao.host, "servidor MariaDB, sempre por TCP")->type_name("HOST")->capture_default_str();
    c.add_option("--porta", f.porta, "porta TCP do servidor, de 1 a 65535")->check(kPorta)->type_name("PORTA")->capture_default_str();
    c.add_option("--usuario", o.conexao.usuario, "usuário do banco")->type_name("NOME")->capture_default_str();
    c.add_option("--banco", o.conexao.banco, "banco de dados")->type_name("BANCO")->capture_default_str();
    c.add_option("--senha-arquivo", o.conexao.senhaArquivo, "arquivo cuja primeira linha é a senha")->type_name("ARQUIVO");
    // Accepted only to refuse it with a reason: a password on the command line is public.
    c.add_option("--senha", f.senha)->group("");
    c.add_option("--formato", f.formato, kAjudaFormato)
        ->check(CLI::IsMember({"texto", "csv", "json"}))
        ->type_name("FORMATO")
        ->capture_default_str();
}

ModoIat Modo(const std::string& t) {
    return t == "truncamento" ? ModoIat::Truncamento : t == "auto" ? ModoIat::Automatico : ModoIat::Arredondamento;
}

}  // namespace

std::variant<Opcoes, int> LerOpcoes(int argc, char** argv) {
    Opcoes o;
    Campos f;
    bool cupons = false;
    CLI::App app("Confere as vendas de uma impressora fiscal (ECF) no banco do PDV com a sua Redução Z.",
                 "verificaecf-cli");
    app.option_defaults()->group("Opções");
    app.set_help_flag("-h,--help", "mostra esta ajuda e sai");
    app.set_version_flag("--version", std::string("verificaecf-cli ") + kVersao, "mostra a versão e sai");
    app.require_subcommand(1);
    app.footer(kSaida);
    app.get_formatter()->label("Usage", "Uso");
    app.get_formatter()->label("OPTIONS", "OPÇÕES");
    app.get_formatter()->label("SUBCOMMAND", "COMANDO");
    app.get_formatter()->label("SUBCOMMANDS", "COMANDOS");
    app.get_formatter()->label("REQUIRED", "(obrigatória)");
    app.get_formatter()->column_width(30);
    app.failure_message([](const CLI::App*, const CLI::Error& e) {
        return std::string("verificaecf-cli: ") + e.what() + "\nUse --help para ver as opções.\n";
    });

    CLI::App* verificar = app.add_subcommand("verificar", "confere uma impressora-dia, como \"Filtrar\" na janela");
    verificar->add_option("--serie", f.series, "número de fabricação da impressora")
        ->required()
        ->expected(1)
        ->type_name("SÉRIE");
    verificar->add_option("--data", f.de, "o dia")->required()->check(kData)->type_name("AAAA-MM-DD");
    f.iat = "arredondamento";
    verificar->add_option("--iat", f.iat, "regra dos itens; auto: as duas, e diz qual confere")
        ->check(CLI::IsMember({"arredondamento", "truncamento", "auto"}))
        ->type_name("REGRA")
        ->capture_default_str();
    verificar->add_flag("--cupons", cupons, "procura cupons (CCF) faltando, como \"Cupons Faltando\"");
    OpcoesDeConexao(*verificar, o, f);
    verificar->footer(kSaida);
    verificar->group("Comandos");
    verificar->get_help_ptr()->group("Opções");

    CLI::App* periodo = app.add_subcommand(
        "periodo", "confere toda redução (impressora, dia) de um período; um dia sem redução entre dois "
                   "que têm uma sai como \"sem redução\"");
    periodo->add_option("--de", f.de, "primeiro dia")->required()->check(kData)->type_name("AAAA-MM-DD");
    periodo->add_option("--ate", f.ate, "último dia")->required()->check(kData)->type_name("AAAA-MM-DD");
    periodo->add_option("--serie", f.series, "só esta impressora (repetível); sem ela, todas")->type_name("SÉRIE");
    std::string iatPeriodo = "auto";
    periodo->add_option("--iat", iatPeriodo,
                        "regra dos itens; auto: as duas, diz qual confere em cada dia e a regra provável "
                        "de cada impressora")
        ->check(CLI::IsMember({"arredondamento", "truncamento", "auto"}))
        ->type_name("REGRA")
        ->capture_default_str();
    periodo->add_flag("--cupons", cupons, "procura cupons (CCF) faltando, como \"Cupons Faltando\"");
    OpcoesDeConexao(*periodo, o, f);
    periodo->footer(kSaida);
    periodo->group("Comandos");
    periodo->get_help_ptr()->group("Opções");

    try {
        app.parse(argc, argv);
        if (!f.senha.empty() || periodo->count("--senha") || verificar->count("--senha"))
            throw CLI::ValidationError("--senha", "a senha não é aceita na linha de comando, onde qualquer usuário "
                                                  "a lê; use VERIFICAECF_SENHA ou --senha-arquivo");
        o.comando = periodo->parsed() ? Comando::Periodo : Comando::Verificar;
        o.pedido.iat = Modo(periodo->parsed() ? iatPeriodo : f.iat);
        o.pedido.cupons = cupons;
        o.pedido.series = f.series;
        o.pedido.de = *DataIso(f.de);
        o.pedido.ate = o.comando == Comando::Periodo ? *DataIso(f.ate) : o.pedido.de;
        if (std::chrono::sys_days(o.pedido.de) > std::chrono::sys_days(o.pedido.ate))
            throw CLI::ValidationError("--de", "--de (" + f.de + ") é depois de --ate (" + f.ate + ")");
        LerInteiro32(f.porta, o.conexao.porta);
        o.formato = f.formato == "csv" ? Formato::Csv : f.formato == "json" ? Formato::Json : Formato::Texto;
    } catch (const CLI::ParseError& e) {
        const int status = app.exit(e);
        return status == 0 ? 0 : 64;
    }
    return o;
}
