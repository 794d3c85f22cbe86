#pragma once

#include <QSettings>

// The settings kept per user between starts (Qt's settings: ~/.config/verificaecf/verificaecf.conf),
// the same file whatever the program's file is called.
struct Configuracoes : QSettings {
    Configuracoes() : QSettings(QSettings::UserScope, "verificaecf", "verificaecf") {}
};
