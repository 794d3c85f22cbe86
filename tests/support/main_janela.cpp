#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Window tests run in-process under Qt's offscreen platform unless a display is asked for.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The settings that a successful "Filtrar" keeps go to a folder of this run, never the user's.
    const QTemporaryDir configuracoes;
    if (!configuracoes.isValid()) return 1;
    qputenv("XDG_CONFIG_HOME", configuracoes.path().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
