// The period's check of a whole store (bench_gerar --loja), as the command line runs it, against
// the floor of the client library (the items of the same printer-days fetched with Connector/C alone),
// and the confrontation of the first printer's month with its electronic file against the period's
// check of the same printer-month:
//   bench_periodo --host H --port P --user U --password S --banco DB --cli PATH --arquivo FILE [--rodadas R]
// FILE is the first printer's file of the store's first 31 days (bench_gerar --loja … --arquivos).
// On a store of a year, the floors on eight connections and periodo of the month and of every day
// loaded, and how they grow from one to the other (no file):
//   bench_periodo --ano --host H --port P --user U --password S --banco DB --cli PATH [--rodadas R]
// The number of rounds also comes from RODADAS. Internal mode, the floor of one printer-day in a
// process of its own (the password from VERIFICAECF_SENHA):
//   bench_periodo --piso-processo SERIE,AAAA-MM-DD --host H --port P --user U --banco DB
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ConsultasVendas.h"
#include "Gerador.h"
#include "Piso.h"
#include "Parametros.h"
#include "TZConnection.h"
#include "TZQuery.h"

namespace {

using Relogio = std::chrono::steady_clock;

struct Opcoes {
    Servidor servidor;
    std::string banco, cli;
    std::string arquivo;  // the first printer's electronic file of the month
    int rodadas = 9;
    std::string pisoProcesso;  // SERIE,AAAA-MM-DD
    bool ano = false;          // the year's run: kMedidasDoAno
    int pidDoServidor = 0;     // when given, the server's processor time of each run is reported too
};
Opcoes opcoes;

double Segundos(Relogio::time_point t0) { return std::chrono::duration<double>(Relogio::now() - t0).count(); }

// ---- processes: started by a launcher forked while this program is still small ----

// A child's wait4 reports the largest resident size of its process, which counts the memory of
// the process it was forked from; forking every child from a small launcher keeps that part
// small and the same for every run, so that it cancels out against the baseline's run.
struct Execucao {
    int status = -1;
    double segundos = 0;
    long maxrssKb = 0;
};

class Lancador {
public:
    Lancador() {
        int pedidos[2], respostas[2];
        if (pipe(pedidos) != 0 || pipe(respostas) != 0) Falhar("pipe");
        pid_ = fork();
        if (pid_ < 0) Falhar("fork");
        if (pid_ == 0) {
            close(pedidos[1]);
            close(respostas[0]);
            Servir(pedidos[0], respostas[1]);
            _exit(0);
        }
        close(pedidos[0]);
        close(respostas[1]);
        escrita_ = pedidos[1];
        leitura_ = respostas[0];
    }
    ~Lancador() {
        close(escrita_);
        close(leitura_);
        waitpid(pid_, nullptr, 0);
    }
    Lancador(const Lancador&) = delete;
    Lancador& operator=(const Lancador&) = delete;

    // Runs the program with these arguments, stdout to /dev/null, and waits for it.
    Execucao Rodar(const std::vector<std::string>& argumentos) {
        std::string pedido;
        for (const std::string& a : argumentos) pedido.append(a).push_back('\0');
        const std::uint32_t n = static_cast<std::uint32_t>(pedido.size());
        if (!Escrever(escrita_, &n, sizeof n) || !Escrever(escrita_, pedido.data(), n)) Falhar("launcher gone");
        Execucao e;
        if (!Ler(leitura_, &e, sizeof e)) Falhar("launcher gone");
        return e;
    }

private:
    static bool Escrever(int fd, const void* p, std::size_t n) {
        const char* c = static_cast<const char*>(p);
        while (n > 0) {
            const ssize_t k = write(fd, c, n);
            if (k <= 0) return false;
            c += k;
            n -= static_cast<std::size_t>(k);
        }
        return true;
    }
    static bool Ler(int fd, void* p, std::size_t n) {
        char* c = static_cast<char*>(p);
        while (n > 0) {
            const ssize_t k = read(fd, c, n);
            if (k <= 0) return false;
            c += k;
            n -= static_cast<std::size_t>(k);
        }
        return true;
    }
    static void Servir(int entrada, int saida) {
        for (;;) {
            std::uint32_t n = 0;
            if (!Ler(entrada, &n, sizeof n)) return;
            std::string pedido(n, '\0');
            if (!Ler(entrada, pedido.data(), n)) return;
            std::vector<char*> argv;
            for (std::size_t i = 0; i < pedido.size(); i += std::strlen(&pedido[i]) + 1) argv.push_back(&pedido[i]);
            argv.push_back(nullptr);
            Execucao e;
            const auto t0 = Relogio::now();
            const pid_t filho = fork();
            if (filho == 0) {
                const int nulo = open("/dev/null", O_WRONLY);
                dup2(nulo, STDOUT_FILENO);
                execv(argv[0], argv.data());
                _exit(127);
            }
            struct rusage uso {};
            int status = 0;
            if (filho > 0 && wait4(filho, &status, 0, &uso) == filho) {
                e.segundos = Segundos(t0);
                e.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                e.maxrssKb = uso.ru_maxrss;
            }
            if (!Escrever(saida, &e, sizeof e)) return;
        }
    }

    pid_t pid_ = -1;
    int escrita_ = -1, leitura_ = -1;
};

// ---- the printer-days as the program reads them ----

std::chrono::year_month_day LerData(const std::string& t) {
    int a = 0;
    unsigned m = 0, d = 0;
    if (std::sscanf(t.c_str(), "%d-%u-%u", &a, &m, &d) != 3) Falhar("not a date: " + t);
    return std::chrono::year_month_day{std::chrono::year(a), std::chrono::month(m), std::chrono::day(d)};
}

std::string Iso(std::chrono::year_month_day d) {
    char t[16];
    std::snprintf(t, sizeof t, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    return t;
}

// One printer-day as the program reads it: the reduction query's text and, from it, its COO range
// and the items query's text.
struct DiaDaLoja {
    std::string serie;
    std::chrono::year_month_day dia;
    std::string sqlReducao, sqlItens;
    int cooInicial = 0, cooFinal = 0;
    std::int64_t linhas = 0;
};

DiaDaLoja LerDiaDaLoja(MYSQL* m, const std::string& serie, std::chrono::year_month_day dia) {
    TZConnection semConexao;
    TZQuery q("q", semConexao);
    DiaDaLoja d{serie, dia, {}, {}, 0, 0, 0};
    CarregarConsultaReducao(q, serie, dia);
    d.sqlReducao = TextoDoServidor(q);
    Linha l;
    if (BuscarTudo(m, d.sqlReducao, serie, &l) != 1) Falhar(serie + " " + Iso(dia) + ": no reduction");
    d.cooInicial = static_cast<int>(l.colunas[0].inteiro);
    d.cooFinal = static_cast<int>(l.colunas[1].inteiro);
    CarregarConsultaItens(q, serie, d.cooInicial, d.cooFinal);
    d.sqlItens = TextoDoServidor(q);
    return d;
}

// The floor of one printer-day as a check makes it: a new connection, the reduction, the items.
std::int64_t PisoDoDia(const DiaDaLoja& d) {
    mysql::Conexao m = Conectar(opcoes.servidor, opcoes.banco);
    BuscarTudo(m.get(), d.sqlReducao, d.serie);
    return BuscarTudo(m.get(), d.sqlItens, d.serie);
}

// The bench's own floor of a period: one query for the item rows of every printer-day, the items
// query's own columns over the reductions of the period joined to their COO ranges. Each printer's
// COO span over the period, read beforehand, lets the server read the coupons by index ranges.
std::string ConsultaUnicaDoPeriodo(std::chrono::year_month_day de, std::chrono::year_month_day ate,
                                   const std::vector<DiaDaLoja>& dias) {
    std::map<std::string, std::pair<int, int>> extensoes;
    for (const DiaDaLoja& d : dias) {
        const auto it = extensoes.try_emplace(d.serie, d.cooInicial, d.cooFinal).first;
        it->second = {std::min(it->second.first, d.cooInicial), std::max(it->second.second, d.cooFinal)};
    }
    std::string faixas;
    for (const auto& [serie, e] : extensoes)
        faixas += std::string(faixas.empty() ? "" : "\n  OR ") + "(m.numFabricacao = '" + serie +
                  "' AND m.tpNota = 'CF' AND m.numNF BETWEEN " + std::to_string(e.first) + " AND " +
                  std::to_string(e.second) + ")";
    TZConnection semConexao;
    TZQuery q("q", semConexao);
    CarregarConsultaItens(q, "", 0, 0);
    const std::string itens = TextoDoServidor(q);
    const std::size_t from = itens.find("FROM itens i");
    if (from == std::string::npos) Falhar("the items query has no FROM itens i");
    // The coupons by index ranges first, then the reductions of the period alone (materialised,
    // each with its range as the reduction query gives it), then the items: the server's own
    // choices read every coupon of the printer for each reduction, or the whole table.
    return itens.substr(0, from) +
           "FROM movimentacao m FORCE INDEX (ecf_coo)\n"
           "STRAIGHT_JOIN (SELECT r.numFabricacao, r.dtMovimento, r.COO - 1 AS cooFinal,\n"
           "      COALESCE((SELECT r1.COO + 1 FROM reducoes r1 WHERE r1.CRZ < r.CRZ AND r1.idEcf = r.idEcf\n"
           "                ORDER BY r1.CRZ DESC LIMIT 1), 0) AS cooInicial\n"
           "      FROM reducoes r WHERE r.dtMovimento BETWEEN '" +
           Iso(de) + "' AND '" + Iso(ate) +
           "'\n"
           "      GROUP BY r.idReducao) r\n"
           "  ON(m.numFabricacao = r.numFabricacao AND m.numNF BETWEEN r.cooInicial AND r.cooFinal)\n"
           "STRAIGHT_JOIN itens i ON(i.idMovimentacao = m.idMovimentacao)\n"
           "WHERE m.stMov <> 'M'\n"
           "AND (" +
           faixas +
           ")\n"
           "ORDER BY r.numFabricacao, r.dtMovimento, m.CCF";
}

int PisoEmProcesso(const std::string& pedido) {
    const std::size_t virgula = pedido.find(',');
    if (virgula == std::string::npos) Falhar("--piso-processo wants SERIE,AAAA-MM-DD");
    if (const char* s = std::getenv("VERIFICAECF_SENHA")) opcoes.servidor.senha = s;
    const std::string serie = pedido.substr(0, virgula);
    mysql::Conexao m = Conectar(opcoes.servidor, opcoes.banco);
    // As the check does: the reduction gives the range, then the items of the range.
    const DiaDaLoja d = LerDiaDaLoja(m.get(), serie, LerData(pedido.substr(virgula + 1)));
    const std::int64_t linhas = BuscarTudo(m.get(), d.sqlItens, serie);
    std::printf("%lld\n", static_cast<long long>(linhas));
    return linhas > 0 ? 0 : 1;
}

// ---- the measures ----

enum Medida {
    kPisoA,
    kPisoB,
    kPisoC,
    kMesAuto,
    kMesAuto2,
    kMesArred,
    kSemanaAuto,
    kTudoAuto,
    kPisoCTudo,
    kVerificar,
    kPeriodoImpressora,
    kConfrontar,
    kConfrontar2,
    kPisoDia,
    kPisoDiaProcesso,
    kVersao,
    kMedidas
};
const char* const kNomes[kMedidas] = {
    "A  floor: the month's items, one prepared query per printer-day, Connector/C",
    "B  floor: the month's items in one query, Connector/C",
    "C  floor: the month's items as A, on eight connections at once",
    "periodo, the month (31 days), --iat auto",
    "periodo, the month (31 days), --iat auto --conexoes 2",
    "periodo, the month (31 days), --iat arredondamento",
    "periodo, a week (7 days), --iat auto",
    "periodo, every day loaded, --iat auto",
    "C  floor: every day loaded, as A, on eight connections at once",
    "verificar, one printer-day",
    "periodo, one printer's month (31 days), --iat auto",
    "confrontar, one printer's month (31 days), its file",
    "confrontar, one printer's month (31 days), its file, --conexoes 2",
    "floor of one printer-day, in this process",
    "floor of one printer-day, as a process",
    "verificaecf-cli --version",
};
// What the year's run (--ano) measures: the floors on eight connections and periodo, of the month
// and of every day loaded; every other measure wants a month's store.
constexpr Medida kMedidasDoAno[] = {kPisoC, kMesAuto, kMesAuto2, kTudoAuto, kPisoCTudo, kVersao};

// The floor on eight connections at once, opened beforehand: each takes the next printer-day not
// taken and fetches its items as A does. Returns the rows and the time of the fetching.
std::pair<std::int64_t, double> PisoEmOito(const std::vector<DiaDaLoja>& dias) {
    std::vector<mysql::Conexao> conexoes;
    for (int i = 0; i < 8; ++i) conexoes.push_back(Conectar(opcoes.servidor, opcoes.banco));
    std::atomic<std::size_t> proximo{0};
    std::atomic<std::int64_t> linhas{0};
    std::vector<std::exception_ptr> erros(conexoes.size());
    const auto t0 = Relogio::now();
    {
        std::vector<std::jthread> fios;
        for (std::size_t f = 0; f < conexoes.size(); ++f)
            fios.emplace_back([&, f] {
                try {
                    for (std::size_t i; (i = proximo++) < dias.size();)
                        linhas += BuscarTudo(conexoes[f].get(), dias[i].sqlItens, dias[i].serie);
                } catch (...) {
                    erros[f] = std::current_exception();
                }
            });
    }
    const double segundos = Segundos(t0);
    for (const std::exception_ptr& e : erros)
        if (e) std::rethrow_exception(e);
    return {linhas.load(), segundos};
}

struct PeriodoDaLoja {
    std::chrono::year_month_day de, ate;
    int dias = 0;
    std::int64_t impressoraDias = 0;
};

struct Bancada {
    Lancador& lancador;
    PeriodoDaLoja semana, mes, tudo;
    std::string serie;                    // the printer of the printer-month: the first
    std::int64_t linhasDaImpressora = 0;  // its selected item rows in the month
    std::int64_t marcados = 0;            // its fiscal coupons of the month marked "M", which its file does not have
    std::vector<DiaDaLoja> diasDoMes;
    std::string sqlUnica;
    std::int64_t linhasDoMes = 0;
    std::vector<DiaDaLoja> diasDeTudo;  // every printer-day loaded, for the year's run
    std::int64_t linhasDeTudo = -1;     // counted by the first run of its floor
    DiaDaLoja umDia;
    std::string programa;  // this program, for the floor as a process

    std::vector<std::string> Cli(std::vector<std::string> resto) const {
        std::vector<std::string> a{opcoes.cli};
        a.insert(a.end(), resto.begin(), resto.end());
        if (resto.front() == "--version") return a;
        for (const std::string& s : std::initializer_list<std::string>{
                 "--host", opcoes.servidor.host, "--porta", std::to_string(opcoes.servidor.porta), "--usuario",
                 opcoes.servidor.usuario, "--banco", opcoes.banco})
            a.push_back(s);
        return a;
    }
    std::vector<std::string> PeriodoCli(const PeriodoDaLoja& p, const char* iat,
                                        std::vector<std::string> mais = {}) const {
        std::vector<std::string> a{"periodo", "--de", Iso(p.de), "--ate", Iso(p.ate), "--formato", "csv", "--iat", iat};
        a.insert(a.end(), mais.begin(), mais.end());
        return Cli(a);
    }
    std::vector<std::string> ConfrontarCli(std::vector<std::string> mais = {}) const {
        std::vector<std::string> a{"confrontar", "--arquivo", opcoes.arquivo, "--serie",   serie, "--de",
                                   Iso(mes.de),  "--ate",     Iso(mes.ate),   "--formato", "csv"};
        a.insert(a.end(), mais.begin(), mais.end());
        return Cli(a);
    }

    // One run of a measure: its time, and for a process its largest resident size.
    Execucao Medir(Medida m) {
        Execucao e;
        switch (m) {
            case kPisoA: {
                mysql::Conexao c = Conectar(opcoes.servidor, opcoes.banco);
                std::int64_t linhas = 0;
                const auto t0 = Relogio::now();
                for (const DiaDaLoja& d : diasDoMes) linhas += BuscarTudo(c.get(), d.sqlItens, d.serie);
                e.segundos = Segundos(t0);
                e.status = linhas == linhasDoMes ? 0 : 1;
                break;
            }
            case kPisoB: {
                mysql::Conexao c = Conectar(opcoes.servidor, opcoes.banco);
                const auto t0 = Relogio::now();
                const std::int64_t linhas = BuscarTudo(c.get(), sqlUnica, "");
                e.segundos = Segundos(t0);
                e.status = linhas == linhasDoMes ? 0 : 1;
                break;
            }
            case kPisoC:
            case kPisoCTudo: {
                const auto [linhas, segundos] = PisoEmOito(m == kPisoC ? diasDoMes : diasDeTudo);
                if (m == kPisoCTudo && linhasDeTudo < 0) linhasDeTudo = linhas;
                e.segundos = segundos;
                e.status = linhas == (m == kPisoC ? linhasDoMes : linhasDeTudo) ? 0 : 1;
                break;
            }
            case kMesAuto: e = lancador.Rodar(PeriodoCli(mes, "auto")); break;
            case kMesAuto2: e = lancador.Rodar(PeriodoCli(mes, "auto", {"--conexoes", "2"})); break;
            case kMesArred: e = lancador.Rodar(PeriodoCli(mes, "arredondamento")); break;
            case kSemanaAuto: e = lancador.Rodar(PeriodoCli(semana, "auto")); break;
            case kTudoAuto: e = lancador.Rodar(PeriodoCli(tudo, "auto")); break;
            case kVerificar:
                e = lancador.Rodar(Cli({"verificar", "--serie", umDia.serie, "--data", Iso(umDia.dia)}));
                break;
            case kPeriodoImpressora:
                e = lancador.Rodar(Cli({"periodo", "--serie", serie, "--de", Iso(mes.de), "--ate", Iso(mes.ate),
                                        "--formato", "csv", "--iat", "auto"}));
                break;
            case kConfrontar:
            case kConfrontar2:
                e = lancador.Rodar(m == kConfrontar ? ConfrontarCli() : ConfrontarCli({"--conexoes", "2"}));
                // The database's marked coupons ("M") are not the printer's: they are the findings, status 1.
                if (e.status == (marcados > 0 ? 1 : 0)) e.status = 0;
                break;
            case kPisoDia: {
                const auto t0 = Relogio::now();
                const std::int64_t linhas = PisoDoDia(umDia);
                e.segundos = Segundos(t0);
                e.status = linhas == umDia.linhas ? 0 : 1;
                break;
            }
            case kPisoDiaProcesso:
                e = lancador.Rodar({programa, "--piso-processo", umDia.serie + "," + Iso(umDia.dia), "--host",
                                    opcoes.servidor.host, "--port", std::to_string(opcoes.servidor.porta), "--user",
                                    opcoes.servidor.usuario, "--banco", opcoes.banco});
                break;
            case kVersao: e = lancador.Rodar(Cli({"--version"})); break;
            case kMedidas: break;
        }
        if (e.status != 0)
            Falhar(std::string(kNomes[m]) + ": exit status " + std::to_string(e.status) +
                   (m <= kPisoC || m == kPisoCTudo || m == kPisoDia ? " (the rows changed)"
                    : m == kConfrontar || m == kConfrontar2         ? " (the file and the database differ)"
                                                                    : " (not every printer-day agrees)"));
        return e;
    }
};

std::int64_t Contar(MYSQL* m, const std::string& sql) { return std::stoll(ValorSql(m, sql)); }

// The processor time the server's process has used, user and system, in seconds; 0 without its pid.
double TempoDoServidor() {
    if (!opcoes.pidDoServidor) return 0;
    std::FILE* f = std::fopen(("/proc/" + std::to_string(opcoes.pidDoServidor) + "/stat").c_str(), "r");
    if (!f) Falhar("cannot read the server's /proc/PID/stat");
    char linha[4096];
    const bool lida = std::fgets(linha, sizeof linha, f) != nullptr;
    std::fclose(f);
    // The fields after the command's name in parentheses, from the third: utime and stime are the 14th and 15th.
    const char* p = lida ? std::strrchr(linha, ')') : nullptr;
    unsigned long long usuario = 0, sistema = 0;
    if (!p || std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &usuario, &sistema) != 2)
        Falhar("cannot read the server's processor time");
    return static_cast<double>(usuario + sistema) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Amostras {
    std::vector<double> tempos;
    std::vector<long> rss;
    std::vector<double> servidor;
    double Min() const { return *std::min_element(tempos.begin(), tempos.end()); }
    double Mediana() const {
        std::vector<double> v = tempos;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    long RssMax() const { return rss.empty() ? 0 : *std::max_element(rss.begin(), rss.end()); }
    long RssMin() const { return rss.empty() ? 0 : *std::min_element(rss.begin(), rss.end()); }
};

// The confrontation of the printer-month, run once with its output read: its findings must be the
// printer's coupons of the month marked "M" in the database, each one a coupon missing from the
// file, and nothing else. Returns their number.
std::int64_t ConferirConfronto(MYSQL* m, const Bancada& b) {
    int inicio = 0, fim = 0;
    for (const DiaDaLoja& d : b.diasDoMes)
        if (d.serie == b.serie) {
            inicio = inicio ? std::min(inicio, d.cooInicial) : d.cooInicial;
            fim = std::max(fim, d.cooFinal);
        }
    const std::int64_t marcados = Contar(m, "SELECT COUNT(*) FROM movimentacao WHERE numFabricacao = '" + b.serie +
                                                "' AND tpNota = 'CF' AND stMov = 'M' "
                                                "AND numNF BETWEEN " +
                                                std::to_string(inicio) + " AND " + std::to_string(fim));
    std::string comando;
    for (const std::string& a : b.ConfrontarCli()) comando += "'" + a + "' ";
    FILE* saida = popen(comando.c_str(), "r");
    if (!saida) Falhar("cannot run " + comando);
    std::int64_t achados = 0, outros = 0;
    char linha[4096];
    for (bool cabecalho = true; std::fgets(linha, sizeof linha, saida); cabecalho = false) {
        if (cabecalho) continue;
        ++(std::strstr(linha, ";cupom;cupom falta no arquivo;") ? achados : outros);
    }
    const int status = pclose(saida);
    if (achados != marcados || outros != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != (marcados > 0 ? 1 : 0))
        Falhar("confrontar of " + b.serie + ": " + std::to_string(achados) + " coupons missing from the file and " +
               std::to_string(outros) + " other findings, where the database has " + std::to_string(marcados) +
               " marked coupons: the file is not the database's month");
    return marcados;
}

std::string Marca(bool ok) { return ok ? "met" : "MISSED"; }

int Rodar(const char* programa, Lancador& lancador) {
    mysql::Conexao m = Conectar(opcoes.servidor, opcoes.banco);
    Bancada b{lancador, {}, {}, {}, SerieDaLoja(0), 0, 0, {}, {}, 0, {}, -1, {}, programa};
    const std::string inicio = ValorSql(m.get(), "SELECT MIN(dtMovimento) + INTERVAL 1 DAY FROM reducoes");
    const std::string fim = ValorSql(m.get(), "SELECT MAX(dtMovimento) FROM reducoes");
    const int impressoras = static_cast<int>(Contar(m.get(), "SELECT COUNT(DISTINCT numFabricacao) FROM reducoes"));
    const std::chrono::sys_days primeiro(LerData(inicio)), ultimo(LerData(fim));
    const int dias = static_cast<int>((ultimo - primeiro).count()) + 1;
    auto periodo = [&](int n) {
        PeriodoDaLoja p;
        p.dias = std::min(n, dias);
        p.de = std::chrono::year_month_day(primeiro);
        p.ate = std::chrono::year_month_day(primeiro + std::chrono::days(p.dias - 1));
        p.impressoraDias = Contar(m.get(), "SELECT COUNT(*) FROM reducoes WHERE dtMovimento BETWEEN '" + Iso(p.de) +
                                               "' AND '" + Iso(p.ate) + "'");
        return p;
    };
    b.semana = periodo(7);
    b.mes = periodo(31);
    b.tudo = periodo(dias);
    const auto diasDe = [&](const PeriodoDaLoja& p) {
        std::vector<DiaDaLoja> v;
        for (int i = 0; i < impressoras; ++i)
            for (auto d = std::chrono::sys_days(p.de); d <= std::chrono::sys_days(p.ate); d += std::chrono::days(1))
                v.push_back(LerDiaDaLoja(m.get(), SerieDaLoja(i), std::chrono::year_month_day(d)));
        if (static_cast<std::int64_t>(v.size()) != p.impressoraDias)
            Falhar("the period's reductions are not those of the store's printers");
        return v;
    };
    b.diasDoMes = diasDe(b.mes);
    for (DiaDaLoja& d : b.diasDoMes) {
        b.linhasDoMes += d.linhas = BuscarTudo(m.get(), d.sqlItens, d.serie);
        if (d.serie == b.serie) b.linhasDaImpressora += d.linhas;
    }
    std::vector<Medida> medidas;
    if (opcoes.ano) {
        b.diasDeTudo = diasDe(b.tudo);
        medidas.assign(std::begin(kMedidasDoAno), std::end(kMedidasDoAno));
    } else {
        b.sqlUnica = ConsultaUnicaDoPeriodo(b.mes.de, b.mes.ate, b.diasDoMes);
        b.marcados = ConferirConfronto(m.get(), b);
        // The printer-day of "verificar": the first printer, the middle of the month.
        b.umDia = b.diasDoMes[static_cast<std::size_t>(b.mes.dias / 2)];
        for (int k = 0; k < kMedidas; ++k)
            if (k != kPisoCTudo) medidas.push_back(static_cast<Medida>(k));
    }

    std::printf("\n## Store %s: %d printers x %d days from %s, %lld selected item rows in the month "
                "(%lld printer-days), %d rounds\n\n",
                opcoes.banco.c_str(), impressoras, dias, Iso(b.tudo.de).c_str(), static_cast<long long>(b.linhasDoMes),
                static_cast<long long>(b.mes.impressoraDias), opcoes.rodadas);
    std::fflush(stdout);

    Amostras a[kMedidas];
    // One round of everything warms the server's caches and checks that every printer-day agrees.
    for (const Medida k : medidas) b.Medir(k);
    for (int rodada = 0; rodada < opcoes.rodadas; ++rodada)
        for (const Medida k : medidas) {
            const double servidor = TempoDoServidor();
            const Execucao e = b.Medir(k);
            a[k].servidor.push_back(TempoDoServidor() - servidor);
            a[k].tempos.push_back(e.segundos);
            if (e.maxrssKb > 0) a[k].rss.push_back(e.maxrssKb);
        }

    const long base = a[kVersao].RssMin();
    auto pico = [&](Medida k) { return static_cast<double>(a[k].RssMax() - base) / 1024; };
    auto dias_ = [&](Medida k) -> std::int64_t {
        switch (k) {
            case kPisoA:
            case kPisoB:
            case kPisoC:
            case kMesAuto:
            case kMesAuto2:
            case kMesArred: return b.mes.impressoraDias;
            case kPeriodoImpressora:
            case kConfrontar:
            case kConfrontar2: return b.mes.dias;
            case kSemanaAuto: return b.semana.impressoraDias;
            case kTudoAuto:
            case kPisoCTudo: return b.tudo.impressoraDias;
            default: return 1;
        }
    };
    auto linhas = [&](Medida k) -> std::int64_t {
        switch (k) {
            case kPisoA:
            case kPisoB:
            case kPisoC:
            case kMesAuto:
            case kMesAuto2:
            case kMesArred: return b.linhasDoMes;
            case kTudoAuto:
            case kPisoCTudo: return opcoes.ano ? b.linhasDeTudo : 0;
            case kPeriodoImpressora:
            case kConfrontar:
            case kConfrontar2: return b.linhasDaImpressora;
            case kVerificar:
            case kPisoDia:
            case kPisoDiaProcesso: return b.umDia.linhas;
            default: return 0;
        }
    };
    std::printf("| measure | printer-days | min (ms) | median (ms) | per printer-day (ms) | per selected row (us) | "
                "peak memory over baseline (MiB) |%s\n|---|---:|---:|---:|---:|---:|---:|%s\n",
                opcoes.pidDoServidor ? " server's processor time, median (ms) |" : "",
                opcoes.pidDoServidor ? "---:|" : "");
    for (const Medida k : medidas) {
        const bool processo = !a[k].rss.empty() && k != kVersao;
        std::vector<double> servidor = a[k].servidor;
        std::sort(servidor.begin(), servidor.end());
        std::printf("| %s | %lld | %s | %s | %s | %s | %s |%s\n", kNomes[k], static_cast<long long>(dias_(k)),
                    Fixo(a[k].Min() * 1e3, 1).c_str(), Fixo(a[k].Mediana() * 1e3, 1).c_str(),
                    Fixo(a[k].Min() * 1e3 / static_cast<double>(dias_(k)), 2).c_str(),
                    linhas(k) ? Fixo(a[k].Min() * 1e6 / static_cast<double>(linhas(k)), 3).c_str() : "",
                    processo       ? Fixo(pico(k), 1).c_str()
                    : k == kVersao ? ("baseline " + Fixo(static_cast<double>(base) / 1024, 1)).c_str()
                                   : "",
                    opcoes.pidDoServidor ? (" " + Fixo(servidor[servidor.size() / 2] * 1e3, 0) + " |").c_str() : "");
    }
    std::printf("\n| ratio | value |\n|---|---|\n");
    const double oito = a[kMesAuto].Min() / a[kPisoC].Min();
    std::printf("| periodo of the month, auto / C, its floor on eight connections | %s (goal <= 1.00: %s) |\n",
                Fixo(oito, 3).c_str(), Marca(oito <= 1.0).c_str());
    std::printf("| periodo of the month, auto --conexoes 2 / C | %s |\n",
                Fixo(a[kMesAuto2].Min() / a[kPisoC].Min(), 3).c_str());
    std::printf("| periodo of the month, auto --conexoes 2 / auto | %s |\n",
                Fixo(a[kMesAuto2].Min() / a[kMesAuto].Min(), 3).c_str());
    std::printf("| peak memory of periodo, 31 days | %s MiB (goal <= 64: %s) |\n", Fixo(pico(kMesAuto), 1).c_str(),
                Marca(pico(kMesAuto) <= 64).c_str());
    if (opcoes.ano) {
        const double vezes = a[kTudoAuto].Min() / a[kMesAuto].Min();
        const double diasVezes = static_cast<double>(b.tudo.impressoraDias) / static_cast<double>(b.mes.impressoraDias);
        std::printf("| periodo of every day loaded / C of every day loaded | %s |\n",
                    Fixo(a[kTudoAuto].Min() / a[kPisoCTudo].Min(), 3).c_str());
        std::printf("| periodo, every day loaded / the month | %s (the printer-days: %s) |\n", Fixo(vezes, 3).c_str(),
                    Fixo(diasVezes, 3).c_str());
        std::printf("| time per printer-day, the month / every day loaded | %s / %s ms |\n",
                    Fixo(a[kMesAuto].Min() * 1e3 / static_cast<double>(b.mes.impressoraDias), 3).c_str(),
                    Fixo(a[kTudoAuto].Min() * 1e3 / static_cast<double>(b.tudo.impressoraDias), 3).c_str());
        std::printf("| C, every day loaded / the month | %s |\n",
                    Fixo(a[kPisoCTudo].Min() / a[kPisoC].Min(), 3).c_str());
        std::printf("| peak memory of periodo, every day loaded | %s MiB (goal <= 64: %s) |\n",
                    Fixo(pico(kTudoAuto), 1).c_str(), Marca(pico(kTudoAuto) <= 64).c_str());
        std::printf("\nEvery run of periodo ended with exit status 0: every printer-day agrees.\n");
        return 0;
    }
    const double piso = std::min(a[kPisoA].Min(), a[kPisoB].Min());
    const double auto_ = a[kMesAuto].Min() / piso, arred = a[kMesArred].Min() / piso;
    const double porDia7 = a[kSemanaAuto].Min() / static_cast<double>(b.semana.impressoraDias);
    const double porDia31 = a[kMesAuto].Min() / static_cast<double>(b.mes.impressoraDias);
    const double porDiaTudo = a[kTudoAuto].Min() / static_cast<double>(b.tudo.impressoraDias);
    const double dia = a[kVerificar].Min() / a[kPisoDia].Min();
    const double diaProcesso = a[kVerificar].Min() / a[kPisoDiaProcesso].Min();
    std::printf("| floor of the month on one connection: the faster of A and B | %s (%s ms) |\n",
                a[kPisoA].Min() <= a[kPisoB].Min() ? "A" : "B", Fixo(piso * 1e3, 1).c_str());
    std::printf("| C / A | %s |\n", Fixo(a[kPisoC].Min() / a[kPisoA].Min(), 3).c_str());
    std::printf("| periodo of the month, auto / floor on one connection | %s (goal <= 1.30: %s) |\n",
                Fixo(auto_, 3).c_str(), Marca(auto_ <= 1.3).c_str());
    std::printf("| periodo of the month, arredondamento / floor on one connection | %s (goal <= 1.30: %s) |\n",
                Fixo(arred, 3).c_str(), Marca(arred <= 1.3).c_str());
    std::printf("| B / A | %s |\n", Fixo(a[kPisoB].Min() / a[kPisoA].Min(), 3).c_str());
    for (const auto& [k, nome] : {std::pair{kSemanaAuto, "7 days"}, std::pair{kMesAuto2, "31 days, --conexoes 2"},
                                  std::pair{kMesArred, "31 days, arredondamento"}, std::pair{kTudoAuto, "all days"}}) {
        std::printf("| peak memory of periodo, %s | %s MiB (goal <= 64: %s) |\n", nome, Fixo(pico(k), 1).c_str(),
                    Marca(pico(k) <= 64).c_str());
    }
    std::printf("| time per printer-day, 7 / 31 / %d days | %s / %s / %s ms |\n", b.tudo.dias,
                Fixo(porDia7 * 1e3, 2).c_str(), Fixo(porDia31 * 1e3, 2).c_str(), Fixo(porDiaTudo * 1e3, 2).c_str());
    const double linear = std::max({porDia7, porDia31, porDiaTudo}) / std::min({porDia7, porDia31, porDiaTudo});
    std::printf("| largest / smallest time per printer-day | %s (linear within 1.25: %s) |\n", Fixo(linear, 3).c_str(),
                Marca(linear <= 1.25).c_str());
    std::printf("| verificar / floor of the day in this process | %s (goal <= 1.50: %s) |\n", Fixo(dia, 3).c_str(),
                Marca(dia <= 1.5).c_str());
    std::printf("| verificar / floor of the day as a process | %s (goal <= 1.50: %s) |\n", Fixo(diaProcesso, 3).c_str(),
                Marca(diaProcesso <= 1.5).c_str());
    const double confronto = a[kConfrontar].Min() / a[kPeriodoImpressora].Min();
    std::printf("| confrontar / periodo of the same printer-month | %s (goal <= 1.50: %s) |\n",
                Fixo(confronto, 3).c_str(), Marca(confronto <= 1.5).c_str());
    std::printf("| confrontar --conexoes 2 / confrontar | %s |\n",
                Fixo(a[kConfrontar2].Min() / a[kConfrontar].Min(), 3).c_str());
    std::printf("| peak memory of confrontar, the printer-month | %s MiB (goal <= 64: %s) |\n",
                Fixo(pico(kConfrontar), 1).c_str(), Marca(pico(kConfrontar) <= 64).c_str());
    std::printf(
        "\nEvery run of periodo and verificar ended with exit status 0: every printer-day agrees. Every run of "
        "confrontar ended with status %d: its findings, read once before the rounds, are the %lld coupons of the "
        "printer-month that the database marks \"M\" and the file does not have, and nothing else.\n",
        b.marcados > 0 ? 1 : 0, static_cast<long long>(b.marcados));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* r = std::getenv("RODADAS")) opcoes.rodadas = std::atoi(r);
    for (int i = 1; i < argc; i += 2) {
        if (std::string(argv[i]) == "--ano") {
            opcoes.ano = true;
            --i;
            continue;
        }
        if (i + 1 == argc) {
            std::fprintf(stderr, "%s wants a value\n", argv[i]);
            return 2;
        }
        const std::string o = argv[i], v = argv[i + 1];
        if (LerOpcaoDoServidor(opcoes.servidor, o, v)) continue;
        if (o == "--banco") opcoes.banco = v;
        else if (o == "--cli") opcoes.cli = v;
        else if (o == "--arquivo") opcoes.arquivo = v;
        else if (o == "--rodadas") opcoes.rodadas = std::stoi(v);
        else if (o == "--piso-processo") opcoes.pisoProcesso = v;
        else if (o == "--pid-do-servidor") opcoes.pidDoServidor = std::stoi(v);
        else {
            std::fprintf(stderr, "unknown option %s\n", o.c_str());
            return 2;
        }
    }
    try {
        if (!opcoes.pisoProcesso.empty()) return PisoEmProcesso(opcoes.pisoProcesso);
        if (opcoes.servidor.porta == 0 || opcoes.servidor.usuario.empty() || opcoes.banco.empty() ||
            opcoes.cli.empty() || (opcoes.arquivo.empty() && !opcoes.ano) || opcoes.rodadas < 1) {
            std::fprintf(stderr,
                         "usage: %s --host H --port P --user U --password S --banco DB --cli PATH --arquivo FILE "
                         "[--rodadas R]\n",
                         argv[0]);
            return 2;
        }
        // The children read the password where the command line reads it.
        setenv("VERIFICAECF_SENHA", opcoes.servidor.senha.c_str(), 1);
        // Forked before anything is read, while this process is small: see Lancador.
        Lancador lancador;
        return Rodar(argv[0], lancador);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_periodo: %s\n", e.what());
        return 1;
    }
}
