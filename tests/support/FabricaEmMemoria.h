#pragma once

#include <cstddef>
#include <memory>
#include <utility>

#include "FabricaDeFontes.h"
#include "FonteEmMemoria.h"

// Every source of the factory is the one in memory: a read in parts runs on it alone, as on a
// server that lets the account have one connection.
class FabricaEmMemoria : public FabricaDeFontes {
public:
    explicit FabricaEmMemoria(FonteEmMemoria& fonte, Destino destino = {}) : onde(std::move(destino)), fonte_(fonte) {}
    Destino Onde() const override { return onde; }
    FonteDeVendas& Conectar() override {
        ++conexoes;
        return fonte_;
    }
    FonteDeVendas& Principal() override { return fonte_; }
    std::unique_ptr<FontesAbertas> ComAPrincipal(std::size_t) override;
    std::unique_ptr<FontesAbertas> Abrir(std::size_t) override;
    // The database the records and messages name.
    Destino onde;
    // How many times the principal source was connected anew.
    int conexoes = 0;

private:
    FonteEmMemoria& fonte_;
};
