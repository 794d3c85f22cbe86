/*
 * Runs two jobs off the GUI thread, the check of a period and the listing of its printers, and
 * brings their results back as signals. A checked day goes from the worker through Enfileirar into
 * fila_; a queued call then leads through Entregar to TomarFila, which emits it on the object's
 * own thread. While a worker runs, fila_ and avisado_ are touched under m_, and the timers,
 * descartados_ and rodando_ belong to the object's thread. An error becomes text on the worker and
 * travels back the same way.
 */
#include "ExecucaoPeriodo.h"

#include <exception>

#include "Caixas.h"
#include "Fabrica.h"
#include "VerificarPeriodo.h"

// Works only inside a catch block, where current_exception is not null; the workers therefore
// build the text there and hand just the string to the queued call.
QString TextoDaExcecao(const DadosDeConexao& conexao) {
    return TextoDoErro(MensagemDaExcecao(std::current_exception(), conexao.destino.host, conexao.destino.porta,
                                         kCamposDaConexao));
}

QString TextoDoErro(const MensagemDeErro& m) {
    return TextoDoErro(QString::fromStdString(m.texto), QString::fromStdString(m.dica));
}

void Fio::Iniciar(std::function<void()> trabalho) {
    // Assigning to a std::thread that is still joinable ends the program, so the previous job is
    // joined first and the caller blocks until it is over.
    Esperar();
    t_ = std::thread(std::move(trabalho));
}

void Fio::Esperar() {
    if (t_.joinable()) t_.join();
}

ExecucaoDoPeriodo::ExecucaoDoPeriodo(QObject* pai) : QObject(pai) {
    adiada_.setSingleShot(true);
    connect(&adiada_, &QTimer::timeout, this, &ExecucaoDoPeriodo::Entregar);
}

ExecucaoDoPeriodo::~ExecucaoDoPeriodo() {
    // The cancel comes before the join: with this thread blocked nobody empties the queue, and a
    // worker waiting for room in Enfileirar would never wake.
    Cancelar();
    fio_.Esperar();
}

void ExecucaoDoPeriodo::Iniciar(const DadosDeConexao& conexao, const PedidoDePeriodo& pedido, std::size_t conexoes) {
    // The join comes before the resets, so no earlier worker can still touch these fields while
    // they change without the lock.
    fio_.Esperar();
    fila_.clear();
    avisado_ = false;
    descartados_ = false;
    desdeATomada_.invalidate();
    adiada_.stop();
    cancelado_ = false;
    rodando_ = true;
    fio_.Iniciar([this, conexao, pedido, conexoes] { Trabalhar(conexao, pedido, conexoes); });
}

void ExecucaoDoPeriodo::Cancelar() {
    {
        // Set under the mutex so that the change cannot fall between the worker's test of the
        // condition and its sleep, which would lose the notification.
        std::lock_guard l(m_);
        cancelado_ = true;
    }
    cv_.notify_all();
}

void ExecucaoDoPeriodo::Enfileirar(const DiaDoPeriodo& d, int feitos, int total) {
    std::unique_lock l(m_);
    // A cancel ends the wait even with the queue full, so from then on fila_ may grow past kFila.
    cv_.wait(l, [&] { return fila_.size() < kFila || cancelado_; });
    // After a "Cancelar" the days still come, so that the window lists the whole period.
    fila_.push_back({cancelado_ ? NaoVerificado(d.dia) : d, feitos, total});
    if (avisado_) return;
    avisado_ = true;
    l.unlock();
    QMetaObject::invokeMethod(
        this, [this] { Entregar(); }, Qt::QueuedConnection);
}

void ExecucaoDoPeriodo::Entregar() {
    // Read once: a second reading a millisecond later could give a negative wait, which a timer refuses.
    const std::chrono::milliseconds passou(desdeATomada_.isValid() ? desdeATomada_.elapsed() : kPausa.count());
    // With 30 ms gone since the last turn the timer is set for the remaining 70. The first turn of
    // a run has an invalid clock, counts as a full pause and goes at once. avisado_ stays true
    // meanwhile, so the worker posts nothing more.
    if (passou < kPausa) {
        adiada_.start(kPausa - passou);
        return;
    }
    desdeATomada_.start();
    TomarFila();
}

void ExecucaoDoPeriodo::TomarFila() {
    std::vector<Pronto> lote;
    {
        std::lock_guard l(m_);
        // The swap keeps the lock short and the signals outside it: a slot that calls Cancelar
        // locks m_ again, which would deadlock here.
        lote.swap(fila_);
        avisado_ = false;
    }
    cv_.notify_all();
    const Pronto* ultimo = nullptr;
    for (const Pronto& p : lote) {
        if (cancelado_ && p.dia.tipo != TipoDoDia::NaoVerificado) {
            descartados_ = true;
            emit diaPronto(NaoVerificado(p.dia.dia), p.feitos, p.total);
        } else {
            emit diaPronto(p.dia, p.feitos, p.total);
        }
        ultimo = &p;
    }
    if (ultimo) emit progresso(ultimo->feitos, ultimo->total);
}

namespace {

// The worker's side of the period: each day into the queue, the "Cancelar" asked between days.
class PortaDoPeriodo : public casos::PortaDoPeriodo {
public:
    PortaDoPeriodo(std::function<void(const DiaDoPeriodo&, int, int)> dia, const std::atomic<bool>& cancelado)
        : dia_(std::move(dia)), cancelado_(cancelado) {}
    void Dia(const DiaDoPeriodo& d, int feitos, int total) override { dia_(d, feitos, total); }
    bool Cancelado() override { return cancelado_.load(); }

private:
    std::function<void(const DiaDoPeriodo&, int, int)> dia_;
    const std::atomic<bool>& cancelado_;
};

}  // namespace

void ExecucaoDoPeriodo::Trabalhar(DadosDeConexao conexao, PedidoDePeriodo pedido, std::size_t conexoes) {
    try {
        PortaDoPeriodo porta([this](const DiaDoPeriodo& d, int feitos, int total) { Enfileirar(d, feitos, total); },
                             cancelado_);
        casos::VerificarPeriodo(*NovaFabrica(conexao), pedido, conexoes, porta);
    } catch (...) {
        // The days checked before the error are shown before it.
        QMetaObject::invokeMethod(
            this,
            [this, texto = TextoDaExcecao(conexao)] {
                TomarFila();
                emit falhou(texto);
            },
            Qt::QueuedConnection);
    }
    // Cancelled: the worker stopped early, or it had checked every day but a "Cancelar" dropped
    // some from the queue.
    QMetaObject::invokeMethod(
        this,
        [this, parou = cancelado_.load()] {
            // Posted last, so it runs after the worker's other queued calls. It takes what is left
            // without waiting for the pause, and the stopped timer cannot start a turn after the
            // end.
            adiada_.stop();
            TomarFila();
            rodando_ = false;
            emit terminou(parou || descartados_);
        },
        Qt::QueuedConnection);
}

ListaDeImpressoras::~ListaDeImpressoras() { fio_.Esperar(); }

void ListaDeImpressoras::Pedir(const DadosDeConexao& conexao, QDate de, QDate ate) {
    conexao_ = conexao;
    de_ = de;
    ate_ = ate;
    // Only the latest values are kept: three requests during one read lead to a single further
    // read.
    if (lendo_) {
        pendente_ = true;
        return;
    }
    lendo_ = true;
    fio_.Iniciar([this, conexao, de, ate] { Ler(conexao, de, ate); });
}

void ListaDeImpressoras::Ler(const DadosDeConexao& conexao, QDate de, QDate ate) {
    QStringList series;
    QString erro;
    try {
        for (const std::string& s : casos::ImpressorasDoPeriodo(*NovaFabrica(conexao), ParaDia(de), ParaDia(ate)))
            series << QString::fromStdString(s);
    } catch (...) {
        erro = TextoDaExcecao(conexao);
    }
    QMetaObject::invokeMethod(
        this,
        [this, series, erro] {
            // Cleared before Pedir is called again, which would otherwise just mark the request as
            // pending and start nothing. An outdated error is dropped like an outdated list.
            lendo_ = false;
            if (pendente_) {
                // The dates or the connection changed meanwhile: this list is already old.
                pendente_ = false;
                Pedir(conexao_, de_, ate_);
            } else if (erro.isEmpty()) {
                emit pronta(series);
            } else {
                emit falhou(erro);
            }
        },
        Qt::QueuedConnection);
}
