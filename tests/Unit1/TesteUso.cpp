// The window as a technician uses it on the server: a check that never connects, a connection that
// keeps the window waiting, the busy cursor, the settings a failed connection leaves alone and what
// "Sobre a base…" reads of the server's database.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "JanelaDeTeste.h"
#include "JanelaSobreABase.h"
#include "Separador.h"
#include "UsoDaJanela.h"

namespace {

const QStringList& kEcf = kEcfDeUso;

class Uso : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecimalSeparator(',');
        EsquecerConfiguracoes();
        banco.CriarTabelas();
        banco.Executar(kDadosDeUso);
        Conectar(j, banco);
        j.edtNumero->setText("BE01");
    }
    void TearDown() override { EsquecerConfiguracoes(); }

    void Mostrar() { MostrarAtiva(j); }

    BancoDeTeste banco;
    TForm1 j;
    CaixasVistas caixas;
};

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
        durante << (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor
                        ? "ocupado"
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
    EXPECT_EQ(durante,
              QStringList({QString::fromUtf8("Conectando a 127.0.0.1:%1…").arg(mudo.serverPort()), "ocupado", "1"}));
    EXPECT_EQ(caixas.Erros().size(), 1u) << caixas.Textos().join("|").toStdString();
    // The error is the last thing that happened, on the status line too.
    EXPECT_TRUE(j.lblSituacao->text().startsWith(QString::fromUtf8("Erro: SQL Error: Lost connection")))
        << j.lblSituacao->text().toStdString();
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
