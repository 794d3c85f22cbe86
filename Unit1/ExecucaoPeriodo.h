#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "DadosDeConexao.h"
#include "CamposDaConexao.h"
#include "ModeloPeriodo.h"
#include "Periodo.h"

// An error's message as the main window's error box words it.
QString TextoDoErro(const MensagemDeErro& m);
// The text the main window's error box shows for the exception being handled.
QString TextoDaExcecao(const DadosDeConexao& conexao);

// A job on a thread of its own, with its own connection; the owner waits for it when it goes.
class Fio {
public:
    Fio() = default;
    Fio(const Fio&) = delete;
    Fio& operator=(const Fio&) = delete;
    ~Fio() { Esperar(); }
    void Iniciar(std::function<void()> trabalho);
    void Esperar();

private:
    std::thread t_;
};

// Checks a period on a worker thread and hands each printer-day to the GUI thread as it is done.
// The days wait in a queue of at most kFila, and the GUI thread takes all the waiting ones in
// turns at least kPausa apart: each turn repaints the window, which costs more than checking a
// small day, so a turn per day kept a core busy painting. One event is posted per turn, so the GUI
// is never flooded. A "Cancelar" given while a day is shown stops the run right after it: every
// day behind it is shown as not checked.
class ExecucaoDoPeriodo : public QObject {
    Q_OBJECT

public:
    explicit ExecucaoDoPeriodo(QObject* pai = nullptr);
    ~ExecucaoDoPeriodo() override;

    // On `conexoes` connections at once, as FabricaDeFontes::Abrir takes the number.
    void Iniciar(const DadosDeConexao& conexao, const PedidoDePeriodo& pedido, std::size_t conexoes);
    // Asks the worker to stop after the printer-day it is on; what was done stays.
    void Cancelar();
    bool Rodando() const { return rodando_; }

    static constexpr std::size_t kFila = 512;
    static constexpr std::chrono::milliseconds kPausa{100};

signals:
    void diaPronto(const DiaDoPeriodo& d, int feitos, int total);
    // After the days taken at one turn: how many of the run are done.
    void progresso(int feitos, int total);
    // An error that ended the run, in the words of the main window's error box.
    void falhou(const QString& texto);
    void terminou(bool cancelado);

private:
    struct Pronto {
        DiaDoPeriodo dia;
        int feitos, total;
    };
    void Trabalhar(DadosDeConexao conexao, PedidoDePeriodo pedido, std::size_t conexoes);
    // Worker: queues a day, waiting while the queue is full; posts a turn when none is pending.
    void Enfileirar(const DiaDoPeriodo& d, int feitos, int total);
    // GUI thread: a turn, now or when kPausa has passed since the last one.
    void Entregar();
    // GUI thread: shows every queued day, up to a "Cancelar".
    void TomarFila();

    std::mutex m_;
    std::condition_variable cv_;
    std::vector<Pronto> fila_;
    bool avisado_ = false;      // a turn is posted and has not taken the queue yet
    bool descartados_ = false;  // a "Cancelar" turned queued days into days not checked
    QElapsedTimer desdeATomada_;
    QTimer adiada_;
    std::atomic<bool> cancelado_{false};
    bool rodando_ = false;
    Fio fio_;
};

// The serial numbers of the printers with a reduction in a period, read on a worker thread.
class ListaDeImpressoras : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~ListaDeImpressoras() override;

    // Reads the list; a request made while one runs is served after it, with the latest values.
    void Pedir(const DadosDeConexao& conexao, QDate de, QDate ate);

signals:
    void pronta(const QStringList& series);
    void falhou(const QString& texto);

private:
    void Ler(const DadosDeConexao& conexao, QDate de, QDate ate);

    bool lendo_ = false;
    bool pendente_ = false;
    DadosDeConexao conexao_;
    QDate de_, ate_;
    Fio fio_;
};
