/*
 * Drives the details window over one day held in in-memory tables. The fixture shows the main
 * window and inserts the day's rows; each test then clicks "Filtrar" before it opens the details,
 * which show the result of that check. From there the tests read the tables and the header, press
 * the copy, export and close buttons, and follow the exported file to disk. The file dialog is
 * replaced by a function that records the suggested path and returns a prepared answer, and the
 * earlier function is put back afterwards.
 */
#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "DiaDosDetalhes.h"
#include "InsercoesEmMemoria.h"
#include "JanelaDeTeste.h"
#include "Separador.h"

namespace {

class Detalhes_ : public JanelaEmMemoria {
protected:
    void SetUp() override {
        JanelaEmMemoria::SetUp();
        j.show();
        Inserir(fonte, kDiaDosDetalhes);
    }

    // Can be called again in the same test: the tests expect the same window back, whether it is
    // still open or was closed.
    JanelaDetalhes* Abrir() { return AbrirDetalhes(j); }
};

TEST_F(Detalhes_, SecoesPreenchidasCopiarEExportar) {
    j.rgIAT->SetItemIndex(1);
    j.Button1->click();
    JanelaDetalhes* d = Abrir();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->isModal());
    EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Detalhes da verificação"));
    EXPECT_EQ(d->lblCabecalho->text(), QString::fromUtf8("BE01 — 13/01/2017 — Truncamento — CRZ 2 — COO 10 a 99"));
    EXPECT_TRUE(caixas.Todas().empty()) << caixas.Textos().join("|").toStdString();

    // Both readings lack the same 14,60 because one coupon, CCF 3, is absent; it is also the
    // single row of tblFaltando below.
    const QStringList leituras = {
        QString::fromUtf8("VB: faltam 14,60 nos itens. O cupom CCF 3 não está na base."),
        QString::fromUtf8("Líquido: faltam 14,60 nos itens. O cupom CCF 3 não está na base.")};
    ASSERT_EQ(d->lstLeituras->count(), leituras.size());
    for (int i = 0; i < leituras.size(); ++i) EXPECT_EQ(d->lstLeituras->item(i)->text(), leituras[i]);

    // Per coupon: CCF 1, 2 and 4, sortable by value.
    QAbstractItemModel* m = d->tblCupons->model();
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->data(m->index(2, 0)).toString(), "4");
    EXPECT_EQ(m->data(m->index(2, 4)).toString(), "3,40");
    // CCF 4, with 3,40, goes from the last row to the first, and CCF 1 ends last.
    d->tblCupons->sortByColumn(4, Qt::AscendingOrder);
    EXPECT_EQ(m->data(m->index(0, 0)).toString(), "4");
    EXPECT_EQ(m->data(m->index(2, 0)).toString(), "1");
    // Back in CCF order, row 0 is CCF 1 again; an invalid background means the model gives that
    // cell no colour of its own.
    d->tblCupons->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_FALSE(m->data(m->index(0, 0), Qt::BackgroundRole).isValid());

    // The row count is asserted first because item() returns null for a row that is not there.
    ASSERT_EQ(d->tblFora->rowCount(), 1);
    EXPECT_EQ(d->tblFora->item(0, 0)->text(), "14");
    EXPECT_EQ(d->tblFora->item(0, 4)->text(), "estado M");
    EXPECT_EQ(d->tblFora->item(0, 6)->text(), "7,00");
    ASSERT_EQ(d->tblFaltando->rowCount(), 1);
    EXPECT_EQ(d->tblFaltando->item(0, 0)->text(), "3");
    EXPECT_EQ(d->tblFaltando->item(0, 3)->text(), QString::fromUtf8("não está na base"));
    EXPECT_EQ(d->tblOutraRegra->rowCount(), 5);
    EXPECT_EQ(d->tblOutraRegra->item(0, 1)->text(), "43,50");
    EXPECT_EQ(d->tblOutraRegra->item(4, 3)->text(), "confere");
    ASSERT_EQ(d->tblSubtotais->rowCount(), 1);
    EXPECT_EQ(d->tblSubtotais->item(0, 0)->text(), "9");
    EXPECT_EQ(d->tblSubtotais->item(0, 5)->text(), "-0,40");
    ASSERT_EQ(d->abas->count(), 6);
    EXPECT_EQ(d->abas->tabText(5), QString::fromUtf8("Preços fora do padrão"));
    EXPECT_EQ(d->tblPrecos->rowCount(), 0);

    d->btnCopiar->click();
    // Each reading ends in a line feed, the last one too.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), leituras.join('\n') + '\n');

    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString caminho = pasta.filePath("cupons.csv");
    QString sugerido;
    // The function captures locals by reference, so the earlier one must be back in place before
    // they go out of scope.
    const EscolhaDeArquivo anterior =
        TrocarEscolhaDeArquivo([&](const QString&, const QString& sugestao, const QString&) {
            sugerido = sugestao;
            return caminho;
        });
    d->btnExportar->click();
    TrocarEscolhaDeArquivo(anterior);
    EXPECT_EQ(QFileInfo(sugerido).fileName(), "cupons_BE01_2017-01-13.csv");
    EXPECT_EQ(d->lblArquivo->text(), QString::fromUtf8("Relatório salvo em ") + caminho);
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Skipping empty parts drops the piece after the final line break, which leaves the header and
    // one line for each of the three coupons.
    const QStringList linhas = QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(linhas.size(), 4);
    EXPECT_EQ(linhas[0], "ccf;coo;estado;itens;vb;canc;desc;acres;liquido;citado");
    const QStringList cupom2 = linhas[2].split(';');
    EXPECT_EQ(cupom2, QStringList({"2", "11", "E", "1", "5,50", "0,00", "0,50", "0,00", "5,00", ""}));
    // The CSV's rows add up to the main window's item totals.
    long long vb = 0;
    // Without its comma a value is a count of cents: "5,50" becomes 550. Field 4 is vb, and
    // starting at 1 leaves the header out.
    for (int i = 1; i < linhas.size(); ++i) vb += linhas[i].split(';')[4].remove(',').toLongLong();
    // Count() holds ten-thousandths, so cents are multiplied by 100: 5,50 is 550 cents and 55000
    // there.
    EXPECT_EQ(vb * 100, j.VB().Count());
    EXPECT_TRUE(caixas.Todas().empty());

    // The same window again after another "Filtrar": the details follow it.
    j.rgIAT->SetItemIndex(0);
    j.Button1->click();
    // The same pointer and a single child show that the open window was refreshed, not replaced by
    // a second one.
    EXPECT_EQ(Abrir(), d);
    EXPECT_EQ(j.findChildren<JanelaDetalhes*>().size(), 1);
    EXPECT_EQ(d->lblCabecalho->text(), QString::fromUtf8("BE01 — 13/01/2017 — Arredondamento — CRZ 2 — COO 10 a 99"));
}

TEST_F(Detalhes_, FechaComEscapeOuFechar) {
    j.Button1->click();
    JanelaDetalhes* d = Abrir();
    ASSERT_NE(d, nullptr);
    QApplication::setActiveWindow(d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    // Sent to the table, not to the window, so that Escape has to work while the focus is inside
    // the list.
    QTest::keyClick(d->tblCupons, Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
    // Closing only hides the window, and opening it again shows the same object.
    EXPECT_EQ(Abrir(), d);
    EXPECT_TRUE(d->isVisible());
    d->btnFechar->click();
    EXPECT_FALSE(d->isVisible());
}

// A report is saved first in the user's Documents folder, then in the folder of the last one; the
// window says where it went.
TEST_F(Detalhes_, ExportarComecaEmDocumentosELembraAPasta) {
    // A folder remembered from an earlier test or run would otherwise decide the first suggestion.
    QSettings(QSettings::UserScope, "verificaecf", "verificaecf").remove("arquivos/ultimaPasta");
    QTemporaryDir casa, outra;
    ASSERT_TRUE(casa.isValid() && outra.isValid());
    const QByteArray home = qgetenv("HOME");
    // Points the user's folders at a temporary one, so that the first suggestion is known and
    // nothing is written to the real Documents.
    qputenv("HOME", casa.path().toLocal8Bit());
    ASSERT_TRUE(QDir(casa.path()).mkdir("Documents"));
    j.Button1->click();
    JanelaDetalhes* d = Abrir();
    ASSERT_NE(d, nullptr);
    QStringList sugeridos;
    // One answer for each click; the empty one in the middle is a cancelled dialog.
    const QStringList respostas = {outra.filePath("a.csv"), "", outra.filePath("b.csv")};
    const EscolhaDeArquivo anterior =
        TrocarEscolhaDeArquivo([&](const QString&, const QString& sugestao, const QString&) {
            // The number of suggestions recorded so far is the index of the answer, so it is read
            // before the new one is appended: the first call finds 0 and gets a.csv.
            const QString resposta = respostas.value(sugeridos.size());
            sugeridos << sugestao;
            return resposta;
        });
    for (int i = 0; i < 3; ++i) d->btnExportar->click();
    TrocarEscolhaDeArquivo(anterior);
    qputenv("HOME", home);
    const QString nome = "/cupons_BE01_2017-01-13.csv";
    // Cancelled (the second), the dialog keeps the folder of the last file saved.
    EXPECT_EQ(sugeridos, QStringList({casa.path() + "/Documents" + nome, outra.path() + nome, outra.path() + nome}));
    // The cancelled export between the two saves does not stop the third, whose path is the one
    // shown.
    EXPECT_EQ(d->lblArquivo->text(), QString::fromUtf8("Relatório salvo em ") + outra.filePath("b.csv"));
    EXPECT_TRUE(QFile::exists(outra.filePath("b.csv")));
    EXPECT_TRUE(caixas.Todas().empty()) << caixas.Textos().join("|").toStdString();
}

}  // namespace
