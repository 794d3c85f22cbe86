// The window as a technician uses it: what it says when there is nothing to check, the keyboard,
// the suggestions, the colours and the settings kept between starts, on the in-memory tables.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCompleter>
#include <QDateEdit>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "Erro.h"
#include "InsercoesEmMemoria.h"
#include "JanelaDeTeste.h"
#include "Separador.h"
#include "UsoDaJanela.h"

namespace {

const QStringList& kEcf = kEcfDeUso;

class Uso : public JanelaEmMemoria {
protected:
    void SetUp() override {
        JanelaEmMemoria::SetUp();
        EsquecerConfiguracoes();
        Inserir(fonte, kDadosDeUso);
    }
    void TearDown() override { EsquecerConfiguracoes(); }

    void Mostrar() { MostrarAtiva(j); }

    // The document of this id, to change a column.
    LinhaMovimentacao& Documento(int idMovimentacao) {
        const auto m = std::find_if(fonte.movimentacao.begin(), fonte.movimentacao.end(),
                                    [&](const LinhaMovimentacao& l) { return l.idMovimentacao == idMovimentacao; });
        if (m == fonte.movimentacao.end()) throw std::out_of_range("no document " + std::to_string(idMovimentacao));
        return *m;
    }
};

// WCAG 2 relative luminance and contrast ratio.
double Luminancia(const QColor& c) {
    auto canal = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * canal(c.red()) + 0.7152 * canal(c.green()) + 0.0722 * canal(c.blue());
}

double Contraste(const QColor& a, const QColor& b) {
    const double la = Luminancia(a), lb = Luminancia(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(Contraste, FormulaDaLuminancia) {
    EXPECT_NEAR(Contraste(Qt::black, Qt::white), 21.0, 1e-9);
    // The old yellow verdict on white: unreadable.
    EXPECT_NEAR(Contraste(QColor(255, 255, 0), Qt::white), 1.07, 0.005);
}

// Every verdict colour, as the window paints it, reads on the field's own background.
TEST_F(Uso, CoresDoVereditoLegiveisNoFundoDoCampo) {
    j.Button1->click();
    ASSERT_EQ(Cores(j), QStringList({"amarelo", "vermelho", "verde", "verde", "amarelo"}));
    for (QLineEdit* campo : {j.edtVB, j.edtCan, j.edtDesc}) {
        SCOPED_TRACE(Cor(campo).toStdString());
        const QPalette p = campo->palette();
        const double razao = Contraste(p.color(QPalette::Text), p.color(QPalette::Base));
        std::printf("contrast %s %s on %s: %.2f:1\n", Cor(campo).toStdString().c_str(),
                    p.color(QPalette::Text).name().toStdString().c_str(),
                    p.color(QPalette::Base).name().toStdString().c_str(), razao);
        EXPECT_GE(razao, 4.5);
    }
}

// The day's totals are results: typing, pasting and deleting leave them as they are, and they
// can still be selected and copied.
TEST_F(Uso, TotaisSoParaLerECopiar) {
    j.Button1->click();
    ASSERT_EQ(TextosEcf(j), kEcf);
    const QStringList antes = TextosEcf(j) + TextosCalculados(j);
    QLineEdit* totais[] = {j.edtVBECF, j.edtCanECF, j.edtDescECF, j.edtAcresECF, j.edtLiquidoECF,
                           j.edtVB,    j.edtCan,    j.edtDesc,    j.edtAcres,    j.edtLiquido};
    for (QLineEdit* c : totais) {
        SCOPED_TRACE(c->objectName().toStdString());
        EXPECT_TRUE(c->isReadOnly());
        QTest::keyClicks(c, "9");
        QTest::keyClick(c, Qt::Key_Backspace);
        QTest::keyClick(c, Qt::Key_Delete);
        QApplication::clipboard()->setText("7");
        QTest::keyClick(c, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(c, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(c, Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(c, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), c->text());
    }
    EXPECT_EQ(TextosEcf(j) + TextosCalculados(j), antes);
}

// Enter where the day, the printer or the connection is typed runs "Filtrar" with what is typed.
TEST_F(Uso, EnterRodaFiltrar) {
    Mostrar();
    QWidget* campos[] = {j.DateTimePicker1, j.edtNumero,    j.edtHostNameDestino, j.edtUsuarioDestino,
                         j.edtSenhaDestino, j.edtDBDestino, j.lbledtiPorta};
    for (QWidget* campo : campos) {
        for (Qt::Key tecla : {Qt::Key_Return, Qt::Key_Enter}) {
            SCOPED_TRACE(campo->objectName().toStdString() + (tecla == Qt::Key_Enter ? " Enter" : " Return"));
            for (QLineEdit* c : {j.edtVBECF, j.edtCanECF, j.edtDescECF, j.edtAcresECF, j.edtLiquidoECF}) c->clear();
            campo->setFocus();
            QTest::keyClick(campo, tecla);
            EXPECT_EQ(TextosEcf(j), kEcf);
            EXPECT_EQ(j.CooFinal(), 99);
        }
    }
    // The day typed into the date field is the one looked up.
    j.DateTimePicker1->setFocus();
    j.DateTimePicker1->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(j.DateTimePicker1, "12");
    QTest::keyClick(j.DateTimePicker1, Qt::Key_Return);
    EXPECT_EQ(j.DateTimePicker1->date(), QDate(2017, 1, 12));
    EXPECT_EQ(j.CooInicial(), 0);
    EXPECT_EQ(j.CooFinal(), 8);
    EXPECT_TRUE(caixas.Todas().empty()) << caixas.Textos().join("|").toStdString();
}

// A day without a reduction says so, with the serial number and the day as typed and what the
// database tells of the day, so that its zeros are never taken for a checked day: coupons of the
// day without their reduction (a reduction lost), no coupon (a closed store), a serial number the
// database does not know (a typo); where it does not date its documents, only what it can tell.
TEST_F(Uso, SemReducaoDizQueODiaNaoFoiVerificado) {
    struct Caso {
        const char* numero;
        QDate dia;
        const char* mensagem;
    };
    const Caso datados[] = {
        {"BE01", QDate(2017, 1, 14),
         "Nenhuma Redução Z do ECF BE01 em 14/01/2017: há 2 cupons deste ECF neste dia e nenhuma Redução Z: a redução "
         "pode ter se perdido; confronte com o arquivo da impressora."},
        {"BE01", QDate(2017, 1, 16),
         "Nenhuma Redução Z do ECF BE01 em 16/01/2017: há 1 cupom deste ECF neste dia e nenhuma Redução Z: a redução "
         "pode ter se perdido; confronte com o arquivo da impressora."},
        {"BE01", QDate(2017, 1, 15),
         "Nenhuma Redução Z do ECF BE01 em 15/01/2017: nenhum cupom e nenhuma redução neste dia: loja fechada?"},
        {"BE01", QDate(2017, 1, 17),
         "Nenhuma Redução Z do ECF BE01 em 17/01/2017: nenhum cupom e nenhuma redução neste dia: loja fechada?"},
        {"BE02", QDate(2017, 1, 13),
         "Nenhuma Redução Z do ECF BE02 em 13/01/2017: nenhum cupom e nenhuma redução neste dia: loja fechada?"},
        {"XX123", QDate(2017, 1, 13),
         "Nenhuma Redução Z do ECF XX123 em 13/01/2017: não há ECF com este número de fabricação na base: confira."},
        {"DR0911BR000000275349", QDate(2017, 1, 13),
         "Nenhuma Redução Z do ECF DR0911BR000000275349 em 13/01/2017: não há ECF com este número de fabricação na base: confira."},
    };
    // A database whose documents carry no date tells the unknown serial number alone.
    const Caso semDatas[] = {
        {"BE01", QDate(2017, 1, 14),
         "Nenhuma Redução Z do ECF BE01 em 14/01/2017: nenhuma Redução Z neste dia; a base não guarda a data dos "
         "cupons, o arquivo da impressora diz se a redução se perdeu."},
        {"XX123", QDate(2017, 1, 13),
         "Nenhuma Redução Z do ECF XX123 em 13/01/2017: não há ECF com este número de fabricação na base: confira."},
    };
    const auto conferir = [&](const Caso& c) {
        SCOPED_TRACE(c.mensagem);
        j.edtNumero->setText(c.numero);
        j.DateTimePicker1->setDate(c.dia);
        caixas.Limpar();
        j.Button1->click();
        EXPECT_EQ(caixas.Mensagens(), QStringList({QString::fromUtf8(c.mensagem)}));
        EXPECT_TRUE(caixas.Erros().empty());
        EXPECT_EQ(TextosEcf(j), QStringList({"0", "0", "0", "0", "0"}));
        EXPECT_EQ(Cores(j), QStringList({"cinza", "cinza", "cinza", "cinza", "cinza"}));
        // The status line keeps it once the box is answered.
        EXPECT_EQ(j.lblSituacao->text(), QString::fromUtf8(c.mensagem));
    };
    // A store's database without the documents' dates is the second table's case from the start.
    if (!EsquemaMinimo()) {
        // After the reduction of 13/01 (COO 100): two coupons of 14/01, one of 16/01 and one of 17/01 that
        // is an invoice, another printer's coupon of 15/01.
        Inserir(fonte,
                "INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, dtMovimento, numNF, CCF, stMov) "
                "VALUES (3, 'CF', 'BE01', '2017-01-14', 101, 4, 'E'), (4, 'CF', 'BE01', '2017-01-14', 102, 5, 'C'),"
                " (5, 'CF', 'BE01', '2017-01-16', 103, 6, 'E'), (6, 'NF', 'BE01', '2017-01-17', 104, NULL, 'E'),"
                " (7, 'CF', 'BE02', '2017-01-15', 41, 1, 'E')");
        for (const Caso& c : datados) conferir(c);
        // The documents' date dropped: the in-memory tables drop their optional columns together, and
        // the others (the items' numbers, the coupons' totals) tell nothing of a day without a reduction.
        fonte.semOpcionais = true;
    }
    for (const Caso& c : semDatas) conferir(c);
}

// The serial number field suggests the serial numbers of the database's reductions, from the
// first "Filtrar" that connects, and again after every one, so new printers show up.
TEST_F(Uso, NumerosDeFabricacaoSugeridos) {
    QCompleter* sugestoes = j.edtNumero->completer();
    ASSERT_NE(sugestoes, nullptr);
    EXPECT_EQ(sugestoes->model()->rowCount(), 0);

    // A day without a reduction fills them too: a mistyped number is what the user must mend.
    j.edtNumero->setText("BE0");
    j.Button1->click();
    auto lista = [&] {
        QStringList r;
        for (int i = 0; i < sugestoes->model()->rowCount(); ++i) r << sugestoes->model()->index(i, 0).data().toString();
        return r;
    };
    EXPECT_EQ(lista(), QStringList({"BE01", "BE02"}));

    Inserir(fonte,
            "INSERT INTO reducoes (idReducao, idEcf, numFabricacao, dtMovimento, CRZ, COO, gt, gtInicial) "
            "VALUES (4, 3, 'DR0911BR000000275349', '2017-01-13', 1, 5, 0, 0),"
            " (5, 3, 'DR0911BR000000275349', '2017-01-14', 2, 6, 0, 0), (6, 4, 'AB01', '2017-01-13', 1, 5, 0, 0)");
    j.edtNumero->setText("BE01");
    j.Button1->click();
    EXPECT_EQ(lista(), QStringList({"AB01", "BE01", "BE02", "DR0911BR000000275349"}));

    // The last digits are enough, in any case.
    sugestoes->setCompletionPrefix("275349");
    EXPECT_EQ(sugestoes->completionCount(), 1);
    EXPECT_EQ(sugestoes->currentCompletion(), "DR0911BR000000275349");
    sugestoes->setCompletionPrefix("be0");
    EXPECT_EQ(sugestoes->completionCount(), 2);
}

// The missing coupons of the last "Filtrar" stay under the buttons once their messages are
// answered, with "Copiar" to take them; grey with the totals when the fields name another day.
TEST_F(Uso, CuponsFaltandoFicamNaJanela) {
    Inserir(fonte, "INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov) "
                   "VALUES (3, 'CF', 'BE01', 12, 7, 'E')");
    const struct {
        const char* caso;
        bool marcado;
        QDate dia;
        int caixas;
        const char* linha;
    } casos[] = {
        // Coupons 1, 3 and 7, only the first with items: the coupon list names 2 and 4.
        {"box ticked", true, QDate(2017, 1, 13), 2, "Cupons faltando: 2, 4"},
        {"box clear: not looked for", false, QDate(2017, 1, 13), 0, ""},
        {"no reduction: nothing looked for", true, QDate(2017, 1, 14), 1, ""},
        {"ticked again", true, QDate(2017, 1, 13), 2, "Cupons faltando: 2, 4"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        j.CheckBox1->setChecked(c.marcado);
        j.DateTimePicker1->setDate(c.dia);
        caixas.Limpar();
        j.Button1->click();
        EXPECT_EQ(caixas.Todas().size(), static_cast<std::size_t>(c.caixas)) << caixas.Textos().join("|").toStdString();
        EXPECT_EQ(j.lblFaltando->text(), QString::fromUtf8(c.linha));
        EXPECT_EQ(j.btnCopiarFaltando->isEnabled(), *c.linha != 0);
    }
    QGuiApplication::clipboard()->clear();
    j.btnCopiarFaltando->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Cupons faltando: 2, 4"));
    EXPECT_EQ(j.lblSituacao->text(), QString::fromUtf8("Copiado: Cupons faltando: 2, 4."));
    const auto cor = [&] { return j.lblFaltando->palette().color(QPalette::WindowText); };
    const QColor normal = cor();
    j.DateTimePicker1->setDate(QDate(2017, 1, 12));
    EXPECT_EQ(cor(), QColor(0x76, 0x76, 0x76));
    j.DateTimePicker1->setDate(QDate(2017, 1, 13));
    EXPECT_EQ(cor(), normal);

    // A day that lacks none says so.
    std::erase_if(fonte.movimentacao, [](const LinhaMovimentacao& m) { return m.idMovimentacao == 3; });
    Documento(2).CCF = 2;
    caixas.Limpar();
    j.Button1->click();
    EXPECT_TRUE(caixas.Todas().empty()) << caixas.Textos().join("|").toStdString();
    EXPECT_EQ(j.lblFaltando->text(), QString::fromUtf8("Cupons faltando: nenhum"));
    EXPECT_FALSE(j.btnCopiarFaltando->isEnabled());
}

// Typed, picked from the suggestions with the arrow keys, and Enter: "Filtrar" checks the
// picked number, not the typed part of it.
TEST_F(Uso, EnterNaSugestaoFiltraONumeroEscolhido) {
    Mostrar();
    j.Button1->click();
    ASSERT_TRUE(caixas.Todas().empty());
    j.edtNumero->clear();
    j.edtNumero->setFocus();
    QTest::keyClicks(j.edtNumero, "BE0");
    QAbstractItemView* lista = j.edtNumero->completer()->popup();
    ASSERT_TRUE(lista->isVisible());
    QTest::keyClick(lista, Qt::Key_Down);
    QTest::keyClick(lista, Qt::Key_Down);
    QTest::keyClick(lista, Qt::Key_Return);
    EXPECT_EQ(j.edtNumero->text(), "BE02");
    EXPECT_EQ(caixas.Mensagens(), QStringList({SemReducaoNemCupom("BE02", "13/01/2017")}));
}

// After a "Filtrar" that found a reduction the next start begins where this one ended, on the
// day before today, with the same "Conexão segura"; the password is never kept.
TEST_F(Uso, ConfiguracoesLembradasNoProximoInicio) {
    // A store's connection, none of it the program's first: the in-memory tables answer whatever
    // the fields name.
    const struct {
        std::string host, usuario, senha, banco;
        int porta;
    } s{"10.0.0.7", "caixa", "s3nh@-da-loja", "loja_centro", 3307};
    j.edtHostNameDestino->setText(QString::fromStdString(s.host));
    j.lbledtiPorta->setText(QString::number(s.porta));
    j.edtUsuarioDestino->setText(QString::fromStdString(s.usuario));
    j.edtSenhaDestino->setText(QString::fromStdString(s.senha));
    j.edtDBDestino->setText(QString::fromStdString(s.banco));
    j.rgIAT->SetItemIndex(1);
    j.CheckBox1->setChecked(true);
    // The CA file kept for another mode, kept under "Não" too.
    const SegurancaDaConexao seguranca{ModoTls::Nao, "/srv/certificados/ca-da-loja.pem"};
    j.DefinirSeguranca(seguranca);
    j.Button1->click();
    ASSERT_EQ(TextosEcf(j), kEcf);

    TForm1 seguinte;
    PrepararJanela(seguinte, Opcoes({}), QDate(2024, 3, 1));
    EXPECT_EQ(seguinte.edtHostNameDestino->text(), QString::fromStdString(s.host));
    EXPECT_EQ(seguinte.lbledtiPorta->text(), QString::number(s.porta));
    EXPECT_EQ(seguinte.edtUsuarioDestino->text(), QString::fromStdString(s.usuario));
    EXPECT_EQ(seguinte.edtDBDestino->text(), QString::fromStdString(s.banco));
    EXPECT_EQ(seguinte.edtNumero->text(), "BE01");
    EXPECT_EQ(seguinte.rgIAT->ItemIndex(), 1);
    EXPECT_TRUE(seguinte.CheckBox1->isChecked());
    EXPECT_EQ(seguinte.DateTimePicker1->date(), QDate(2024, 2, 29));
    EXPECT_EQ(seguinte.edtSenhaDestino->text(), TForm1().edtSenhaDestino->text());
    EXPECT_EQ(seguinte.Seguranca(), seguranca);
    EXPECT_EQ(seguinte.btnSeguranca->text(), QString::fromUtf8("TLS: Não…"));
    EXPECT_EQ(seguinte.DadosDosCampos().seguranca, seguranca);

    QSettings(QSettings::UserScope, "verificaecf", "verificaecf").sync();
    QFile arquivo(ArquivoDeConfiguracoes());
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly)) << ArquivoDeConfiguracoes().toStdString();
    const QByteArray conteudo = arquivo.readAll();
    EXPECT_TRUE(conteudo.contains(s.banco.c_str()));
    EXPECT_FALSE(conteudo.contains(s.senha.c_str())) << conteudo.toStdString();
    for (const QString& chave : QSettings(QSettings::UserScope, "verificaecf", "verificaecf").allKeys())
        EXPECT_FALSE(chave.contains("senha", Qt::CaseInsensitive)) << chave.toStdString();

    // --data names the day; --padrao starts as the program always did, whatever was kept.
    TForm1 comData;
    PrepararJanela(comData, Opcoes({"--data", "2017-01-11"}), QDate(2024, 3, 1));
    EXPECT_EQ(comData.edtNumero->text(), "BE01");
    EXPECT_EQ(comData.DateTimePicker1->date(), QDate(2017, 1, 11));
    TForm1 padrao;
    PrepararJanela(padrao, Opcoes({"--padrao"}), QDate(2024, 3, 1));
    EXPECT_EQ(padrao.edtHostNameDestino->text(), "localhost");
    EXPECT_EQ(padrao.lbledtiPorta->text(), "3306");
    EXPECT_EQ(padrao.edtUsuarioDestino->text(), "root");
    EXPECT_EQ(padrao.edtDBDestino->text(), "quiralo_s");
    EXPECT_EQ(padrao.edtNumero->text(), "");
    EXPECT_EQ(padrao.rgIAT->ItemIndex(), 0);
    EXPECT_FALSE(padrao.CheckBox1->isChecked());
    EXPECT_EQ(padrao.DateTimePicker1->date(), QDate(2017, 1, 13));
    EXPECT_EQ(padrao.Seguranca(), SegurancaDaConexao());
}

// A kept IAT rule or TLS mode that the window does not have (a hand-edited file) leaves the rule
// and the mode as they start.
TEST_F(Uso, RegraLembradaForaDoGrupoEhIgnorada) {
    QSettings c(QSettings::UserScope, "verificaecf", "verificaecf");
    c.setValue("conexao/host", "10.0.0.5");
    for (const char* ruim : {"2", "-1", "x", "Exigir"}) {
        SCOPED_TRACE(ruim);
        c.setValue("ecf/iat", ruim);
        c.setValue("conexao/tls", ruim);
        TForm1 seguinte;
        ASSERT_TRUE(seguinte.AplicarConfiguracoesLembradas());
        EXPECT_EQ(seguinte.edtHostNameDestino->text(), "10.0.0.5");
        EXPECT_EQ(seguinte.rgIAT->ItemIndex(), 0);
        EXPECT_EQ(seguinte.Seguranca().modo, ModoTls::SeHouver);
    }
}

TEST(OpcoesDeInicio, DataAAAAMMDD) {
    EXPECT_FALSE(Opcoes({}).padrao);
    EXPECT_FALSE(Opcoes({}).data.has_value());
    EXPECT_TRUE(Opcoes({"--padrao"}).padrao);
    EXPECT_EQ(Opcoes({"--data", "2020-02-29"}).data, QDate(2020, 2, 29));
    EXPECT_EQ(Opcoes({"--data=2017-01-13", "--padrao"}).data, QDate(2017, 1, 13));
    for (const char* ruim : {"2021-02-29", "13/01/2017", "2017-1-13", "", "amanha"}) {
        SCOPED_TRACE(ruim);
        try {
            Opcoes({"--data", ruim});
            ADD_FAILURE() << "accepted";
        } catch (const Erro& e) {
            EXPECT_EQ(e.Texto(), "--data " + std::string(ruim) + ": não é uma data AAAA-MM-DD.");
        }
    }
}

}  // namespace
