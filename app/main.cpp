#include <QApplication>
#include <QFontDatabase>

#include "Unit1.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The window is laid out for Tahoma; Debian ships a compatible family outside fontconfig's path.
    for (const char* arquivo : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"})
        QFontDatabase::addApplicationFont(arquivo);
    TForm1 Form1;
    Form1.show();
    return app.exec();
}
