// The window as a technician uses it: what it says when there is nothing to check, the keyboard,
// the suggestions, the busy cursor, the colours and the settings kept between starts.
#include <cmath>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCommandLineParser>
#include <QCompleter>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "Erro.h"
#include "Inicio.h"
#include "JanelaDeTeste.h"
#include "JanelaSobreABase.h"
#include "Separador.h"

namespace {

// Two printers; BE01 has the day 13/01/2017 with items that differ from its reduction in every
// way a verdict can (gross sales above, cancellations below, the rest equal) and coupon CCF 2
// missing, BE02 only a day.
constexpr const char* kDados = R"(
INSERT INTO reducoes (idReducao, idEcf, numFabricacao, dtMovimento, CRZ, COO, gt, gtInicial)
 VALUES (1, 1, 'BE01', '2017-01-12', 1, 9, 100, 0), (2, 1, 'BE01', '2017-01-13', 2, 100, 200, 100),
 (3, 2, 'BE02', '2017-01-05', 1, 40, 10, 0);
INSERT INTO totalizadores (idReducao, codTotalizador, valor) VALUES (2, 'Can-T', 12.50);
INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov)
 VALUES (1, 'CF', 'BE01', 10, 1, 'E'), (2, 'CF', 'BE01', 11, 3, 'E');
INSERT INTO itens (idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, cancelado) VALUES (1, 1, 100.05, 0, 0, 'N'))";
const QStringList kEcf{"100", "12,5", "0", "0", "87,5"};

// The file where the window keeps its settings, under the run's own configuration folder.
QString ArquivoDeConfiguracoes() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/verificaecf/verificaecf.conf";
}

void EsquecerConfiguracoes() {
    QSettings(QSettings::UserScope, "verificaecf", "verificaecf").clear();
    QFile::remove(ArquivoDeConfiguracoes());
}

class Uso : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecimalSeparator(',');
        EsquecerConfiguracoes();
        banco.CriarTabelas();
        banco.Executar(kDados);
        Conectar(j, banco);
        j.edtNumero->setText("BE01");
    }
    void TearDown() override { EsquecerConfiguracoes(); }

    void Mostrar() {
        j.show();
        QApplication::setActiveWindow(&j);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&j));
    }

    BancoDeTeste banco;
    TForm1 j;
    CaixasVistas caixas;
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
                    p.color(QPalette::Text).name().toStdString().c_str(), p.color(QPalette::Base).name().toStdString().c_str(),
                    razao);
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
    QWidget* campos[] = {j.DateTimePicker1, j.edtNumero,      j.edtHostNameDestino, j.edtUsuarioDestino,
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

// Without a serial number there is no printer to check: the window asks for one and does not
// even connect (the port named has no server, so any attempt would show an error).
TEST_F(Uso, SemNumeroDeFabricacaoPedeUmENadaConsulta) {
    Mostrar();
    j.edtNumero->clear();
    j.lbledtiPorta->setText("1");
    j.Button1->click();
    EXPECT_EQ(caixas.Todas().size(), 1u);
    EXPECT_EQ(caixas.Mensagens(), QStringList({kInformeONumero}));
    EXPECT_FALSE(j.ZConnection1.Connected());
    EXPECT_EQ(j.focusWidget(), j.edtNumero);
    for (QLineEdit* c : {j.edtVBECF, j.edtVB}) EXPECT_EQ(c->text(), "");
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
        {"BE01", QDate(2017, 1, 15), "Nenhuma Redução Z do ECF BE01 em 15/01/2017: nenhum cupom e nenhuma redução neste dia: loja fechada?"},
        {"BE01", QDate(2017, 1, 17), "Nenhuma Redução Z do ECF BE01 em 17/01/2017: nenhum cupom e nenhuma redução neste dia: loja fechada?"},
        {"BE02", QDate(2017, 1, 13), "Nenhuma Redução Z do ECF BE02 em 13/01/2017: nenhum cupom e nenhuma redução neste dia: loja fechada?"},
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
        banco.Executar("INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, dtMovimento, numNF, CCF, stMov) "
                       "VALUES (3, 'CF', 'BE01', '2017-01-14', 101, 4, 'E'), (4, 'CF', 'BE01', '2017-01-14', 102, 5, 'C'),"
                       " (5, 'CF', 'BE01', '2017-01-16', 103, 6, 'E'), (6, 'NF', 'BE01', '2017-01-17', 104, NULL, 'E'),"
                       " (7, 'CF', 'BE02', '2017-01-15', 41, 1, 'E')");
        for (const Caso& c : datados) conferir(c);
        banco.Executar("ALTER TABLE movimentacao DROP COLUMN dtMovimento");
    }
    for (const Caso& c : semDatas) conferir(c);
}

// Connecting runs beside the window: while a server keeps the connection waiting, the window goes
// on with its events under the busy cursor, says where it connects, and a second "Filtrar" or
// "Corrigir" clicked meanwhile does nothing.
TEST_F(Uso, ConexaoDemoradaNaoTravaAJanela) {
    Mostrar();
    QTcpServer mudo;
    ASSERT_TRUE(mudo.listen(QHostAddress::LocalHost));
    j.edtHostNameDestino->setText("127.0.0.1");
    j.lbledtiPorta->setText(QString::number(mudo.serverPort()));
    std::vector<QTcpSocket*> conexoes;
    QObject::connect(&mudo, &QTcpServer::newConnection, &mudo, [&] {
        while (QTcpSocket* s = mudo.nextPendingConnection()) conexoes.push_back(s);
    });
    QStringList durante;
    QTimer::singleShot(100, &mudo, [&] {
        durante << j.lblSituacao->text();
        durante << (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor ? "ocupado"
                                                                                                               : "livre");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !conexoes.empty(); }, 10000));
        j.Button1->click();
        j.Button2->click();
        QTest::qWait(200);
        durante << QString::number(conexoes.size());
        // The server hangs up without a greeting: the connection fails.
        for (QTcpSocket* s : conexoes) s->abort();
    });
    j.Button1->click();
    EXPECT_EQ(durante, QStringList({QString::fromUtf8("Conectando a 127.0.0.1:%1…").arg(mudo.serverPort()), "ocupado", "1"}));
    EXPECT_EQ(caixas.Erros().size(), 1u) << caixas.Textos().join("|").toStdString();
    // The error is the last thing that happened, on the status line too.
    EXPECT_TRUE(j.lblSituacao->text().startsWith(QString::fromUtf8("Erro: SQL Error: Lost connection"))) << j.lblSituacao->text().toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Free again: the next "Filtrar" runs.
    Conectar(j, banco);
    caixas.Limpar();
    j.Button1->click();
    EXPECT_TRUE(caixas.Todas().empty()) << caixas.Textos().join("|").toStdString();
    EXPECT_EQ(TextosEcf(j), kEcf);
}

// The wait cursor shows while an action runs (a message box inside "Filtrar" sees it), never
// over the error box that ends it, and is gone afterwards.
TEST_F(Uso, CursorOcupadoEnquantoAcaoRoda) {
    std::vector<int> formas;
    const auto forma = [&] {
        formas.push_back(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : -1);
    };
    const Caixa anterior = TrocarCaixa([&](TipoCaixa, const QString&, const QString&) {
        forma();
        return true;
    });
    const Previa previaAnterior = TrocarPrevia([&](const PreviaDaCorrecao&) {
        forma();
        return RespostaDaPrevia::Corrigir;
    });
    // The missing coupon's message inside "Filtrar", then the confirmation of the correction and the
    // message inside the closing "Filtrar" of "Corrigir".
    j.CheckBox1->setChecked(true);
    j.Button1->click();
    j.Button2->click();
    j.lbledtiPorta->setText("1");
    j.Button1->click();
    TrocarCaixa(anterior);
    TrocarPrevia(previaAnterior);
    EXPECT_EQ(formas, (std::vector<int>{Qt::WaitCursor, Qt::WaitCursor, Qt::WaitCursor, -1}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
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

    banco.Executar("INSERT INTO reducoes (idReducao, idEcf, numFabricacao, dtMovimento, CRZ, COO, gt, gtInicial) "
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
    banco.Executar("INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov) "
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
    banco.Executar("DELETE FROM movimentacao WHERE idMovimentacao = 3; UPDATE movimentacao SET CCF = 2 WHERE idMovimentacao = 2");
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

// What the command line asks of the start.
OpcoesDeInicio Opcoes(const QStringList& argumentos) {
    QCommandLineParser p;
    DeclararOpcoesDeInicio(p);
    if (!p.parse(QStringList{"verificaecf"} + argumentos)) throw Erro(p.errorText().toStdString());
    return LerOpcoesDeInicio(p);
}

// After a "Filtrar" that found a reduction the next start begins where this one ended, on the
// day before today, with the same "Conexão segura"; the password is never kept.
TEST_F(Uso, ConfiguracoesLembradasNoProximoInicio) {
    const ServidorDeTeste& s = Servidor();
    ASSERT_NE(s.senha, "");
    j.rgIAT->SetItemIndex(1);
    j.CheckBox1->setChecked(true);
    // The test server has no TLS; the CA file kept for another mode is not read under "Não".
    const SegurancaDaConexao seguranca{ModoTls::Nao, "/srv/certificados/ca-da-loja.pem"};
    j.DefinirSeguranca(seguranca);
    j.Button1->click();
    ASSERT_EQ(TextosEcf(j), kEcf);

    TForm1 seguinte;
    PrepararJanela(seguinte, Opcoes({}), QDate(2024, 3, 1));
    EXPECT_EQ(seguinte.edtHostNameDestino->text(), QString::fromStdString(s.host));
    EXPECT_EQ(seguinte.lbledtiPorta->text(), QString::number(s.porta));
    EXPECT_EQ(seguinte.edtUsuarioDestino->text(), QString::fromStdString(s.usuario));
    EXPECT_EQ(seguinte.edtDBDestino->text(), QString::fromStdString(banco.Nome()));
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
    EXPECT_TRUE(conteudo.contains(banco.Nome().c_str()));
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

// Only a "Filtrar" that found a reduction is kept: not one without a serial number, without a
// reduction or without a connection. Until then every start is the program's first.
TEST_F(Uso, SoUmaVerificacaoFeitaELembrada) {
    const struct {
        const char* nome;
        const char* numero;
        const char* porta;
    } casos[] = {{"sem numero", "", nullptr}, {"sem reducao", "BE09", nullptr}, {"sem servidor", "BE01", "1"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Conectar(j, banco);
        j.edtNumero->setText(c.numero);
        if (c.porta) j.lbledtiPorta->setText(c.porta);
        caixas.Limpar();
        j.Button1->click();
        EXPECT_EQ(caixas.Todas().size(), 1u);
        EXPECT_TRUE(QSettings(QSettings::UserScope, "verificaecf", "verificaecf").allKeys().isEmpty());
        TForm1 seguinte;
        PrepararJanela(seguinte, Opcoes({}), QDate(2024, 3, 1));
        EXPECT_EQ(seguinte.edtHostNameDestino->text(), "localhost");
        EXPECT_EQ(seguinte.edtNumero->text(), "");
        EXPECT_EQ(seguinte.DateTimePicker1->date(), QDate(2017, 1, 13));
    }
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

// "Sobre a base…" tells what the database of the fields holds, on a connection of its own: what
// "Filtrar" found stays for "Corrigir"; Escape closes it, "Copiar" copies it all.
TEST_F(Uso, SobreABaseDizOQueABaseTem) {
    Mostrar();
    j.Button1->click();
    const QString antes = j.edtVB->text();
    j.btnSobreABase->click();
    auto* sobre = j.findChild<JanelaSobreABase*>();
    ASSERT_NE(sobre, nullptr);
    ASSERT_TRUE(sobre->isVisible());
    EXPECT_TRUE(caixas.Todas().empty());
    const QString texto = sobre->texto->toPlainText();
    EXPECT_TRUE(texto.startsWith(QString::fromStdString("Base " + banco.Nome() + " em "))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QString::fromUtf8("Colunas de que o programa depende: todas presentes.")));
    EXPECT_TRUE(texto.contains(QString::fromUtf8(EsquemaMinimo() ? "movimentacao.dtMovimento  ausente: "
                                                                 : "movimentacao.dtMovimento  presente: ")))
        << texto.toStdString();
    sobre->btnCopiar->click();
    EXPECT_EQ(QApplication::clipboard()->text(), texto);
    QTest::keyClick(sobre, Qt::Key_Escape);
    EXPECT_FALSE(sobre->isVisible());
    EXPECT_EQ(j.edtVB->text(), antes);
    EXPECT_TRUE(j.Button2->isEnabled());
}
