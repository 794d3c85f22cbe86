#pragma once

#include <memory>
#include <optional>

#include <QDate>
#include <QString>

class QCommandLineParser;
class QLocale;
class QTranslator;
class TForm1;

// How the window starts, as the command line asks.
struct OpcoesDeInicio {
    // --padrao: the program's original starting values, whatever was kept.
    bool padrao = false;
    // --data AAAA-MM-DD: the day to start on.
    std::optional<QDate> data;
};

// Declares --padrao and --data on the program's parser.
void DeclararOpcoesDeInicio(QCommandLineParser& parser);
// Reads them from a parser that has parsed the arguments; raises Erro for a date that is not one.
OpcoesDeInicio LerOpcoesDeInicio(const QCommandLineParser& parser);
// Starts the window with the kept settings (unless --padrao) on the day before hoje, or on --data.
void PrepararJanela(TForm1& janela, const OpcoesDeInicio& opcoes, QDate hoje);

// Qt's own texts (standard buttons, the file dialog) in the language of `local`, from the
// catalogues Qt installs; none, and those texts stay in English, where the catalogue is missing.
// The translation holds while the object lives.
std::unique_ptr<QTranslator> TraduzirOQt(const QLocale& local);
