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
    ResumoDoPeriodo contagem;
    // The column "Arquivo" of each day, in the order of `dias`, once a printer's file was
    // confronted; empty when none was.
    QStringList arquivo;
};

// The command line's CSV: its header and one line per printer-day, and the column "arquivo" at
// the end when there is one.
void ExportarCsv(const QString& caminho, const RelatorioDoPeriodo& r);
// The command line's JSON of a period ({"dias": [...], "resumo": {...}}), each day with "arquivo"
// (null for a day the file does not hold) when a file was confronted.
void ExportarJson(const QString& caminho, const RelatorioDoPeriodo& r);
// A printable report on A4 landscape: title, connection, period, summary, calendar and table.
void ExportarPdf(const QString& caminho, const RelatorioDoPeriodo& r);
// A workbook: one row per printer-day with money as numbers and dates as dates, a summary sheet.
void ExportarXlsx(const QString& caminho, const RelatorioDoPeriodo& r);
