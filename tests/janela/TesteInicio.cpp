/*
 * Checks the start of the program from two sides. The translation test works inside the test
 * process: it gets Qt's catalogue through TraduzirOQt and reads a button's caption before, during
 * and after. The other two run the built program as a child process and judge its exit code and
 * standard output, the last one comparing the options in --help with the items of the manual page
 * source.
 */
#include <QDialogButtonBox>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

#include "Inicio.h"
#include "JanelaDeTeste.h"
#include "PaginaDeManual.h"
#include "Versao.h"

namespace {

// A new button box for each call, since a standard button takes its caption from the translators
// installed when it is made.
QString TextoDoBotaoCancelar() {
    QDialogButtonBox botoes(QDialogButtonBox::Cancel);
    return botoes.button(QDialogButtonBox::Cancel)->text();
}

// Qt's standard buttons speak the user's language where Qt has the catalogue, and stay as they
// were where it has none.
TEST(Inicio, BotoesDoQtNaLinguaDoSistema) {
    ASSERT_EQ(TextoDoBotaoCancelar(), "Cancel");
    {
        // The translation lasts as long as this pointer: leaving the block destroys the
        // translator, which takes itself off the application, and the next caption read is English
        // again.
        const std::unique_ptr<QTranslator> traducao = TraduzirOQt(QLocale(QLocale::Portuguese, QLocale::Brazil));
        ASSERT_NE(traducao, nullptr) << "qtbase_pt_BR.qm is missing (package qt6-translations-l10n)";
        EXPECT_EQ(TextoDoBotaoCancelar().remove('&'), "Cancelar");
    }
    EXPECT_EQ(TextoDoBotaoCancelar(), "Cancel");
    EXPECT_EQ(TraduzirOQt(QLocale(QLocale::Esperanto)), nullptr);
    EXPECT_EQ(TextoDoBotaoCancelar(), "Cancel");
}

// Over SSH there is no display: --version and --help still answer, as a terminal program does.
TEST(Inicio, VersaoEAjudaSemTela) {
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // Removed from the child's copy alone; the test process keeps its own platform.
    for (const char* nome : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) ambiente.remove(nome);
    const struct {
        QStringList argumentos;
        QString inicio;
    } casos[] = {
        {{"--version"}, QString("verificaecf %1\n").arg(kVersao)},
        {{"-v"}, QString("verificaecf %1\n").arg(kVersao)},
        {{"--help"}, "Usage: "},
        {{"--padrao", "--help"}, "Usage: "},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.argumentos.join(' ').toStdString());
        QProcess programa;
        programa.setProcessEnvironment(ambiente);
        programa.start(VERIFICAECF_APP, c.argumentos);
        ASSERT_TRUE(programa.waitForFinished(30000));
        const QString saida = QString::fromLocal8Bit(programa.readAllStandardOutput());
        // Qt aborts a window program that finds no display, which would show here as a crash exit.
        EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(programa.exitCode(), 0) << programa.readAllStandardError().toStdString();
        EXPECT_TRUE(saida.startsWith(c.inicio)) << saida.toStdString();
        if (c.inicio.startsWith("Usage")) {
            EXPECT_TRUE(saida.contains("--padrao")) << saida.toStdString();
            EXPECT_TRUE(saida.contains("--data")) << saida.toStdString();
        }
    }
}

// The window program's manual page has an item for every option its --help lists, Qt's own among them.
TEST(Inicio, PaginaDeManualTemCadaOpcao) {
    const std::set<std::string> itens = ItensDaPagina(VERIFICAECF_MAN_DIR "/verificaecf.1.in");
    ASSERT_FALSE(itens.empty()) << VERIFICAECF_MAN_DIR "/verificaecf.1.in";
    QProcess programa;
    programa.start(VERIFICAECF_APP, {"--help"});
    ASSERT_TRUE(programa.waitForFinished(30000));
    ASSERT_EQ(programa.exitCode(), 0) << programa.readAllStandardError().toStdString();
    const std::vector<std::string> opcoes = OpcoesDaAjuda(programa.readAllStandardOutput().toStdString());
    // A nearly empty list would let the loop below pass with little or nothing compared.
    EXPECT_GE(opcoes.size(), 5u);
    for (const std::string& o : opcoes) EXPECT_TRUE(itens.count(o)) << o << " has no item in the page";
}

}  // namespace
