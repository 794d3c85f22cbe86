#pragma once

#include <QApplication>

// A cursor over every window of the program for as long as the object lives.
class CursorSobreposto {
public:
    explicit CursorSobreposto(Qt::CursorShape forma) { QApplication::setOverrideCursor(forma); }
    ~CursorSobreposto() { QApplication::restoreOverrideCursor(); }
    CursorSobreposto(const CursorSobreposto&) = delete;
    CursorSobreposto& operator=(const CursorSobreposto&) = delete;
};
