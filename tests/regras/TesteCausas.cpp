/*
 * Plans, previews and applies a correction on small days whose wrong values are known beforehand.
 * CarregarDia fills the source from a case, Verificar and PlanejarCorrecao turn it into a plan
 * under the day's lock, and PreverCorrecao with LinhasDaPrevisao turns that plan into the text a
 * user would read. AplicarCorrecao then writes the plan, and the table is compared row by row
 * before a new Verificar tells whether the totals agree. The steps depend on this order: the
 * preview and the first reading of the rows must come before the writes.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Correcao.h"
#include "DiaDeCorrecao.h"
#include "FonteEmMemoria.h"
#include "Separador.h"
#include "Textos.h"
#include "Verificacao.h"
#include "TextosDaCorrecao.h"

// "Corrigir" as a plan that knows the causes of a difference, on small printer-days of the
// in-memory source: which rows it writes, what the preview says of why, and what the writes leave.

namespace {

// Each item row's price, discount and surcharge, in the order of the table.
std::vector<std::string> Colunas(const FonteEmMemoria& fonte) {
    // The item's id leads each line and NULL stays apart from zero, so a changed line points to
    // one row and to a real change of value.
    std::vector<std::string> l;
    const auto texto = [](const std::optional<Currency>& c) { return c ? DecimalExato(*c, '.') : std::string("NULL"); };
    for (const LinhaItem& i : fonte.itens)
        l.push_back(std::to_string(i.idItem) + "|" + texto(i.valUn) + "|" + texto(i.valDesconto) + "|" +
                    texto(i.valAcrecimo));
    return l;
}

struct CasoDeCausa {
    const char* caso;
    std::vector<ItemVendido> itens;
    int cupons;
    // Pairs of a coupon and the type its document gets instead of the usual one: {5, "NF"} takes
    // coupon 5's document out of the selection.
    std::vector<std::pair<int, const char*>> estados;
    std::vector<int> perdidos;
    // Written as item:column:old->new and compared in order, so "4:valUn:2.50->2.00" is item 4's
    // price going from 2.50 to 2.00. An empty list means the plan must write nothing.
    std::vector<std::string> escritas;  // the plan's
    std::vector<std::string> causas;    // texts the preview's "Por que difere" holds
    bool todosIguaisDepois;             // after the plan is written
    bool escolhaForcada;                // "Corrigir mesmo assim" is offered: the plan writes nothing
};

TEST(CorrigirComCausas, PlanoConheceAsCausas) {
    SetDecimalSeparator(',');
    // The braces at the end of an item hold the wrong price, discount and surcharge to store, with
    // nullptr leaving that column right. With too few rows to show a usual price, the plan settles
    // the total and not the faulty row: the stored 2 + 2.5 + 20 = 24.50 must be 24.00, so item 1
    // drops to 1.50 although item 2 holds the wrong price. No cause is then claimed.
    const CasoDeCausa casos[] = {
        {"a sold item's price too high: that row back to its usual price, not the first row by quantity",
         ComPrecoAlto(),
         5,
         {},
         {},
         {"4:valUn:2.50->2.00"},
         {"Item 4: 2,5 → 2, o preço habitual do produto 500 (4 outros itens do dia)."},
         true,
         false},
        {"a cancelled item's price too high: the seed's rule picks the same row",
         Base({{2, 500, "1", "2", "0", "0", 'S', {"2.35"}}}),
         5,
         {},
         {},
         {"7:valUn:2.35->2.00"},
         {"Item 7: 2,35 → 2"},
         true,
         false},
        {"two wrong prices, one sold and one cancelled",
         [] {
             // Starts from the day with the wrong cancelled item 7 and also spoils v[3], which is
             // item 4 since ids count from 1. The plan lists item 7 first, while each row gets its
             // own cause.
             auto v = Base({{2, 500, "1", "2", "0", "0", 'S', {"2.35"}}});
             v[3].falha.valUn = "2.9";
             return v;
         }(),
         5,
         {},
         {},
         {"7:valUn:2.35->2.00", "4:valUn:2.90->2.00"},
         {"Item 4: 2,9 → 2", "Item 7: 2,35 → 2"},
         true,
         false},
        {"a weighed item at the wrong price per kilo",
         Base({{1, 700, "0.5", "20"},
               {2, 700, "1.25", "20"},
               {3, 700, "0.25", "20"},
               {4, 700, "2", "20"},
               {5, 700, "0.5", "20", "0", "0", 'N', {"24"}}}),
         5,
         {},
         {},
         {"11:valUn:24.00->20.00"},
         {"Item 11: 24 → 20, o preço habitual do produto 700"},
         true,
         false},
        {"no usual price for the product: the first qualifying row, as ever",
         std::vector<ItemVendido>{{1, 500, "1", "2"}, {2, 500, "1", "2", "0", "0", 'N', {"2.5"}}, {1, 600, "2", "10"}},
         2,
         {},
         {},
         {"1:valUn:2.00->1.50"},
         {},
         true,
         false},
        {"nothing explainable: a lost surcharge and discount go to the first rows that have one",
         Base({{2, 800, "1", "5", "0", "2", 'N', {nullptr, nullptr, "0.5"}},
               {3, 800, "1", "5", "2", "0", 'N', {nullptr, "0.5"}}}),
         5,
         {},
         {},
         {"8:valDesconto:0.50->2.00", "7:valAcrecimo:0.50->2.00"},
         {},
         true,
         false},
        {"a missing coupon: nothing written, the cause named",
         Base({{6, 600, "1", "10"}}),
         6,
         {},
         {5},
         {},
         {"VB: 2 são do cupom CCF 5, que falta na base; a correção não recria cupons.",
          "Líquido: 2 são do cupom CCF 5, que falta na base; a correção não recria cupons."},
         false,
         true},
        {"a document the selection leaves out",
         Base({{6, 600, "1", "10"}}),
         6,
         {{5, "NF"}},
         {},
         {},
         {"VB: 2 são do documento COO 14 (tipo NF), fora da seleção; a correção não os conta.",
          "Líquido: 2 são do documento COO 14 (tipo NF), fora da seleção; a correção não os conta."},
         false,
         true},
    };
    for (const CasoDeCausa& c : casos) {
        SCOPED_TRACE(c.caso);
        FonteEmMemoria fonte;
        CarregarDia(fonte, c.itens, c.cupons, c.estados, c.perdidos);
        const Pedido pedido{{"PX01", kDiaDaCorrecao}, Regra::Arredondamento, true};
        PlanoDeCorrecao plano;
        {
            // The inner block ends the lock as soon as the plan is made; plano is declared outside
            // it because the preview and the writes still need it.
            const TravaDoDia trava(fonte, pedido.dia);
            plano = PlanejarCorrecao(fonte, Verificar(fonte, pedido));
        }
        EXPECT_EQ(Escritas(plano.alteracoes), c.escritas);
        const PrevisaoDeCorrecao previsao = PreverCorrecao(fonte, plano);
        const std::string texto = Juntas(LinhasDaPrevisao(plano, previsao));
        for (const std::string& causa : c.causas) EXPECT_NE(texto.find(causa), std::string::npos) << texto;
        // The heading must appear exactly when a cause is expected, so a case with an empty causas
        // also proves that the preview does not offer an explanation it lacks.
        EXPECT_EQ(texto.find("Por que difere") != std::string::npos, !c.causas.empty()) << texto;
        EXPECT_EQ(TemEscolhaForcada(plano), c.escolhaForcada) << texto;
        const std::vector<std::string> antes = Colunas(fonte);
        AplicarCorrecao(fonte, plano);
        // Row by row: only the planned writes changed anything.
        const std::vector<std::string> depois = Colunas(fonte);
        // Each comparison adds 0 or 1, so this is the number of rows that differ. Indexing both
        // lists alike relies on the writes neither adding nor removing items.
        std::size_t mudadas = 0;
        for (std::size_t i = 0; i < antes.size(); ++i) mudadas += antes[i] != depois[i];
        std::size_t linhasEscritas = 0;
        // An item may have more than one column changed, so ids are gathered without repeats to
        // count rows and not writes. A plan that writes nothing gives 0 on both sides.
        std::vector<std::string> ids;
        for (const Alteracao& a : plano.alteracoes)
            if (std::find(ids.begin(), ids.end(), TextoDoId(a.idItem)) == ids.end()) ids.push_back(TextoDoId(a.idItem));
        linhasEscritas = ids.size();
        EXPECT_EQ(mudadas, linhasEscritas);
        // Verifies again from the source and not from the plan. In the cases of the missing coupon
        // and the left-out document the totals must still differ, since nothing was written.
        EXPECT_EQ(Verificar(fonte, pedido).TodosIguais(), c.todosIguaisDepois);
    }
}

}  // namespace
