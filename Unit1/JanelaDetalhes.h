#pragma once

#include <QAbstractTableModel>
#include <QWidget>

#include "Detalhes.h"

class QLabel;
class QListWidget;
class QPushButton;
class QSortFilterProxyModel;
class QTabWidget;
class QTableView;
class QTableWidget;

// The per-coupon table of the details: one row per selected coupon, sortable by each column's value,
// the coupons that a reading names highlighted.
class ModeloCupons : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;
    void Definir(std::vector<CupomDetalhado> cupons);
    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;
    // The role a column sorts by: numbers as numbers, money by its count.
    static constexpr int kPapelOrdem = Qt::UserRole;

private:
    std::vector<CupomDetalhado> cupons_;
};

// "Detalhes da verificação": the facts behind the differences of the main window's last "Filtrar".
// A window of its own, not modal; the details are computed by the caller and shown here.
// "Fechar" or Escape closes it.
class JanelaDetalhes : public QWidget {
    Q_OBJECT

public:
    explicit JanelaDetalhes(QWidget* pai = nullptr);
    void Mostrar(Detalhes d);

    // The readings, one line each, onto the clipboard as text.
    void Copiar();
    // The per-coupon table into a CSV file the user names.
    void ExportarCsv();

    QLabel* lblCabecalho;
    QListWidget* lstLeituras;
    QTabWidget* abas;
    QTableView* tblCupons;
    QTableWidget* tblFora;
    QTableWidget* tblFaltando;
    QTableWidget* tblOutraRegra;
    QTableWidget* tblSubtotais;
    QTableWidget* tblPrecos;
    QPushButton* btnCopiar;
    QPushButton* btnExportar;
    QPushButton* btnFechar;
    // Where the last export went.
    QLabel* lblArquivo;

private:
    Detalhes detalhes_;
    ModeloCupons* modelo_;
    QSortFilterProxyModel* ordem_;
};
