#pragma once

#include <string>

#include <nlohmann/json.hpp>

// A record's file as earlier versions of the program sealed it: a SHA-256 digest of what it says,
// which anyone can recompute, and no key nor kind. The undo script is taken as the record has it.
std::string SeladoComoAntes(nlohmann::json registro);
