// End-to-end benchmark of "Filtrar", "Corrigir" and "Detalhes…" on days that bench_gerar loaded,
// against the floor of the client library (the same queries run and fetched with Connector/C alone):
//   bench_verificacao --host H --port P --user U --password S --socket PATH --bancos DB[,DB...]
//                     [--rodadas R] [--perfil 1]
// The socket is the server's, for root, which sets up the worst case of "Corrigir" and checks that
// it wrote nothing. The window runs in this process; message boxes are answered at once.
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "Caixas.h"
#include "ConsultasVendas.h"
#include "Gerador.h"
#include "Piso.h"
#include "Parametros.h"
#include "Registro.h"
#include "TZConnection.h"
#include "TZQuery.h"
#include "Unit1.h"

namespace {

using Relogio = std::chrono::steady_clock;

struct Opcoes {
    Servidor servidor;
    std::string socket;
    std::vector<std::string> bancos;
    int rodadas = 9;
    std::string filho;  // one measure of memory, in a process of its own
    // Under valgrind long double runs at double precision: the totals then need not agree with
    // the reduction, which is reported instead of failing, and memory is not measured.
    bool perfil = false;
};
Opcoes opcoes;

mysql::Conexao ConectarRoot(const std::string& banco) {
    mysql::Conexao m(mysql_init(nullptr));
    const unsigned protocolo = MYSQL_PROTOCOL_SOCKET;
    mysql_optionsv(m.get(), MYSQL_OPT_PROTOCOL, &protocolo);
    if (!mysql_real_connect(m.get(), nullptr, "root", "", banco.c_str(), 0, opcoes.socket.c_str(), 0))
        Falhar(std::string("connect as root: ") + mysql_error(m.get()));
    return m;
}

// What one database holds for the benchmarks, read before any measure.
struct Dia {
    std::string banco;
    int cooInicial = 0, cooFinal = 0;
    std::string idReducao;
    std::string sqlReducao, sqlItens, sqlCupons;  // the server's texts, "?" for the serial number
    std::int64_t linhasItens = 0, linhasCupons = 0;
    std::int64_t linhasVisitadas = 0;  // the rows of the range's documents "Corrigir" plans from
    std::int64_t mensagensEsperadas = 0;
};

// A measure of memory reads only the reduction: its baseline must not hold freed rows of a read before.
Dia LerDia(const std::string& banco, bool completo) {
    Dia d;
    d.banco = banco;
    mysql::Conexao m = Conectar(opcoes.servidor, banco);
    TZConnection semConexao;
    TZQuery q("q", semConexao);
    const std::chrono::year_month_day dia{std::chrono::year(kAnoBench), std::chrono::month(kMesBench),
                                          std::chrono::day(kDiaBench)};
    CarregarConsultaReducao(q, kNumeroBench, dia);
    d.sqlReducao = TextoDoServidor(q);
    {
        Linha l;
        if (BuscarTudo(m.get(), d.sqlReducao, kNumeroBench, &l) == 0)
            Falhar(banco + ": no reduction for the checked day");
        d.cooInicial = static_cast<int>(l.colunas[0].inteiro);
        d.cooFinal = static_cast<int>(l.colunas[1].inteiro);
    }
    CarregarConsultaItens(q, kNumeroBench, d.cooInicial, d.cooFinal);
    d.sqlItens = TextoDoServidor(q);
    CarregarConsultaCupons(q, kNumeroBench, d.cooInicial, d.cooFinal);
    d.sqlCupons = TextoDoServidor(q);
    if (!completo) return d;
    d.linhasItens = BuscarTudo(m.get(), d.sqlItens, kNumeroBench);
    d.linhasCupons = BuscarTudo(m.get(), d.sqlCupons, kNumeroBench);

    CarregarConsultaDocumentosDaFaixa(q, kNumeroBench, d.cooInicial, d.cooFinal, QuaisDocumentos::Todos);
    d.linhasVisitadas = BuscarTudo(m.get(), TextoDoServidor(q), kNumeroBench);

    mysql::Conexao root = ConectarRoot(banco);
    d.idReducao = ValorSql(root.get(), "SELECT idReducao FROM reducoes WHERE numFabricacao = '" +
                                           std::string(kNumeroBench) + "' AND dtMovimento = '2017-01-13'");
    // Both passes of the missing-coupon check name one number per gap.
    const std::string selecao = "FROM movimentacao m WHERE m.tpNota = 'CF' AND m.numFabricacao = '" +
                                std::string(kNumeroBench) + "' AND m.stMov <> 'M' AND m.numNF BETWEEN " +
                                std::to_string(d.cooInicial) + " AND " + std::to_string(d.cooFinal);
    const std::string lacunasItens =
        ValorSql(root.get(), "SELECT COUNT(*) FROM (SELECT m.CCF - LAG(m.CCF) OVER (ORDER BY m.CCF) AS salto " +
                                 selecao +
                                 " AND EXISTS (SELECT 1 FROM itens i WHERE i.idMovimentacao = m.idMovimentacao)) x "
                                 "WHERE salto > 1");
    const std::string lacunasCupons =
        ValorSql(root.get(), "SELECT COUNT(*) FROM (SELECT m.CCF - LAG(m.CCF) OVER (ORDER BY m.CCF) AS salto " +
                                 selecao + ") x WHERE salto > 1");
    d.mensagensEsperadas = std::stoll(lacunasItens) + std::stoll(lacunasCupons);
    return d;
}

// Every box the window shows during a measure; a measure that shows an error is a failure.
struct Caixas {
    std::int64_t mensagens = 0;
    std::vector<std::string> erros;
};
Caixas caixas;

void Preparar(TForm1& j, const Dia& d) {
    j.edtHostNameDestino->setText(QString::fromStdString(opcoes.servidor.host));
    j.lbledtiPorta->setText(QString::number(opcoes.servidor.porta));
    j.edtUsuarioDestino->setText(QString::fromStdString(opcoes.servidor.usuario));
    j.edtSenhaDestino->setText(QString::fromStdString(opcoes.servidor.senha));
    j.edtDBDestino->setText(QString::fromStdString(d.banco));
    j.edtNumero->setText(kNumeroBench);
    j.DateTimePicker1->setDate(QDate(kAnoBench, kMesBench, kDiaBench));
    j.CheckBox1->setChecked(true);
}

void ConferirCaixas(const char* acao, std::int64_t mensagens) {
    if (!caixas.erros.empty()) Falhar(std::string(acao) + " showed the error: " + caixas.erros.front());
    if (caixas.mensagens != mensagens)
        Falhar(std::string(acao) + " showed " + std::to_string(caixas.mensagens) + " messages, not " +
               std::to_string(mensagens));
    caixas = {};
}

// ---- the measures ----

enum Medida { kPiso, kCaminho, kArredondamento, kTruncamento, kCorrigir, kTipico, kDetalhes, kMedidas };
const char* const kNomes[] = {"a  floor: items query, Connector/C",
                              "a' floor: Filtrar's query path, Connector/C",
                              "b  Filtrar, Arredondamento",
                              "c  Filtrar, Truncamento",
                              "d  Corrigir, worst case",
                              "t  Corrigir, typical: one row written",
                              "e  Detalhes"};

void Caminho(const Dia& d) {
    mysql::Conexao m = Conectar(opcoes.servidor, d.banco);
    BuscarTudo(m.get(), d.sqlReducao, kNumeroBench);
    BuscarTudo(m.get(), d.sqlItens, kNumeroBench);
    BuscarTudo(m.get(), d.sqlCupons, kNumeroBench);
}

class Bancada {
public:
    Bancada(const Dia& d) : d_(d), root_(ConectarRoot(d.banco)) {
        Preparar(janela_, d_);
        janela_.show();
        gt_ = ::ValorSql(root_.get(), "SELECT gt FROM reducoes WHERE idReducao = " + d_.idReducao);
    }

    // The worst case of "Corrigir": the reduction's net sales below the items' by almost the
    // highest unit price of a sold row of quantity 1, so that the plan tries and rejects every row
    // of quantity 1 before that one (each new price would be zero or less) and writes it, down to
    // 0,01; the one write locks and reads again every row of the day before it is made. Or the
    // reduction as generated.
    void PiorCaso(bool ligar) {
        const std::string maior =
            ::ValorSql(root_.get(), "SELECT MAX(i.valUn) FROM itens i JOIN movimentacao m USING (idMovimentacao) WHERE "
                                    "m.tpNota = 'CF' AND m.numFabricacao = '" +
                                        std::string(kNumeroBench) +
                                        "' AND m.stMov = 'E' "
                                        "AND m.numNF BETWEEN " +
                                        std::to_string(d_.cooInicial) + " AND " + std::to_string(d_.cooFinal) +
                                        " AND i.cancelado = 'N' AND i.qtde = 1");
        ExecutarSql(root_.get(), "UPDATE reducoes SET gt = " + (ligar ? gt_ + " - " + maior + " + 0.01" : gt_) +
                                     " WHERE idReducao = " + d_.idReducao);
    }

    // Runs one measure and gives its time in seconds; the window's checks run outside the time.
    double Medir(Medida m) {
        QApplication::processEvents();
        double t = 0;
        switch (m) {
            case kPiso: {
                mysql::Conexao c = Conectar(opcoes.servidor, d_.banco);
                const auto t0 = Relogio::now();
                const std::int64_t n = BuscarTudo(c.get(), d_.sqlItens, kNumeroBench);
                t = Segundos(t0);
                if (n != d_.linhasItens) Falhar("the items query changed its rows");
                break;
            }
            case kCaminho: {
                const auto t0 = Relogio::now();
                Caminho(d_);
                t = Segundos(t0);
                break;
            }
            case kArredondamento:
            case kTruncamento:
                janela_.rgIAT->SetItemIndex(m == kArredondamento ? 0 : 1);
                t = Clicar(janela_.Button1);
                ConferirCaixas("Filtrar", d_.mensagensEsperadas);
                if (m == kArredondamento) ConferirVerde();
                break;
            case kCorrigir: {
                janela_.rgIAT->SetItemIndex(0);
                PiorCaso(true);
                Clicar(janela_.Button1);
                t = Clicar(janela_.Button2);
                PiorCaso(false);
                // The "Filtrar" before and the one that "Corrigir" ends with.
                ConferirCaixas("Corrigir", 2 * d_.mensagensEsperadas);
                PorDeVolta();
                break;
            }
            case kTipico: {
                janela_.rgIAT->SetItemIndex(0);
                Tipico(true);
                Clicar(janela_.Button1);
                t = Clicar(janela_.Button2);
                Tipico(false);
                ConferirCaixas("Corrigir", 2 * d_.mensagensEsperadas);
                PorDeVolta();
                break;
            }
            case kDetalhes:
                janela_.rgIAT->SetItemIndex(0);
                Clicar(janela_.Button1);
                ConferirCaixas("Filtrar", d_.mensagensEsperadas);
                t = Clicar(janela_.btnDetalhes);
                ConferirCaixas("Detalhes", 0);
                break;
            case kMedidas: break;
        }
        QApplication::processEvents();
        return t;
    }

    std::string Checksum() { return ValorSql(root_.get(), "CHECKSUM TABLE itens", 1); }

    // The typical case of "Corrigir": net sales one real below the items, which the first sale row
    // by quantity takes (one real above would be the day's missing coupons, which no row takes);
    // "Confirmar correção" is answered "Corrigir".
    void Tipico(bool ligar) {
        ExecutarSql(root_.get(),
                    "UPDATE reducoes SET gt = " + (ligar ? gt_ + " - 1" : gt_) + " WHERE idReducao = " + d_.idReducao);
    }

    // Puts back what the typical "Corrigir" wrote, from its record, and removes the record.
    void PorDeVolta() {
        const std::vector<RegistroDeCorrecao> registros = ListarRegistros(PastaDeCorrecoes());
        if (registros.size() != 1 || registros.front().plano.alteracoes.empty())
            Falhar("Corrigir left " + std::to_string(registros.size()) + " records");
        for (const Alteracao& a : registros.front().plano.alteracoes)
            ExecutarSql(root_.get(), std::string("UPDATE itens SET ") + NomeDaColuna(a.coluna) + " = " +
                                         Decimal(a.antigo) + " WHERE idItem = " + TextoDoId(a.idItem));
        std::filesystem::remove(PastaDeCorrecoes() + "/" + registros.front().id + ".json");
    }

private:
    static double Segundos(Relogio::time_point t0) {
        return std::chrono::duration<double>(Relogio::now() - t0).count();
    }
    double Clicar(QPushButton* b) {
        const auto t0 = Relogio::now();
        b->click();
        return Segundos(t0);
    }
    void ConferirVerde() {
        for (QLineEdit* e : {janela_.edtVB, janela_.edtCan, janela_.edtDesc, janela_.edtAcres, janela_.edtLiquido})
            if (e->palette().color(QPalette::Text) != QColor(0, 128, 0)) {
                const std::string o_que = "Filtrar in Arredondamento does not agree with the reduction in " +
                                          e->objectName().toStdString() + ": " + e->text().toStdString();
                if (!opcoes.perfil) Falhar(o_que);
                std::fprintf(stderr, "%s\n", o_que.c_str());
            }
    }
    static std::string Decimal(Currency c) {
        const std::int64_t n = c.Count();
        const std::uint64_t m = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
        std::string frac = std::to_string(m % 10000);
        frac.insert(0, 4 - frac.size(), '0');
        return (n < 0 ? "-" : "") + std::to_string(m / 10000) + "." + frac;
    }
    static std::string ValorSql(MYSQL* m, const std::string& sql, unsigned coluna) {
        if (mysql_real_query(m, sql.data(), sql.size())) Falhar(mysql_error(m));
        mysql::Resultado r(mysql_store_result(m));
        MYSQL_ROW linha = r ? mysql_fetch_row(r.get()) : nullptr;
        return linha && linha[coluna] ? linha[coluna] : "";
    }

    const Dia& d_;
    mysql::Conexao root_;
    TForm1 janela_;
    std::string gt_;
};

// ---- peak memory, each measure in a process of its own ----

long LerStatus(const char* campo) {
    std::ifstream f("/proc/self/status");
    std::string linha;
    const std::size_t n = std::char_traits<char>::length(campo);
    while (std::getline(f, linha))
        if (linha.compare(0, n, campo) == 0) return std::stol(linha.substr(n + 1));
    return -1;
}

// Starts the high-water mark afresh at the current resident size and gives that size in kB.
long ZerarPico() {
    std::ofstream("/proc/self/clear_refs") << "5";
    return LerStatus("VmHWM:");
}

int Filho(const Dia& d, Medida m) {
    long base = 0;
    switch (m) {
        case kPiso: {
            mysql::Conexao c = Conectar(opcoes.servidor, d.banco);
            base = ZerarPico();
            BuscarTudo(c.get(), d.sqlItens, kNumeroBench);
            break;
        }
        case kCaminho:
            base = ZerarPico();
            Caminho(d);
            break;
        case kArredondamento:
        case kTruncamento:
        case kCorrigir:
        case kDetalhes: {
            TForm1 j;
            Preparar(j, d);
            j.show();
            j.rgIAT->SetItemIndex(m == kTruncamento ? 1 : 0);
            QApplication::processEvents();
            // "Corrigir" and "Detalhes" work on what a "Filtrar" left behind: their baseline holds that.
            const bool depois = m == kCorrigir || m == kDetalhes;
            if (depois) j.Button1->click();
            base = ZerarPico();
            (m == kCorrigir ? j.Button2 : m == kDetalhes ? j.btnDetalhes : j.Button1)->click();
            if (!caixas.erros.empty()) Falhar(caixas.erros.front());
            break;
        }
        default: return 2;
    }
    std::printf("%ld %ld\n", base, LerStatus("VmHWM:"));
    return 0;
}

// Peak resident memory above the process's own baseline, in kB.
long Memoria(const std::string& programa, const Dia& d, Medida m) {
    std::string cmd = "'" + programa + "' --filho " + std::to_string(m) + " --host " + opcoes.servidor.host +
                      " --port " + std::to_string(opcoes.servidor.porta) + " --user '" + opcoes.servidor.usuario +
                      "' --password '" + opcoes.servidor.senha + "' --socket '" + opcoes.socket + "' --bancos " +
                      d.banco;
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) Falhar("cannot start " + programa);
    long base = -1, pico = -1;
    const int lidos = std::fscanf(p, "%ld %ld", &base, &pico);
    if (pclose(p) != 0 || lidos != 2) Falhar("the memory measure " + std::to_string(m) + " failed");
    return pico - base;
}

// ---- the report ----

struct Medidas {
    const Dia* dia;
    std::vector<double> tempos[kMedidas];
    long memoria[kMedidas] = {};
    double Min(Medida m) const { return *std::min_element(tempos[m].begin(), tempos[m].end()); }
    double Mediana(Medida m) const {
        std::vector<double> v = tempos[m];
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
};

std::string Marca(bool ok) { return ok ? "met" : "MISSED"; }

bool ComMemoria(Medida m) { return m != kTipico; }

void Relatar(const Medidas& r, std::int64_t itens) {
    const Dia& d = *r.dia;
    std::printf("\n## N = %lld (%s): %lld item rows selected, %lld coupons, %lld rows planned over by Corrigir, "
                "%d rounds\n\n",
                static_cast<long long>(itens), d.banco.c_str(), static_cast<long long>(d.linhasItens),
                static_cast<long long>(d.linhasCupons), static_cast<long long>(d.linhasVisitadas), opcoes.rodadas);
    std::printf("| measure | min (ms) | median (ms) | per row (us) | peak memory over baseline (MB) |\n");
    std::printf("|---|---:|---:|---:|---:|\n");
    for (int m = 0; m < kMedidas; ++m) {
        const Medida k = static_cast<Medida>(m);
        const double porLinha = r.Min(k) / static_cast<double>(std::max<std::int64_t>(1, d.linhasItens));
        std::printf("| %s | %s | %s | %s | %s |\n", kNomes[m], Fixo(r.Min(k) * 1e3, 1).c_str(),
                    Fixo(r.Mediana(k) * 1e3, 1).c_str(), Fixo(porLinha * 1e6, 3).c_str(),
                    ComMemoria(k) ? Fixo(static_cast<double>(r.memoria[m]) / 1024, 1).c_str() : "");
    }
    const double a = r.Min(kPiso), a2 = r.Min(kCaminho), b = r.Min(kArredondamento), c = r.Min(kTruncamento),
                 dd = r.Min(kCorrigir), t = r.Min(kTipico), e = r.Min(kDetalhes);
    const bool grande = itens >= 100000;
    auto meta = [&](double v, double limite) {
        return Fixo(v, 3) + (grande ? " (goal <= " + Fixo(limite, 2) + ": " + Marca(v <= limite) + ")" : "");
    };
    const double mb = r.memoria[kArredondamento] > 0 ? static_cast<double>(r.memoria[kArredondamento]) : 0;
    const double mc = r.memoria[kTruncamento] > 0 ? static_cast<double>(r.memoria[kTruncamento]) : 0;
    const double ma = static_cast<double>(std::max(1L, r.memoria[kPiso]));
    std::printf("\nb and c read the item rows as the server sends them, nothing stored: their conversions overlap the "
                "server's work, which a and a' wait for before their first row.\n");
    std::printf("\n| ratio | value |\n|---|---|\n");
    // "Filtrar" against its floors: tighter at 1 000 000 rows, where the fixed costs weigh less.
    const bool milhao = itens >= 1000000;
    const double piso = milhao ? 1.15 : 1.2, caminho = milhao ? 1.02 : 1.05;
    std::printf("| b/a | %s |\n| b/a' | %s |\n| c/a | %s |\n| c/a' | %s |\n", meta(b / a, piso).c_str(),
                meta(b / a2, caminho).c_str(), meta(c / a, piso).c_str(), meta(c / a2, caminho).c_str());
    std::printf("| d/b, Corrigir in its worst case | %s |\n| t/b, Corrigir in its typical case | %s |\n",
                meta(dd / b, 2.5).c_str(), Fixo(t / b, 3).c_str());
    std::printf("| e/b, Detalhes | %s |\n", meta(e / b, 2).c_str());
    std::printf("| memory b/a | %s |\n| memory c/a | %s |\n", meta(mb / ma, 1.1).c_str(), meta(mc / ma, 1.1).c_str());
    std::fflush(stdout);
}

void Escala(const std::vector<Medidas>& rs, const std::vector<std::int64_t>& ns) {
    if (rs.size() < 2) return;
    std::printf("\n## Growth with N: time per selected item row (us), min of the rounds\n\n| N |");
    for (int m = 0; m < kMedidas; ++m) std::printf(" %c%s |", kNomes[m][0], kNomes[m][1] == '\'' ? "'" : "");
    std::printf("\n|---:|");
    for (int m = 0; m < kMedidas; ++m) std::printf("---:|");
    std::printf("\n");
    for (std::size_t i = 0; i < rs.size(); ++i) {
        std::printf("| %lld |", static_cast<long long>(ns[i]));
        for (int m = 0; m < kMedidas; ++m)
            std::printf(
                " %s |",
                Fixo(rs[i].Min(static_cast<Medida>(m)) / static_cast<double>(rs[i].dia->linhasItens) * 1e6, 3).c_str());
        std::printf("\n");
    }
    // Linear: the time per row of the largest day within a quarter of that of the one before.
    std::printf("\n| measure | time per row, largest N / previous N |\n|---|---|\n");
    const Medidas& ultimo = rs.back();
    const Medidas& antes = rs[rs.size() - 2];
    for (int m = 0; m < kMedidas; ++m) {
        const Medida k = static_cast<Medida>(m);
        const double v = (ultimo.Min(k) / static_cast<double>(ultimo.dia->linhasItens)) /
                         (antes.Min(k) / static_cast<double>(antes.dia->linhasItens));
        std::printf("| %s | %s (linear within 1.25: %s) |\n", kNomes[m], Fixo(v, 3).c_str(), Marca(v <= 1.25).c_str());
    }
}

std::vector<std::string> Separar(const std::string& s) {
    std::vector<std::string> r;
    for (std::size_t i = 0, j; i <= s.size(); i = j + 1) {
        j = s.find(',', i);
        if (j == std::string::npos) j = s.size();
        if (j > i) r.push_back(s.substr(i, j - i));
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string o = argv[i], v = argv[i + 1];
        if (LerOpcaoDoServidor(opcoes.servidor, o, v)) continue;
        if (o == "--socket") opcoes.socket = v;
        else if (o == "--bancos") opcoes.bancos = Separar(v);
        else if (o == "--rodadas") opcoes.rodadas = std::stoi(v);
        else if (o == "--filho") opcoes.filho = v;
        else if (o == "--perfil") opcoes.perfil = v == "1";
        else {
            std::fprintf(stderr, "unknown option %s\n", o.c_str());
            return 2;
        }
    }
    if (opcoes.servidor.porta == 0 || opcoes.servidor.usuario.empty() || opcoes.socket.empty() ||
        opcoes.bancos.empty()) {
        std::fprintf(stderr,
                     "usage: %s --host H --port P --user U --password S --socket PATH --bancos DB[,DB...] "
                     "[--rodadas R] [--perfil 1]\n",
                     argv[0]);
        return 2;
    }
    // The records of the typical "Corrigir" go to a folder of the run's own, never the user's.
    if (opcoes.filho.empty()) {
        char pasta[] = "/tmp/verificaecf-bench-dados.XXXXXX";
        if (!mkdtemp(pasta)) {
            std::perror("bench_verificacao: mkdtemp");
            return 2;
        }
        qputenv("XDG_DATA_HOME", pasta);
    }
    QApplication app(argc, argv);
    // "Confirmar correção" is answered "Corrigir".
    TrocarPrevia([](const PreviaDaCorrecao&) { return RespostaDaPrevia::Corrigir; });
    TrocarCaixa([](TipoCaixa tipo, const QString&, const QString& texto) {
        if (tipo == TipoCaixa::Erro) caixas.erros.push_back(texto.toStdString());
        else if (tipo == TipoCaixa::Mensagem) ++caixas.mensagens;
        return true;
    });
    try {
        if (!opcoes.filho.empty())
            return Filho(LerDia(opcoes.bancos.front(), false), static_cast<Medida>(std::stoi(opcoes.filho)));

        std::vector<Dia> dias;
        std::vector<std::int64_t> ns;
        for (const std::string& banco : opcoes.bancos) {
            dias.push_back(LerDia(banco, true));
            mysql::Conexao root = ConectarRoot(banco);
            ns.push_back(std::stoll(ValorSql(root.get(), "SELECT COUNT(*) FROM itens i JOIN movimentacao m USING "
                                                         "(idMovimentacao) WHERE m.numFabricacao = '" +
                                                             std::string(kNumeroBench) +
                                                             "' AND m.dtMovimento = '2017-01-13'")));
        }
        std::vector<Medidas> resultados;
        for (std::size_t i = 0; i < dias.size(); ++i) {
            Medidas r;
            r.dia = &dias[i];
            Bancada bancada(dias[i]);
            const std::string antes = bancada.Checksum();
            // The reads of one round warm the server's and the program's caches; memory comes before
            // the long measured rounds, so that a failing child stops the run early.
            for (int m = 0; m <= kTruncamento; ++m) bancada.Medir(static_cast<Medida>(m));
            for (int m = 0; m < kMedidas && !opcoes.perfil; ++m) {
                if (!ComMemoria(static_cast<Medida>(m))) continue;
                bancada.PiorCaso(m == kCorrigir);
                r.memoria[m] = Memoria(argv[0], dias[i], static_cast<Medida>(m));
                bancada.PiorCaso(false);
                if (m == kCorrigir) bancada.PorDeVolta();
            }
            for (int rodada = 0; rodada < opcoes.rodadas; ++rodada)
                for (int m = 0; m < kMedidas; ++m) r.tempos[m].push_back(bancada.Medir(static_cast<Medida>(m)));
            if (bancada.Checksum() != antes) Falhar(dias[i].banco + ": Corrigir changed item rows");
            Relatar(r, ns[i]);
            resultados.push_back(std::move(r));
        }
        Escala(resultados, ns);
        std::printf("\nNo item row changed in any run of Corrigir (CHECKSUM TABLE itens before and after).\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_verificacao: %s\n", e.what());
        return 1;
    }
    return 0;
}
