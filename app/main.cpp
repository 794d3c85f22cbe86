#include <cstdio>

#include <QApplication>
#include <QCommandLineParser>
#include <QFontDatabase>
#include <QLocale>
#include <QTranslator>

#include "Erro.h"
#include "Inicio.h"
#include "Unit1.h"
#include "Versao.h"

namespace {

void Nomear() {
    QCoreApplication::setApplicationName("verificaecf");
    QCoreApplication::setApplicationVersion(kVersao);
}

void Declarar(QCommandLineParser& parser) {
    parser.setApplicationDescription(QString::fromUtf8("Verificação de Movimentação ECF"));
    parser.addHelpOption();
    parser.addVersionOption();
    DeclararOpcoesDeInicio(parser);
}

}  // namespace

int main(int argc, char* argv[]) {
    // --help and --version print and end without a display (over SSH, say): the window's
    // application would abort there, so they are answered before it exists.
    {
        QStringList argumentos;
        for (int i = 0; i < argc; ++i) argumentos << QString::fromLocal8Bit(argv[i]);
        QCommandLineParser parser;
        Declarar(parser);
        // The window's own options (-platform, -style...) are unknown here: only the two are looked for.
        parser.parse(argumentos);
        if (parser.isSet("help") || parser.isSet("help-all") || parser.isSet("version")) {
            QCoreApplication texto(argc, argv);
            Nomear();
            parser.process(texto);
        }
    }

    QApplication app(argc, argv);
    Nomear();
    // Lets the desktop match the window to its menu entry, and so show the entry's icon.
    QGuiApplication::setDesktopFileName("br.verificaecf.verificaecf");
    const std::unique_ptr<QTranslator> traducao = TraduzirOQt(QLocale::system());

    QCommandLineParser parser;
    Declarar(parser);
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
