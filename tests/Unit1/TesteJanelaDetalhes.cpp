/*
 * Checks the details window against a real server database. The fixture shows the main window and
 * loads the rows of one day; each test then clicks "Filtrar" and reads either the state of the
 * details button or the window that Abrir returns. The click has to come first, as the button
 * stays off until a run has found a reduction. One test turns that button on and off, the other
 * follows a coupon without items into the text and the coloured row.
 */
#include <QColor>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

#include "DiaDosDetalhes.h"
#include "JanelaDeTeste.h"

namespace {

// The details of a day read on the server, and a "Filtrar" the server refuses; the rest of the
// details window runs on the in-memory tables (tests/janela).
class Detalhes_ : public JanelaComBanco {
protected:
    void SetUp() override {
        JanelaComBanco::SetUp();
        j.show();
        banco.Executar(kDiaDosDetalhes);
    }

    JanelaDetalhes* Abrir() { return AbrirDetalhes(j); }
};

TEST_F(Detalhes_, BotaoAoLadoDeCorrigirSoDepoisDeUmFiltrarComReducao) {
    EXPECT_EQ(j.btnDetalhes->text(), QString::fromUtf8("Detalhes…"));
    EXPECT_EQ(j.btnDetalhes->geometry(), QRect(176, 238, 121, 25));
    EXPECT_EQ(j.btnDetalhes->geometry().top(), j.Button2->geometry().top());
    EXPECT_EQ(j.btnDetalhes->height(), j.Button2->height());
    EXPECT_FALSE(j.btnDetalhes->isEnabled());
    j.Button1->click();
    EXPECT_TRUE(j.btnDetalhes->isEnabled());
    // This run succeeds but finds no reduction on the 14th, which must turn the button off as
    // well.
    j.DateTimePicker1->setDate(QDate(2017, 1, 14));
    j.Button1->click();
    EXPECT_FALSE(j.btnDetalhes->isEnabled());
    // A failed "Filtrar" leaves it off too.
    j.DateTimePicker1->setDate(QDate(2017, 1, 13));
    j.Button1->click();
    ASSERT_TRUE(j.btnDetalhes->isEnabled());
    j.edtDBDestino->setText("nao_existe_esta_base");
    j.Button1->click();
    EXPECT_FALSE(j.btnDetalhes->isEnabled());
    EXPECT_EQ(caixas.Erros().size(), 1);
}

TEST_F(Detalhes_, CupomCitadoEmDestaque) {
    // Coupon CCF 3 goes in without an item row, which is what the reading cites and row 2
    // highlights.
    banco.Executar("INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov) "
                   "VALUES (5, 'CF', 'BE01', 13, 3, 'E')");
    j.Button1->click();
    JanelaDetalhes* d = Abrir();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->lstLeituras->item(0)->text(),
              QString::fromUtf8("VB: faltam 14,60 nos itens. O cupom CCF 3 não tem itens."));
    QAbstractItemModel* m = d->tblCupons->model();
    ASSERT_EQ(m->rowCount(), 4);
    EXPECT_EQ(m->data(m->index(2, 0)).toString(), "3");
    EXPECT_EQ(m->data(m->index(2, 0), Qt::BackgroundRole).value<QColor>(), QColor(255, 236, 140));
    EXPECT_FALSE(m->data(m->index(1, 0), Qt::BackgroundRole).isValid());
}

}  // namespace
