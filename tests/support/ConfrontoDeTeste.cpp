/*
 * Lets tests read the confrontation window's tables as text and answer its open dialog without a
 * user. Linhas, Coluna and EmDestaque go through the model attached to the view, so rows come in
 * the order shown. ArquivoEscolhido replaces the program's file chooser while it lives and then
 * puts the earlier one back.
 */
#include "ConfrontoDeTeste.h"

#include <utility>

#include <QFont>

#include "ModeloConfronto.h"

// Compared as exact text with what Linhas returns. The seventh and eighth cells are the two values
// compared, and their difference follows: 3,79 - 4,69 = -0,90.
const QStringList kItens13 = {
    QString::fromUtf8("5 | 13/01/2017 | acréscimo | 107 | 97 | 1 | 2,00 | 0,50 | 1,50 | 0,00 | 0,00 | 1,50 | 1,50"),
    "5 | 13/01/2017 | desconto | 108 | 98 | 1 | 2,00 | 0,50 | 0,00 | 0,00 | 1,50 | 0,00 | -1,50",
    QString::fromUtf8(
        "5 | 13/01/2017 | valor unitário | 108 | 98 | 2 | 3,79 | 4,69 | -0,90 | 0,00 | 0,00 | 0,00 | -0,90"),
    QString::fromUtf8(
        "5 | 13/01/2017 | valor unitário | 123 | 113 | 1 | 3,79 | 4,14 | -0,35 | -0,35 | 0,00 | 0,00 | 0,00"),
};

QStringList Linhas(const QTableView* t) {
    QStringList l;
    const QAbstractItemModel* m = t->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList c;
        for (int k = 0; k < m->columnCount(); ++k) c << m->index(r, k).data().toString();
        l << c.join(" | ");
    }
    return l;
}

QStringList Coluna(const QTableView* t, int coluna) {
    QStringList l;
    for (int r = 0; r < t->model()->rowCount(); ++r) l << t->model()->index(r, coluna).data().toString();
    return l;
}

QList<bool> EmDestaque(const QTableView* t) {
    QList<bool> l;
    for (int r = 0; r < t->model()->rowCount(); ++r) {
        const QModelIndex i = t->model()->index(r, aAchado);
        // Both marks are required, and only the aAchado cell is looked at. A cell without a font
        // or background role yields a default value and counts as not highlighted.
        l << (i.data(Qt::FontRole).value<QFont>().bold() && i.data(Qt::BackgroundRole).value<QColor>() == clExplica);
    }
    return l;
}

// The chooser installed here captures `this` to record each title and filter, so the object must
// stay where it is. `titulos` is declared before `anterior_` and so exists before the chooser can
// be called.
ArquivoEscolhido::ArquivoEscolhido(const QString& caminho)
    : anterior_(TrocarEscolhaDeArquivoParaAbrir([this, caminho](const QString& titulo, const QString&,
                                                                const QString& filtro) {
          titulos << titulo + " | " + filtro;
          return caminho;
      })) {}

// Nested instances must end in reverse order, or an ended one's chooser would be put back.
ArquivoEscolhido::~ArquivoEscolhido() { TrocarEscolhaDeArquivoParaAbrir(std::move(anterior_)); }
