#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "BancoDeTeste.h"
#include "Erro.h"
#include "FonteMariaDB.h"

namespace {

// How many connections a read gets from accounts of a few limits, some of their connections
// already taken by another program: as many as asked for where the server lets the account have
// them, fewer where it does not, by the count asked of the server first or by the connections it
// refuses; none is left open after.
TEST(Conexoes, AsQueOServidorDeixaAContaTer) {
    BancoDeTeste banco;
    const struct {
        int limite;           // of the account's connections at once; 0: none of its own
        int tomadas;          // by another program of the same account, before the read
        std::size_t pedidas;  // kConexoesAutomaticas, or a number asked for
        std::size_t obtidas;
    } casos[] = {
        {1, 0, kConexoesAutomaticas, 1},
        {2, 0, kConexoesAutomaticas, 2},
        {3, 0, kConexoesAutomaticas, 3},
        {3, 1, kConexoesAutomaticas, 2},
        {3, 2, kConexoesAutomaticas, 1},
        {12, 0, kConexoesAutomaticas, kMaximoAutomatico},
        {0, 0, kConexoesAutomaticas, kMaximoAutomatico},
        {1, 0, 8, 1},
        {2, 0, 8, 2},
        {3, 1, 8, 2},
        {5, 0, 3, 3},
        {12, 0, 10, 10},
        {0, 0, 1, 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE("limite " + std::to_string(c.limite) + ", tomadas " + std::to_string(c.tomadas) + ", pedidas " +
                     std::to_string(c.pedidas));
        ContaLimitada conta(banco, c.limite);
        const DadosDeConexao dados = conta.Dados();
        std::vector<std::unique_ptr<FonteConectada>> outroPrograma;
        for (int i = 0; i < c.tomadas; ++i) outroPrograma.push_back(std::make_unique<FonteConectada>(dados));
        {
            const FontesConectadas fontes(dados, c.pedidas);
            EXPECT_EQ(fontes.Todas().size(), c.obtidas);
            EXPECT_EQ(conta.Abertas(c.tomadas + static_cast<int>(c.obtidas)), c.tomadas + static_cast<int>(c.obtidas));
        }
        ASSERT_EQ(conta.Abertas(c.tomadas), c.tomadas);
        // The caller's own source first, and the others beside it.
        {
            FonteConectada propria(dados);
            const FontesConectadas fontes(propria.fonte, dados,
                                          c.pedidas == kConexoesAutomaticas ? kMaximoAutomatico : c.pedidas);
            EXPECT_EQ(fontes.Todas().size(), c.obtidas);
            EXPECT_EQ(fontes.Todas().front(), &propria.fonte);
        }
        EXPECT_EQ(conta.Abertas(c.tomadas), c.tomadas);
    }
}

// An account with every connection it may have taken gets none: the server's refusal, as a
// connection's error with the line of what to do.
TEST(Conexoes, NenhumaLivreEhOErroDoServidor) {
    BancoDeTeste banco;
    ContaLimitada conta(banco, 2);
    FonteConectada a(conta.Dados()), b(conta.Dados());
    for (const std::size_t pedidas : {kConexoesAutomaticas, std::size_t{1}, std::size_t{8}}) {
        SCOPED_TRACE(pedidas);
        try {
            const FontesConectadas fontes(conta.Dados(), pedidas);
            FAIL() << "connected " << fontes.Todas().size();
        } catch (const Erro& e) {
            EXPECT_EQ(e.Codigo(), 1226u) << e.Texto();
            EXPECT_EQ(e.Tipo(), TipoErro::Conexao);
        }
    }
    EXPECT_EQ(conta.Abertas(2), 2);
}

}  // namespace
