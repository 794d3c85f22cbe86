#include <gtest/gtest.h>

#include "BancoDeTeste.h"
#include "ConferirDetalhes.h"
#include "DiaEmPartes.h"
#include "Detalhes.h"
#include "FonteMariaDB.h"
#include "Separador.h"
#include "TabelasNoBanco.h"

// The details of a printer-day against a real server, where the values' types and NULLs are the
// server's: the coupon table adds up to the check's totals by both rules. The readings of each
// cause run on the in-memory source (tests/regras).

namespace {

class Detalhar : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecimalSeparator(',');
        banco.CriarTabelas();
    }

    // The previous reduction ends at COO 9 and the day's at 100: the range is 10 to 99.
    void Reducao(const std::string& bruto, const std::string& canc, const std::string& desc, const std::string& acres) {
        banco.Executar("INSERT INTO reducoes (idReducao, idEcf, numFabricacao, dtMovimento, CRZ, COO, gt, gtInicial) "
                       "VALUES (1, 1, 'BE01', '2017-01-12', 1, 9, 100, 0),"
                       " (2, 1, 'BE01', '2017-01-13', 2, 100, 100 + " +
                       bruto +
                       ", 100);"
                       "INSERT INTO totalizadores (idReducao, codTotalizador, valor) VALUES (2, 'Can-T', " +
                       canc + "), (2, 'DT', " + desc + "), (2, 'AT', " + acres + ")");
    }

    // "Filtrar" with both passes and both rules, then the details of what it found.
    Detalhes Explicar(Regra regra = Regra::Arredondamento) { return ExplicarBE01(fonte, regra, resultado); }

    BancoDeTeste banco;
    FonteDoBanco servidor{banco};
    FonteMariaDB& fonte = servidor.fonte;
    Resultado resultado;
};

TEST_F(Detalhar, TabelaPorCupomSomaOsTotaisDosItensNasDuasRegras) {
    // Values that each rule brings to two decimals differently, states and cancelled lines, NULLs.
    banco.Executar(R"(
INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov)
 VALUES (1, 'CF', 'BE01', 10, 1, 'E'), (2, 'CF', 'BE01', 11, 2, 'C'),
 (3, 'CF', 'BE01', 12, 3, 'E'), (4, 'CF', 'BE01', 13, 4, 'E'),
 (5, 'CF', 'BE01', 14, 3, 'E');
INSERT INTO itens (idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, subTotal, cancelado) VALUES
 (1, 1, 0.333, 0, 0, 0.33, 'N'), (1, 1, 12.349, 0.015, 0.004, 12.36, 'N'), (1, 3, 0.3333, 0, 0, 1, 'N'),
 (1, 1, 2.675, 0, 0, 2.68, 'S'), (1, 0.125, 9.99, 0, 0, 1.25, 'X'), (2, 1.5, 3.333, 0.11, 0.07, 5.04, 'N'),
 (3, 0.333, 4.5555, NULL, 0.2, NULL, 'N'), (3, NULL, 9, 0, 0, 0, 'N'), (3, 2.5, 1.999, 0, 0.015, 4.98, NULL),
 (5, 7.777, 0.999, 0.005, 0.005, 7.77, 'N'))");
    Reducao("50", "10", "1", "0");
    for (const Regra regra : {Regra::Arredondamento, Regra::Truncamento}) {
        SCOPED_TRACE(NomeDaRegra(regra));
        const Detalhes d = Explicar(regra);
        ASSERT_EQ(d.cupons.size(), 5u);
        // CCF 3 twice: each document is a row of its own; CCF 4 has no items.
        EXPECT_EQ(d.cupons[3].ccf, 3);
        EXPECT_EQ(d.cupons[4].itens, 0);
        EXPECT_EQ(d.cupons[0].itens, 5);
        ConferirComAVerificacao(d, resultado);
    }
}

// A large day read in parts on three connections at once gives what one connection's read gives,
// and the mark the server gives of the same rows.
TEST_F(Detalhar, EmPartesEmTresConexoesComoEmUma) {
    FonteEmMemoria tabelas;
    CarregarDiaEmPartes(tabelas);
    CarregarTabelas(banco, tabelas);
    Pedido p;
    p.dia = {kSerieEmPartes, kDiaEmPartes};
    p.cupons = p.outraRegra = true;
    resultado = Verificar(fonte, p);
    const FontesConectadas fontes(fonte, Servidor().Dados(banco.Nome()), FontesUteis(resultado.Faixa()));
    ASSERT_EQ(fontes.Todas().size(), 3u);
    const Detalhes um = ExplicarDia(fonte, resultado, true);
    const Detalhes tres = ExplicarDia(fontes.Todas(), resultado, true);
    EXPECT_EQ(RetratoDosDetalhes(tres), RetratoDosDetalhes(um));
    EXPECT_EQ(tres.marca, fonte.MarcaDosDados(kSerieEmPartes, resultado.Faixa()));
    ConferirComAVerificacao(tres, resultado);
    EXPECT_EQ(tres.faltando.size(), 7u);
    EXPECT_EQ(RetratoDoPlano(PlanejarCorrecao(fontes.Todas(), resultado)),
              RetratoDoPlano(PlanejarCorrecao(fonte, resultado)));
}

// An account the server lets have two connections at a time: the day is read with two sources,
// with the same details and plan.
TEST_F(Detalhar, ContaDeDuasConexoesLeEmDuasPartes) {
    FonteEmMemoria tabelas;
    CarregarDiaEmPartes(tabelas);
    CarregarTabelas(banco, tabelas);
    const ContaLimitada duas(banco, 2);
    const DadosDeConexao dados = duas.Dados();
    {
        FonteConectada conta(dados);
        Pedido p;
        p.dia = {kSerieEmPartes, kDiaEmPartes};
        resultado = Verificar(conta.fonte, p);
        const std::string detalhes = RetratoDosDetalhes(ExplicarDia(conta.fonte, resultado, true));
        const std::string plano = RetratoDoPlano(PlanejarCorrecao(conta.fonte, resultado));
        const FontesConectadas fontes(conta.fonte, dados, FontesUteis(resultado.Faixa()));
        EXPECT_EQ(fontes.Todas().size(), 2u);
        EXPECT_EQ(RetratoDosDetalhes(ExplicarDia(fontes.Todas(), resultado, true)), detalhes);
        EXPECT_EQ(RetratoDoPlano(PlanejarCorrecao(fontes.Todas(), resultado)), plano);
    }
}

}  // namespace
