#include <array>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Correcao.h"
#include "DiaDeCorrecao.h"
#include "FonteEmMemoria.h"
#include "Separador.h"
#include "Verificacao.h"
#include "TextosDaCorrecao.h"

// "Corrigir" on rows whose quantity is not 1: a unit price changes by the difference over the
// quantity, where the column holds that and the row then moves by exactly the difference under the
// day's rule; rows of quantity 1 first. What it writes makes the day agree, and a second
// "Corrigir" finds "Dados Ok"; otherwise nothing is written and the plan says why.

namespace {

using namespace std::chrono;

struct Linha {
    const char* qtde;
    const char* valUn;
    const char* cancelado = "N";
};

struct CasoDeQuantidade {
    const char* caso;
    Regra regra;
    std::optional<int> casas;  // of valUn
    std::vector<Linha> linhas;
    // What the reduction holds more than the items, in cents: cancellations and net sales.
    long long canc, liquido;
    std::vector<std::string> escritas;
    RecusaDoPlano recusa;
    const char* motivo;  // a part of it
};

TEST(CorrigirPorQuantidade, PrecoPelaQuantidadeOuNadaEOPorque) {
    SetDecimalSeparator(',');
    const CasoDeQuantidade casos[] = {
        // The weighed day: 5 units at 1,00 too much. The seed's rule put -5 into the 0,05 kg
        // row, whose total moved by 0,25; here its price would go below zero (-5 / 0,05 is -100 a kilo), and the 5
        // units take -1.
        {"a price 1,00 too high on quantity 5",
         Regra::Arredondamento,
         4,
         {{"0.05", "39.9"}, {"5", "4"}, {"1", "0.99"}},
         0,
         -500,
         {"2:valUn:4.00->3.00"},
         RecusaDoPlano::Nenhuma,
         ""},
        {"a row of quantity 1 comes before the weighed ones",
         Regra::Arredondamento,
         4,
         {{"0.05", "39.9"}, {"5", "4"}, {"1", "10"}},
         0,
         -500,
         {"3:valUn:10.00->5.00"},
         RecusaDoPlano::Nenhuma,
         ""},
        // 0,01 over 0,4 kg is 0,025 a kilo: four decimals hold it, two do not, a DOUBLE does.
        {"a quotient of three decimals, four in the column",
         Regra::Arredondamento,
         4,
         {{"0.4", "10"}},
         0,
         1,
         {"1:valUn:10.00->10.025"},
         RecusaDoPlano::Nenhuma,
         ""},
        {"the same, two in the column",
         Regra::Arredondamento,
         2,
         {{"0.4", "10"}},
         0,
         1,
         {},
         RecusaDoPlano::PrecoInexato,
         "não dá um preço de 2 casas decimais"},
        {"the same in a DOUBLE",
         Regra::Arredondamento,
         std::nullopt,
         {{"0.4", "10"}},
         0,
         1,
         {"1:valUn:10.00->10.025"},
         RecusaDoPlano::Nenhuma,
         ""},
        {"no price of 0,3 kg moves by a cent",
         Regra::Truncamento,
         4,
         {{"0.3", "10"}},
         0,
         1,
         {},
         RecusaDoPlano::PrecoInexato,
         "dividida pela quantidade de cada um"},
        // 2,345 rounds to the even 2,34, and 2,355 to 2,36: a cent more moves the row by two.
        {"rounding takes the first row to another cent",
         Regra::Arredondamento,
         4,
         {{"1", "2.345"}, {"1", "3"}},
         0,
         1,
         {"2:valUn:3.00->3.01"},
         RecusaDoPlano::Nenhuma,
         ""},
        {"truncation does not",
         Regra::Truncamento,
         4,
         {{"1", "2.345"}, {"1", "3"}},
         0,
         1,
         {"1:valUn:2.345->2.355"},
         RecusaDoPlano::Nenhuma,
         ""},
        {"rounding on every row",
         Regra::Arredondamento,
         4,
         {{"1", "2.345"}},
         0,
         1,
         {},
         RecusaDoPlano::PrecoInexato,
         "não move nenhum item em exatamente 0,01 no Arredondamento"},
        {"a cancelled weighed row",
         Regra::Arredondamento,
         4,
         {{"0.25", "8", "S"}, {"1", "5"}},
         10,
         0,
         {"1:valUn:8.00->8.40"},
         RecusaDoPlano::Nenhuma,
         ""},
        {"more than every row holds",
         Regra::Arredondamento,
         4,
         {{"0.25", "8"}, {"2", "5"}},
         0,
         -1100,
         {},
         RecusaDoPlano::NenhumItem,
         "o valor de cada um ficaria zero ou negativo"},
    };
    for (const CasoDeQuantidade& c : casos) {
        SCOPED_TRACE(c.caso);
        FonteEmMemoria fonte;
        fonte.casas[static_cast<int>(ColunaItem::valUn)] = c.casas;
        const DiaDeEcf dia{"BE01", year(2017) / 1 / 13};
        const int reducao = fonte.AdicionarReducao(dia.serie, dia.dia, 1, 49, Currency());
        fonte.AdicionarDocumento({1, "CF", dia.serie, 1, 1, "E", dia.dia});
        for (const Linha& l : c.linhas)
            fonte.AdicionarItem({0, 1, Moeda(l.qtde), Moeda(l.valUn), Currency(), Currency(), Currency(), l.cancelado});
        const Pedido pedido{dia, c.regra, false};
        Resultado r = Verificar(fonte, pedido);
        const Totais& t = r.totaisItens;
        const Currency canc = t[kCanc] + Currency::FromCount(c.canc * 100);
        fonte.DefinirTotais(reducao, canc, t[kDesc], t[kAcres], t[kLiquido] + Currency::FromCount(c.liquido * 100));
        r = Verificar(fonte, pedido);
        ASSERT_FALSE(r.TodosIguais());
        PlanoDeCorrecao plano;
        {
            const TravaDoDia trava(fonte, dia);
            plano = PlanejarCorrecao(fonte, r);
        }
        EXPECT_EQ(Escritas(plano.alteracoes), c.escritas);
        const std::string motivo = TextoDaRecusa(plano);
        EXPECT_EQ(plano.recusa, c.recusa) << motivo;
        EXPECT_NE(motivo.find(c.motivo), std::string::npos) << motivo;
        AplicarCorrecao(fonte, plano);
        const Resultado depois = Verificar(fonte, pedido);
        EXPECT_EQ(depois.TodosIguais(), !c.escritas.empty());
        if (!c.escritas.empty()) {
            const TravaDoDia trava(fonte, dia);
            EXPECT_TRUE(PlanejarCorrecao(fonte, depois).dadosOk);
        }
    }
}

}  // namespace
