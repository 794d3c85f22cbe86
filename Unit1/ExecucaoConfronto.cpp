/*
 * Runs the comparison of a printer's file with the database on a worker and reports back through
 * signals. Iniciar hands the request to Trabalhar, which calls casos::ConfrontarArquivo with a
 * port object that passes progress on and answers whether to stop. The signals are posted to this
 * object's thread, not emitted on the worker, and come in order: progress and the file's identity,
 * then a result or a failure, then the end. Cancelling only sets a flag, which the worker sees
 * when it next asks.
 */
#include "ExecucaoConfronto.h"

#include <functional>
#include <utility>

#include "Caixas.h"
#include "ConfrontarArquivo.h"
#include "Fabrica.h"
#include "ModeloPeriodo.h"

namespace {

// Set before a run starts, read by its worker.
AoLerUmBloco gAoLerUmBloco;

const char* const kEtapas[] = {"Lendo o arquivo", "Confrontando"};

}  // namespace

AoLerUmBloco TrocarAoLerUmBloco(AoLerUmBloco novo) { return std::exchange(gAoLerUmBloco, std::move(novo)); }

QString EscolherArquivoDaImpressora() {
    return EscolherArquivoParaAbrir(QString::fromUtf8("Arquivo da impressora"),
                                    QString::fromUtf8("Arquivo da impressora (*.txt *.TXT);;Todos os arquivos (*)"));
}

ExecucaoDoConfronto::ExecucaoDoConfronto(QObject* pai) : QObject(pai) {}

ExecucaoDoConfronto::~ExecucaoDoConfronto() {
    // Cancelled first, so that the wait ends at the worker's next check: the worker uses this
    // object until its last line. Calls still queued for the object are dropped by Qt when it is
    // destroyed.
    Cancelar();
    fio_.Esperar();
}

void ExecucaoDoConfronto::Iniciar(const DadosDeConexao& conexao, const QString& caminho, const FiltroEcf& filtro,
                                  std::size_t conexoes) {
    // An earlier run must be over before the flags are reset, or clearing cancelado_ would let a
    // cancelled worker go on. Marks are never negative, so the -1 below lets the first report
    // through.
    fio_.Esperar();
    cancelado_ = false;
    avisado_ = -1;
    rodando_ = true;
    ConfrontoDoArquivo c;
    c.caminho = caminho;
    c.filtro = filtro;
    fio_.Iniciar([this, conexao, c, conexoes] { Trabalhar(conexao, c, conexoes); });
}

void ExecucaoDoConfronto::Cancelar() { cancelado_ = true; }

void ExecucaoDoConfronto::Avisar(int etapa, std::int64_t feitos, std::int64_t total) {
    const int milesimos = total > 0 ? static_cast<int>(feitos * 1000 / total) : 0;
    // One number holds the step and its thousandths, and 1001 keeps the steps apart: the first
    // covers 0 to 1000, the second starts at 1001. In the second step, 50 of 200 gives 1251. A
    // report with the same mark as the last is dropped, which spares the event queue.
    const int marca = etapa * 1001 + milesimos;
    if (avisado_.exchange(marca) == marca) return;
    const int f = total > 0 ? milesimos : 0, t = total > 0 ? 1000 : 0;
    QMetaObject::invokeMethod(
        this, [this, etapa, f, t] { emit progresso(QString::fromUtf8(kEtapas[etapa]), f, t); }, Qt::QueuedConnection);
}

namespace {

// The worker's side of the confrontation: the file read block by block, the progress of both steps
// and the file's printer and days as soon as it is read, the "Cancelar" asked between them.
class PortaDoConfronto : public casos::PortaDoConfronto {
public:
    PortaDoConfronto(std::function<void(int etapa, std::int64_t feitos, std::int64_t total)> avisar,
                     std::function<void(const ArquivoEcf&)> lido, const std::atomic<bool>& cancelado)
        : avisar_(std::move(avisar)), lido_(std::move(lido)), cancelado_(cancelado) {}
    bool AcompanharALeitura() const override { return true; }
    void Lendo(std::int64_t lidos, std::int64_t total) override {
        avisar_(0, lidos, total);
        if (gAoLerUmBloco) gAoLerUmBloco(lidos, total);
    }
    void Lido(const ArquivoEcf& arquivo) override { lido_(arquivo); }
    void Confrontando(int feitos, int total) override { avisar_(1, feitos, total); }
    bool Cancelado() override { return cancelado_.load(); }

private:
    std::function<void(int, std::int64_t, std::int64_t)> avisar_;
    std::function<void(const ArquivoEcf&)> lido_;
    const std::atomic<bool>& cancelado_;
};

}  // namespace

void ExecucaoDoConfronto::Trabalhar(DadosDeConexao conexao, ConfrontoDoArquivo c, std::size_t conexoes) {
    try {
        PortaDoConfronto porta([this](int etapa, std::int64_t feitos,
                                      std::int64_t total) { Avisar(etapa, feitos, total); },
                               [this, &c](const ArquivoEcf& arquivo) {
                                   c.identificacao = arquivo.identificacao;
                                   for (const DiaEcf& d : arquivo.dias) {
                                       const QDate dia = ParaQDate(d.reducao.dataMovimento);
                                       if (!c.primeiro.isValid() || dia < c.primeiro) c.primeiro = dia;
                                       if (!c.ultimo.isValid() || dia > c.ultimo) c.ultimo = dia;
                                   }
                                   // The call takes a copy of `c`, since the worker goes on using
                                   // its own. With no days in the file both dates stay invalid.
                                   QMetaObject::invokeMethod(
                                       this, [this, c] { emit arquivoLido(c); }, Qt::QueuedConnection);
                               },
                               cancelado_);
        casos::ArquivoConfrontado feito =
            casos::ConfrontarArquivo(*NovaFabrica(conexao), c.caminho.toStdString(), c.filtro, conexoes, porta);
        if (!feito.cancelado) {
            c.confronto = std::move(feito.confronto);
            QMetaObject::invokeMethod(
                this, [this, c = std::move(c)] { emit pronto(c); }, Qt::QueuedConnection);
        }
    } catch (...) {
        // The text is made here, inside the handler, while the exception is still the current one;
        // the queued call carries only the finished text.
        QMetaObject::invokeMethod(
            this, [this, texto = TextoDaExcecao(conexao)] { emit falhou(texto); }, Qt::QueuedConnection);
    }
    // Posted last whether the run succeeded, failed or was cancelled, so it arrives after any
    // result or failure. rodando_ is cleared on the object's own thread.
    QMetaObject::invokeMethod(
        this,
        [this, parou = cancelado_.load()] {
            rodando_ = false;
            emit terminou(parou);
        },
        Qt::QueuedConnection);
}
