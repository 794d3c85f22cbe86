#include "Fabrica.h"

#include <utility>

#include "FabricaMariaDB.h"

namespace {

class BancoMariaDB : public BancoDaJanela {
public:
    BancoMariaDB(const DadosDeConexao& dados, AoConectar aoConectar) : fabrica_(dados, {}, std::move(aoConectar)) {}
    FabricaDeFontes& Fabrica() override { return fabrica_; }
    void Configurar(const DadosDeConexao& dados) override { fabrica_.MudarDados(dados); }
    TZConnection& Conexao() override { return fabrica_.ZConnection1; }
    TZQuery& Consulta(int numero) override {
        return numero == 1 ? fabrica_.ZQuery1 : numero == 2 ? fabrica_.ZQuery2 : fabrica_.ZQuery3;
    }

private:
    FabricaMariaDB fabrica_;
};

Fabricacao& Atual() {
    static Fabricacao atual{[](const DadosDeConexao& dados, AoConectar aoConectar) -> std::unique_ptr<BancoDaJanela> {
                                return std::make_unique<BancoMariaDB>(dados, std::move(aoConectar));
                            },
                            [](const DadosDeConexao& dados) -> std::shared_ptr<FabricaDeFontes> {
                                return std::make_shared<FabricaMariaDB>(dados);
                            }};
    return atual;
}

}  // namespace

std::unique_ptr<BancoDaJanela> NovoBancoDaJanela(const DadosDeConexao& dados, AoConectar aoConectar) {
    return Atual().banco(dados, std::move(aoConectar));
}

std::shared_ptr<FabricaDeFontes> NovaFabrica(const DadosDeConexao& dados) { return Atual().fabrica(dados); }

Fabricacao TrocarFabricacao(Fabricacao nova) { return std::exchange(Atual(), std::move(nova)); }
