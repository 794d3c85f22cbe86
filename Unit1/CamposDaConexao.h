#pragma once

#include "TextosDosErros.h"

// The captions of the main window's connection fields: its labels, and the names its error hints
// tell the user to check.
inline const NomesDosCampos kCamposDaConexao{"Host Name", "Porta", "Usuário", "Senha", "Data Base"};
