#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <QObject>
#include <QString>
#include <QStringList>

#include "Erro.h"
#include "ModeloPeriodo.h"
#include "Periodo.h"

// The connection settings of a run, as the main window's fields held them when it started.
struct DadosDeConexao {
    std::string host;
    int porta = 3306;
    std::string usuario;
    std::string senha;
    std::string banco;
};

// An error as the main window's error box words it, with the hint for these settings.
QString TextoDoErro(const Erro& e, const DadosDeConexao& conexao);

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
// The worker hands over a day only once the previous one was taken, so that a "Cancelar" given
// while a day is shown stops the run right after it, and the GUI is never flooded.
class ExecucaoDoPeriodo : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~ExecucaoDoPeriodo() override;

    void Iniciar(const DadosDeConexao& conexao, const PedidoDePeriodo& pedido);
    // Asks the worker to stop after the printer-day it is on; what was done stays.
    void Cancelar();
    bool Rodando() const { return rodando_; }

signals:
    void diaPronto(const DiaDoPeriodo& d, int feitos, int total);
    // An error that ended the run, in the words of the main window's error box.
    void falhou(const QString& texto);
    void terminou(bool cancelado);

private:
    void Trabalhar(DadosDeConexao conexao, PedidoDePeriodo pedido);
    // Waits until the GUI took day `feitos`; false when the run was cancelled meanwhile.
    bool EsperarEntrega(int feitos);
    void Entregue(int feitos);

    std::mutex m_;
    std::condition_variable cv_;
    int entregues_ = 0;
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
