#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "DialogoSeguranca.h"
#include "JanelaDeTeste.h"
#include "Separador.h"
#include "Unit1.h"

namespace {

TEST(Janela, EstadoInicial) {
    TForm1 j;
    EXPECT_EQ(j.windowTitle(), QString::fromUtf8("Verificação de Movimentação ECF"));
    // The specified 750 x 272 and, under it, the lines of missing coupons and of the status.
    EXPECT_EQ(j.size(), QSize(750, 334));
    EXPECT_EQ(j.minimumSize(), j.maximumSize());
    EXPECT_FALSE(j.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(j.windowFlags() & Qt::WindowMinimizeButtonHint);

    EXPECT_EQ(j.edtHostNameDestino->text(), "localhost");
    EXPECT_EQ(j.edtUsuarioDestino->text(), "root");
    EXPECT_EQ(j.edtSenhaDestino->echoMode(), QLineEdit::Password);
    EXPECT_EQ(j.edtDBDestino->text(), "quiralo_s");
    EXPECT_EQ(j.lbledtiPorta->text(), "3306");
    EXPECT_EQ(j.DateTimePicker1->date(), QDate(2017, 1, 13));
    EXPECT_TRUE(j.DateTimePicker1->calendarPopup());
    EXPECT_EQ(j.edtNumero->text(), "");
    EXPECT_EQ(j.rgIAT->ItemIndex(), 0);
    EXPECT_EQ(j.rgIAT->Item(0)->text(), "Arredondamento");
    EXPECT_EQ(j.rgIAT->Item(1)->text(), "Truncamento");
    EXPECT_EQ(j.rgIAT->toolTip(), "Daruma: Arredondamento; Bematech: Truncamento");
    EXPECT_FALSE(j.CheckBox1->isChecked());
    EXPECT_EQ(j.CheckBox1->text(), "Cupons Faltando");
    EXPECT_EQ(j.Button1->text(), "Filtrar");
    EXPECT_EQ(j.Button2->text(), "Corrigir");
    for (QLineEdit* c : {j.edtVBECF, j.edtCanECF, j.edtDescECF, j.edtAcresECF, j.edtLiquidoECF, j.edtVB, j.edtCan,
                         j.edtDesc, j.edtAcres, j.edtLiquido})
        EXPECT_EQ(c->text(), "") << c->objectName().toStdString();
    EXPECT_EQ(TextosDiferencas(j), QStringList({"0,00", "0,00", "0,00", "0,00", "0,00"}));
    EXPECT_EQ(j.lblSituacao->text(), "");
    EXPECT_EQ(j.lblFaltando->text(), "");
    EXPECT_FALSE(j.btnCopiarFaltando->isEnabled());
    EXPECT_EQ(j.VB().Count(), 0);
    EXPECT_EQ(j.CooInicial(), 0);
}

TEST(Janela, PosicoesRotulosELeituraDaDireita) {
    TForm1 j;
    const struct {
        QLineEdit* campo;
        QRect geometria;
        const char* rotulo;
        bool direita;
    } campos[] = {
        {j.edtHostNameDestino, {3, 21, 156, 24}, "Host Name", false},
        {j.edtUsuarioDestino, {163, 21, 106, 24}, "Usuário", false},
        {j.edtSenhaDestino, {275, 21, 159, 24}, "Senha", false},
        {j.edtDBDestino, {437, 21, 196, 24}, "Data Base", false},
        {j.lbledtiPorta, {639, 21, 106, 24}, "Porta", false},
        {j.edtNumero, {141, 74, 156, 24}, "Nº de Fabricação", false},
        {j.edtVBECF, {49, 124, 121, 24}, "VB ECF", true},
        {j.edtCanECF, {176, 124, 121, 24}, "Cancelamentos ECF", true},
        {j.edtDescECF, {303, 124, 121, 24}, "Descontos ECF", true},
        {j.edtAcresECF, {430, 124, 121, 24}, "Acréscimos ECF", true},
        {j.edtLiquidoECF, {557, 124, 121, 24}, "Líquido ECF", true},
        {j.edtVB, {49, 179, 121, 24}, "VB", true},
        {j.edtCan, {176, 179, 121, 24}, "Cancelamentos", true},
        {j.edtDesc, {303, 179, 121, 24}, "Descontos", true},
        {j.edtAcres, {430, 179, 121, 24}, "Acréscimos", true},
        {j.edtLiquido, {557, 179, 121, 24}, "Líquido", true},
    };
    for (const auto& c : campos) {
        SCOPED_TRACE(c.rotulo);
        EXPECT_EQ(c.campo->geometry(), c.geometria);
        QLabel* l = j.RotuloDe(c.campo);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->text(), QString::fromUtf8(c.rotulo));
        EXPECT_EQ(l->geometry().bottom() + 1 + 3, c.geometria.top());
        if (c.direita) {
            EXPECT_EQ(c.campo->layoutDirection(), Qt::RightToLeft);
            EXPECT_EQ(l->geometry().right(), c.geometria.right());
        } else {
            EXPECT_EQ(l->geometry().left(), c.geometria.left());
        }
    }
    EXPECT_EQ(j.edtHostNameDestino->parentWidget(), j.Panel2);
    EXPECT_EQ(j.Panel2->geometry(), QRect(0, 0, 750, 51));
    EXPECT_EQ(j.DateTimePicker1->geometry(), QRect(49, 75, 86, 24));
    EXPECT_EQ(j.edtNumero->geometry(), QRect(141, 74, 156, 24));
    EXPECT_EQ(j.rgIAT->geometry(), QRect(303, 59, 248, 40));
    EXPECT_EQ(j.CheckBox1->geometry(), QRect(557, 56, 121, 17));
    EXPECT_EQ(j.Button1->geometry(), QRect(557, 74, 121, 25));
    EXPECT_EQ(j.Button2->geometry(), QRect(303, 238, 120, 25));
    // The missing coupons under the buttons, then the status line, with "Sobre a base…" at its right end.
    EXPECT_EQ(j.lblFaltando->geometry(), QRect(49, 270, 502, 20));
    EXPECT_EQ(j.btnCopiarFaltando->geometry(), QRect(557, 268, 121, 25));
    EXPECT_EQ(j.lblSituacao->geometry(), QRect(0, 298, 640, 36));
    EXPECT_EQ(j.btnSobreABase->geometry(), QRect(642, 298, 106, 36));
    const int direitas[] = {170, 297, 424, 551, 680};
    QLabel* rotulos[] = {j.lVB, j.lCanc, j.lDesc, j.lAcres, j.lLiquido};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rotulos[i]->geometry().right() + 1, direitas[i]);
        EXPECT_EQ(rotulos[i]->y(), 203);
    }
}

TEST(Janela, OrdemDeTabulacaoEFocoInicial) {
    TForm1 j;
    j.show();
    QApplication::setActiveWindow(&j);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&j));
    EXPECT_EQ(QApplication::focusWidget(), j.Button1);
    QWidget* esperado[] = {j.DateTimePicker1, j.edtNumero, j.edtVB, j.edtCan, j.edtDesc, j.edtAcres, j.edtLiquido,
                           j.edtVBECF, j.edtCanECF, j.edtDescECF, j.edtAcresECF, j.edtLiquidoECF, j.edtHostNameDestino,
                           j.edtUsuarioDestino, j.edtSenhaDestino, j.edtDBDestino, j.lbledtiPorta, j.btnSeguranca,
                           j.rgIAT->Item(0), j.Button2, j.CheckBox1,
                           // The buttons added to the window come after every control it had, left to right
                           // ("Detalhes…" is disabled before a "Filtrar", "Copiar" without missing coupons),
                           // "Sobre a base…" last.
                           j.btnArquivo, j.btnPeriodo, j.btnCorrecoes, j.btnSobreABase, j.Button1};
    for (QWidget* w : esperado) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), w)
            << w->objectName().toStdString() << " got " << QApplication::focusWidget()->objectName().toStdString()
            << " " << QApplication::focusWidget()->metaObject()->className();
    }
}

// "TLS: <mode>…" sits in the strip's row of captions, clear of the captions of "Data Base" and "Porta",
// its right edge on the field's; the five fields keep their places.
TEST(Janela, ConexaoSeguraNaFaixaDosCampos) {
    TForm1 j;
    EXPECT_EQ(j.btnSeguranca->parentWidget(), j.Panel2);
    EXPECT_EQ(j.btnSeguranca->text(), QString::fromUtf8("TLS: Se houver…"));
    for (const SegurancaDaConexao& s : {SegurancaDaConexao{ModoTls::Exigir, "/x/ca.pem"},
                                        SegurancaDaConexao{ModoTls::Nao, ""}, SegurancaDaConexao{}}) {
        j.DefinirSeguranca(s);
        SCOPED_TRACE(j.btnSeguranca->text().toStdString());
        const QRect b = j.btnSeguranca->geometry();
        EXPECT_EQ(b.x() + b.width(), j.edtDBDestino->geometry().x() + j.edtDBDestino->width());
        EXPECT_LE(b.y() + b.height(), j.edtDBDestino->y());
        EXPECT_GE(b.y(), 0);
        EXPECT_GT(b.x(), j.RotuloDe(j.edtDBDestino)->geometry().right());
        EXPECT_LT(b.right(), j.RotuloDe(j.lbledtiPorta)->x());
        EXPECT_EQ(j.DadosDosCampos().seguranca, s);
    }
    EXPECT_EQ(j.edtDBDestino->geometry(), QRect(437, 21, 196, 24));
    EXPECT_EQ(j.lbledtiPorta->geometry(), QRect(639, 21, 106, 24));
}

// The dialog starts from the settings it is given; "Não" leaves the CA file unused but kept;
// "Procurar…" takes the file the open dialog gives, and keeps the one typed when it is cancelled.
TEST(Janela, DialogoDeConexaoSegura) {
    QString devolver;
    QStringList titulos;
    const EscolhaDeArquivoParaAbrir anterior =
        TrocarEscolhaDeArquivoParaAbrir([&](const QString& titulo, const QString&, const QString&) {
            titulos << titulo;
            return devolver;
        });
    DialogoSeguranca d({ModoTls::SeHouver, "/x/ca.pem"});
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Conexão segura"));
    EXPECT_TRUE(d.rbSeHouver->isChecked());
    EXPECT_EQ(d.edtArquivoCa->text(), "/x/ca.pem");
    EXPECT_TRUE(d.edtArquivoCa->isEnabled());
    d.rbNao->click();
    EXPECT_FALSE(d.edtArquivoCa->isEnabled());
    EXPECT_FALSE(d.btnProcurar->isEnabled());
    EXPECT_EQ(d.Escolhida(), (SegurancaDaConexao{ModoTls::Nao, "/x/ca.pem"}));
    d.rbExigir->click();
    EXPECT_TRUE(d.edtArquivoCa->isEnabled());
    devolver = "/certificados/loja.pem";
    d.btnProcurar->click();
    EXPECT_EQ(titulos, QStringList{QString::fromUtf8("Arquivo da CA")});
    EXPECT_EQ(d.Escolhida(), (SegurancaDaConexao{ModoTls::Exigir, "/certificados/loja.pem"}));
    devolver.clear();
    d.btnProcurar->click();
    EXPECT_EQ(d.edtArquivoCa->text(), "/certificados/loja.pem");
    d.edtArquivoCa->setText("  /outra/ca.pem ");
    EXPECT_EQ(d.Escolhida(), (SegurancaDaConexao{ModoTls::Exigir, "/outra/ca.pem"}));
    EXPECT_EQ(DialogoSeguranca({ModoTls::Exigir, ""}).rbExigir->isChecked(), true);
    EXPECT_EQ(DialogoSeguranca({ModoTls::Nao, ""}).edtArquivoCa->isEnabled(), false);
    TrocarEscolhaDeArquivoParaAbrir(anterior);
}

TEST(Janela, PortaAceitaSoDigitosESenhaMostraAsteriscos) {
    TForm1 j;
    j.lbledtiPorta->clear();
    QTest::keyClicks(j.lbledtiPorta, "33a0-6x");
    EXPECT_EQ(j.lbledtiPorta->text(), "3306");
    QTest::keyClicks(j.edtSenhaDestino, "abc");
    EXPECT_EQ(j.edtSenhaDestino->displayText(), "***");
}

TEST(Janela, SeparadorDecimalSegueOsAjustesRegionais) {
    // The window tests' program fixes LANG to pt_BR, so the system's separator is ",".
    ASSERT_EQ(QLocale::system().decimalPoint(), ",");
    TForm1 j;
    SetDecimalSeparator('.');
    QEvent mudanca(QEvent::LocaleChange);
    QApplication::sendEvent(&j, &mudanca);
    EXPECT_EQ(DecimalSeparator(), ',');
}

TEST(Janela, TituloDoProgramaVemDoNomeDoArquivo) {
    // The test binary is test_janela: everything from the first "." dropped, then capitalised.
    EXPECT_EQ(TituloDoPrograma(), "Test_janela");
}

TEST(Janela, CaixaDeErroAcrescentaPontoFinal) {
    CaixasVistas caixas;
    const struct {
        const char* mensagem;
        const char* mostrada;
    } casos[] = {{"SQL Error: x", "SQL Error: x."},
                 {"Fim.", "Fim."},
                 {"Fim!", "Fim!"},
                 {"a)", "a)"},
                 {"a\r", "a\r"},
                 {"a ", "a "},
                 {"", ""},
                 {"abc/", "abc/."}};
    for (const auto& c : casos) MostrarErro(QString::fromUtf8(c.mensagem));
    ASSERT_EQ(caixas.Todas().size(), std::size(casos));
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        EXPECT_EQ(caixas.Todas()[i].texto, QString::fromUtf8(casos[i].mostrada));
        EXPECT_EQ(caixas.Todas()[i].tipo, TipoCaixa::Erro);
        EXPECT_EQ(caixas.Todas()[i].titulo, TituloDoPrograma());
    }
}

// The digits of a date typed over the whole field, selected by Ctrl+A or by the click that gives
// it the focus, fill it from its first section: day, month, year.
TEST(Janela, DataDigitadaSobreOCampoInteiro) {
    TForm1 j;
    j.show();
    QApplication::setActiveWindow(&j);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&j));
    QLineEdit* texto = j.DateTimePicker1->findChild<QLineEdit*>();
    ASSERT_NE(texto, nullptr);
    const struct {
        const char* nome;
        std::function<void()> selecionar;
    } casos[] = {
        {"Ctrl+A",
         [&] {
             j.DateTimePicker1->setFocus(Qt::OtherFocusReason);
             QTest::keyClick(j.DateTimePicker1, Qt::Key_A, Qt::ControlModifier);
         }},
        // On the year, where a click alone would leave the cursor.
        {"clique",
         [&] { QTest::mouseClick(texto, Qt::LeftButton, {}, QPoint(texto->width() - 8, texto->height() / 2)); }},
        // The field keeps the focus after "Filtrar": a click there too.
        {"clique com o foco",
         [&] {
             j.DateTimePicker1->setFocus(Qt::OtherFocusReason);
             j.DateTimePicker1->setSelectedSection(QDateTimeEdit::DaySection);
             QTest::mouseClick(texto, Qt::LeftButton, {}, QPoint(texto->width() - 8, texto->height() / 2));
         }},
        {"Tab",
         [&] {
             j.Button1->setFocus(Qt::OtherFocusReason);
             QTest::keyClick(j.Button1, Qt::Key_Tab);
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        j.edtNumero->setFocus(Qt::OtherFocusReason);
        j.DateTimePicker1->setDate(QDate(2017, 1, 13));
        c.selecionar();
        ASSERT_EQ(QApplication::focusWidget(), j.DateTimePicker1);
        QTest::keyClicks(QApplication::focusWidget(), "10012017");
        EXPECT_EQ(j.DateTimePicker1->date(), QDate(2017, 1, 10));
    }
    // Digits over one section change that section alone.
    j.DateTimePicker1->setSelectedSection(QDateTimeEdit::YearSection);
    QTest::keyClicks(j.DateTimePicker1, "2018");
    EXPECT_EQ(j.DateTimePicker1->date(), QDate(2018, 1, 10));
}

// A typed date that does not exist is refused with a message and the date typed over comes back,
// never another day (the field alone would make 31/02 of 28/02); one that exists is taken, from
// the whole field or from a section.
TEST(Janela, DataQueNaoExisteRecusada) {
    TForm1 j;
    CaixasVistas caixas;
    j.show();
    QApplication::setActiveWindow(&j);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&j));
    const auto recusa = [](const char* data, const char* mes, int dias, const char* continua) {
        return QString::fromUtf8("A data %1 não existe: %2 tem %3 dias. A data continua %4.")
            .arg(data, QString::fromUtf8(mes))
            .arg(dias)
            .arg(continua);
    };
    // Enter ends the typing where it did not end by itself: with no serial number, a date taken
    // runs "Filtrar", which asks for one; a date refused runs nothing.
    const struct {
        const char* digitado;
        QDate antes;
        QDateTimeEdit::Section secao;  // NoSection: over the whole field
        bool enter;
        QDate depois;
        QString mensagem;  // empty: taken
    } casos[] = {
        {"31022017", QDate(2017, 1, 13), QDateTimeEdit::NoSection, false, QDate(2017, 1, 13),
         recusa("31/02/2017", "fevereiro de 2017", 28, "13/01/2017")},
        {"29022017", QDate(2017, 1, 13), QDateTimeEdit::NoSection, false, QDate(2017, 1, 13),
         recusa("29/02/2017", "fevereiro de 2017", 28, "13/01/2017")},
        {"31042017", QDate(2017, 1, 13), QDateTimeEdit::NoSection, false, QDate(2017, 1, 13),
         recusa("31/04/2017", "abril de 2017", 30, "13/01/2017")},
        {"29022016", QDate(2017, 1, 13), QDateTimeEdit::NoSection, false, QDate(2016, 2, 29), {}},
        {"31122017", QDate(2017, 1, 13), QDateTimeEdit::NoSection, false, QDate(2017, 12, 31), {}},
        {"10012017", QDate(2017, 1, 13), QDateTimeEdit::NoSection, true, QDate(2017, 1, 10), {}},
        // The day alone, in a month too short for it.
        {"31", QDate(2017, 2, 13), QDateTimeEdit::DaySection, true, QDate(2017, 2, 13),
         recusa("31/02/2017", "fevereiro de 2017", 28, "13/02/2017")},
        {"28", QDate(2017, 2, 13), QDateTimeEdit::DaySection, true, QDate(2017, 2, 28), {}},
        // A year that makes the 29th of February not exist.
        {"2017", QDate(2016, 2, 29), QDateTimeEdit::YearSection, false, QDate(2016, 2, 29),
         recusa("29/02/2017", "fevereiro de 2017", 28, "29/02/2016")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        j.DateTimePicker1->setDate(c.antes);
        j.DateTimePicker1->setFocus(Qt::OtherFocusReason);
        if (c.secao == QDateTimeEdit::NoSection) QTest::keyClick(j.DateTimePicker1, Qt::Key_A, Qt::ControlModifier);
        else j.DateTimePicker1->setSelectedSection(c.secao);
        caixas.Limpar();
        QTest::keyClicks(j.DateTimePicker1, c.digitado);
        if (c.enter) QTest::keyClick(j.DateTimePicker1, Qt::Key_Return);
        EXPECT_EQ(j.DateTimePicker1->date(), c.depois);
        QStringList esperadas;
        if (!c.mensagem.isEmpty()) esperadas << c.mensagem;
        if (c.enter && c.mensagem.isEmpty()) esperadas << kInformeONumero;
        EXPECT_EQ(caixas.Mensagens(), esperadas);
        if (!c.mensagem.isEmpty()) {
            EXPECT_EQ(j.lblSituacao->text(), c.mensagem);
        }
    }
    // Leaving the field ends the typing too.
    j.DateTimePicker1->setDate(QDate(2017, 1, 13));
    j.DateTimePicker1->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(j.DateTimePicker1, Qt::Key_A, Qt::ControlModifier);
    caixas.Limpar();
    QTest::keyClicks(j.DateTimePicker1, "3002");
    j.edtNumero->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(j.DateTimePicker1->date(), QDate(2017, 1, 13));
    EXPECT_EQ(caixas.Mensagens(), QStringList({recusa("30/02/2017", "fevereiro de 2017", 28, "13/01/2017")}));
}

}  // namespace
