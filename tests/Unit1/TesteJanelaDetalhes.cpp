#include <QColor>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

#include "JanelaDeTeste.h"
#include "JanelaDetalhes.h"

namespace {

// The details of a day read on the server, and a "Filtrar" the server refuses; the rest of the
// details window runs on the in-memory tables (tests/janela).
class Detalhes_ : public JanelaComBanco {
protected:
    void SetUp() override {
        JanelaComBanco::SetUp();
        j.show();
        // The range is COO 10 to 99. Coupon CCF 3 is lost; document COO 14 is marked "M"; item 9's
        // stored subtotal is 3,00.
        banco.Executar(R"(
INSERT INTO reducoes (idReducao, idEcf, numFabricacao, dtMovimento, CRZ, COO, gt, gtInicial)
 VALUES (1, 1, 'BE01', '2017-01-12', 1, 9, 100, 0), (2, 1, 'BE01', '2017-01-13', 2, 100, 143.5, 100);
INSERT INTO totalizadores (idReducao, codTotalizador, valor) VALUES (2, 'Can-T', 0), (2, 'DT', 0.5), (2, 'AT', 0);
INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov) VALUES
 (1, 'CF', 'BE01', 10, 1, 'E'), (2, 'CF', 'BE01', 11, 2, 'E'),
 (3, 'CF', 'BE01', 12, 4, 'E'), (4, 'CF', 'BE01', 14, 5, 'M');
INSERT INTO itens (idItem, idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, subTotal, cancelado) VALUES
 (1, 1, 2, 10, 0, 0, 20, 'N'), (5, 2, 1, 5.5, 0, 0.5, 5, 'N'), (9, 3, 1, 3.4, 0, 0, 3, 'N'), (10, 4, 1, 7, 0, 0, 7, 'N'))");
    }

    JanelaDetalhes* Abrir() {
        j.btnDetalhes->click();
        return j.findChild<JanelaDetalhes*>();
    }
};

TEST_F(Detalhes_, BotaoAoLadoDeCorrigirSoDepoisDeUmFiltrarComReducao) {
    EXPECT_EQ(j.btnDetalhes->text(), QString::fromUtf8("Detalhes…"));
    EXPECT_EQ(j.btnDetalhes->geometry(), QRect(176, 238, 121, 25));
    EXPECT_EQ(j.btnDetalhes->geometry().top(), j.Button2->geometry().top());
    EXPECT_EQ(j.btnDetalhes->height(), j.Button2->height());
    EXPECT_FALSE(j.btnDetalhes->isEnabled());
    j.Button1->click();
    EXPECT_TRUE(j.btnDetalhes->isEnabled());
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
    banco.Executar("INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov) "
                   "VALUES (5, 'CF', 'BE01', 13, 3, 'E')");
    j.Button1->click();
    JanelaDetalhes* d = Abrir();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->lstLeituras->item(0)->text(), QString::fromUtf8("VB: faltam 14,60 nos itens. O cupom CCF 3 não tem itens."));
    QAbstractItemModel* m = d->tblCupons->model();
    ASSERT_EQ(m->rowCount(), 4);
    EXPECT_EQ(m->data(m->index(2, 0)).toString(), "3");
    EXPECT_EQ(m->data(m->index(2, 0), Qt::BackgroundRole).value<QColor>(), QColor(255, 236, 140));
    EXPECT_FALSE(m->data(m->index(1, 0), Qt::BackgroundRole).isValid());
}

}  // namespace
