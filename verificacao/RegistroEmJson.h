#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "ChaveDoSelo.h"
#include "Registro.h"

// A correction's record as the JSON text of its file: written sealed, read back with its seal checked.
namespace registro {

using json = nlohmann::json;

// A record that cannot be read as one.
struct Recusa {
    DefeitoDoRegistro defeito;
};

// The installation's key as the records are checked against it, read once for a folder.
struct ChaveLida {
    std::optional<ChaveDoSelo> chave;
    std::string motivo;  // why there is none
};
ChaveLida LerChave(const std::string& pasta);

// The record's text, sealed under `chave`: everything it says, its kind, its state and the key's
// name, the seal, and the SQL that undoes it.
std::string TextoSelado(const RegistroDeCorrecao& r, const ChaveDoSelo& chave);
// The record in the file named by `id`, whose text is `texto`, its seal checked; raises Recusa for
// one that is not a record.
RegistroDeCorrecao RegistroDoTexto(const std::string& texto, const std::string& id, const ChaveLida& chave);
// A record not sealed by this installation, `original` as read, with its state rewritten and its
// seal as it was.
std::string TextoComEstado(const std::string& original, EstadoDoRegistro estado);

}  // namespace registro
