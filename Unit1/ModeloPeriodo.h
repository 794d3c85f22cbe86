#pragma once

#include <map>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QBrush>
#include <QColor>
#include <QDate>
#include <QSortFilterProxyModel>

#include "Periodo.h"

// The columns of the period's table, shared by the window and its reports.
enum ColunaDoPeriodo {
    cSerie,
    cData,
    cCrz,
    cCooInicial,
    cCooFinal,
    cRegra,
    cEcf,                           // the reduction's five totals
    cItens = cEcf + kTotais,        // the items' five totals
    cDiferenca = cItens + kTotais,  // reduction minus items, five
    cCcfFaltando = cDiferenca + kTotais,
    cSituacao,
    cErro,
    kColunasDoPeriodo
};
// The window's own column, after the reports' ones: how the day's reduction, coupons and items
// compare with the printer's file, once one is loaded; the reports add it when it is shown.
inline constexpr int cArquivo = kColunasDoPeriodo;
QString TituloDaColuna(int coluna);
// The cell's text: money with the program's decimal separator and always two decimals.
QString TextoDaCelula(const DiaDoPeriodo& d, int coluna);
QDate ParaQDate(std::chrono::year_month_day d);
std::chrono::year_month_day ParaDia(QDate d);

// One cell of the calendar: `d` is null for a day the period has no row for (before the printer's
// first reduction in the period, or after its last).
struct CelulaDoCalendario {
    QColor fundo;   // invalid: no fill (a day not checked)
    QString marca;  // "*" where coupons are missing, "!" where the check ended in an error
    QString dica;
    // Hatched: a day outside the printer's reductions, apart from the grey of a day without one.
    Qt::BrushStyle padrao = Qt::SolidPattern;
    QBrush Pincel() const { return QBrush(fundo, padrao); }
};
CelulaDoCalendario Celula(const DiaDoPeriodo* d);

// What each look of the calendar means, in the order the legend shows them: the look (a cell as
// Celula gives it), a short name under the calendar and the whole sentence of its tooltip and of
// the reports.
struct ItemDaLegenda {
    CelulaDoCalendario amostra;
    QString nome;
    QString texto;
};
const std::vector<ItemDaLegenda>& LegendaDoCalendario();
// The legend as one line of text: "verde: os cinco totais conferem · …".
QString TextoDaLegenda();

// "Verificados: 62 · conferem: ... · 1,2 s".
QString TextoDoResumo(const ResumoDoPeriodo& r, double segundos);

// The printer-days of a run, one row each, in the order they were checked.
class ModeloPeriodo : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& i, int papel = Qt::DisplayRole) const override;
    QVariant headerData(int secao, Qt::Orientation o, int papel = Qt::DisplayRole) const override;

    void Limpar();
    void Acrescentar(const DiaDoPeriodo& d);
    // What the printer's file says of a printer-day's reduction, by serial number and day.
    struct MarcaDoArquivo {
        QString texto;  // "confere", "difere: 2 cupons faltam no banco", "falta no banco", "falta no arquivo"
        QString dica;   // each finding
        bool difere = false;
    };
    using MarcasDoArquivo = std::map<std::pair<std::string, qint64>, MarcaDoArquivo>;
    void MarcarArquivo(MarcasDoArquivo marcas);
    const MarcaDoArquivo* Marca(const DiaDoPeriodo& d) const;
    const std::vector<DiaDoPeriodo>& Dias() const { return dias_; }

    // What sorting compares: numbers as numbers, dates as dates.
    static constexpr int kPapelOrdem = Qt::UserRole;

private:
    std::vector<DiaDoPeriodo> dias_;
    MarcasDoArquivo marcas_;
};

// The table as shown: sortable, and with "Só divergências" only the days to look at.
class FiltroDivergencias : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit FiltroDivergencias(QObject* pai = nullptr);
    void SoDivergencias(bool so);

protected:
    bool filterAcceptsRow(int linha, const QModelIndex& pai) const override;

private:
    bool so_ = false;
};

// The same rows as a calendar: a printer per row, a day of the period per column.
class ModeloCalendario : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ModeloCalendario(const ModeloPeriodo& dias, QObject* pai = nullptr);

    // Empties the calendar for a new period and the printers it shows first.
    void Iniciar(QDate de, QDate ate, const QStringList& series);
    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& i, int papel = Qt::DisplayRole) const override;
    QVariant headerData(int secao, Qt::Orientation o, int papel = Qt::DisplayRole) const override;

    QString Serie(int linha) const { return series_.value(linha); }
    QDate Data(int coluna) const { return de_.addDays(coluna); }
    // The row of the table's model for a cell, or null.
    const DiaDoPeriodo* Dia(const QModelIndex& i) const;

private:
    void Chegaram(int primeira, int ultima);

    const ModeloPeriodo& dias_;
    QDate de_, ate_;
    QStringList series_;
    std::map<std::pair<int, qint64>, int> linhas_;  // (calendar row, day number) -> table row
};
