/*
 * Describes the whole command line to CLI11 and turns argv into an Opcoes, or into an exit status
 * when help, the version or a usage error ends the run. LerOpcoes registers the subcommands, whose
 * options write either straight into the Opcoes or, where they need converting, as text into a
 * Campos. Validators check those texts during the parse, and the conversions after it rely on that
 * and dereference their results. Rules between options are checked last. Errors come out in
 * Portuguese with status 64, and leftover arguments are named only by position, since one may be a
 * password.
 */
#include "Opcoes.h"

#include <algorithm>
#include <charconv>
#include <ostream>

#include <CLI/CLI.hpp>

#include "Textos.h"
#include "Versao.h"

// Accepts exactly AAAA-MM-DD: "2024-2-3" fails on its length, and "2023-02-29" has the right shape
// but fails the calendar check at the end. An empty text gives nullopt too.
std::optional<std::chrono::year_month_day> DataIso(const std::string& t) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
    // The eight positions that are not dashes. Checking them first means std::stoi cannot throw
    // below, nor accept a blank or a sign, as it would in "+1".
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (t[i] < '0' || t[i] > '9') return std::nullopt;
    const std::chrono::year_month_day d{std::chrono::year(std::stoi(t.substr(0, 4))),
                                        std::chrono::month(static_cast<unsigned>(std::stoi(t.substr(5, 2)))),
                                        std::chrono::day(static_cast<unsigned>(std::stoi(t.substr(8, 2))))};
    if (!d.ok()) return std::nullopt;
    return d;
}

namespace {

// By CLI11's convention an empty text means accepted and any other text is the error message. The
// date itself is left as typed and converted after the parse.
const CLI::Validator kData(
    [](std::string& t) { return DataIso(t) ? std::string() : "data inválida: " + t + " (use AAAA-MM-DD)"; }, "");

// Decimal digits only, from `menor` to `maior`: no sign, no blank, no other base.
std::optional<int> NumeroDecimal(const std::string& t, int menor, int maior) {
    // std::from_chars would take a leading minus, so the digits are checked beforehand; that check
    // also refuses an empty text.
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    int n = 0;
    // A number too large for an int, such as 99999999999, comes back as an error and not as a
    // wrapped value. Leading zeros are harmless: "0080" is 80.
    const auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (erro != std::errc() || fim != t.data() + t.size() || n < menor || n > maior) return std::nullopt;
    return n;
}

// A script's typo, or a hexadecimal number the window's field would read, must not reach another server.
std::optional<int> PortaDecimal(const std::string& t) { return NumeroDecimal(t, 1, 65535); }

// LerOpcoes dereferences PortaDecimal after the parse, which holds only because this validator ran
// the same function on the same text.
const CLI::Validator kPorta(
    [](std::string& t) {
        return PortaDecimal(t) ? std::string() : "porta inválida: " + t + " (só algarismos, de 1 a 65535)";
    },
    "");

// The serial number without the blanks around it, as the window reads it.
const CLI::Validator kSerie(
    [](std::string& t) {
        // This changes the text, so the validator has to be attached with transform(): under
        // check() CLI11 discards the change and the blanks would stay.
        t = SemBrancosNasPontas(t);
        return t.empty() ? "informe o número de fabricação do ECF" : "";
    },
    "");

// ASCII letters only, whatever the C runtime's locale.
std::string Minusculas(std::string t) {
    // Bytes outside A to Z, accented letters in UTF-8 among them, pass through unchanged.
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return t;
}

std::string Lista(const std::vector<std::string>& nomes) {
    std::string t;
    for (const std::string& n : nomes) t += (t.empty() ? "" : ", ") + n;
    return t;
}

// One of `opcoes`, whatever the case, or the start of only one of them: "trunc" is "truncamento".
CLI::Validator Escolha(std::vector<std::string> opcoes) {
    // A size above 1 means that a name already follows the brace, so the comma goes only between
    // names, as in "{texto,csv,json}".
    std::string descricao = "{";
    for (const std::string& o : opcoes) descricao += (descricao.size() > 1 ? "," : "") + o;
    return CLI::Validator(
        [opcoes](std::string& t) {
            // With arredondamento, truncamento and auto, "t" is enough for truncamento, "a" starts
            // two of them and is refused with both listed, and "au" is auto.
            const std::string dito = Minusculas(t);
            std::vector<std::string> comecam;
            for (const std::string& o : opcoes) {
                // A full name wins at once, even if it is also the start of a longer option, and
                // drops what was collected before it.
                if (o == dito) {
                    comecam = {o};
                    break;
                }
                // Every text starts with an empty one, so without this test an empty value would
                // count as the start of all the options.
                if (!dito.empty() && o.rfind(dito, 0) == 0) comecam.push_back(o);
            }
            if (comecam.size() == 1) {
                // Puts the full name in place of the abbreviation, so the code after the parse
                // compares full names only. This needs transform(), not check().
                t = comecam.front();
                return std::string();
            }
            return comecam.empty() ? "'" + t + "' não é uma das opções: " + Lista(opcoes)
                                   : "'" + t + "' é o começo de mais de uma opção: " + Lista(comecam);
        },
        descricao + "}");
}

// Said by the hidden option's validator and again by ErroEmPortugues, so the refusal reads the
// same by either way.
const char* const kRecusaDaSenha =
    "a senha não é aceita na linha de comando, onde qualquer usuário a lê; use VERIFICAECF_SENHA ou --senha-arquivo";

const char* const kAjudaFormato =
    "texto: uma tabela alinhada, valores como a janela os escreve; "
    "csv: RFC 4180 com ';' entre os campos e vírgula decimal, como as planilhas brasileiras o abrem, "
    "uma linha de cabeçalho e uma por impressora-dia; "
    "json: os mesmos campos, valores como texto decimal exato";

// Begins with a blank because it is joined to the end of the help footers.
const char* const kSenha =
    " A senha vem de VERIFICAECF_SENHA, de --senha-arquivo (a primeira linha), de uma "
    "pergunta sem eco quando a entrada é um terminal, ou da senha padrão da janela; nunca da linha de "
    "comando.";

// The footer of both verificar and periodo. The statuses in these footers are plain prose, not
// tied to any constant, so a change to an exit status has to be repeated here by hand.
const std::string kSaida =
    std::string("Saída: 0 quando toda impressora-dia confere e nenhum cupom falta ou a loja estava fechada "
                "(\"fechado\": nenhum cupom e nenhuma redução); 1 quando alguma diverge, tem cupons faltando ou tem "
                "cupons mas não tem redução (\"sem redução\"); 2 num erro (a mensagem na saída de erro); "
                "64 num erro de uso.") +
    kSenha + " Nada é gravado no banco.";

// Footer of the program's own help. It leaves out statuses 3 and 4, which only the footers of
// desfazer and corrigir explain.
const std::string kSaidaGeral =
    std::string("verificar e periodo só leem o banco: saída 0 quando toda impressora-dia confere e nenhum cupom "
                "falta (em periodo, também num dia \"fechado\"), 1 quando alguma diverge, tem cupons faltando ou não "
                "tem redução (\"sem redução\"). "
                "corrigir --aplicar e desfazer gravam itens, cada correção com um registro para desfazê-la. "
                "2 num erro (a mensagem na saída de erro); 64 num erro de uso.") +
    kSenha;

const std::string kSaidaCorrigir =
    std::string("Confere o dia como \"Filtrar\" e planeja a correção como \"Corrigir\" na janela: o plano só "
                "grava quando os cinco totais conferem depois dele. Saída: 0 com \"Dados Ok\" ou depois de --aplicar; "
                "1 quando há o que corrigir em --simular ou quando o dia não tem redução; 2 num erro (a mensagem na "
                "saída de erro; o estado do registro diz o que aconteceu); 4 quando os totais diferem e nada é "
                "gravado (o motivo na saída: a outra regra confere, faltam cupons, nenhum item pode receber a "
                "diferença, ela não cabe exatamente num preço unitário...); 64 num erro de uso. --aplicar grava sem "
                "perguntar, numa transação, com um registro em $XDG_DATA_HOME/verificaecf/correcoes para "
                "\"desfazer\".") +
    kSenha;

const std::string kSaidaDesfazer =
    std::string("Devolve os valores antigos de uma correção aplicada, numa transação, se cada item ainda tem o "
                "valor gravado. Um registro cujo selo não é desta instalação só é desfeito com --aceitar-sem-selo. "
                "Saída: 0 desfeita; 1 quando algum item mudou desde a correção (listados na saída "
                "de erro; nada é gravado); 2 num erro (outro servidor ou banco, correção não aplicada, registro "
                "inexistente, registro sem o selo desta instalação); 3 desfeita, mas o registro não pôde ser "
                "atualizado; 64 num erro de uso.") +
    kSenha;

const std::string kSaidaEsquema =
    std::string("Diz que tabelas e colunas a base tem, o que cada coluna opcional permite, os índices que fazem um "
                "período rápido ou lento e se itens tem chave primária. Saída: 0 com todas as colunas que o "
                "programa lê; 1 quando falta uma coluna opcional (um recurso fica sem ela, o resto funciona); 2 "
                "quando falta uma coluna de que o programa depende (ela é nomeada), ou num erro; 64 num erro de "
                "uso.") +
    kSenha + " Nada é gravado no banco.";

const std::string kSaidaConfrontar =
    std::string("Lê o arquivo eletrônico da impressora (Memória Fiscal e Fita-Detalhe, texto em posições fixas) e "
                "confronta cada redução dele com o banco: reduções pelo CRZ, cupons pelo COO, itens pelo número "
                "do item, cada achado com o quanto move cada total de \"Filtrar\". Saída: 0 quando nada difere; "
                "1 quando algo difere ou o arquivo não tem redução no período; 2 num erro (um arquivo ilegível: "
                "linha e campo na mensagem); 64 num erro de uso. Nada é gravado no banco.") +
    kSenha;

// Texts of the options that are converted after the parse. CLI11 keeps references to these
// members, so the object must live until the parse ends. The subcommands share them, which works
// because only one subcommand is accepted per run.
struct Campos {
    std::string iat, formato = "texto", porta = std::to_string(Destino().porta), de, ate;
    std::string tls = OpcaoDoModoTls(SegurancaDaConexao().modo);
    std::vector<std::string> series;
    // Only gives the hidden password options a place to bind to; their validator refuses whatever
    // value they get.
    std::string senha;
    // Apart from `series` because it is a single value, and empty means the serial number found in
    // the file.
    std::string serieDoArquivo;
    std::string conexoes;
};

// For each command that connects to the database. capture_default_str() copies the bound
// variable's value at the moment of the call, so the defaults in `o` and `f` must be in place
// before this runs.
void OpcoesDeConexao(CLI::App& c, Opcoes& o, Campos& f) {
    c.add_option("--host", o.conexao.host, "servidor MariaDB, sempre por TCP")
        ->type_name("HOST")
        ->capture_default_str();
    // Bound to a text and not to an int, so that PortaDecimal alone decides what a port is, and
    // not CLI11's own number reading.
    c.add_option("--porta", f.porta, "porta TCP do servidor, de 1 a 65535")
        ->check(kPorta)
        ->type_name("PORTA")
        ->capture_default_str();
    c.add_option("--usuario", o.conexao.usuario, "usuário do banco")->type_name("NOME")->capture_default_str();
    c.add_option("--banco", o.conexao.banco, "banco de dados")->type_name("BANCO")->capture_default_str();
    c.add_option("--senha-arquivo", o.senhaArquivo, "arquivo cuja primeira linha é a senha")->type_name("ARQUIVO");
    // The transform leaves the full name of the mode in f.tls, the form LerOpcoes hands to
    // ModoTlsDaOpcao.
    c.add_option("--tls", f.tls,
                 "conexão segura: exigir (só com TLS e certificado conferido: pela --tls-ca, sem ela pelas "
                 "autoridades do sistema, e o nome do --host), se-houver (TLS quando o servidor oferece; "
                 "o certificado conferido só com --tls-ca), nao (sem TLS)")
        ->transform(Escolha({OpcaoDoModoTls(ModoTls::Exigir), OpcaoDoModoTls(ModoTls::SeHouver),
                             OpcaoDoModoTls(ModoTls::Nao)}))
        ->type_name("MODO")
        ->capture_default_str();
    c.add_option("--tls-ca", o.seguranca.arquivoCa, "certificado (PEM) da CA que assinou o do servidor")
        ->type_name("ARQUIVO");
    // Accepted only to refuse it with a reason, its value never repeated: a password on the command line is public.
    c.add_option("--senha,--password,--pass,-p", f.senha)
        ->group("")
        ->check(CLI::Validator([](std::string&) { return std::string(kRecusaDaSenha); }, ""));
}

// Used by the validator of --conexoes and again for the conversion after the parse, so the two
// cannot disagree on the range.
std::optional<int> ConexoesDecimais(const std::string& t) {
    return NumeroDecimal(t, 1, static_cast<int>(kMaximoDeConexoes));
}

// No default is captured: an empty f.conexoes means that the option was not given, and LerOpcoes
// then leaves o.conexoes untouched.
void OpcaoDeConexoes(CLI::App& c, Campos& f) {
    c.add_option("--conexoes", f.conexoes,
                 "conexões ao banco lidas ao mesmo tempo, de 1 a " + std::to_string(kMaximoDeConexoes) +
                     "; sem ela, quantas o servidor deixa a conta ter, até " + std::to_string(kMaximoAutomatico) +
                     ". Menos quando o servidor recusa alguma pelo limite de conexões, até uma; a saída é a mesma")
        ->check(CLI::Validator(
            [](std::string& t) {
                return ConexoesDecimais(t) ? std::string()
                                           : "número de conexões inválido: " + t + " (só algarismos, de 1 a " +
                                                 std::to_string(kMaximoDeConexoes) + ")";
            },
            ""))
        ->type_name("N");
}

// `formatos` varies by command, as correcoes has no CSV. A format left out is refused during the
// parse, so the command need not handle it.
void OpcaoDeFormato(CLI::App& c, Campos& f, std::vector<std::string> formatos, const std::string& ajuda) {
    c.add_option("--formato", f.formato, ajuda)
        ->transform(Escolha(std::move(formatos)))
        ->type_name("FORMATO")
        ->capture_default_str();
}

// A subcommand listed under "Comandos", its own --help under "Opções".
CLI::App* Subcomando(CLI::App& app, const std::string& nome, const std::string& descricao, const std::string& rodape) {
    // CLI11 copies the parent's help flag, option group, formatter and acceptance of extra
    // arguments into a subcommand when it is created. LerOpcoes therefore sets these on the app
    // before its first call here; set later, they would not reach the subcommand. The app owns the
    // object returned.
    CLI::App* c = app.add_subcommand(nome, descricao);
    c->footer(rodape);
    c->group("Comandos");
    c->get_help_ptr()->group("Opções");
    return c;
}

// The option a parse error names (the longest name its text holds), or none.
const CLI::Option* OpcaoDoErro(const std::string& texto, const std::vector<const CLI::App*>& comandos) {
    // The longest name wins because one name may hold another: an error on --tls-ca also contains
    // "--tls". Unnamed options are skipped, since an empty name is found in any text.
    const CLI::Option* achada = nullptr;
    for (const CLI::App* c : comandos)
        for (const CLI::Option* o : c->get_options()) {
            const std::string nome = o->get_name();
            if (!nome.empty() && texto.find(nome) != std::string::npos &&
                (!achada || nome.size() > achada->get_name().size()))
                achada = o;
        }
    return achada;
}

// A parse error in Portuguese. CLI11's own texts are English and some repeat the value given,
// which may be a password: they are said again from the option they name alone. The texts of
// this file's validators are already Portuguese and pass as they are.
std::string ErroEmPortugues(const CLI::ParseError& e, const std::vector<const CLI::App*>& comandos) {
    // The order of the tests matters. The hidden options come first, or the password's
    // ValidationError would go out with its nameless prefix; then the validators' own texts pass
    // as they are; what remains is worded again from the option's name and the type of the error.
    const std::string texto = e.what();
    // A hidden option's errors start without a name, and the only hidden options are the password's.
    if (texto.rfind(": ", 0) == 0) return kRecusaDaSenha;
    const CLI::Option* opcao = OpcaoDoErro(texto, comandos);
    if (dynamic_cast<const CLI::ValidationError*>(&e)) return texto;
    // A RequiredError that names no option comes from require_subcommand: the command itself is
    // missing.
    if (!opcao) {
        if (dynamic_cast<const CLI::RequiredError*>(&e))
            return "falta o comando: verificar, periodo, corrigir, correcoes, desfazer ou confrontar";
        return "a linha de comando não pôde ser lida";
    }
    const std::string nome = opcao->get_name();
    if (dynamic_cast<const CLI::RequiredError*>(&e)) return "falta " + nome;
    // A minimum of 0 expected values marks a flag, so the mistake is a value given to it; for the
    // other options the value is what is missing.
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e))
        return nome + (opcao->get_expected_min() == 0 ? ": não leva valor" : ": falta o valor");
    if (dynamic_cast<const CLI::ConversionError*>(&e))
        return nome + (opcao->get_expected_min() == 0 ? ": não leva valor" : ": valor não aceito");
    return nome + ": não pôde ser lida";
}

// The arguments left over, by their place on the command line counted from 1 after the program's
// name, never by their text: one may be a password typed in the wrong place. Each is matched to the
// last place it can hold, the usual place of a word typed twice.
std::string Sobras(const std::vector<std::string>& sobras, int argc, char** argv) {
    // Both lists are walked from the end, which relies on `sobras` being in command-line order.
    // With the arguments periodo, a, b, a and the leftovers b and a, the last a is matched at 4, b
    // is then searched from 3 down and found there, and the text says "3 e 4".
    std::vector<int> lugares;
    int fim = argc;
    for (auto s = sobras.rbegin(); s != sobras.rend(); ++s) {
        // Starts just below the place matched before, so two equal leftovers get two different
        // places. The search stops at 0, the program's name, which is not compared.
        int i = fim - 1;
        while (i > 0 && *s != argv[i]) --i;
        lugares.insert(lugares.begin(), i);
        fim = i;
    }
    std::string t;
    // A comma between places and " e " before the last one: 2, 3 and 5 become "2, 3 e 5", and a
    // single place has no separator.
    for (std::size_t i = 0; i < lugares.size(); ++i)
        t += (i == 0 ? "" : i + 1 == lugares.size() ? " e " : ", ") + std::to_string(lugares[i]);
    return (lugares.size() == 1 ? "o argumento " + t + " não era esperado"
                                : "os argumentos " + t + " não eram esperados") +
           " (contados depois de verificaecf-cli; o texto não é repetido, pois pode ser uma senha)";
}

// CLI11's help, with its names padded by characters: it pads by bytes, and a name with accents
// ("SÉRIE", "(obrigatória)") would leave its description out of the column.
class Ajuda : public CLI::Formatter {
public:
    // Takes the name and the description from CLI11's own parts and replaces only their layout, so
    // the type names, defaults and "(obrigatória)" mark still appear.
    std::string make_option(const CLI::Option* opcao, bool posicional) const override {
        return Linha(make_option_name(opcao, posicional) + make_option_opts(opcao), make_option_desc(opcao));
    }
    std::string make_subcommand(const CLI::App* comando) const override {
        return Linha(comando->get_display_name(true), comando->get_description());
    }

private:
    // Line layout shared by options and subcommands. With the column at 30, a name of 28
    // characters plus its two leading blanks already fills it, and the description moves to the
    // next line.
    std::string Linha(const std::string& nome, const std::string& descricao) const {
        const std::size_t largura = get_column_width();
        std::string t = Alinhar("  " + nome, largura);
        if (!descricao.empty()) {
            // A name as wide as the column has its description on the next line, as CLI11 does.
            if (LarguraDoTexto("  " + nome) >= largura) t += "\n" + std::string(largura, ' ');
            // A line break inside a description is followed by the column's width in blanks, so
            // that its next line stays in the description column.
            for (const char c : descricao) {
                t += c;
                if (c == '\n') t += std::string(largura, ' ');
            }
        }
        return t + "\n";
    }
};

// Any other text means Arredondamento, so this needs the full names that Escolha leaves: an
// unexpanded "trunc" would silently choose the wrong rule.
ModoIat Modo(const std::string& t) {
    return t == "truncamento" ? ModoIat::Truncamento : t == "auto" ? ModoIat::Automatico : ModoIat::Arredondamento;
}

}  // namespace

// Gives the options to run with, or the status to exit with once the help, the version or an error
// has been written. The steps depend on their order: settings of the app, subcommands, parse,
// conversions, rules between options.
std::variant<Opcoes, int> LerOpcoes(int argc, char** argv, std::ostream& out, std::ostream& err) {
    Opcoes o;
    // CLI11 writes into `o`, `f` and the local variables below through references, so they are
    // declared ahead of the app and outlive the parse.
    Campos f;
    bool cupons = false, simular = false;
    CLI::App app("Confere as vendas de uma impressora fiscal (ECF) no banco do PDV com a sua Redução Z.",
                 "verificaecf-cli");
    // From here to allow_extras() the settings must come before the first Subcomando, because each
    // subcommand inherits them at its creation.
    app.formatter(std::make_shared<Ajuda>());
    app.option_defaults()->group("Opções");
    app.set_help_flag("-h,--help", "mostra esta ajuda e sai");
    app.set_version_flag("--version", std::string("verificaecf-cli ") + kVersao, "mostra a versão e sai");
    // Exactly one command is accepted. This is what lets the subcommands bind the same variables
    // without overwriting one another.
    app.require_subcommand(1);
    app.footer(kSaidaGeral);
    // The labels go to the Ajuda object installed above, which the subcommands share by pointer;
    // put before formatter(), they would be lost with the formatter it replaces.
    app.get_formatter()->label("Usage", "Uso");
    app.get_formatter()->label("OPTIONS", "OPÇÕES");
    app.get_formatter()->label("SUBCOMMAND", "COMANDO");
    app.get_formatter()->label("SUBCOMMANDS", "COMANDOS");
    app.get_formatter()->label("REQUIRED", "(obrigatória)");
    app.get_formatter()->label("Positionals", "Argumentos");
    app.get_formatter()->column_width(30);
    // Left over arguments are reported by their place, after the parse (Sobras).
    app.allow_extras();

    CLI::App* verificar =
        Subcomando(app, "verificar", "confere uma impressora-dia, como \"Filtrar\" na janela", kSaida);
    // f.series is a vector because periodo takes several serial numbers; expected(1) holds this
    // command to one.
    verificar->add_option("--serie", f.series, "número de fabricação da impressora")
        ->transform(kSerie)
        ->required()
        ->expected(1)
        ->type_name("SÉRIE");
    // The single day goes into f.de, the same field as periodo's --de, so the conversion below
    // serves both.
    verificar->add_option("--data", f.de, "o dia")->required()->check(kData)->type_name("AAAA-MM-DD");
    // Has to be set before the option is added, or the help would show no default.
    f.iat = "arredondamento";
    verificar->add_option("--iat", f.iat, "regra dos itens; auto: as duas, e diz qual confere")
        ->transform(Escolha({"arredondamento", "truncamento", "auto"}))
        ->type_name("REGRA")
        ->capture_default_str();
    verificar->add_flag("--cupons", cupons, "procura cupons (CCF) faltando, como \"Cupons Faltando\"");
    verificar->add_flag("--detalhes", o.detalhes,
                        "depois da verificação, os fatos por trás de cada diferença, como \"Detalhes…\" na "
                        "janela (texto ou json)");
    OpcoesDeConexao(*verificar, o, f);
    OpcaoDeFormato(*verificar, f, {"texto", "csv", "json"}, kAjudaFormato);

    CLI::App* periodo =
        Subcomando(app, "periodo",
                   "confere toda redução (impressora, dia) de um período; um dia sem redução entre dois "
                   "que têm uma sai como \"sem redução\" quando há cupons nele, como \"fechado\" "
                   "quando não há",
                   kSaida);
    periodo->add_option("--de", f.de, "primeiro dia")->required()->check(kData)->type_name("AAAA-MM-DD");
    periodo->add_option("--ate", f.ate, "último dia")->required()->check(kData)->type_name("AAAA-MM-DD");
    periodo->add_option("--serie", f.series, "só esta impressora (repetível); sem ela, todas")
        ->transform(kSerie)
        ->type_name("SÉRIE");
    // A variable apart from f.iat because the default differs: when --iat is not given the
    // variable keeps its first value, and a shared one could hold only one default for both
    // commands.
    std::string iatPeriodo = "auto";
    periodo
        ->add_option("--iat", iatPeriodo,
                     "regra dos itens; auto: as duas, diz qual confere em cada dia e a regra provável "
                     "de cada impressora")
        ->transform(Escolha({"arredondamento", "truncamento", "auto"}))
        ->type_name("REGRA")
        ->capture_default_str();
    periodo->add_flag("--cupons", cupons, "procura cupons (CCF) faltando, como \"Cupons Faltando\"");
    OpcoesDeConexao(*periodo, o, f);
    OpcaoDeConexoes(*periodo, f);
    OpcaoDeFormato(*periodo, f, {"texto", "csv", "json"}, kAjudaFormato);

    CLI::App* corrigir =
        Subcomando(app, "corrigir", "corrige os itens de uma impressora-dia, como \"Corrigir\" na janela",
                   kSaidaCorrigir);
    corrigir->add_option("--serie", f.series, "número de fabricação da impressora")
        ->transform(kSerie)
        ->required()
        ->expected(1)
        ->type_name("SÉRIE");
    corrigir->add_option("--data", f.de, "o dia")->required()->check(kData)->type_name("AAAA-MM-DD");
    // Apart from the other two for the same reason. There is no "auto" among its choices, so here
    // "a" alone already means arredondamento.
    std::string iatCorrigir = "arredondamento";
    corrigir->add_option("--iat", iatCorrigir, "regra dos itens")
        ->transform(Escolha({"arredondamento", "truncamento"}))
        ->type_name("REGRA")
        ->capture_default_str();
    // Binds the same field as confrontar's --arquivo; an empty text means a plan made from the
    // totals.
    corrigir
        ->add_option("--pelo-arquivo", o.arquivoEcf,
                     "os valores do arquivo da impressora (MF/MFD) nos itens que diferem dele: quantidade, valor "
                     "unitário, desconto e acréscimo; cupons e itens que faltam são listados e não são criados")
        ->type_name("ARQUIVO");
    // Only o.aplicar leaves this function. `simular` exists to make the user choose explicitly,
    // which is checked after the parse.
    corrigir->add_flag("--simular", simular, "mostra o plano e não grava nada");
    corrigir->add_flag("--aplicar", o.aplicar, "grava o plano, sem perguntar, com um registro");
    corrigir->add_flag("--forcar", o.forcar,
                       "cada diferença inteira no primeiro item que se qualifica, sem considerar as causas "
                       "encontradas (cupons faltando, documentos fora da seleção, preços fora do padrão) nem as "
                       "gravações suspeitas, mesmo que o dia continue diferente depois; só quando o plano sem "
                       "--forcar não grava nada");
    OpcoesDeConexao(*corrigir, o, f);
    OpcaoDeFormato(*corrigir, f, {"texto", "csv", "json"},
                   "texto: o plano como a janela o mostra antes de confirmar; csv: uma linha por valor gravado "
                   "(idItem;ccf;coo;coluna;antigo;novo;total, vírgula decimal); json: o plano, os totais antes "
                   "e depois como texto decimal exato e os avisos");

    // Has no connection options because it works from the records' folder alone. The port and TLS
    // mode are still converted below, from their defaults.
    CLI::App* correcoes =
        Subcomando(app, "correcoes", "lista os registros das correções aplicadas, a mais nova primeiro",
                   "Os registros ficam em $XDG_DATA_HOME/verificaecf/correcoes, os mesmos da janela. "
                   "Não conecta ao banco.");
    OpcaoDeFormato(*correcoes, f, {"texto", "json"}, "texto: uma tabela alinhada; json: uma lista de objetos");

    CLI::App* desfazer = Subcomando(app, "desfazer", "desfaz uma correção pelo id do seu registro", kSaidaDesfazer);
    // Its name is its placeholder: no type name after it.
    desfazer->add_option("ID", o.registro, "o id do registro, como \"correcoes\" o lista")->required()->type_name("");
    desfazer->add_flag("--aceitar-sem-selo", o.aceitarSemSelo,
                       "desfaz um registro sem o selo desta instalação (alterado, não verificável ou de uma versão "
                       "anterior), depois de mostrar cada valor que vai gravar");
    OpcoesDeConexao(*desfazer, o, f);

    CLI::App* confrontar =
        Subcomando(app, "confrontar",
                   "confronta o banco com o arquivo eletrônico da impressora: as reduções, os cupons e os itens que "
                   "diferem",
                   kSaidaConfrontar);
    confrontar->add_option("--arquivo", o.arquivoEcf, "o arquivo da impressora (MF/MFD)")
        ->required()
        ->type_name("ARQUIVO");
    confrontar
        ->add_option("--serie", f.serieDoArquivo, "número de fabricação que o arquivo deve ter; sem ela, o do arquivo")
        ->transform(kSerie)
        ->type_name("SÉRIE");
    // Not required, unlike periodo's --de: an empty text leaves that end of the filter unset.
    confrontar->add_option("--de", f.de, "primeiro dia de movimento; sem ela, o primeiro do arquivo")
        ->check(kData)
        ->type_name("AAAA-MM-DD");
    confrontar->add_option("--ate", f.ate, "último dia de movimento; sem ela, o último do arquivo")
        ->check(kData)
        ->type_name("AAAA-MM-DD");
    OpcoesDeConexao(*confrontar, o, f);
    OpcaoDeConexoes(*confrontar, f);
    OpcaoDeFormato(*confrontar, f, {"texto", "csv", "json"},
                   "texto: cada redução que difere com os seus achados, alinhados, e um resumo; csv: uma linha por "
                   "achado, vírgula decimal; json: toda redução com os seus achados, valores como texto decimal exato");

    // Offers no --formato, so o.formato ends up as Texto from the default in Campos.
    CLI::App* esquema =
        Subcomando(app, "esquema",
                   "o que a base tem das tabelas do ponto de venda: rode-o primeiro na base de uma loja",
                   kSaidaEsquema);
    OpcoesDeConexao(*esquema, o, f);

    try {
        // Runs the validators and transforms too. It throws for errors and also for --help and
        // --version, which the catches below tell apart.
        app.parse(argc, argv);
        // allow_extras() keeps the parse from failing on leftovers, so they are refused here;
        // `true` includes those the subcommand kept. This comes before the rules between options,
        // so a stray word is reported first.
        if (const std::vector<std::string> sobras = app.remaining(true); !sobras.empty())
            throw ErroDeUso(Sobras(sobras, argc, argv));
        // One command was parsed for certain, so when none of the others was, it is verificar.
        o.comando = periodo->parsed()      ? Comando::Periodo
                    : corrigir->parsed()   ? Comando::Corrigir
                    : correcoes->parsed()  ? Comando::Correcoes
                    : desfazer->parsed()   ? Comando::Desfazer
                    : confrontar->parsed() ? Comando::Confrontar
                    : esquema->parsed()    ? Comando::Esquema
                                           : Comando::Verificar;
        o.formato = f.formato == "csv" ? Formato::Csv : f.formato == "json" ? Formato::Json : Formato::Texto;
        // A typed port has passed kPorta. Commands without --porta convert the default, so the one
        // in Destino must itself be between 1 and 65535.
        o.conexao.porta = *PortaDecimal(f.porta);
        o.seguranca.modo = *ModoTlsDaOpcao(f.tls);
        if (o.seguranca.modo == ModoTls::Nao && !o.seguranca.arquivoCa.empty())
            throw ErroDeUso("--tls-ca não vale com --tls nao: sem TLS não há certificado a conferir");
        if (!f.conexoes.empty()) o.conexoes = static_cast<std::size_t>(*ConexoesDecimais(f.conexoes));
        // Equal flags cover both mistakes: both true means both were given, both false means
        // neither, and `simular` picks the message. The command is tested because elsewhere both
        // are false as a matter of course.
        if (o.comando == Comando::Corrigir && simular == o.aplicar)
            throw ErroDeUso(simular ? "--simular e --aplicar não vão juntas: diga só uma"
                                    : "corrigir: diga --simular (só mostra o plano) ou --aplicar (grava)");
        // Needs no test of the command, since only corrigir can set o.forcar. The same goes for
        // o.detalhes, which only verificar offers.
        if (o.forcar && !o.arquivoEcf.empty())
            throw ErroDeUso("--forcar não vale com --pelo-arquivo: os valores gravados são os do arquivo");
        if (o.detalhes && o.formato == Formato::Csv)
            throw ErroDeUso("--detalhes é para --formato texto ou json, não csv");
        // These commands have no dates. They return before the conversions below, where
        // dereferencing the DataIso of an empty text would be undefined behaviour.
        if (o.comando == Comando::Correcoes || o.comando == Comando::Desfazer || o.comando == Comando::Esquema)
            return o;
        if (o.comando == Comando::Confrontar) {
            o.filtroEcf.numeroFabricacao = f.serieDoArquivo;
            if (!f.de.empty()) o.filtroEcf.de = DataIso(f.de);
            if (!f.ate.empty()) o.filtroEcf.ate = DataIso(f.ate);
            // The order can be checked only when both ends were given; equal days are accepted as
            // a period of one day.
            if (o.filtroEcf.de && o.filtroEcf.ate &&
                std::chrono::sys_days(*o.filtroEcf.de) > std::chrono::sys_days(*o.filtroEcf.ate))
                throw ErroDeUso("--de (" + f.de + ") é depois de --ate (" + f.ate + ")");
            return o;
        }
        // Each command has its own --iat variable, so the one of the command that was parsed has
        // to be chosen; f.iat is verificar's.
        o.pedido.iat = Modo(periodo->parsed() ? iatPeriodo : corrigir->parsed() ? iatCorrigir : f.iat);
        o.pedido.cupons = cupons;
        o.pedido.series = f.series;
        o.pedido.de = *DataIso(f.de);
        // verificar and corrigir become a period of one day: --data 2024-03-05 sets both ends to
        // it. The check that follows can therefore fail only for periodo, the command whose
        // options the message names.
        o.pedido.ate = o.comando == Comando::Periodo ? *DataIso(f.ate) : o.pedido.de;
        if (std::chrono::sys_days(o.pedido.de) > std::chrono::sys_days(o.pedido.ate))
            throw ErroDeUso("--de (" + f.de + ") é depois de --ate (" + f.ate + ")");
    } catch (const CLI::Success& e) {
        // CLI::Success derives from CLI::ParseError, so this catch must stay first, or --help and
        // --version would be reported as errors. CLI11 writes the requested text and gives status
        // 0.
        return app.exit(e, out, err);
    } catch (const CLI::ParseError& e) {
        // The app and its subcommands are passed so that OpcaoDoErro can look through all their
        // options; a new subcommand has to be added to this list, or errors on its options may
        // lose their names.
        err << "verificaecf-cli: "
            << ErroEmPortugues(e, {&app, verificar, periodo, corrigir, correcoes, desfazer, confrontar, esquema})
            << "\nUse --help para ver as opções.\n";
        return 64;
    } catch (const ErroDeUso& e) {
        // These messages are written in this file, in Portuguese, so they go out without
        // translation.
        err << "verificaecf-cli: " << e.what() << "\nUse --help para ver as opções.\n";
        return 64;
    }
    // Reached by verificar, periodo and corrigir, with o.pedido filled in; the other commands
    // returned earlier.
    return o;
}
