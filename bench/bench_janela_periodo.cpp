// The period window's run of a period against `verificaecf-cli periodo` on the same period, and
// how long the window's GUI thread keeps an event waiting meanwhile:
//   bench_janela_periodo --host H --port P --user U --password S --banco DB --de AAAA-MM-DD
//                        --ate AAAA-MM-DD [--rodadas R] [--cli PATH]
// The window runs in this process under the offscreen platform, as its button opens it, with
// "Automático" and every printer ticked; the command line runs as a process of its own with
// `--formato csv` (its default `--iat auto` is the window's "Automático"), stdout to /dev/null.
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <fcntl.h>
#include <spawn.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Caixas.h"
#include "Piso.h"
#include "JanelaPeriodo.h"
#include "Relatorio.h"
#include "Unit1.h"

extern char** environ;

namespace {

using Relogio = std::chrono::steady_clock;

struct Opcoes {
    Servidor servidor;
    std::string banco, cli;
    QDate de, ate;
    int rodadas = 9;
};
Opcoes opcoes;

// The tick of the GUI thread's timer; a gap between two ticks beyond it is time the thread was busy.
constexpr auto kIntervalo = std::chrono::milliseconds(5);
constexpr double kMetaRazao = 1.15, kMetaEsperaMs = 100;
// Longer than any printer-day takes to check.
constexpr int kParadoS = 120;

double Ms(Relogio::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Min(std::vector<double> v) { return *std::min_element(v.begin(), v.end()); }
double Max(std::vector<double> v) { return *std::max_element(v.begin(), v.end()); }
double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
// The nearest-rank percentile.
double Percentil(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const auto k = static_cast<std::size_t>(std::max(1.0, std::ceil(p / 100 * static_cast<double>(v.size()))));
    return v[k - 1];
}

std::string Ler(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    std::ostringstream t;
    t << f.rdbuf();
    return t.str();
}

// ---- the command line, a process of its own ----

struct Saida {
    double ms = 0;
    int status = 0;
};

// Runs verificaecf-cli periodo with stdout and stderr to the files given; the password comes
// from the environment, as a scheduled job gives it.
Saida RodarCli(const std::string& saida, const std::string& erros) {
    const std::string de = opcoes.de.toString(Qt::ISODate).toStdString();
    const std::string ate = opcoes.ate.toString(Qt::ISODate).toStdString();
    const std::string porta = std::to_string(opcoes.servidor.porta);
    std::vector<std::string> args = {opcoes.cli,  "periodo",
                                     "--de",      de,
                                     "--ate",     ate,
                                     "--formato", "csv",
                                     "--host",    opcoes.servidor.host,
                                     "--porta",   porta,
                                     "--usuario", opcoes.servidor.usuario,
                                     "--banco",   opcoes.banco};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, STDOUT_FILENO, saida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&acoes, STDERR_FILENO, erros.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const auto t0 = Relogio::now();
    const int r = posix_spawn(&pid, opcoes.cli.c_str(), &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    if (r != 0) Falhar("cannot start " + opcoes.cli);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) Falhar("waitpid");
    Saida s{Ms(Relogio::now() - t0), WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
    // 0: every day agrees, 1: some day does not; anything else ended the run.
    if (s.status > 1)
        Falhar("verificaecf-cli periodo ended with status " + std::to_string(s.status) + ": " + Ler(erros));
    return s;
}

// ---- the window ----

// Every box the window shows; the period window should show none.
std::vector<std::string> caixas;

// How long the GUI thread keeps events waiting during a run, two ways: the gaps between the ticks
// of a timer of its own, and the wait of events another thread posts to it.
class Sonda : public QObject {
public:
    Sonda() {
        tique_.setTimerType(Qt::PreciseTimer);
        tique_.setInterval(kIntervalo);
        connect(&tique_, &QTimer::timeout, this, [this] {
            const auto agora = Relogio::now();
            const double cpu = CpuDoFioMs();
            lacunas_.push_back(Ms(agora - ultimo_ - kIntervalo));
            cpu_.push_back(cpu - ultimoCpu_);
            ultimo_ = agora;
            ultimoCpu_ = cpu;
        });
    }
    ~Sonda() override { Parar(); }

    void Iniciar() {
        lacunas_.clear();
        cpu_.clear();
        esperas_.clear();
        ultimo_ = Relogio::now();
        ultimoCpu_ = CpuDoFioMs();
        tique_.start();
        medindo_ = true;
        postar_ = std::thread([this] {
            while (medindo_) {
                const auto postado = Relogio::now();
                QMetaObject::invokeMethod(
                    this,
                    [this, postado] {
                        if (medindo_) esperas_.push_back(Ms(Relogio::now() - postado));
                    },
                    Qt::QueuedConnection);
                std::this_thread::sleep_for(kIntervalo);
            }
        });
    }
    void Parar() {
        medindo_ = false;
        tique_.stop();
        if (postar_.joinable()) postar_.join();
        QCoreApplication::removePostedEvents(this);
    }
    // Time beyond the timer's interval between two ticks, in ms, one per tick.
    const std::vector<double>& Lacunas() const { return lacunas_; }
    // The GUI thread's own CPU time between two ticks, in ms: the window's work, without the time
    // the thread waited for a core that other processes held.
    const std::vector<double>& Cpu() const { return cpu_; }
    // From posting to delivery, in ms, one per posted event.
    const std::vector<double>& Esperas() const { return esperas_; }

private:
    static double CpuDoFioMs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }

    QTimer tique_;
    Relogio::time_point ultimo_;
    double ultimoCpu_ = 0;
    std::atomic<bool> medindo_{false};
    std::thread postar_;
    std::vector<double> lacunas_, cpu_, esperas_;
};

struct Rodada {
    double ms = 0;
    double depoisDaUltimaLinha = 0;  // the end of the run after its last row: fitting the columns
    std::vector<double> lacunas, cpu, esperas;
};

class Bancada {
public:
    Bancada() {
        principal_.edtHostNameDestino->setText(QString::fromStdString(opcoes.servidor.host));
        principal_.lbledtiPorta->setText(QString::number(opcoes.servidor.porta));
        principal_.edtUsuarioDestino->setText(QString::fromStdString(opcoes.servidor.usuario));
        principal_.edtSenhaDestino->setText(QString::fromStdString(opcoes.servidor.senha));
        principal_.edtDBDestino->setText(QString::fromStdString(opcoes.banco));
        principal_.DateTimePicker1->setDate(opcoes.de);
        principal_.show();
        principal_.btnPeriodo->click();
        janela_ = principal_.findChild<JanelaPeriodo*>();
        if (!janela_) Falhar("the button did not open the period window");
        janela_->edtDe->setDate(opcoes.de);
        janela_->edtAte->setDate(opcoes.ate);
        // Read at once rather than after the typing pause; a list read before is served after it.
        Esperar(&JanelaPeriodo::impressorasAtualizadas, [this] { janela_->AtualizarImpressoras(); });
        if (!janela_->lblErro->text().isEmpty()) Falhar("printer list: " + janela_->lblErro->text().toStdString());
        if (janela_->lstImpressoras->count() == 0) Falhar("no printer has a reduction in the period");
        for (int i = 0; i < janela_->lstImpressoras->count(); ++i)
            janela_->lstImpressoras->item(i)->setCheckState(Qt::Checked);
        janela_->rgIAT->SetItemIndex(0);
        janela_->chkCupons->setChecked(false);
    }

    int Impressoras() const { return janela_->lstImpressoras->count(); }
    std::size_t Dias() const { return janela_->Modelo().Dias().size(); }

    // "Verificar" clicked and timed until the window says the run ended.
    Rodada Verificar() {
        QApplication::processEvents();
        Rodada r;
        sonda_.Iniciar();
        auto ultimaLinha = Relogio::now();
        const QMetaObject::Connection linhas = QObject::connect(&janela_->Modelo(), &QAbstractItemModel::rowsInserted,
                                                                [&ultimaLinha] { ultimaLinha = Relogio::now(); });
        const auto t0 = Relogio::now();
        Esperar(&JanelaPeriodo::verificacaoTerminada, [this] { janela_->btnVerificar->click(); });
        const auto fim = Relogio::now();
        QObject::disconnect(linhas);
        r.ms = Ms(fim - t0);
        r.depoisDaUltimaLinha = Ms(fim - ultimaLinha);
        sonda_.Parar();
        r.lacunas = sonda_.Lacunas();
        r.cpu = sonda_.Cpu();
        r.esperas = sonda_.Esperas();
        if (!caixas.empty()) Falhar("the period window showed a box: " + caixas.front());
        if (!janela_->lblErro->text().isEmpty())
            Falhar("the run ended with: " + janela_->lblErro->text().toStdString());
        return r;
    }

    // The window's rows as the command line writes them.
    std::string Csv() const {
        std::string t = CabecalhoCsv();
        for (const DiaDoPeriodo& d : janela_->Modelo().Dias()) t += LinhaCsv(d);
        return t;
    }

private:
    template <typename Sinal, typename Acao>
    void Esperar(Sinal sinal, Acao acao) {
        QEventLoop laco;
        QObject::connect(janela_, sinal, &laco, [&laco] { laco.exit(0); });
        // A window that stops handing over rows fails the benchmark instead of hanging it.
        QTimer vigia;
        int linhas = -1, parado = 0;
        QObject::connect(&vigia, &QTimer::timeout, &laco, [&] {
            const int agora = janela_->Modelo().rowCount();
            parado = agora == linhas ? parado + 1 : 0;
            linhas = agora;
            if (parado >= kParadoS) laco.exit(1);
        });
        vigia.start(std::chrono::seconds(1));
        acao();
        if (laco.exec() != 0)
            Falhar("the window added no row for " + std::to_string(kParadoS) + " s, at " + std::to_string(linhas) +
                   " rows");
    }

    TForm1 principal_;
    JanelaPeriodo* janela_ = nullptr;
    Sonda sonda_;
};

// ---- the report ----

std::string Marca(bool ok) { return ok ? "met" : "MISSED"; }

std::string Linha(const char* nome, const std::vector<double>& v) {
    return std::string("| ") + nome + " | " + Fixo(Min(v), 1) + " | " + Fixo(Mediana(v), 1) + " | " + Fixo(Max(v), 1) +
           " |\n";
}

std::string LinhaDeEspera(const char* nome, const std::vector<Rodada>& rodadas, std::vector<double> Rodada::*campo) {
    std::vector<double> todas, maiores;
    for (const Rodada& r : rodadas) {
        const std::vector<double>& v = r.*campo;
        if (v.empty()) continue;
        todas.insert(todas.end(), v.begin(), v.end());
        maiores.push_back(Max(v));
    }
    if (todas.empty()) return std::string("| ") + nome + " | | | | 0 |\n";
    return std::string("| ") + nome + " | " + Fixo(Max(todas), 1) + " | " + Fixo(Percentil(todas, 99), 2) + " | " +
           Fixo(Mediana(maiores), 1) + " | " + std::to_string(todas.size()) + " |\n";
}

// Where the run's largest gap between ticks was, and how much of it the GUI thread worked.
std::string MaiorLacuna(const Rodada& r) {
    if (r.lacunas.empty()) return {};
    const auto i = static_cast<std::size_t>(std::max_element(r.lacunas.begin(), r.lacunas.end()) - r.lacunas.begin());
    double fim = 0;
    for (std::size_t j = 0; j <= i; ++j) fim += r.lacunas[j] + Ms(kIntervalo);
    double cpu = 0;
    for (double c : r.cpu) cpu += c;
    return "; GUI thread CPU " + Fixo(cpu, 0) + " ms in all; largest gap " + Fixo(r.lacunas[i], 1) +
           " ms (GUI thread CPU " + Fixo(r.cpu[i], 1) + " ms), ending " + Fixo(fim, 0) + " ms into the run";
}

double MaiorEspera(const std::vector<Rodada>& rodadas) {
    double m = 0;
    for (const Rodada& r : rodadas)
        for (const std::vector<double>* v : {&r.lacunas, &r.esperas})
            if (!v->empty()) m = std::max(m, Max(*v));
    return m;
}

void Relatar(const std::vector<Rodada>& janela, const std::vector<double>& cli, std::size_t dias, int impressoras) {
    std::vector<double> tj, tf;
    for (const Rodada& r : janela) {
        tj.push_back(r.ms);
        tf.push_back(r.depoisDaUltimaLinha);
    }
    std::string t = "\n## " + opcoes.banco + ", " + opcoes.de.toString(Qt::ISODate).toStdString() + " to " +
                    opcoes.ate.toString(Qt::ISODate).toStdString() + ": " + std::to_string(dias) + " printer-days of " +
                    std::to_string(impressoras) + " printers, IAT Automático, " + std::to_string(opcoes.rodadas) +
                    " interleaved rounds\n\n";
    t += "| measure | min (ms) | median (ms) | max (ms) |\n|---|---:|---:|---:|\n";
    t += Linha("window: \"Verificar\" until the run ends", tj);
    t += Linha("of which after the last row (fitting the table's columns)", tf);
    t += Linha("command line: `verificaecf-cli periodo --formato csv`", cli);
    t += "\n| GUI thread during the window's runs | largest (ms) | 99th percentile (ms) | median of each run's "
         "largest (ms) | samples |\n|---|---:|---:|---:|---:|\n";
    t += LinhaDeEspera("gap between two ticks of a 5 ms timer, beyond 5 ms", janela, &Rodada::lacunas);
    t += LinhaDeEspera("wait of an event posted every 5 ms from another thread", janela, &Rodada::esperas);
    t += LinhaDeEspera("GUI thread's own CPU time between two ticks", janela, &Rodada::cpu);
    const double razaoMin = Min(tj) / Min(cli), razaoMediana = Mediana(tj) / Mediana(cli), espera = MaiorEspera(janela);
    t += "\n| goal | value |\n|---|---|\n";
    t += "| window / command line, minimums | " + Fixo(razaoMin, 3) + " (goal <= " + Fixo(kMetaRazao, 2) + ": " +
         Marca(razaoMin <= kMetaRazao) + ") |\n";
    t += "| window / command line, medians | " + Fixo(razaoMediana, 3) + " (goal <= " + Fixo(kMetaRazao, 2) + ": " +
         Marca(razaoMediana <= kMetaRazao) + ") |\n";
    t += "| longest wait of an event in the GUI thread | " + Fixo(espera, 1) +
         " ms (goal <= " + Fixo(kMetaEsperaMs, 0) + " ms: " + Marca(espera <= kMetaEsperaMs) + ") |\n";
    std::fputs(t.c_str(), stdout);
    std::fflush(stdout);
}

// The command line next to this program in the build tree.
std::string CliAoLado(const char* programa) {
    std::string p = programa;
    const auto barra = p.rfind('/');
    return (barra == std::string::npos ? std::string(".") : p.substr(0, barra)) + "/../cli/verificaecf-cli";
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    opcoes.cli = CliAoLado(argv[0]);
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string o = argv[i], v = argv[i + 1];
        if (LerOpcaoDoServidor(opcoes.servidor, o, v)) continue;
        if (o == "--banco") opcoes.banco = v;
        else if (o == "--de") opcoes.de = QDate::fromString(QString::fromStdString(v), Qt::ISODate);
        else if (o == "--ate") opcoes.ate = QDate::fromString(QString::fromStdString(v), Qt::ISODate);
        else if (o == "--rodadas") opcoes.rodadas = std::stoi(v);
        else if (o == "--cli") opcoes.cli = v;
        else {
            std::fprintf(stderr, "unknown option %s\n", o.c_str());
            return 2;
        }
    }
    if (opcoes.servidor.porta == 0 || opcoes.servidor.usuario.empty() || opcoes.banco.empty() || !opcoes.de.isValid() ||
        !opcoes.ate.isValid() || opcoes.ate < opcoes.de || opcoes.rodadas < 1 ||
        access(opcoes.cli.c_str(), X_OK) != 0) {
        std::fprintf(stderr,
                     "usage: %s --host H --port P --user U --password S --banco DB --de AAAA-MM-DD "
                     "--ate AAAA-MM-DD [--rodadas R] [--cli PATH to verificaecf-cli]\n",
                     argv[0]);
        return 2;
    }
    setenv("VERIFICAECF_SENHA", opcoes.servidor.senha.c_str(), 1);
    QApplication app(argc, argv);
    TrocarCaixa([](TipoCaixa, const QString& titulo, const QString& texto) {
        caixas.push_back((titulo + ": " + texto).toStdString());
        return false;
    });
    char pasta[] = "/tmp/bench_janela_periodo.XXXXXX";
    if (!mkdtemp(pasta)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string csv = std::string(pasta) + "/periodo.csv", erros = std::string(pasta) + "/erros.txt";
    int status = 0;
    try {
        Bancada bancada;
        // A round of each warms the caches, and shows that both wrote the same rows.
        bancada.Verificar();
        RodarCli(csv, erros);
        if (Ler(csv) != bancada.Csv())
            Falhar("the window and verificaecf-cli periodo differ; the command line's rows are in " + csv);
        std::vector<Rodada> janela;
        std::vector<double> cli;
        for (int r = 0; r < opcoes.rodadas; ++r) {
            // Each goes first in every other round, so that a drift of the machine weighs on both.
            if (r % 2) cli.push_back(RodarCli("/dev/null", erros).ms);
            janela.push_back(bancada.Verificar());
            if (r % 2 == 0) cli.push_back(RodarCli("/dev/null", erros).ms);
            std::fprintf(stderr, "round %d/%d: window %s ms (%s ms after its last row), command line %s ms%s\n", r + 1,
                         opcoes.rodadas, Fixo(janela.back().ms, 1).c_str(),
                         Fixo(janela.back().depoisDaUltimaLinha, 1).c_str(), Fixo(cli.back(), 1).c_str(),
                         MaiorLacuna(janela.back()).c_str());
        }
        Relatar(janela, cli, bancada.Dias(), bancada.Impressoras());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_janela_periodo: %s\n", e.what());
        status = 1;
    }
    // After a failure the command line's last output stays for a look.
    if (status == 0) {
        std::remove(csv.c_str());
        std::remove(erros.c_str());
        rmdir(pasta);
    }
    return status;
}
