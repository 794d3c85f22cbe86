#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "DadosDeConexao.h"
#include "FonteDeVendas.h"

// How many connections a read of several sources is done on: kConexoesAutomaticas asks for as many
// as the server lets the account have, at most kMaximoAutomatico; a number asked for (from 1 to
// kMaximoDeConexoes) is tried as it is.
inline constexpr std::size_t kConexoesAutomaticas = 0;
inline constexpr std::size_t kMaximoAutomatico = 8;
inline constexpr std::size_t kMaximoDeConexoes = 64;

// Sources read with at once, each on a connection of its own but the principal one where it is
// among them; the connections of their own close with this object.
class FontesAbertas {
public:
    virtual ~FontesAbertas() = default;
    virtual const std::vector<FonteDeVendas*>& Todas() const = 0;
};

// Where the use cases take their data sources from: one point-of-sale database, by its connection
// settings. The principal source is the one a check leaves its reduction open on and a correction
// of that check reads and writes on; the others are connections of their own for reads in parts.
class FabricaDeFontes {
public:
    virtual ~FabricaDeFontes() = default;
    // The database the sources are of, without the password: what records and messages name.
    virtual Destino Onde() const = 0;
    // The principal source on its connection made anew: one made before is closed first.
    virtual FonteDeVendas& Conectar() = 0;
    // The principal source as the last Conectar left it (not connected before the first).
    virtual FonteDeVendas& Principal() = 0;
    // The principal source and up to `quantas` - 1 more with its settings, fewer where the server
    // refuses one for its or the account's limit of connections, down to the principal alone.
    virtual std::unique_ptr<FontesAbertas> ComAPrincipal(std::size_t quantas) = 0;
    // `quantas` sources of their own (or kConexoesAutomaticas), fewer where the server's limits
    // refuse some, down to one; the first connection refused raises.
    virtual std::unique_ptr<FontesAbertas> Abrir(std::size_t quantas) = 0;
};
