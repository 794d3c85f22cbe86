#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Correcao.h"
#include "DiaEmPartes.h"
#include "EmPartes.h"
#include "Erro.h"
#include "FonteEmMemoria.h"
#include "Separador.h"
#include "TextosDosDetalhes.h"

// A large day read in parts, each through a source of its own on a thread of its own, gives the
// details and the plan that one read of the whole range gives.

namespace {

// The in-memory source, noting the ranges its documents are read for, or failing there or where
// it locks its part of the day.
class FonteDeUmaParte : public FonteEmMemoria {
public:
    std::vector<FaixaCoo> lidas;
    std::optional<Erro> falha, falhaNaTrava;
    CursorDeDocumentos& AbrirDocumentos(const std::string& serie, FaixaCoo faixa, QuaisDocumentos quais) override {
        lidas.push_back(faixa);
        if (falha) throw *falha;
        return FonteEmMemoria::AbrirDocumentos(serie, faixa, quais);
    }
    ParteDaMarca TravarDocumentos(const std::string& serie, const std::vector<FaixaCoo>& faixas,
                                  const std::vector<std::string>& tipos) override {
        if (falhaNaTrava) throw *falhaNaTrava;
        return FonteEmMemoria::TravarDocumentos(serie, faixas, tipos);
    }
};

struct DiaEmPartes : ::testing::Test {
    DiaEmPartes() {
        SetDecimalSeparator(',');
        for (auto& f : fontes) {
            f = std::make_unique<FonteDeUmaParte>();
            CarregarDiaEmPartes(*f);
        }
        Pedido p;
        p.dia = {kSerieEmPartes, kDiaEmPartes};
        p.cupons = p.outraRegra = true;
        resultado = Verificar(*fontes[0], p);
        for (auto& f : fontes) f->lidas.clear();
    }
    std::vector<FonteDeVendas*> Todas() { return {fontes[0].get(), fontes[1].get(), fontes[2].get()}; }

    std::unique_ptr<FonteDeUmaParte> fontes[3];
    Resultado resultado;
};

TEST_F(DiaEmPartes, DetalhesEPlanoIguaisAosDeUmaLeitura) {
    ASSERT_EQ(FontesUteis(resultado.Faixa()), 3u);
    for (const bool doPlano : {false, true}) {
        SCOPED_TRACE(doPlano ? "a plan's read" : "the details' read");
        const Detalhes um = ExplicarDia(*fontes[0], resultado, doPlano);
        const Detalhes tres = ExplicarDia(Todas(), resultado, doPlano);
        EXPECT_EQ(RetratoDosDetalhes(tres), RetratoDosDetalhes(um));
        if (doPlano) {
            EXPECT_EQ(tres.marca, fontes[0]->MarcaDosDados(kSerieEmPartes, resultado.Faixa()));
        }
    }
    // Each source read one part; the parts follow one another and make the range.
    FaixaCoo esperada{resultado.Faixa().cooInicial, 0};
    for (int k = 0; k < 3; ++k) {
        ASSERT_FALSE(fontes[k]->lidas.empty());
        const FaixaCoo parte = fontes[k]->lidas.back();
        EXPECT_EQ(parte.cooInicial, esperada.cooInicial) << "part " << k;
        EXPECT_GT(parte.cooFinal, parte.cooInicial);
        esperada.cooInicial = parte.cooFinal + 1;
    }
    EXPECT_EQ(esperada.cooInicial, resultado.Faixa().cooFinal + 1);

    // The day's facts are all there, those at the ends of the parts included.
    const Detalhes d = ExplicarDia(Todas(), resultado);
    std::vector<std::string> faltando;
    for (const CupomFaltando& f : d.faltando)
        faltando.push_back(std::to_string(f.ccf) + ":" + std::to_string(static_cast<int>(f.situacao)) + ":" +
                           (f.documento ? MotivoDeFora(*f.documento) : ""));
    EXPECT_EQ(faltando, (std::vector<std::string>{"491:0:", "1167:0:", "2333:1:", "2334:2:tipo NF", "2991:2:estado M",
                                                  "3091:2:estado nulo", "3391:0:"}));
    std::vector<std::int64_t> fora;
    for (const DocumentoFora& f : d.fora) fora.push_back(f.coo);
    EXPECT_EQ(fora, (std::vector<std::int64_t>{2343, 3000, 3100}));
    ASSERT_EQ(d.subtotais.size(), 1u);
    EXPECT_EQ(d.subtotais[0].coo, 1200);
    ASSERT_FALSE(d.precos.empty());
    EXPECT_EQ(d.precos[0].coo, 1500);
    // CCF 600 twice: the document of the last part sits after the first part's, by document.
    std::vector<std::int64_t> cooDoCcf600;
    for (const CupomDetalhado& c : d.cupons)
        if (c.ccf == 600) cooDoCcf600.push_back(c.coo);
    EXPECT_EQ(cooDoCcf600, (std::vector<std::int64_t>{609, 3400}));

    const PlanoDeCorrecao um = PlanejarCorrecao(*fontes[0], resultado);
    const PlanoDeCorrecao tres = PlanejarCorrecao(Todas(), resultado);
    EXPECT_FALSE(tres.alteracoes.empty());
    EXPECT_EQ(RetratoDoPlano(tres), RetratoDoPlano(um));
}

// The plan put back the unit price off its product's usual one; applied with the day locked in
// parts, the first source writes it and every total agrees.
TEST_F(DiaEmPartes, AplicadoEmPartesTodosOsTotaisConferem) {
    const PlanoDeCorrecao plano = PlanejarCorrecao(Todas(), resultado);
    ASSERT_EQ(plano.alteracoes.size(), 1u);
    EXPECT_EQ(plano.alteracoes[0].coo, 1500);
    AplicarCorrecao(Todas(), plano);
    Pedido p;
    p.dia = {kSerieEmPartes, kDiaEmPartes};
    EXPECT_TRUE(Verificar(*fontes[0], p).TodosIguais());
    // Planned again from what the first source now holds, the day needs nothing.
    EXPECT_TRUE(PlanejarCorrecao(*fontes[0], Verificar(*fontes[0], p)).dadosOk);
}

TEST_F(DiaEmPartes, ErroDeUmaParteChegaAoChamador) {
    const struct {
        const char* caso;
        std::vector<int> falham;
        const char* erro;
    } casos[] = {
        {"the second part", {1}, "parte 1"},
        {"the first part, on the calling thread", {0}, "parte 0"},
        {"two parts: the first one's error", {2, 1}, "parte 1"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        for (auto& f : fontes) f->falha.reset();
        for (int k : c.falham) fontes[k]->falha = Erro("parte " + std::to_string(k), TipoErro::Conexao);
        try {
            ExplicarDia(Todas(), resultado);
            ADD_FAILURE() << "no error";
        } catch (const Erro& e) {
            EXPECT_EQ(e.Texto(), c.erro);
            EXPECT_EQ(e.Tipo(), TipoErro::Conexao);
        }
        EXPECT_THROW(PlanejarCorrecao(Todas(), resultado), Erro);
    }
}

// A part that cannot be locked: nothing is written, and the error is the part's.
TEST_F(DiaEmPartes, ParteQueNaoSeTravaNaoGravaNada) {
    const PlanoDeCorrecao plano = PlanejarCorrecao(Todas(), resultado);
    ASSERT_EQ(plano.alteracoes.size(), 1u);
    fontes[2]->falhaNaTrava = Erro(kLinhasOcupadas, TipoErro::Dados);
    try {
        AplicarCorrecao(Todas(), plano);
        ADD_FAILURE() << "applied without every part locked";
    } catch (const Erro& e) {
        EXPECT_EQ(e.Texto(), kLinhasOcupadas);
    }
    EXPECT_EQ(fontes[0]->Item(2978).valUn, Moeda("2.4"));
}

TEST(FontesUteis, UmaFontePorMilCoosAteQuatro) {
    const struct {
        FaixaCoo faixa;
        std::size_t fontes;
    } casos[] = {{{10, 99}, 1},   {{10, 9}, 1},   {{0, 1998}, 1},   {{0, 1999}, 2},
                 {{10, 3009}, 3}, {{1, 4000}, 4}, {{1, 2000000}, 4}};
    for (const auto& c : casos)
        EXPECT_EQ(FontesUteis(c.faixa), c.fontes) << c.faixa.cooInicial << " a " << c.faixa.cooFinal;
}

// Vectors of every size around the parts' limits, many equal keys among them: the same order as
// one sort.
TEST(OrdenarEmPartes, MesmaOrdemQueUmaOrdenacao) {
    for (const std::size_t n : {0u, 1u, 24999u, 25000u, 49999u, 50000u, 75001u, 100000u, 250003u}) {
        SCOPED_TRACE(n);
        std::vector<std::pair<int, std::size_t>> v(n);
        unsigned x = 12345;
        for (std::size_t i = 0; i < n; ++i) {
            x = x * 1103515245u + 12345u;
            v[i] = {static_cast<int>(x >> 20) % 97, i};
        }
        std::vector<std::pair<int, std::size_t>> esperado = v;
        std::sort(esperado.begin(), esperado.end());
        OrdenarEmPartes(v, [](const auto& a, const auto& b) { return a < b; });
        EXPECT_EQ(v, esperado);
    }
}

}  // namespace
