#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Window tests run in-process under Qt's offscreen platform unless a display is asked for.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Brazilian regional settings, as on the technicians' machines and under the test server's
    // script, also where a tier that needs no server runs from a shell of other settings.
    qputenv("LANG", "pt_BR.UTF-8");
    qputenv("LC_ALL", "pt_BR.UTF-8");
    // The settings that a successful "Filtrar" keeps and the records of corrections go to folders
    // of this run, never the user's.
    const QTemporaryDir configuracoes, dados;
    if (!configuracoes.isValid() || !dados.isValid()) return 1;
    qputenv("XDG_CONFIG_HOME", configuracoes.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", dados.path().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
