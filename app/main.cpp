#include <cstdio>

#include <QApplication>
#include <QCommandLineParser>
#include <QFontDatabase>

#include "Erro.h"
#include "Inicio.h"
#include "Unit1.h"
#include "Versao.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("verificaecf");
    QApplication::setApplicationVersion(kVersao);
    // Lets the desktop match the window to its menu entry, and so show the entry's icon.
    QGuiApplication::setDesktopFileName("br.verificaecf.verificaecf");

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8("Verificação de Movimentação ECF"));
    parser.addHelpOption();
    parser.addVersionOption();
    DeclararOpcoesDeInicio(parser);
    parser.process(app);
    OpcoesDeInicio opcoes;
    try {
        opcoes = LerOpcoesDeInicio(parser);
    } catch (const Erro& e) {
        std::fprintf(stderr, "%s\n", e.Texto().c_str());
        return 2;
    }
    // The window is laid out for Tahoma; Debian ships a compatible family outside fontconfig's path.
    for (const char* arquivo : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"})
        QFontDatabase::addApplicationFont(arquivo);
    TForm1 Form1;
    PrepararJanela(Form1, opcoes, QDate::currentDate());
    Form1.show();
    return app.exec();
}
