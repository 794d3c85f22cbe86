/*
 * Builds a printer-day in memory in which the reduction is computed from the items as sold while
 * the tables receive the faulty values, so the two disagree by the planted faults. Base and
 * ComPrecoAlto supply item lists and CarregarDia writes the day. Escritas and Juntas turn
 * corrections and lines into text that tests can compare.
 */
#include "DiaDeCorrecao.h"

#include <algorithm>

#include "Textos.h"

namespace {

// Cents of a decimal text with at most four decimals (amounts here are exact to the cent).
long long Centavos(const std::string& t) { return Moeda(t).Count() / 100; }
// Thousandths of a quantity.
long long Mil(const std::string& t) { return Moeda(t).Count() / 10; }
// Currency counts ten-thousandths: 250 cents become a count of 25000, which is 2,50.
Currency DeCentavos(long long c) { return Currency::FromCount(c * 100); }

}  // namespace

// The background is items 1 to 6, worth 5 x 2,00 + 2 x 10,00 = 30,00, so the first of `extra` gets
// idItem 7. It uses coupons 1 to 5, so `cupons` must be at least 5.
std::vector<ItemVendido> Base(std::vector<ItemVendido> extra) {
    std::vector<ItemVendido> v{{1, 500, "1", "2"}, {2, 500, "1", "2"}, {3, 500, "1", "2"},
                               {4, 500, "1", "2"}, {5, 500, "1", "2"}, {1, 600, "2", "10"}};
    v.insert(v.end(), extra.begin(), extra.end());
    return v;
}

std::vector<ItemVendido> ComPrecoAlto() {
    std::vector<ItemVendido> v = Base({});
    // Only the tables' price changes: the reduction still counts 2,00 for idItem 4, leaving the
    // tables 0,50 too high.
    v[3].falha.valUn = "2.5";
    return v;
}

void CarregarDia(FonteEmMemoria& fonte, const std::vector<ItemVendido>& itens, int cupons,
                 const std::vector<std::pair<int, const char*>>& estados, const std::vector<int>& perdidos) {
    const auto estado = [&](int c) {
        for (const auto& [cupom, e] : estados)
            if (cupom == c) return std::string(e);
        return std::string("E");
    };
    const auto perdido = [&](int c) { return std::find(perdidos.begin(), perdidos.end(), c) != perdidos.end(); };
    long long vb = 0, canc = 0, desc = 0, acres = 0;
    for (const ItemVendido& i : itens) {
        // Quantities in thousandths times prices in cents: the amounts here are whole cents.
        const long long bruto = Mil(i.qtde) * Centavos(i.valUn) / 1000 + Centavos(i.acrescimo);
        // Cancelled items count in the gross too, and `canc` then takes the same amount. One sold
        // at 2,00 with a 0,50 surcharge and cancelled adds 2,50 to both and nothing to `acres`.
        vb += bruto;
        if (i.cancelado == 'S') {
            canc += bruto;
        } else {
            desc += Centavos(i.desconto);
            acres += Centavos(i.acrescimo);
        }
    }
    fonte.reducoes.push_back({1, 1, "PX01", std::chrono::year(2017) / 1 / 12, 1, 9, DeCentavos(10000), Currency()});
    // The grand total grows by the day's gross: with Base alone, from 100,00 to 130,00.
    fonte.reducoes.push_back({2, 1, "PX01", kDiaDaCorrecao, 2, 100, DeCentavos(10000 + vb), DeCentavos(10000)});
    fonte.totalizadores.push_back({2, "Can-T", DeCentavos(canc)});
    fonte.totalizadores.push_back({2, "DT", DeCentavos(desc)});
    fonte.totalizadores.push_back({2, "AT", DeCentavos(acres)});
    for (int c = 1; c <= cupons; ++c) {
        if (perdido(c)) continue;
        // "NF" is a document type, not a status, so an invoice is stored with type "NF" and status
        // "E". COO is 9 + c, so only coupons up to 90 fall below the reduction's COO 100.
        const bool nota = estado(c) == "NF";
        fonte.AdicionarDocumento({c, nota ? "NF" : "CF", "PX01", 9 + c, c, nota ? "E" : estado(c), kDiaDaCorrecao});
    }
    int id = 0;
    for (const ItemVendido& i : itens) {
        // Counted before the skip, so an item keeps its number even when earlier ones belong to
        // lost coupons.
        ++id;
        if (perdido(i.cupom)) continue;
        // A null fault means the value as sold; "0" is a fault in itself, such as a discount
        // missing from the tables.
        fonte.AdicionarItem({id, i.cupom, Moeda(i.qtde), Moeda(i.falha.valUn ? i.falha.valUn : i.valUn),
                             Moeda(i.falha.acrescimo ? i.falha.acrescimo : i.acrescimo),
                             Moeda(i.falha.desconto ? i.falha.desconto : i.desconto), Currency(),
                             std::string(1, i.cancelado), i.produto});
    }
}

// Keeps the order of `alteracoes`, so a comparison also checks the order of the writes.
std::vector<std::string> Escritas(const std::vector<Alteracao>& alteracoes) {
    std::vector<std::string> e;
    for (const Alteracao& a : alteracoes)
        e.push_back(TextoDoId(a.idItem) + ":" + NomeDaColuna(a.coluna) + ":" + DecimalExato(a.antigo, '.') + "->" +
                    DecimalExato(a.novo, '.'));
    return e;
}

std::string Juntas(const std::vector<std::string>& linhas) {
    std::string t;
    for (const std::string& l : linhas) t += l + "\n";
    return t;
}
