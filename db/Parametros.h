#pragma once

#include <string>
#include <string_view>
#include <vector>

// A query text with its ":name" parameters turned into the server's "?" placeholders.
struct TextoComParametros {
    std::string sql;                 // the text as the server receives it
    std::vector<std::string> nomes;  // one name per placeholder, in order
};

// Names are taken only outside quoted constants and identifiers ('...', "...", `...`).
TextoComParametros AnalisarParametros(std::string_view texto);
