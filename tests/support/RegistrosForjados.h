#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "ChaveDoSelo.h"

// Records' files forged from a genuine one, as someone who edits them would seal them again. The
// undo script is taken as the record has it.

// Sealed as earlier versions of the program sealed records: a SHA-256 digest of what it says,
// which anyone can recompute, and no key nor kind.
std::string SeladoComoAntes(nlohmann::json registro);
// Sealed with the HMAC of `chave`, the record naming the key `idDaChave`.
std::string SeladoCom(nlohmann::json registro, const ChaveDoSelo& chave, const std::string& idDaChave);
