/*
 * Handles the choices made at start-up: two command line options are declared on the parser, read
 * into OpcoesDeInicio once it has parsed, and applied to the main window. A separate helper loads
 * and installs the translation of Qt's own texts.
 */
#include "Inicio.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "Erro.h"
#include "Unit1.h"

namespace {

const QString kPadrao = "padrao";
const QString kData = "data";

}  // namespace

void DeclararOpcoesDeInicio(QCommandLineParser& parser) {
    parser.addOption({kPadrao, QString::fromUtf8("Começa com os valores originais (13/01/2017, localhost, 3306...), "
                                                 "sem os que foram guardados.")});
    parser.addOption({kData, QString::fromUtf8("Começa no dia <data> (AAAA-MM-DD)."), "data"});
}

OpcoesDeInicio LerOpcoesDeInicio(const QCommandLineParser& parser) {
    OpcoesDeInicio opcoes;
    opcoes.padrao = parser.isSet(kPadrao);
    if (parser.isSet(kData)) {
        const QString texto = parser.value(kData);
        const QDate data = QDate::fromString(texto, "yyyy-MM-dd");
        // fromString gives an invalid date both for text in another form and for a day that does
        // not exist, such as 2017-02-30.
        if (!data.isValid())
            throw Erro(("--data " + texto + QString::fromUtf8(": não é uma data AAAA-MM-DD.")).toStdString());
        opcoes.data = data;
    }
    return opcoes;
}

void PrepararJanela(TForm1& janela, const OpcoesDeInicio& opcoes, QDate hoje) {
    // The first start, with nothing kept, keeps the original day too.
    if (!opcoes.padrao && janela.AplicarConfiguracoesLembradas()) janela.DateTimePicker1->setDate(hoje.addDays(-1));
    // Applied last, so the day asked for replaces yesterday or the kept one.
    if (opcoes.data) janela.DateTimePicker1->setDate(*opcoes.data);
}

std::unique_ptr<QTranslator> TraduzirOQt(const QLocale& local) {
    auto traducao = std::make_unique<QTranslator>();
    if (!traducao->load(local, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return nullptr;
    QCoreApplication::installTranslator(traducao.get());
    return traducao;
}
