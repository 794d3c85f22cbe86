#pragma once

#include "DadosDeConexao.h"

// The words of the data interface: the errors a source of sales data raises for the core's own
// conditions, and the names the window gives a connection's settings.

// What a source raises when a row of the printer-day stays locked by another transaction past the
// server's lock wait, or the server ends a deadlock with it, while a correction's writing
// transaction locks the day's rows: nothing has been written by then.
inline constexpr const char* kLinhasOcupadas =
    "Outra sessão está alterando os dados deste dia e não os liberou a tempo; nada foi gravado. Tente de novo.";

// The window's names of the encryption modes.
inline const char* NomeDoModoTls(ModoTls m) {
    return m == ModoTls::Exigir ? "Exigir" : m == ModoTls::SeHouver ? "Se houver" : "Não";
}
