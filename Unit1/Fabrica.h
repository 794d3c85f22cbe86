#pragma once

#include <functional>
#include <memory>

#include "FabricaDeFontes.h"

class TZConnection;
class TZQuery;

// The main window's database: the connection ZConnection1 and its three queries, which the window
// owns for its whole life, and the factory of the sources its use cases read and write on. Its
// file is the one of the windows that knows the database library.
class BancoDaJanela {
public:
    virtual ~BancoDaJanela() = default;
    virtual FabricaDeFontes& Fabrica() = 0;
    // The settings of the next connection made anew: the fields' as an action reads them.
    virtual void Configurar(const DadosDeConexao& dados) = 0;
    virtual TZConnection& Conexao() = 0;
    // ZQuery1, ZQuery2 or ZQuery3, by its number.
    virtual TZQuery& Consulta(int numero) = 0;
};

// `aoConectar(destino, ligar)` runs `ligar`, which makes the connection: the window says meanwhile
// that it connects to `destino`, and goes on painting.
using AoConectar = std::function<void(const Destino& destino, const std::function<void()>& ligar)>;
std::unique_ptr<BancoDaJanela> NovoBancoDaJanela(const DadosDeConexao& dados, AoConectar aoConectar);

// Sources of their own with `dados`, for the runs of the other windows and "Sobre a base…".
std::shared_ptr<FabricaDeFontes> NovaFabrica(const DadosDeConexao& dados);

// How the two functions above make what they give: on MariaDB, unless a test has put a source of
// its own in their place. Replaceable as the boxes are, so that windows run without a server.
struct Fabricacao {
    std::function<std::unique_ptr<BancoDaJanela>(const DadosDeConexao&, AoConectar)> banco;
    std::function<std::shared_ptr<FabricaDeFontes>(const DadosDeConexao&)> fabrica;
};
// Installs another way of making them and gives back the one it replaces.
Fabricacao TrocarFabricacao(Fabricacao nova);
