/*
 * Fills the in-memory tables with an invented store, repeatable from a seed, and damages it in
 * known ways. It works in three passes whose order matters: first printers, coupons, items and
 * empty reductions; then each reduction's totals, worked out by Verificar from the intact rows;
 * last the faults, written into the rows. Doing the faults earlier would carry them into the
 * reductions and hide them. Each returned day names its printer, date, rule and faults. One
 * generator feeds every choice, so an added or moved draw changes all that follows.
 */
#include "MundoGerado.h"

#include <algorithm>
#include <chrono>
#include <functional>

namespace {

// splitmix64: the same numbers on every machine and compiler, unlike the standard distributions.
class Sorteio {
public:
    explicit Sorteio(std::uint64_t semente) : s_(semente) {}
    // Both ends are included: Entre(1, 100) takes the remainder by 100, 0 to 99, and adds 1. `ate`
    // must not be below `de`; with `ate` = `de` - 1 the divisor would be zero.
    std::int64_t Entre(std::int64_t de, std::int64_t ate) {
        std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return de + static_cast<std::int64_t>(z % static_cast<std::uint64_t>(ate - de + 1));
    }
    // Uses up one draw whatever the outcome.
    bool Chance(int porCento) { return Entre(1, 100) <= porCento; }

private:
    std::uint64_t s_;
};

// Currency counts ten-thousandths, so a cent is 100 of them and a thousandth is 10:
// Milesimos(1500) is 1.5.
Currency Centavos(std::int64_t c) { return Currency::FromCount(c * 100); }
Currency Milesimos(std::int64_t m) { return Currency::FromCount(m * 10); }

struct Produto {
    std::int64_t id;
    std::int64_t preco;  // ten-thousandths
    bool pesado;
};
// Prices are in ten-thousandths, so 17900 is 1.79, and some, such as 2499 (0.2499), have fractions
// of a cent. GerarMundo draws until it meets the kind it wants, so the table must keep at least
// one weighed and one unweighed product.
const Produto kProdutos[] = {{1001, 17900, false}, {1002, 7490, false}, {1003, 12980, false}, {1004, 37900, false},
                             {1005, 3790, false},  {1006, 6290, false}, {1007, 19990, false}, {1008, 2499, false},
                             {1009, 79900, false}, {1010, 1999, false}, {2001, 119000, true}, {2002, 399000, true},
                             {2003, 299000, true}, {2004, 49900, true}, {2005, 64990, true},  {2006, 279000, true}};

struct Impressora {
    std::string serie;
    int idEcf;
    Regra regra;
    // `crz` is the next number to give, while `coo` and `ccf` are the last ones used and are
    // raised before each coupon.
    int crz = 1, coo, ccf;
};

enum class Falha {
    Preco,             // a sold item's unit price off by some cents
    PrecoDeCancelado,  // a cancelled item's
    PesoCinco,         // a unit price 1,00 too high on a row of quantity 5
    DescontoPerdido,
    AcrescimoPerdido,
    DescontoAMais,
    CupomPerdido,
    OutraRegra,  // the reduction made by the other rule
    ValUnNulo,
    AcrescimoNulo,
    DescontoNulo,
    Quantidade,  // a weighed item's quantity off
    QtdeNula,
};
// Must equal the number of values in Falha, whose numbering starts at 0: a fault is drawn from 0
// to kFalhas - 1 and cast. A new fault needs this count raised, a name, and a case in GerarMundo.
constexpr int kFalhas = 13;

const char* NomeDaFalha(Falha f) {
    switch (f) {
        case Falha::Preco: return "preço";
        case Falha::PrecoDeCancelado: return "preço de cancelado";
        case Falha::PesoCinco: return "preço de quantidade 5";
        case Falha::DescontoPerdido: return "desconto perdido";
        case Falha::AcrescimoPerdido: return "acréscimo perdido";
        case Falha::DescontoAMais: return "desconto a mais";
        case Falha::CupomPerdido: return "cupom perdido";
        case Falha::OutraRegra: return "redução na outra regra";
        case Falha::ValUnNulo: return "valUn nulo";
        case Falha::AcrescimoNulo: return "valAcrecimo nulo";
        case Falha::DescontoNulo: return "valDesconto nulo";
        case Falha::Quantidade: return "quantidade";
        case Falha::QtdeNula: return "qtde nula";
    }
    return "";
}

// `documentos` holds the ids of the day's coupons still in the tables and `reducao` the id by
// which the second pass finds the reduction to fill.
struct Dia {
    DiaDoMundo dia;
    int reducao = 0;
    std::vector<int> documentos;
    std::vector<Falha> falhas;
};

// Whether the item was sold: a valid line of a completed coupon.
bool Vendido(const FonteEmMemoria& f, const LinhaItem& i) {
    // An item whose coupon is not in the table counts as not sold.
    for (const LinhaMovimentacao& m : f.movimentacao)
        if (m.idMovimentacao == i.idMovimentacao) return m.stMov == "E" && i.cancelado == "N";
    return false;
}

// The items of the day's documents that `quais` takes, in table order.
std::vector<LinhaItem*> ItensDo(FonteEmMemoria& f, const Dia& d, const std::function<bool(const LinhaItem&)>& quais) {
    // The pointers lead into the table itself, so writing through them changes its rows. They must
    // be used before rows are added or erased.
    std::vector<LinhaItem*> r;
    for (LinhaItem& i : f.itens)
        if (std::find(d.documentos.begin(), d.documentos.end(), i.idMovimentacao) != d.documentos.end() && quais(i))
            r.push_back(&i);
    return r;
}

}  // namespace

std::vector<DiaDoMundo> GerarMundo(FonteEmMemoria& fonte, std::uint64_t semente) {
    // Spreads neighbouring seeds apart: 0 starts from 17 and 1 from 7936.
    Sorteio s(semente * 7919 + 17);
    std::vector<Impressora> impressoras;
    const int quantas = static_cast<int>(s.Entre(1, 2));
    // Seed 5 gives the serial numbers "GM5X0" and "GM5X1". The draws sit inside a braced list,
    // which C++ evaluates from left to right, so rule, COO and CCF are drawn in the same order on
    // every compiler.
    for (int i = 0; i < quantas; ++i)
        impressoras.push_back({"GM" + std::to_string(semente) + "X" + std::to_string(i), i + 1,
                               s.Chance(50) ? Regra::Arredondamento : Regra::Truncamento, 1,
                               static_cast<int>(s.Entre(100, 5000)), static_cast<int>(s.Entre(100, 5000))});
    std::vector<Dia> dias;
    const std::chrono::sys_days inicio = std::chrono::year(2017) / 2 / 1;
    for (Impressora& p : impressoras) {
        // The reduction before the first day fixes the day's first COO.
        fonte.AdicionarReducao(p.serie, std::chrono::year_month_day(inicio - std::chrono::days(1)), p.crz++, p.coo,
                               Currency(), {}, {}, {}, p.idEcf);
        // Skips one COO after each reduction. A printer starting at 100 gives 100 to this
        // reduction and 102 to its first coupon; six coupons end at 107, which the day's reduction
        // receives, and the next day starts at 109.
        ++p.coo;
        const int n = static_cast<int>(s.Entre(3, 4));
        for (int k = 0; k < n; ++k) {
            Dia d;
            d.dia.dia = {p.serie, std::chrono::year_month_day(inicio + std::chrono::days(k))};
            d.dia.regra = p.regra;
            const int cupons = static_cast<int>(s.Entre(6, 14));
            for (int c = 0; c < cupons; ++c) {
                // About 6 coupons in 100 are cancelled whole ("C"). Their items stay in the table,
                // and Vendido tells them from sold ones.
                const int id = fonte.AdicionarDocumento({0, "CF", p.serie, ++p.coo, ++p.ccf, s.Chance(6) ? "C" : "E",
                                                         d.dia.dia.dia, Currency()});
                d.documentos.push_back(id);
                const int itens = static_cast<int>(s.Entre(1, 5));
                // The first item of the day's first coupon is weighed and light: the order by quantity meets it first.
                for (int i = 0; i < itens; ++i) {
                    const bool primeiro = c == 0 && i == 0;
                    const bool pesado = primeiro || s.Chance(35);
                    const Produto* produto = nullptr;
                    // Redraws until the product is of the chosen kind, so the number of draws
                    // varies, though not for a given seed.
                    do produto = &kProdutos[s.Entre(0, std::size(kProdutos) - 1)];
                    while (produto->pesado != pesado);
                    // In thousandths: the first item weighs 0.050 to 0.300, other weighed ones up
                    // to 2.500, and the rest are whole units, one in three cases of four and
                    // otherwise 2 to 5.
                    const std::int64_t qtde = primeiro       ? s.Entre(50, 300)
                                              : pesado       ? s.Entre(50, 2500)
                                              : s.Chance(75) ? 1000
                                                             : s.Entre(2, 5) * 1000;
                    const bool cancelado = s.Chance(5);
                    // Thousandths times ten-thousandths, brought to cents by 100000: 1500 * 119000
                    // / 100000 = 1785, or 17,85. The division drops fractions of a cent.
                    const std::int64_t bruto = qtde * produto->preco / 100000;  // cents, about
                    // At most a tenth of the line's value. The lower limit of 1 keeps the range
                    // valid when that tenth rounds down to 0.
                    const std::int64_t desconto =
                        !pesado && !cancelado && s.Chance(12) ? s.Entre(1, std::max<std::int64_t>(1, bruto / 10)) : 0;
                    const std::int64_t acrescimo = !pesado && !cancelado && s.Chance(4) ? s.Entre(1, 99) : 0;
                    fonte.AdicionarItem({0, id, Milesimos(qtde), Currency::FromCount(produto->preco),
                                         Centavos(acrescimo), Centavos(desconto), Centavos(bruto),
                                         cancelado ? "S" : "N", produto->id});
                }
            }
            // The totals are still zero; the second pass fills them through the id kept here.
            d.reducao = fonte.AdicionarReducao(p.serie, d.dia.dia.dia, p.crz++, p.coo, Currency(), {}, {}, {}, p.idEcf);
            ++p.coo;
            // A quarter of the days as sold; the others with one fault, some with two.
            if (s.Chance(75)) {
                // The second fault is drawn without regard to the first, so a day may have the
                // same one twice.
                d.falhas.push_back(static_cast<Falha>(s.Entre(0, kFalhas - 1)));
                if (s.Chance(15)) d.falhas.push_back(static_cast<Falha>(s.Entre(0, kFalhas - 1)));
            }
            dias.push_back(std::move(d));
        }
    }

    // Each reduction as the printer made it, from the items as sold.
    for (const Dia& d : dias) {
        // For this fault the reduction is worked out by the opposite rule while `d.dia.regra`
        // keeps the printer's own; the rows are left as they are.
        const bool outra = std::find(d.falhas.begin(), d.falhas.end(), Falha::OutraRegra) != d.falhas.end();
        const Resultado r = Verificar(fonte, Pedido{d.dia.dia, outra ? OutraRegra(d.dia.regra) : d.dia.regra, false});
        const Totais& t = r.totaisItens;
        // Net is gross less cancellations and discounts: 100, 10 and 5 give 85. Surcharges are
        // passed on their own and do not enter it.
        fonte.DefinirTotais(d.reducao, t[kCanc], t[kDesc], t[kAcres], t[kVB] - t[kCanc] - t[kDesc]);
    }

    // Then the tables' faults.
    std::vector<DiaDoMundo> mundo;
    for (Dia& d : dias) {
        std::vector<std::string> nomes;
        for (const Falha f : d.falhas) {
            // Draws one item among those that fit. With none it returns null without using up a
            // draw, and the fault then changes nothing.
            const auto uma = [&](const std::function<bool(const LinhaItem&)>& quais) -> LinhaItem* {
                const std::vector<LinhaItem*> v = ItensDo(fonte, d, quais);
                return v.empty() ? nullptr
                                 : v[static_cast<std::size_t>(s.Entre(0, static_cast<std::int64_t>(v.size()) - 1))];
            };
            LinhaItem* i = nullptr;
            switch (f) {
                case Falha::Preco:
                    // The price is tested for presence because an earlier fault of the same day
                    // may have emptied it.
                    if ((i = uma([&](const LinhaItem& l) { return Vendido(fonte, l) && l.valUn; })))
                        *i->valUn = *i->valUn + Centavos(s.Chance(50) ? s.Entre(1, 300) : -s.Entre(1, 50));
                    break;
                case Falha::PrecoDeCancelado:
                    // "Not sold" covers cancelled lines and also every line of a cancelled coupon.
                    if ((i = uma([&](const LinhaItem& l) { return !Vendido(fonte, l) && l.valUn; })))
                        *i->valUn = *i->valUn + Centavos(s.Entre(1, 300));
                    break;
                case Falha::PesoCinco:
                    // Needs a quantity of exactly 5, so 1,00 more on the price adds 5,00 to the
                    // line.
                    if ((i = uma([&](const LinhaItem& l) {
                             return Vendido(fonte, l) && l.valUn && l.qtde == Milesimos(5000);
                         })))
                        *i->valUn = *i->valUn + Centavos(100);
                    break;
                case Falha::DescontoPerdido:
                    // Only a discount above zero is taken, so that losing it changes the day. It
                    // becomes zero, not null, which is a fault of its own below.
                    if ((i = uma([](const LinhaItem& l) { return l.valDesconto && l.valDesconto->Count() > 0; })))
                        i->valDesconto = Currency();
                    break;
                case Falha::AcrescimoPerdido:
                    if ((i = uma([](const LinhaItem& l) { return l.valAcrecimo && l.valAcrecimo->Count() > 0; })))
                        i->valAcrecimo = Currency();
                    break;
                case Falha::DescontoAMais:
                    // The item may have had no discount before: zero passes the test, and only
                    // null is left out.
                    if ((i = uma([&](const LinhaItem& l) { return Vendido(fonte, l) && l.valDesconto; })))
                        *i->valDesconto = *i->valDesconto + Centavos(s.Entre(1, 50));
                    break;
                case Falha::CupomPerdido: {
                    // The list cannot be empty: a day starts with at least six coupons and has at
                    // most two faults.
                    const int doc = d.documentos[static_cast<std::size_t>(
                        s.Entre(0, static_cast<std::int64_t>(d.documentos.size()) - 1))];
                    // The items go with their coupon, so none is left pointing to a missing row,
                    // and the gap in the COO and CCF numbers remains.
                    std::erase_if(fonte.itens, [&](const LinhaItem& l) { return l.idMovimentacao == doc; });
                    std::erase_if(fonte.movimentacao,
                                  [&](const LinhaMovimentacao& m) { return m.idMovimentacao == doc; });
                    // Keeps a second fault of the day from choosing the coupon just erased.
                    std::erase(d.documentos, doc);
                    i = nullptr;
                    break;
                }
                // Already applied when the reduction was made, so no row changes here.
                case Falha::OutraRegra: break;
                case Falha::ValUnNulo:
                    // Any item with a price will do, sold or not, so this may fall on a cancelled
                    // line.
                    if ((i = uma([](const LinhaItem& l) { return l.valUn.has_value(); }))) i->valUn.reset();
                    break;
                case Falha::AcrescimoNulo:
                    if ((i = uma([](const LinhaItem& l) { return l.valAcrecimo.has_value(); }))) i->valAcrecimo.reset();
                    break;
                case Falha::DescontoNulo:
                    if ((i = uma([](const LinhaItem& l) { return l.valDesconto.has_value(); }))) i->valDesconto.reset();
                    break;
                case Falha::Quantidade:
                    // Weighed items are recognised by a fractional quantity: 1.250 counts 12500
                    // and leaves 2500, while 2.000 leaves 0 and is passed over. The quantity then
                    // grows by 0.001 to 0.200.
                    if ((i = uma([](const LinhaItem& l) { return l.qtde && l.qtde->Count() % 10000 != 0; })))
                        *i->qtde = *i->qtde + Milesimos(s.Entre(1, 200));
                    break;
                case Falha::QtdeNula:
                    if ((i = uma([](const LinhaItem& l) { return l.qtde.has_value(); }))) i->qtde.reset();
                    break;
            }
            // Gives, for example, "preço (item 42)". A name without an item means a lost coupon,
            // the other rule, or a fault that found no row to change.
            nomes.push_back(NomeDaFalha(f) + (i ? " (item " + std::to_string(i->idItem) + ")" : std::string()));
        }
        for (const std::string& n : nomes) d.dia.falha += (d.dia.falha.empty() ? "" : ", ") + n;
        mundo.push_back(d.dia);
    }
    return mundo;
}
