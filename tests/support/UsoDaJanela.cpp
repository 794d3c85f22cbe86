/*
 * Helpers for window tests: they find and clear the kept settings, parse start options from a list
 * and bring a window to the front.
 */
#include "UsoDaJanela.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "Erro.h"

QString ArquivoDeConfiguracoes() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/verificaecf/verificaecf.conf";
}

void EsquecerConfiguracoes() {
    // The temporary writes its cleared state when destroyed, at the end of this statement, so the
    // file is removed after it.
    QSettings(QSettings::UserScope, "verificaecf", "verificaecf").clear();
    QFile::remove(ArquivoDeConfiguracoes());
}

OpcoesDeInicio Opcoes(const QStringList& argumentos) {
    QCommandLineParser p;
    DeclararOpcoesDeInicio(p);
    // parse() reports failure where process() would end the test run; the first argument stands
    // for the program's name.
    if (!p.parse(QStringList{"verificaecf"} + argumentos)) throw Erro(p.errorText().toStdString());
    return LerOpcoesDeInicio(p);
}

void MostrarAtiva(QWidget& janela) {
    janela.show();
    QApplication::setActiveWindow(&janela);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
}
