#include "DetalhesEmPartes.h"

#include <algorithm>
#include <optional>
#include <type_traits>

#include "EmPartes.h"

namespace detalhes {

namespace {

bool AntesNoPreco(const PrecoVisto& a, const PrecoVisto& b) {
    return std::pair(a.idProduto, a.valUn) < std::pair(b.idProduto, b.valUn);
}

}  // namespace

// Sorted side by side, not counted in a map per product, as a day may hold a price of its own on every row.
std::vector<PrecoVisto> Agrupados(std::vector<PrecoVisto> vistos) {
    if (!std::is_sorted(vistos.begin(), vistos.end(), AntesNoPreco))
        std::sort(vistos.begin(), vistos.end(), AntesNoPreco);
    // In place: the first of each pair's run takes the rows of the others.
    std::size_t n = 0;
    for (std::size_t i = 0; i < vistos.size(); ++i) {
        if (n > 0 && vistos[n - 1].idProduto == vistos[i].idProduto && vistos[n - 1].valUn == vistos[i].valUn)
            vistos[n - 1].linhas += vistos[i].linhas;
        else vistos[n++] = vistos[i];
    }
    vistos.resize(n);
    return vistos;
}

namespace {

// The unit prices of a part's rows, grouped.
std::vector<PrecoVisto> PrecosDasLinhas(const std::vector<LinhaDoDia>& linhas) {
    std::vector<PrecoVisto> vistos;
    vistos.reserve(linhas.size());
    for (const LinhaDoDia& l : linhas)
        if (const std::optional<Currency>& valUn = l.Coluna(ColunaItem::valUn))
            vistos.push_back({l.idProduto, *valUn, 1});
    return Agrupados(std::move(vistos));
}

// What one part of the range's documents gives, in the order it was read: its coupons, each with
// its item rows and divergent subtotals, its documents left out of the selection, and its share
// of the mark.
struct Parte {
    std::vector<CupomDetalhado> cupons;
    // Where each coupon's rows and subtotals start in linhas and subtotais.
    std::vector<std::size_t> inicioLinhas, inicioSubtotais;
    std::vector<LinhaDoDia> linhas;
    std::vector<SubtotalDivergente> subtotais;
    std::vector<DocumentoFora> fora;
    // The unit prices of its rows, grouped.
    std::vector<PrecoVisto> precos;
    ParteDaMarca marca;
};

// `docs`: the day's documents (AbrirDocumentos), or as a plan reads them (AbrirDocumentosDoPlano).
template <class Cursor>
Parte LerParte(Cursor& docs, Regra regra) {
    constexpr bool doPlano = std::is_same_v<Cursor, CursorDoPlano>;
    const Regra outra = OutraRegra(regra);
    Parte p;
    std::int64_t documento = -1;
    // Whether the selected document being read is completed ("E").
    bool emitido = false;
    // A document's items come in no promised order: each document's rows and divergent subtotals
    // are put by item once it is read, as the rules read them.
    std::size_t inicioLinhas = 0, inicioSubtotais = 0;
    const auto ordenarDocumento = [&] {
        const auto porItem = [](const auto& a, const auto& b) { return a.idItem < b.idItem; };
        const auto linhas = p.linhas.begin() + static_cast<std::ptrdiff_t>(inicioLinhas);
        if (!std::is_sorted(linhas, p.linhas.end(), porItem)) std::stable_sort(linhas, p.linhas.end(), porItem);
        const auto subtotais = p.subtotais.begin() + static_cast<std::ptrdiff_t>(inicioSubtotais);
        if (!std::is_sorted(subtotais, p.subtotais.end(), porItem))
            std::stable_sort(subtotais, p.subtotais.end(), porItem);
        inicioLinhas = p.linhas.size();
        inicioSubtotais = p.subtotais.size();
    };
    while (docs.Proxima()) {
        if constexpr (doPlano)
            if (const std::optional<std::uint32_t> m = docs.Marca()) p.marca.Contar(*m);
        const bool novo = docs.IdMovimentacao() != documento;
        documento = docs.IdMovimentacao();
        const bool selecionado = docs.Selecionado();
        if (novo) {
            ordenarDocumento();
            if (selecionado) {
                CupomDetalhado c;
                c.idMovimentacao = documento;
                c.ccf = docs.Ccf();
                c.coo = docs.Coo();
                const std::optional<std::string> estado = docs.Estado();
                c.estado = estado.value_or("");
                emitido = estado == std::optional<std::string>("E");
                p.cupons.push_back(std::move(c));
                p.inicioLinhas.push_back(p.linhas.size());
                p.inicioSubtotais.push_back(p.subtotais.size());
            } else {
                DocumentoFora f;
                f.idMovimentacao = documento;
                f.ccf = docs.Ccf();
                f.coo = docs.Coo();
                f.tpNota = docs.TipoNota();
                f.estado = docs.Estado();
                f.foraPeloTipo = !docs.TipoSelecionado();
                f.foraPeloEstado = !docs.EstadoSelecionado();
                p.fora.push_back(std::move(f));
            }
        }
        if (!docs.TemItem()) continue;
        Totais valores{}, valoresOutra{};
        for (int k = 0; k < kTotais; ++k) {
            ValorDaLinha v(docs, static_cast<Total>(k));
            valores[k] = v.DuasCasas(regra);
            if (selecionado) valoresOutra[k] = v.DuasCasas(outra);
        }
        if (!selecionado) {
            DocumentoFora& f = p.fora.back();
            ++f.itens;
            Somar(f.soma, valores);
            continue;
        }
        // The document's columns as its first row gave them to its coupon.
        CupomDetalhado& c = p.cupons.back();
        LinhaDoDia linha;
        linha.idItem = docs.IdItem().valor;
        linha.idMovimentacao = documento;
        linha.ccf = c.ccf;
        linha.coo = c.coo;
        linha.idProduto = docs.IdProduto();
        linha.qtde = docs.Quantidade();
        for (ColunaItem k : {ColunaItem::valUn, ColunaItem::valDesconto, ColunaItem::valAcrecimo})
            linha.colunas[static_cast<int>(k)] = docs.Coluna(k);
        const std::optional<std::string> cancelado = docs.Cancelado();
        linha.cancelado = cancelado == "S" ? 'S' : cancelado == "N" ? 'N' : '\0';
        linha.emitido = emitido;
        p.linhas.push_back(std::move(linha));
        ++c.itens;
        Somar(c.totais, valores);
        Somar(c.totaisOutraRegra, valoresOutra);
        if constexpr (!doPlano) {
            const std::optional<Currency> subTotal = docs.SubTotal();
            const std::optional<double> valorDoItem = docs.ValorDoItem();
            if (subTotal && valorDoItem) {
                const Currency calculado = DuasCasas(*valorDoItem, regra);
                if (*subTotal != calculado) {
                    SubtotalDivergente s{p.linhas.back().idItem, documento, c.ccf, c.coo, *subTotal, calculado, {}};
                    const Currency dif = s.Diferenca();
                    s.efeito[kVB] = dif;
                    const char conta = docs.ContaComo();
                    if (conta == 'C') s.efeito[kCanc] = dif;
                    if (conta == 'V') s.efeito[kLiquido] = dif;
                    p.subtotais.push_back(s);
                }
            }
        }
    }
    ordenarDocumento();
    p.precos = PrecosDasLinhas(p.linhas);
    return p;
}

// The parts' coupons put together by CCF and document, as one read of the whole range orders
// them, each with its rows and subtotals; the parts' documents left out and marks after them.
void Juntar(std::vector<Parte>& partes, Detalhes& d, ParteDaMarca& marca, std::vector<PrecoVisto>& precos) {
    std::size_t linhas = 0, cupons = 0;
    for (const Parte& p : partes) {
        linhas += p.linhas.size();
        cupons += p.cupons.size();
    }
    d.linhas.reserve(linhas);
    d.cupons.reserve(cupons);
    std::vector<std::size_t> proximo(partes.size(), 0);
    const auto chave = [&](std::size_t k) {
        const CupomDetalhado& c = partes[k].cupons[proximo[k]];
        return std::pair(c.ccf, c.idMovimentacao);
    };
    // The coupons from `de` up to `ate` of a part, with their stretches of its vectors, moved to the
    // ends of the day's.
    const auto mover = [&](Parte& p, std::size_t de, std::size_t ate) {
        const auto trecho = [&](auto& origem, const std::vector<std::size_t>& inicios, auto& destino) {
            const auto inicio = origem.begin() + static_cast<std::ptrdiff_t>(inicios[de]);
            const auto fim =
                ate < inicios.size() ? origem.begin() + static_cast<std::ptrdiff_t>(inicios[ate]) : origem.end();
            destino.insert(destino.end(), std::make_move_iterator(inicio), std::make_move_iterator(fim));
        };
        trecho(p.linhas, p.inicioLinhas, d.linhas);
        trecho(p.subtotais, p.inicioSubtotais, d.subtotais);
        d.cupons.insert(d.cupons.end(), std::make_move_iterator(p.cupons.begin() + static_cast<std::ptrdiff_t>(de)),
                        std::make_move_iterator(p.cupons.begin() + static_cast<std::ptrdiff_t>(ate)));
    };
    for (;;) {
        std::optional<std::size_t> escolhida, seguinte;
        for (std::size_t k = 0; k < partes.size(); ++k) {
            if (proximo[k] == partes[k].cupons.size()) continue;
            if (!escolhida || chave(k) < chave(*escolhida)) {
                seguinte = escolhida;
                escolhida = k;
            } else if (!seguinte || chave(k) < chave(*seguinte)) {
                seguinte = k;
            }
        }
        if (!escolhida) break;
        // The part's coupons before the next part's first go together.
        Parte& p = partes[*escolhida];
        const std::size_t de = proximo[*escolhida];
        std::size_t& ate = proximo[*escolhida];
        do {
            ++ate;
        } while (ate < p.cupons.size() && (!seguinte || chave(*escolhida) < chave(*seguinte)));
        mover(p, de, ate);
        // A part taken whole goes, so that the day's rows and the parts' are not all held at once.
        if (ate == p.cupons.size()) std::vector<LinhaDoDia>().swap(p.linhas);
    }
    std::size_t todos = 0;
    for (Parte& p : partes) {
        d.fora.insert(d.fora.end(), std::make_move_iterator(p.fora.begin()), std::make_move_iterator(p.fora.end()));
        marca += p.marca;
        todos += p.precos.size();
    }
    // The parts' grouped prices, each sorted, merged in place and grouped again.
    std::vector<PrecoVisto> juntos;
    juntos.reserve(todos);
    for (Parte& p : partes) {
        const std::size_t meio = juntos.size();
        juntos.insert(juntos.end(), p.precos.begin(), p.precos.end());
        std::vector<PrecoVisto>().swap(p.precos);
        std::inplace_merge(juntos.begin(), juntos.begin() + static_cast<std::ptrdiff_t>(meio), juntos.end(),
                           AntesNoPreco);
    }
    precos = Agrupados(std::move(juntos));
}

}  // namespace

std::vector<PrecoVisto> LerEmPartes(const std::vector<FonteDeVendas*>& fontes, Detalhes& d, bool doPlano) {
    // Each part of the range on a source of its own.
    const std::vector<FaixaCoo> faixas = PartesDaFaixa(d.faixa, fontes.size());
    std::vector<Parte> partes(faixas.size());
    FazerEmPartes(faixas.size(), [&](std::size_t k) {
        partes[k] = doPlano ? LerParte(fontes[k]->AbrirDocumentosDoPlano(d.dia.serie, faixas[k]), d.regra)
                            : LerParte(fontes[k]->AbrirDocumentos(d.dia.serie, faixas[k]), d.regra);
    });
    ParteDaMarca marca;
    std::vector<PrecoVisto> precos;
    Juntar(partes, d, marca, precos);
    if (doPlano) d.marca = TextoDaMarca(marca);
    return precos;
}

}  // namespace detalhes

// Parts of the range smaller than this many COOs are not worth a connection of their own.
constexpr int kCoosPorParte = 1000;

std::vector<FaixaCoo> PartesDaFaixa(FaixaCoo faixa, std::size_t partes) {
    const std::int64_t coos = std::int64_t{faixa.cooFinal} - faixa.cooInicial + 1;
    const std::int64_t n = std::clamp<std::int64_t>(coos / kCoosPorParte, 1, static_cast<std::int64_t>(partes));
    std::vector<FaixaCoo> v;
    for (std::int64_t i = 0; i < n; ++i)
        v.push_back({static_cast<int>(faixa.cooInicial + coos * i / n),
                     static_cast<int>(faixa.cooInicial + coos * (i + 1) / n - 1)});
    return v;
}

std::size_t FontesUteis(FaixaCoo faixa) { return PartesDaFaixa(faixa, kFontesDoDia).size(); }
