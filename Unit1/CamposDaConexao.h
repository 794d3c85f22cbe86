#pragma once

#include "TextosDaFonte.h"
#include "TextosDosErros.h"

// The captions of the main window's connection settings: its fields' labels, the title of its
// encryption's dialog and that dialog's choices, and the names its errors tell the user to check.
inline const NomesDosCampos kCamposDaConexao{"Host Name",
                                             "Porta",
                                             "Usuário",
                                             "Senha",
                                             "Data Base",
                                             "Conexão segura",
                                             NomeDoModoTls(ModoTls::Exigir),
                                             NomeDoModoTls(ModoTls::SeHouver)};
