#pragma once

#include <functional>
#include <memory>
#include <string>

#include "FabricaDeFontes.h"
#include "FonteMariaDB.h"
#include "TZConnection.h"
#include "TZQuery.h"

// The sources of one MariaDB database: the principal connection with its three queries, in the
// roles FonteMariaDB gives them, and connections of their own for reads in parts (FontesConectadas).
class FabricaMariaDB : public FabricaDeFontes {
public:
    // How the principal connection is made: `ligar` connects; a window runs it on a thread of its
    // own and says meanwhile that it connects to `destino`.
    using ComoLigar = std::function<void(const Destino& destino, const std::function<void()>& ligar)>;

    // With `senha`, the password of `dados` is the one it gives, asked for once, at the first
    // connection: a program that refuses before it connects asks for none.
    explicit FabricaMariaDB(const DadosDeConexao& dados, std::function<std::string()> senha = {},
                            ComoLigar comoLigar = {});
    FabricaMariaDB(const FabricaMariaDB&) = delete;
    FabricaMariaDB& operator=(const FabricaMariaDB&) = delete;

    // The settings of the next Conectar and Abrir; the principal source keeps its own until then.
    void MudarDados(const DadosDeConexao& dados);

    Destino Onde() const override { return dados_.destino; }
    FonteDeVendas& Conectar() override;
    FonteDeVendas& Principal() override { return fonte_; }
    std::unique_ptr<FontesAbertas> ComAPrincipal(std::size_t quantas) override;
    std::unique_ptr<FontesAbertas> Abrir(std::size_t quantas) override;

    // The principal connection and its queries: ZQuery2 holds the reduction of the last check,
    // ZQuery1 its items, ZQuery3 the coupon list and every other read or write.
    TZConnection ZConnection1;
    TZQuery ZQuery1{"ZQuery1", ZConnection1};
    TZQuery ZQuery2{"ZQuery2", ZConnection1};
    TZQuery ZQuery3{"ZQuery3", ZConnection1};

private:
    DadosDeConexao Dados();

    DadosDeConexao dados_;
    std::function<std::string()> pedirSenha_;
    ComoLigar comoLigar_;
    FonteMariaDB fonte_{ZQuery2, ZQuery1, ZQuery3};
};
