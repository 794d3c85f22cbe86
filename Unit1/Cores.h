#pragma once

#include <QColor>

#include "Verificacao.h"

// The verdict colours of every view of the program: the main window's totals, the period's
// calendar and table, and its reports.
// Each verdict colour reads on the fields' white with a contrast of at least 4.5:1.
inline const QColor clGreen(0, 128, 0);
inline const QColor clYellow(0x8A, 0x6D, 0x00);
inline const QColor clRed(0xC0, 0x00, 0x00);
// A printer-day without a reduction.
inline const QColor clSemReducao(192, 192, 192);
// Totals that are not a check of what the window names: the lightest grey that still reads 4.5:1.
inline const QColor clDesatualizado(0x76, 0x76, 0x76);
// A printer-day the store was closed: no fault, a lighter neutral.
inline const QColor clFechado(232, 232, 232);

inline QColor CorDoVeredito(Veredito v) {
    return v == Veredito::Igual ? clGreen : v == Veredito::Maior ? clYellow : clRed;
}

// Black or white, whichever reads better on the background.
inline QColor CorDoTextoSobre(const QColor& fundo) {
    return fundo.red() * 299 + fundo.green() * 587 + fundo.blue() * 114 > 150000 ? Qt::black : Qt::white;
}
