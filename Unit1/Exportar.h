#pragma once

#include <span>

#include <QDate>
#include <QString>
#include <QStringList>

#include "Periodo.h"

// What a report of a period says besides its rows. Never the password.
struct RelatorioDoPeriodo {
    QString servidor;  // "host:porta"
    QString banco;
    QDate de, ate;
    QString iat;
    bool cupons = false;
    QString resumo;
    QStringList series;  // the calendar's rows, in order
    std::span<const DiaDoPeriodo> dias;
};

// The command line's CSV: its header and one line per printer-day.
void ExportarCsv(const QString& caminho, std::span<const DiaDoPeriodo> dias);
// A printable report on A4 landscape: title, connection, period, summary, calendar and table.
void ExportarPdf(const QString& caminho, const RelatorioDoPeriodo& r);
// A workbook: one row per printer-day with money as numbers and dates as dates, a summary sheet.
void ExportarXlsx(const QString& caminho, const RelatorioDoPeriodo& r);
