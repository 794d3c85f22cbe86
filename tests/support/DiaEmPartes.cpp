/*
 * Builds in an in-memory source one printer's day of about 3,500 documents with odd cases at known
 * COOs, and writes details and correction plans as text that can be compared. Loading adds both
 * reductions, then the documents and items, and only then runs Verificar over them to get the
 * totals the day's reduction must carry, so that step has to come last.
 */
#include "DiaEmPartes.h"

#include "DiaDeCorrecao.h"
#include "Textos.h"
#include "TextosDaCorrecao.h"
#include "TextosDosDetalhes.h"

namespace {

// The COOs of the facts; the three parts of the range are 10 to 1175, 1176 to 2342 and 2343 to 3509.
constexpr int kPrimeiro = 10, kUltimo = 3509;
// The first two COOs get no document, while 2342 and 2343 are the last of the second part and the
// first of the third.
constexpr int kSemCupom = 500, kInicioDaSegunda = 1176, kSemItens = 2342, kNota = 2343;
constexpr int kCancelado = 800, kLinhaCancelada = 900, kSubtotal = 1200, kPreco = 1500, kItensDepois = 2000;
constexpr int kMarcado = 3000, kSemEstado = 3100, kForaDeOrdem = 3400;

// Takes a non-negative number of cents; the two cent digits are written one by one, so 105 gives
// "1.05".
std::string Decimal(long long centavos) {
    return std::to_string(centavos / 100) + "." + std::to_string(centavos % 100 / 10) + std::to_string(centavos % 10);
}

}  // namespace

void CarregarDiaEmPartes(FonteEmMemoria& fonte) {
    // The day before closes at COO 9, which makes the next reduction's range begin at 10.
    fonte.AdicionarReducao(kSerieEmPartes, std::chrono::year(2017) / 1 / 12, 1, kPrimeiro - 2, Moeda("100"));
    const int reducao = fonte.AdicionarReducao(kSerieEmPartes, kDiaEmPartes, 2, kUltimo, Currency());
    int idItem = 0;
    const auto itens = [&](int coo) {
        for (int j = 0; j <= coo % 3; ++j) {
            const int passo = coo + j;
            const int produto = 100 + passo % 7;
            // Products 100 to 106 cost 1.00 to 2.50 in steps of 0.25, so each has one usual price.
            long long preco = 100 + (produto - 100) * 25;
            // COO 1500 has a single item, one unit of product 102, at 2.40 where 1.50 is usual.
            if (coo == kPreco && j == 0) preco += 90;
            LinhaItem i;
            i.idItem = ++idItem;
            i.idMovimentacao = coo;
            i.idProduto = produto;
            i.numItem = j + 1;
            i.qtde = Moeda(passo % 11 == 0 ? "0.5" : "1");
            i.valUn = Moeda(Decimal(preco));
            i.valDesconto = Moeda(passo % 13 == 0 ? "0.1" : "0");
            i.valAcrecimo = Moeda(passo % 29 == 0 ? "0.05" : "0");
            // One unit there: the subtotal a cent above the item's value.
            if (coo == kSubtotal && j == 0) i.subTotal = *i.valUn + Moeda("0.01");
            if (coo == kLinhaCancelada && j == 0) i.cancelado = "S";
            fonte.AdicionarItem(i);
        }
    };
    for (int coo = kPrimeiro; coo <= kUltimo; ++coo) {
        if (coo == kSemCupom || coo == kInicioDaSegunda) continue;
        LinhaMovimentacao m;
        m.idMovimentacao = coo;
        m.numFabricacao = kSerieEmPartes;
        m.numNF = coo;
        // COO 3400 takes CCF 600, which COO 609 has too, so it sorts among much earlier coupons.
        m.CCF = coo == kForaDeOrdem ? 600 : coo - 9;
        m.dtMovimento = kDiaEmPartes;
        if (coo == kNota) m.tpNota = "NF";
        if (coo == kCancelado) m.stMov = "C";
        if (coo == kMarcado) m.stMov = "M";
        if (coo == kSemEstado) m.stMov = std::nullopt;
        fonte.AdicionarDocumento(m);
        if (coo != kSemItens && coo != kItensDepois) itens(coo);
    }
    itens(kItensDepois);

    Pedido p;
    p.dia = {kSerieEmPartes, kDiaEmPartes};
    // The reduction still holds zeros here; only the items' totals are taken, and 0.90 is what COO
    // 1500's price adds to the net.
    const Resultado r = Verificar(fonte, p);
    // The printer sold that item at its usual price.
    fonte.DefinirTotais(reducao, r.totaisItens[kCanc], r.totaisItens[kDesc], r.totaisItens[kAcres],
                        r.totaisItens[kLiquido] - Moeda("0.9"));
}

std::string RetratoDosDetalhes(const Detalhes& d) {
    std::string t = DetalhesEmJson(d).dump(1) + "\nmarca " + d.marca + "\n";
    for (const LinhaDoDia& l : d.linhas) {
        t += std::to_string(l.idItem) + " " + std::to_string(l.idMovimentacao) + " " + std::to_string(l.ccf) + " " +
             std::to_string(l.coo) + " " + std::to_string(l.idProduto) + " " +
             (l.qtde ? DecimalExato(*l.qtde, '.') : "-");
        for (const std::optional<Currency>& c : l.colunas) t += " " + (c ? DecimalExato(*c, '.') : std::string("-"));
        // A '\0' is written as '-', which keeps a NUL character out of the text.
        t += std::string(" ") + (l.cancelado ? l.cancelado : '-') + (l.emitido ? " E\n" : " -\n");
    }
    for (const auto& [produto, h] : d.habituais)
        t += "habitual " + std::to_string(produto) + " " + DecimalExato(h.valUn, '.') + " " + std::to_string(h.linhas) +
             (h.doDia ? " dia\n" : " antes\n");
    return t;
}

std::string RetratoDoPlano(const PlanoDeCorrecao& p) {
    std::string t = "marca " + p.marca + (p.dadosOk ? "\nok\n" : "\n") + "escritas\n" + Juntas(Escritas(p.alteracoes)) +
                    "sem causas\n" + Juntas(Escritas(p.semCausas)) + "suspeitas\n" + Juntas(Escritas(p.suspeitas)) +
                    "causas\n" + Juntas(CausasEmTexto(p)) + "avisos\n" + Juntas(AvisosDoPlano(p));
    // An empty value writes neither line, so the text tells three outcomes apart.
    if (p.outraRegraConfere) t += *p.outraRegraConfere ? "outra regra confere\n" : "outra regra não confere\n";
    return t;
}
