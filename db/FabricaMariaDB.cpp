#include "FabricaMariaDB.h"

#include <utility>

namespace {

class Conectadas : public FontesAbertas {
public:
    template <class... Args>
    explicit Conectadas(Args&&... args) : fontes_(std::forward<Args>(args)...) {}
    const std::vector<FonteDeVendas*>& Todas() const override { return fontes_.Todas(); }

private:
    FontesConectadas fontes_;
};

}  // namespace

FabricaMariaDB::FabricaMariaDB(const DadosDeConexao& dados, ComoLigar comoLigar)
    : destino_(dados.destino), senha_(dados.senha), comoLigar_(std::move(comoLigar)) {
    ZConnection1.dados = dados;
}

FabricaMariaDB::FabricaMariaDB(const Destino& destino, std::function<std::string()> senha)
    : destino_(destino), pedirSenha_(std::move(senha)) {
    ZConnection1.dados.destino = destino;
}

void FabricaMariaDB::MudarDados(const DadosDeConexao& dados) {
    destino_ = dados.destino;
    senha_ = dados.senha;
}

DadosDeConexao FabricaMariaDB::Dados() {
    if (!senha_) senha_ = pedirSenha_();
    return {destino_, *senha_};
}

FonteDeVendas& FabricaMariaDB::Conectar() {
    ZConnection1.Disconnect();
    ZConnection1.dados = Dados();
    if (comoLigar_)
        comoLigar_(destino_, [this] { ZConnection1.Connect(); });
    else
        ZConnection1.Connect();
    return fonte_;
}

std::unique_ptr<FontesAbertas> FabricaMariaDB::ComAPrincipal(std::size_t quantas) {
    return std::make_unique<Conectadas>(fonte_, ZConnection1.dados, quantas);
}

std::unique_ptr<FontesAbertas> FabricaMariaDB::Abrir(std::size_t quantas) {
    return std::make_unique<Conectadas>(Dados(), quantas);
}
