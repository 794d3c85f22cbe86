#include <QApplication>
#include <QCommandLineParser>
#include <QFontDatabase>

#include "Unit1.h"
#include "Versao.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("verificaecf");
    QApplication::setApplicationVersion(kVersao);
    // Lets the desktop match the window to its menu entry, and so show the entry's icon.
    QGuiApplication::setDesktopFileName("br.verificaecf.verificaecf");

    QCommandLineParser opcoes;
    opcoes.setApplicationDescription(QString::fromUtf8("Verificação de Movimentação ECF"));
    opcoes.addHelpOption();
    opcoes.addVersionOption();
    opcoes.process(app);

    // The window is laid out for Tahoma; Debian ships a compatible family outside fontconfig's path.
    for (const char* arquivo : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"})
        QFontDatabase::addApplicationFont(arquivo);
    TForm1 Form1;
    Form1.show();
    return app.exec();
}
