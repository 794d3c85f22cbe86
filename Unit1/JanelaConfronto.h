#pragma once

#include <optional>

#include <QSortFilterProxyModel>
#include <QWidget>

#include "ExecucaoConfronto.h"
#include "ModeloConfronto.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableView;
class TForm1;

// "Confronto com o arquivo da impressora": the printer's own file against the database, in three
// tables (reductions, coupons, items). The file is read and confronted on a worker thread with the
// main window's connection settings.
class JanelaConfronto : public QWidget {
    Q_OBJECT

public:
    explicit JanelaConfronto(TForm1& principal);
    ~JanelaConfronto() override;

    QPushButton* btnArquivo;
    QLineEdit* edtArquivo;
    QLineEdit* edtSerie;
    QDateEdit* edtDe;
    QDateEdit* edtAte;
    // "Conexões": how many the confrontation reads on (NovaCaixaDeConexoes).
    QSpinBox* spnConexoes;
    QPushButton* btnConfrontar;
    QPushButton* btnCancelar;
    QPushButton* btnExportar;
    // "Corrigir pelo arquivo" for the reduction selected, as the main window's "Corrigir" does.
    QPushButton* btnCorrigir;
    // Shows every reduction's coupons and items again after one reduction or coupon was selected.
    QPushButton* btnTodos;
    QTableView* tblReducoes;
    QTableView* tblCupons;
    QTableView* tblItens;
    // The titles of the coupons' and items' tables, which say whose rows they show.
    QLabel* lblCupons;
    QLabel* lblItens;
    QProgressBar* barProgresso;
    QLabel* lblResumo;
    QLabel* lblErro;

    // Asks for a file, reads it whole and confronts every day of it.
    void EscolherArquivo();
    // Reads the file again for the printer and the days "De" to "Até", and confronts them.
    void Confrontar();
    void Cancelar();
    // Asks for a file and writes the findings as CSV.
    void Exportar();
    // Corrects the selected reduction's item rows to the file's values in the main window, then
    // confronts again.
    void CorrigirPeloArquivo();
    // The reduction of the selected row, if any.
    const DiaConfrontado* Selecionado() const;
    // Every reduction's coupons and items again, nothing selected.
    void MostrarTodos();

    // The last confrontation shown, if any.
    const ConfrontoDoArquivo* Resultado() const { return resultado_ ? &*resultado_ : nullptr; }

signals:
    // A run ended, complete, cancelled or by an error.
    void confrontoTerminado();

private:
    void Iniciar(const QString& caminho, const FiltroEcf& filtro);
    void MostrarArquivo(const ConfrontoDoArquivo& c);
    void Mostrar(const ConfrontoDoArquivo& c);
    void MostrarProgresso(const QString& etapa, int feitos, int total);
    void Terminar(bool cancelado);
    void Avisar(const QString& texto);
    void AjustarBotoes();
    void MostrarTabelas(const Confronto* c);
    // The coupons of the reduction selected and the items of the coupon selected, or of the reduction.
    void FiltrarCupons();
    void FiltrarItens();

    TForm1& principal_;
    ExecucaoDoConfronto execucao_;
    ModeloReducoesConfrontadas reducoes_;
    ModeloAchados cupons_{NivelDoAchado::Cupom}, itens_{NivelDoAchado::Item};
    QSortFilterProxyModel ordemReducoes_, ordemCupons_, ordemItens_;
    QString caminho_;
    std::optional<ConfrontoDoArquivo> resultado_;
};

// Opens the confrontation window of `principal`, or brings the open one to the front.
void AbrirJanelaConfronto(TForm1& principal);
