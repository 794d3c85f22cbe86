#include "Detalhes.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <unordered_map>

#include "DetalhesEmPartes.h"
#include "Erro.h"
#include "TextosDosDetalhes.h"

namespace {

// The differing totals that `soma` added to the items would make agree.
std::vector<Total> Conferiria(const Detalhes& d, const Totais& soma) {
    // A total that already agrees is never listed, even when soma adds zero to it. With
    // differences of 5.00 in net sales and 0 in discounts, a soma of 5.00 and 0 yields net sales
    // alone.
    std::vector<Total> t;
    for (int k = 0; k < kTotais; ++k) {
        const Total tk = static_cast<Total>(k);
        if (d.Diferenca(tk) != Currency() && soma[k] == d.Diferenca(tk)) t.push_back(tk);
    }
    return t;
}

// A fact whose amounts are known: what it would add to each item total.
struct Causa {
    CausaLida::Tipo tipo;
    std::size_t indice = 0;
    Totais valor{};
    std::vector<std::int64_t> ccfs{};
    // For a group, how many of its facts add to each total: with fewer than two it names no more
    // than its one fact does.
    std::array<int, kTotais> contribuem{};
    // Another way of counting a row (its stored subtotal), not a fault of the data to put right: it
    // takes no part in a reading of all the totals at once.
    bool outraContagem = false;

    // All facts of one kind together: never paired, as it holds the others of its kind.
    bool Grupo() const { return CausaLida{tipo}.Grupo(); }
    CausaLida Lida(Total k) const { return {tipo, indice, valor[k]}; }
};

// Adds one fact to its group. The count is kept apart from the sum because amounts can cancel out:
// 2.00 and -2.00 leave the sum at zero but count as two contributions.
void Contar(Causa& grupo, const Totais& valor) {
    for (int k = 0; k < kTotais; ++k) {
        grupo.valor[k] += valor[k];
        if (valor[k] != Currency()) ++grupo.contribuem[k];
    }
}

std::vector<Causa> Causas(const Detalhes& d) {
    using Tipo = CausaLida::Tipo;
    std::vector<Causa> causas;
    for (std::size_t i = 0; i < d.fora.size(); ++i) {
        const DocumentoFora& f = d.fora[i];
        causas.push_back({Tipo::DocumentoFora, i, f.soma,
                          f.ccf ? std::vector<std::int64_t>{f.ccf} : std::vector<std::int64_t>{}});
    }
    if (d.fora.size() > 2) {
        Causa todos{Tipo::DocumentosFora};
        for (const DocumentoFora& f : d.fora) {
            Contar(todos, f.soma);
            if (f.ccf) todos.ccfs.push_back(f.ccf);
        }
        causas.push_back(std::move(todos));
    }
    for (std::size_t i = 0; i < d.subtotais.size(); ++i)
        causas.push_back({Tipo::Subtotal, i, d.subtotais[i].efeito, {d.subtotais[i].ccf}, {}, true});
    for (std::size_t i = 0; i < d.precos.size(); ++i)
        causas.push_back({Tipo::Preco, i, d.precos[i].efeito, {d.precos[i].ccf}});
    if (d.precos.size() > 2) {
        Causa todos{Tipo::Precos};
        for (const PrecoForaDoPadrao& p : d.precos) {
            Contar(todos, p.efeito);
            todos.ccfs.push_back(p.ccf);
        }
        causas.push_back(std::move(todos));
    }
    if (d.subtotais.size() > 2) {
        Causa todos{Tipo::Subtotais};
        for (const SubtotalDivergente& s : d.subtotais) {
            Contar(todos, s.efeito);
            todos.ccfs.push_back(s.ccf);
        }
        causas.push_back(std::move(todos));
    }
    return causas;
}

// One reading of every differing total at once: facts whose amounts the data gives (rows off their
// usual price, documents left out of the selection), with what then remains of discounts and
// surcharges read as a discount and a surcharge the item rows lack (or hold too many of). It holds
// when it makes all five totals agree: a surcharge moves gross sales, surcharges and net sales by
// its amount, a discount discounts and net sales.
struct Conjunta {
    std::vector<const Causa*> fatos;
    Currency desconto, acrescimo;
};

// Of the facts tried together, the first this many; every set of them, the smallest first.
constexpr std::size_t kFatosJuntos = 12;

std::optional<Conjunta> ExplicarJuntos(const Detalhes& d, const std::vector<Causa>& causas) {
    std::vector<const Causa*> fatos;
    for (const Causa& c : causas)
        if (!c.Grupo() && !c.outraContagem && c.valor != Totais{} && fatos.size() < kFatosJuntos) fatos.push_back(&c);
    const std::size_t n = fatos.size();
    for (std::size_t tamanho = 0; tamanho <= n; ++tamanho) {
        std::vector<bool> escolha(n, false);
        std::fill(escolha.begin(), escolha.begin() + static_cast<std::ptrdiff_t>(tamanho), true);
        do {
            Totais resto;
            for (int k = 0; k < kTotais; ++k) resto[k] = d.Diferenca(static_cast<Total>(k));
            Conjunta c;
            for (std::size_t i = 0; i < n; ++i) {
                if (!escolha[i]) continue;
                c.fatos.push_back(fatos[i]);
                for (int k = 0; k < kTotais; ++k) resto[k] = resto[k] - fatos[i]->valor[k];
            }
            c.acrescimo = resto[kAcres];
            c.desconto = resto[kDesc];
            if (resto[kCanc] == Currency() && resto[kVB] == c.acrescimo && resto[kLiquido] == c.acrescimo - c.desconto)
                return c;
        } while (std::prev_permutation(escolha.begin(), escolha.end()));
    }
    return std::nullopt;
}

// What the reading adds to total k, each with its amount: its facts, then the surcharge and the
// discount; `soFatos` tells that the facts alone are named.
struct Parcelas {
    std::vector<CausaLida> itens;
    bool soFatos = true;
};
Parcelas ParcelasDe(const Conjunta& c, Total k) {
    Parcelas p;
    for (const Causa* f : c.fatos)
        if (f->valor[k] != Currency()) p.itens.push_back(f->Lida(k));
    const auto perdido = [&](CausaLida::Tipo tipo, Currency valor, Currency soma) {
        if (valor == Currency()) return;
        p.itens.push_back({tipo, 0, soma, valor});
        p.soFatos = false;
    };
    if (k == kVB || k == kAcres || k == kLiquido) perdido(CausaLida::Tipo::AcrescimoPerdido, c.acrescimo, c.acrescimo);
    if (k == kDesc) perdido(CausaLida::Tipo::DescontoPerdido, c.desconto, c.desconto);
    if (k == kLiquido) perdido(CausaLida::Tipo::DescontoPerdido, c.desconto, Currency() - c.desconto);
    return p;
}

void Ler(Detalhes& d) {
    d.leituras.clear();
    bool todos = true, todosNaOutra = true;
    for (int k = 0; k < kTotais; ++k) {
        todos = todos && Comparar(d.totaisReducao[k], d.totaisItens[k]) == Veredito::Igual;
        todosNaOutra = todosNaOutra && d.ConfereNaOutraRegra(static_cast<Total>(k));
    }
    if (d.dadosMudaram) d.leituras.push_back({LeituraDoDia::Tipo::DadosMudaram});
    if (todos) {
        d.leituras.push_back({LeituraDoDia::Tipo::TodosConferem});
        return;
    }
    if (todosNaOutra) {
        d.leituras.push_back({LeituraDoDia::Tipo::TodosNaOutraRegra});
        return;
    }

    const std::vector<Causa> causas = Causas(d);
    const std::optional<Conjunta> juntos = ExplicarJuntos(d, causas);
    std::set<std::int64_t> citados;
    if (juntos)
        for (const Causa* f : juntos->fatos) citados.insert(f->ccfs.begin(), f->ccfs.end());
    for (int k = 0; k < kTotais; ++k) {
        const Total tk = static_cast<Total>(k);
        const Currency dif = d.Diferenca(tk);
        if (Comparar(d.totaisReducao[k], d.totaisItens[k]) == Veredito::Igual) continue;
        LeituraDoDia l{LeituraDoDia::Tipo::Total, tk, dif};
        // The reading of all five, where this total takes more than one fact of it or a lost
        // discount or surcharge: each amount, adding up to the difference. One fact alone is read
        // below, with the other facts of the same amount.
        if (Parcelas p = juntos ? ParcelasDe(*juntos, tk) : Parcelas{}; p.itens.size() > 1 || !p.soFatos) {
            l.juntas = std::move(p.itens);
            d.leituras.push_back(std::move(l));
            continue;
        }

        std::vector<const Causa*> unicas;
        for (const Causa& c : causas)
            if (c.valor[k] == dif && (!c.Grupo() || c.contribuem[k] > 1)) unicas.push_back(&c);
        for (std::size_t i = 0; i < unicas.size() && i < kMaximoDeCausas; ++i) {
            l.unicas.push_back(unicas[i]->Lida(tk));
            citados.insert(unicas[i]->ccfs.begin(), unicas[i]->ccfs.end());
        }
        if (unicas.size() > kMaximoDeCausas) l.outrasUnicas = unicas.size() - kMaximoDeCausas;
        bool explicado = !unicas.empty();

        if (!explicado) {
            // Two causes that add up to the difference, found through the amounts seen so far.
            std::unordered_map<std::int64_t, std::size_t> vistas;
            for (std::size_t j = 0; j < causas.size() && l.pares.size() < kMaximoDeCausas; ++j) {
                const Currency v = causas[j].valor[k];
                if (v == Currency() || causas[j].Grupo()) continue;
                const auto par = vistas.find((dif - v).Count());
                if (par != vistas.end()) {
                    const Causa& a = causas[par->second];
                    const Causa& b = causas[j];
                    l.pares.emplace_back(a.Lida(tk), b.Lida(tk));
                    citados.insert(a.ccfs.begin(), a.ccfs.end());
                    citados.insert(b.ccfs.begin(), b.ccfs.end());
                }
                vistas.emplace(v.Count(), j);
            }
            explicado = !l.pares.empty();
        }

        if (d.ConfereNaOutraRegra(tk)) {
            l.confereNaOutraRegra = true;
            explicado = true;
        }

        if (dif > Currency() && !d.faltando.empty()) {
            for (const CupomFaltando& f : d.faltando) citados.insert(f.ccf);
            l.faltando = true;
            explicado = true;
        }

        l.semCausa = !explicado;
        d.leituras.push_back(std::move(l));
    }
    if (juntos && (juntos->desconto != Currency() || juntos->acrescimo != Currency())) {
        LeituraDoDia l{LeituraDoDia::Tipo::DeQueItens};
        l.desconto = juntos->desconto != Currency();
        l.acrescimo = juntos->acrescimo != Currency();
        d.leituras.push_back(std::move(l));
    }
    for (CupomDetalhado& c : d.cupons) c.citado = citados.count(c.ccf) > 0;
}

// The most frequent of a product's unit prices, the row's own left out, where more than half of
// the other rows hold it: `maiores` holds the product's three most frequent prices.
struct Contagem {
    Currency valUn;
    std::int64_t linhas = 0;
};
struct PrecosDoProduto {
    // Counts all rows of the product, including those at prices that did not make it into maiores;
    // the majority test depends on that.
    std::int64_t linhas = 0;
    std::array<Contagem, 3> maiores{};
};

// Takes the row's own price out of the count, so that a wrong price does not vote for itself. With
// three rows at 5.00 and one at 9.00, the row at 9.00 has three others, all at 5.00, and 3 * 2 > 3
// makes 5.00 usual. Pass no price when the row is not among those counted.
std::optional<PrecoHabitual> Habitual(const PrecosDoProduto& p, std::optional<Currency> proprio, bool doDia) {
    std::array<Contagem, 3> c = p.maiores;
    const std::int64_t outras = p.linhas - (proprio ? 1 : 0);
    if (proprio)
        for (Contagem& x : c)
            if (x.linhas > 0 && x.valUn == *proprio) --x.linhas;
    // Taking one row away can change the order. With two rows at 5.00 and two at 9.00, a row at
    // 5.00 leaves counts of 1 and 2, so 9.00 comes first and wins with 2 * 2 > 3.
    std::sort(c.begin(), c.end(), [](const Contagem& a, const Contagem& b) { return a.linhas > b.linhas; });
    // Exactly half is not enough: two rows at each of two prices, with none left out, give 2 * 2
    // <= 4 and no usual price. A product with no rows ends here too.
    if (c[0].linhas * 2 <= outras || c[0].linhas == c[1].linhas) return std::nullopt;
    return PrecoHabitual{c[0].valUn, outras, doDia};
}

// Each product's rows and three most frequent prices, from the prices grouped.
std::unordered_map<std::int64_t, PrecosDoProduto> ContarPrecos(const std::vector<PrecoVisto>& vistos) {
    std::unordered_map<std::int64_t, PrecosDoProduto> produtos;
    for (std::size_t i = 0; i < vistos.size();) {
        const std::int64_t produto = vistos[i].idProduto;
        PrecosDoProduto& p = produtos[produto];
        // By price within the product, so that of prices as frequent the lowest come first.
        for (; i < vistos.size() && vistos[i].idProduto == produto; ++i) {
            Contagem x{vistos[i].valUn, vistos[i].linhas};
            p.linhas += x.linhas;
            for (Contagem& m : p.maiores)
                if (x.linhas > m.linhas) std::swap(x, m);
        }
    }
    return produtos;
}

// Up to this many rows off their usual price are named, each with what its usual price would add.
constexpr std::size_t kMaximoDePrecos = 40;

// `vistos`: the unit prices of the day's rows, grouped.
void AcharPrecosForaDoPadrao(ValoresDeItens& fonte, Detalhes& d, const std::vector<PrecoVisto>& vistos) {
    const std::unordered_map<std::int64_t, PrecosDoProduto> doDia = ContarPrecos(vistos);
    std::vector<std::int64_t> poucos;
    for (const auto& [produto, p] : doDia)
        if (p.linhas - 1 < 3) poucos.push_back(produto);
    std::sort(poucos.begin(), poucos.end());
    // Products with too few rows of their own that day take their usual price from the days before.
    std::unordered_map<std::int64_t, PrecosDoProduto> antes;
    if (!poucos.empty() && d.faixa.cooInicial > 0)
        antes = ContarPrecos(detalhes::Agrupados(fonte.PrecosAnteriores(d.dia.serie, d.dia.dia, kDiasDePrecos,
                                                                        d.faixa.cooInicial, poucos)));
    const auto habitual = [&](std::int64_t produto, std::optional<Currency> proprio) -> std::optional<PrecoHabitual> {
        const PrecosDoProduto& p = doDia.at(produto);
        if (p.linhas - (proprio ? 1 : 0) >= 3) return Habitual(p, proprio, true);
        const auto a = antes.find(produto);
        if (a == antes.end() || a->second.linhas < 3) return std::nullopt;
        return Habitual(a->second, std::nullopt, false);
    };
    for (const auto& [produto, p] : doDia)
        if (const auto h = habitual(produto, std::nullopt)) d.habituais.emplace(produto, *h);
    // Each row's values as it is and at its usual price, all in one read.
    std::vector<ItemComTrocas> trocas;
    for (const LinhaDoDia& l : d.linhas) {
        const std::optional<Currency>& valUn = l.Coluna(ColunaItem::valUn);
        if (!valUn || d.precos.size() == kMaximoDePrecos) continue;
        const std::optional<PrecoHabitual> h = habitual(l.idProduto, valUn);
        if (!h || h->valUn == *valUn) continue;
        d.precos.push_back({l.idItem, l.ccf, l.coo, l.idProduto, l.Cancelada(), *valUn, *h, {}});
        trocas.push_back({IdItem{l.idItem}, {}});
        trocas.push_back({IdItem{l.idItem}, {{ColunaItem::valUn, h->valUn}}});
    }
    const std::vector<ValoresDoItem> valores = fonte.ValoresDosItens(trocas);
    for (std::size_t i = 0; i < d.precos.size(); ++i) {
        const ValoresDoItem &agora = valores[2 * i], &depois = valores[2 * i + 1];
        for (int k = 0; k < kTotais; ++k)
            d.precos[i].efeito[k] = DuasCasas(depois[k], d.regra) - DuasCasas(agora[k], d.regra);
    }
}

}  // namespace

Detalhes ExplicarDia(FonteDeVendas& fonte, const Resultado& r, bool doPlano) {
    return ExplicarDia(std::vector<FonteDeVendas*>{&fonte}, r, doPlano);
}

Detalhes ExplicarDia(const std::vector<FonteDeVendas*>& fontes, const Resultado& r, bool doPlano) {
    if (!r.reducao) throw Erro(kNenhumaReducaoVerificada);
    FonteDeVendas& fonte = *fontes.front();
    Detalhes d;
    d.dia = r.dia;
    d.regra = r.regra;
    d.crz = r.reducao->crz;
    d.faixa = r.Faixa();
    d.totaisReducao = r.totaisReducao;

    const std::vector<PrecoVisto> precos = detalhes::LerEmPartes(fontes, d, doPlano);

    // Both passes of the missing coupons over the coupons in order: the items' pass sees the
    // coupons that have items, the coupon list every one.
    Lacunas lacunasItens, lacunasCupons;
    std::set<std::int64_t> ccfsSelecionados;
    for (const CupomDetalhado& c : d.cupons) {
        ccfsSelecionados.insert(c.ccf);
        if (const auto f = lacunasCupons.Seguinte(c.ccf)) d.faltandoCupons.push_back(*f);
        if (c.itens == 0) continue;
        if (const auto f = lacunasItens.Seguinte(c.ccf)) d.faltandoItens.push_back(*f);
    }
    // Of the documents left out under one CCF, the first read names why.
    std::map<std::int64_t, const DocumentoFora*> ccfsFora;
    for (const DocumentoFora& f : d.fora) {
        if (!f.ccf) continue;
        const DocumentoFora*& primeiro = ccfsFora[f.ccf];
        if (!primeiro || f.idMovimentacao < primeiro->idMovimentacao) primeiro = &f;
    }
    std::map<std::int64_t, CupomFaltando> faltando;
    for (std::int64_t ccf : d.faltandoItens) faltando[ccf].passoItens = true;
    for (std::int64_t ccf : d.faltandoCupons) faltando[ccf].passoCupons = true;
    for (auto& [ccf, f] : faltando) {
        f.ccf = ccf;
        if (ccfsSelecionados.count(ccf)) {
            f.situacao = CupomFaltando::Situacao::SemItens;
        } else if (const auto fora = ccfsFora.find(ccf); fora != ccfsFora.end()) {
            f.situacao = CupomFaltando::Situacao::ForaDaSelecao;
            f.documento = *fora->second;
        }
        d.faltando.push_back(f);
    }

    for (const CupomDetalhado& c : d.cupons) {
        Somar(d.totaisItens, c.totais);
        Somar(d.totaisOutraRegra, c.totaisOutraRegra);
    }
    d.dadosMudaram = r.itensCompletos && d.totaisItens != r.totaisItens;

    std::sort(d.fora.begin(), d.fora.end(), [](const DocumentoFora& a, const DocumentoFora& b) {
        return a.coo != b.coo ? a.coo < b.coo : a.idMovimentacao < b.idMovimentacao;
    });
    for (DocumentoFora& f : d.fora) {
        Somar(d.somaFora, f.soma);
        f.conferiria = Conferiria(d, f.soma);
    }
    d.foraConferiria = Conferiria(d, d.somaFora);

    AcharPrecosForaDoPadrao(fonte, d, precos);
    // A plan takes the facts, not their readings.
    if (!doPlano) Ler(d);
    return d;
}
