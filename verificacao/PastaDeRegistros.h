#pragma once

#include <string>

#include "RegistroEmJson.h"

// The records' files in their folder, as the listing reads them.
namespace registro {

// The file of record `id`.
std::string Caminho(const std::string& pasta, const std::string& id);
// The record `id` of the folder, its seal checked against `chave`; raises Recusa for a file that is
// no record, an Erro only for a missing file.
RegistroDeCorrecao LerArquivo(const std::string& pasta, const std::string& id, const ChaveLida& chave);

}  // namespace registro
