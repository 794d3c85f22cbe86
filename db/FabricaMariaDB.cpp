/*
 * Keeps the settings of one database and connects its principal and extra sources from them; a
 * password callback, if given, is called in Dados() at the first need and its answer is kept in
 * dados_.
 */
#include "FabricaMariaDB.h"

#include <utility>

FabricaMariaDB::FabricaMariaDB(const DadosDeConexao& dados, std::function<std::string()> senha, ComoLigar comoLigar)
    : dados_(dados), pedirSenha_(std::move(senha)), comoLigar_(std::move(comoLigar)) {
    ZConnection1.dados = dados_;
    if (pedirSenha_) ZConnection1.dados.senha.clear();
}

void FabricaMariaDB::MudarDados(const DadosDeConexao& dados) {
    dados_ = dados;
    pedirSenha_ = {};
}

DadosDeConexao FabricaMariaDB::Dados() {
    if (pedirSenha_) {
        dados_.senha = pedirSenha_();
        // Dropped only after an answer, so a callback that throws is asked again.
        pedirSenha_ = {};
    }
    return dados_;
}

FonteDeVendas& FabricaMariaDB::Conectar() {
    ZConnection1.Disconnect();
    ZConnection1.dados = Dados();
    if (comoLigar_) comoLigar_(dados_.destino, [this] { ZConnection1.Connect(); });
    else ZConnection1.Connect();
    return fonte_;
}

std::unique_ptr<FontesAbertas> FabricaMariaDB::ComAPrincipal(std::size_t quantas) {
    // The settings ZConnection1 holds, not dados_, which MudarDados may have changed since
    // Conectar.
    return std::make_unique<FontesConectadas>(fonte_, ZConnection1.dados, quantas);
}

std::unique_ptr<FontesAbertas> FabricaMariaDB::Abrir(std::size_t quantas) {
    return std::make_unique<FontesConectadas>(Dados(), quantas);
}
