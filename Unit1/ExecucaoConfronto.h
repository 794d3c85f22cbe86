#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include <QDate>
#include <QObject>
#include <QString>

#include "Confronto.h"
#include "ExecucaoPeriodo.h"
#include "LeitorEcf.h"

// The open dialog of a printer's file: its path, or empty when the user cancels it.
QString EscolherArquivoDaImpressora();

// Called on a run's worker after each block of the printer's file is read, with the bytes read so
// far and the file's size; none at first. Replaceable like the boxes, so that tests hold a read
// in its middle, as a slow disk would; installed before a run starts, it gives back the one it replaces.
using AoLerUmBloco = std::function<void(std::int64_t lidos, std::int64_t total)>;
AoLerUmBloco TrocarAoLerUmBloco(AoLerUmBloco novo);

// A printer's file read and confronted with the database.
struct ConfrontoDoArquivo {
    QString caminho;
    RegistroE01 identificacao;
    // The days of movement of the file's reductions that passed the filter.
    QDate primeiro, ultimo;
    FiltroEcf filtro;
    Confronto confronto;
};

// Reads a printer's file and confronts it with the database on a worker thread with connections of
// its own, as the period's run does: the progress of the read (by bytes) and of the
// confrontation (by reduction) reaches the GUI thread as it goes, and a "Cancelar" stops the read
// at its next block or the confrontation after the reduction it is on.
class ExecucaoDoConfronto : public QObject {
    Q_OBJECT

public:
    explicit ExecucaoDoConfronto(QObject* pai = nullptr);
    ~ExecucaoDoConfronto() override;

    // On `conexoes` connections at once, as FabricaDeFontes::Abrir takes the number.
    void Iniciar(const DadosDeConexao& conexao, const QString& caminho, const FiltroEcf& filtro, std::size_t conexoes);
    void Cancelar();
    bool Rodando() const { return rodando_; }

signals:
    // "Lendo o arquivo" or "Confrontando", and how far it went.
    void progresso(const QString& etapa, int feitos, int total);
    // The file was read: its printer and days, before the database is asked anything.
    void arquivoLido(const ConfrontoDoArquivo& c);
    void pronto(const ConfrontoDoArquivo& c);
    // An error that ended the run, in the words of the main window's error box.
    void falhou(const QString& texto);
    void terminou(bool cancelado);

private:
    void Trabalhar(DadosDeConexao conexao, ConfrontoDoArquivo c, std::size_t conexoes);
    // Worker: posts the progress when its share in thousandths changed since the last one posted.
    void Avisar(int etapa, std::int64_t feitos, std::int64_t total);

    std::atomic<bool> cancelado_{false};
    std::atomic<int> avisado_{-1};  // etapa * 1001 + thousandths of the last progress posted
    bool rodando_ = false;
    Fio fio_;
};
