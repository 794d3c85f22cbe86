#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include "ExecucaoConfronto.h"
#include "ExecucaoPeriodo.h"
#include "Exportar.h"
#include "ModeloPeriodo.h"
#include "Periodo.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableView;
class TForm1;
class TRadioGroup;

// "Verificação do período": every printer-day of a period checked on a worker thread, shown as a
// calendar and as a table of the same rows, with a summary and the reports.
class JanelaPeriodo : public QWidget {
    Q_OBJECT

public:
    // Reads the connection from `principal`'s fields at each run, and opens its days there.
    explicit JanelaPeriodo(TForm1& principal);
    ~JanelaPeriodo() override;

    QDateEdit* edtDe;
    QDateEdit* edtAte;
    QListWidget* lstImpressoras;
    TRadioGroup* rgIAT;  // Automático, Arredondamento, Truncamento
    QCheckBox* chkCupons;
    // "Conexões": how many the run reads on (NovaCaixaDeConexoes).
    QSpinBox* spnConexoes;
    QPushButton* btnVerificar;
    QPushButton* btnCancelar;
    QPushButton* btnExportar;
    // "Arquivo da impressora…": loads a printer's file for the column "Arquivo".
    QPushButton* btnArquivo;
    QTableView* tblCalendario;
    // Under the calendar: a sample of each look of its cells and what it means.
    QWidget* wgtLegenda;
    QCheckBox* chkSoDivergencias;
    QTableView* tblDias;
    QProgressBar* barProgresso;
    QLabel* lblResumo;
    QLabel* lblErro;
    // Where the last report went.
    QLabel* lblArquivo;
    // The printer's file loaded, or being read.
    QLabel* lblArquivoEcf;

    void Verificar();
    void Cancelar();
    // Asks for a file and writes the report the file's kind names: CSV, PDF or XLSX.
    void Exportar();
    // Reads again the printers with a reduction from "De" to "Até".
    void AtualizarImpressoras();
    // Asks for a printer's file and confronts its reductions with the database: the column
    // "Arquivo" marks each printer-day whose reduction differs.
    void CarregarArquivo();

    const ModeloPeriodo& Modelo() const { return modelo_; }
    const ModeloCalendario& Calendario() const { return calendario_; }
    // The report of the last run, as the exports write it.
    RelatorioDoPeriodo Relatorio() const;

signals:
    // A run ended, complete, cancelled or by an error.
    void verificacaoTerminada();
    // The printer's file was confronted, or its reading ended otherwise.
    void arquivoCarregado();
    // The printers list was read again.
    void impressorasAtualizadas();

private:
    void Mostrar(const DiaDoPeriodo& d, int feitos);
    // Once for the days shown together: a progress bar repaints at once, the window with it.
    void MostrarProgresso(int feitos, int total);
    void Terminar(bool cancelado);
    // Adds an error to the window's error line, where each text shows once.
    void Avisar(const QString& texto);
    void LimparAvisos();
    // The error line: each missing privilege of the run with the days it left unchecked, then the
    // other errors.
    void MostrarAvisos();
    void MostrarImpressoras(const QStringList& series);
    void Abrir(const DiaDoPeriodo* d, const QString& serie, QDate quando);
    void AjustarBotoes();
    // "De" on or before "Até"; otherwise the window says so and checks nothing.
    bool DatasEmOrdem() const;
    void DatasMudaram();

    TForm1& principal_;
    ModeloPeriodo modelo_;
    FiltroDivergencias filtro_;
    ModeloCalendario calendario_{modelo_};
    ExecucaoDoPeriodo execucao_;
    ExecucaoDoConfronto arquivoEcf_;
    ListaDeImpressoras lista_;
    QTimer adiarLista_;
    QElapsedTimer relogio_;
    ResumoDoPeriodo resumo_;
    double segundos_ = 0;
    QStringList avisos_;
    FaltasDePermissao faltas_;
    // The connection of the run, without the password, for the hints under its errors.
    DadosDeConexao conexao_;
    // The run the results belong to, for the reports.
    RelatorioDoPeriodo contexto_;
};

// Opens the period window of `principal`, or brings the open one to the front.
void AbrirJanelaPeriodo(TForm1& principal);
