#include "Detalhes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <set>
#include <unordered_map>

#include "Correcao.h"
#include "EmPartes.h"
#include "Erro.h"
#include "Relatorio.h"

namespace {

std::string Valor(Currency c) { return DecimalExato(c, ','); }

Currency Modulo(Currency c) { return c < Currency() ? Currency() - c : c; }

std::string Maiuscula(std::string s) {
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

std::string Motivo(const std::string& tpNota, const std::optional<std::string>& estado, bool tipoOk, bool estadoOk) {
    std::string m;
    if (!tipoOk) m = "tipo " + tpNota;
    if (!estadoOk) m += (m.empty() ? "" : "; ") + (estado ? "estado " + *estado : std::string("estado nulo"));
    return m;
}

Totais Somar(const Totais& a, const Totais& b) {
    Totais s;
    for (int k = 0; k < kTotais; ++k) s[k] = a[k] + b[k];
    return s;
}

// The differing totals that `soma` added to the items would make agree.
std::vector<Total> Conferiria(const Detalhes& d, const Totais& soma) {
    std::vector<Total> t;
    for (int k = 0; k < kTotais; ++k) {
        const Total tk = static_cast<Total>(k);
        if (d.Diferenca(tk) != Currency() && soma[k] == d.Diferenca(tk)) t.push_back(tk);
    }
    return t;
}

// A fact whose amounts are known: what it would add to each item total.
struct Causa {
    std::string nome;
    Totais valor{};
    std::vector<std::int64_t> ccfs;
    // All facts of one kind together: never paired, as it holds the others of its kind.
    bool grupo = false;
    // For a group, how many of its facts add to each total: with fewer than two it names no more
    // than its one fact does.
    std::array<int, kTotais> contribuem{};
    // Another way of counting a row (its stored subtotal), not a fault of the data to put right: it
    // takes no part in a reading of all the totals at once.
    bool outraContagem = false;
};

void Contar(Causa& grupo, const Totais& valor) {
    for (int k = 0; k < kTotais; ++k) {
        grupo.valor[k] += valor[k];
        if (valor[k] != Currency()) ++grupo.contribuem[k];
    }
}

std::string Soma(const Causa& c) { return c.grupo ? " somam " : " soma "; }
std::string ComEle(const Causa& c) { return c.grupo ? ": com eles, " : ": com ele, "; }

std::vector<Causa> Causas(const Detalhes& d) {
    std::vector<Causa> causas;
    for (const DocumentoFora& f : d.fora) {
        std::string nome = "o documento COO " + std::to_string(f.coo);
        if (f.ccf) nome += " (CCF " + std::to_string(f.ccf) + ")";
        nome += ", fora da seleção por " + f.motivo + ",";
        causas.push_back({nome, f.soma, f.ccf ? std::vector<std::int64_t>{f.ccf} : std::vector<std::int64_t>{}});
    }
    if (d.fora.size() > 2) {
        Causa todos{"os " + std::to_string(d.fora.size()) + " documentos fora da seleção juntos", {}, {}, true};
        for (const DocumentoFora& f : d.fora) {
            Contar(todos, f.soma);
            if (f.ccf) todos.ccfs.push_back(f.ccf);
        }
        causas.push_back(std::move(todos));
    }
    for (const SubtotalDivergente& s : d.subtotais)
        causas.push_back({"o item " + std::to_string(s.idItem) + " do cupom CCF " + std::to_string(s.ccf) +
                              ", contado pelo subtotal gravado (" + Valor(s.subTotal) + " em vez de " +
                              Valor(s.calculado) + "),",
                          s.efeito,
                          {s.ccf},
                          false,
                          {},
                          true});
    for (const PrecoForaDoPadrao& p : d.precos)
        causas.push_back({"o item " + std::to_string(p.idItem) + " do cupom CCF " + std::to_string(p.ccf) +
                              " pelo preço habitual do produto " + std::to_string(p.idProduto) + " (" +
                              Valor(p.habitual.valUn) + " em vez de " + Valor(p.valUn) + ")",
                          p.efeito,
                          {p.ccf}});
    if (d.precos.size() > 2) {
        Causa todos{"os " + std::to_string(d.precos.size()) + " itens fora do preço habitual juntos", {}, {}, true};
        for (const PrecoForaDoPadrao& p : d.precos) {
            Contar(todos, p.efeito);
            todos.ccfs.push_back(p.ccf);
        }
        causas.push_back(std::move(todos));
    }
    if (d.subtotais.size() > 2) {
        Causa todos{"os " + std::to_string(d.subtotais.size()) + " itens contados pelos subtotais gravados juntos", {}, {}, true};
        for (const SubtotalDivergente& s : d.subtotais) {
            Contar(todos, s.efeito);
            todos.ccfs.push_back(s.ccf);
        }
        causas.push_back(std::move(todos));
    }
    return causas;
}

const char* Situacao(const CupomFaltando& f) {
    switch (f.situacao) {
        case CupomFaltando::Situacao::ForaDaBase: return "não está na base";
        case CupomFaltando::Situacao::SemItens: return "não tem itens";
        case CupomFaltando::Situacao::ForaDaSelecao: return "está fora da seleção";
    }
    return "";
}

std::string FatoDoFaltando(const CupomFaltando& f) {
    std::string t = "o cupom CCF " + std::to_string(f.ccf) + " " + Situacao(f);
    if (f.situacao == CupomFaltando::Situacao::ForaDaSelecao) t += " (" + f.motivo + ")";
    return t;
}

// Up to this many causes are named for one total; the rest are counted.
constexpr std::size_t kMaximoDeCausas = 3;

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
        if (!c.grupo && !c.outraContagem && c.valor != Totais{} && fatos.size() < kFatosJuntos) fatos.push_back(&c);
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

// A discount or surcharge of the reading: "um desconto de 1,50 que falta nos itens".
std::string Perdido(const char* nome, Currency valor) {
    return std::string("um ") + nome + " de " + Valor(Modulo(valor)) +
           (valor > Currency() ? " que falta nos itens" : " a mais nos itens");
}

// What the reading adds to total k, each with its amount: its facts, then the surcharge and the
// discount; `soFatos` tells that the facts alone are named.
struct Parcelas {
    std::vector<std::pair<std::string, Currency>> itens;
    bool soFatos = true;
};
Parcelas ParcelasDe(const Conjunta& c, Total k) {
    Parcelas p;
    for (const Causa* f : c.fatos)
        if (f->valor[k] != Currency()) p.itens.emplace_back(f->nome, f->valor[k]);
    const auto perdido = [&](const char* nome, Currency valor, Currency soma) {
        if (valor == Currency()) return;
        p.itens.emplace_back(Perdido(nome, valor), soma);
        p.soFatos = false;
    };
    if (k == kVB || k == kAcres || k == kLiquido) perdido("acréscimo", c.acrescimo, c.acrescimo);
    if (k == kDesc) perdido("desconto", c.desconto, c.desconto);
    if (k == kLiquido) perdido("desconto", c.desconto, Currency() - c.desconto);
    return p;
}

// Where the database alone cannot say more.
constexpr const char* kConfronte = "confronte com o arquivo da impressora";

void Ler(Detalhes& d) {
    d.leituras.clear();
    bool todos = true, todosNaOutra = true;
    for (int k = 0; k < kTotais; ++k) {
        todos = todos && Comparar(d.totaisReducao[k], d.totaisItens[k]) == Veredito::Igual;
        todosNaOutra = todosNaOutra && d.ConfereNaOutraRegra(static_cast<Total>(k));
    }
    if (d.dadosMudaram)
        d.leituras.push_back("Os itens mudaram desde o último Filtrar: estes detalhes são dos dados de agora.");
    if (todos) {
        d.leituras.push_back(std::string("Todos os totais conferem em ") + NomeDaRegra(d.regra) + ".");
        return;
    }
    if (todosNaOutra) {
        const Regra outra = OutraRegra(d.regra);
        d.leituras.push_back(std::string("Todos os totais conferem em ") + NomeDaRegra(outra) +
                             ": a impressora provavelmente " +
                             (outra == Regra::Truncamento ? "trunca." : "arredonda."));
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
        std::string l = std::string(NomeDoTotal(tk)) + ": " + (dif > Currency() ? "faltam " : "sobram ") +
                        Valor(Modulo(dif)) + " nos itens.";
        // The reading of all five, where this total takes more than one fact of it or a lost
        // discount or surcharge: each amount, adding up to the difference. One fact alone is read
        // below, with the other facts of the same amount.
        if (const Parcelas p = juntos ? ParcelasDe(*juntos, tk) : Parcelas{}; p.itens.size() > 1 || !p.soFatos) {
            for (std::size_t i = 0; i < p.itens.size(); ++i)
                l += std::string(i == 0 ? " " : i + 1 == p.itens.size() ? " e " : ", ") +
                     (i == 0 ? Maiuscula(p.itens[i].first) : p.itens[i].first) + " soma " + Valor(p.itens[i].second);
            l += p.itens.size() > 1 ? ": juntos somam " + Valor(dif) + ", e com eles " + NomeDoTotal(tk) + " confere."
                                    : std::string(": com ele, ") + NomeDoTotal(tk) + " confere.";
            d.leituras.push_back(std::move(l));
            continue;
        }
        bool explicado = false;

        std::vector<const Causa*> unicas;
        for (const Causa& c : causas)
            if (c.valor[k] == dif && (!c.grupo || c.contribuem[k] > 1)) unicas.push_back(&c);
        for (std::size_t i = 0; i < unicas.size() && i < kMaximoDeCausas; ++i) {
            l += std::string(i ? " Ou: " : " ") + Maiuscula(unicas[i]->nome) + Soma(*unicas[i]) +
                 Valor(unicas[i]->valor[k]) + ComEle(*unicas[i]) + NomeDoTotal(tk) + " confere.";
            citados.insert(unicas[i]->ccfs.begin(), unicas[i]->ccfs.end());
        }
        if (unicas.size() > kMaximoDeCausas)
            l += " E outras " + std::to_string(unicas.size() - kMaximoDeCausas) + " causas da mesma soma.";
        explicado = !unicas.empty();

        if (!explicado) {
            // Two causes that add up to the difference, found through the amounts seen so far.
            std::unordered_map<std::int64_t, std::size_t> vistas;
            std::size_t pares = 0;
            for (std::size_t j = 0; j < causas.size() && pares < kMaximoDeCausas; ++j) {
                const Currency v = causas[j].valor[k];
                if (v == Currency() || causas[j].grupo) continue;
                const auto par = vistas.find((dif - v).Count());
                if (par != vistas.end()) {
                    const Causa& a = causas[par->second];
                    const Causa& b = causas[j];
                    l += std::string(pares ? " Ou: " : " ") + Maiuscula(a.nome) + " soma " + Valor(a.valor[k]) +
                         " e " + b.nome + " soma " + Valor(b.valor[k]) + ": juntos somam " + Valor(dif) + ", e com eles " +
                         NomeDoTotal(tk) + " confere.";
                    citados.insert(a.ccfs.begin(), a.ccfs.end());
                    citados.insert(b.ccfs.begin(), b.ccfs.end());
                    ++pares;
                }
                vistas.emplace(v.Count(), j);
            }
            explicado = pares > 0;
        }

        if (d.ConfereNaOutraRegra(tk)) {
            l += std::string(" Em ") + NomeDaRegra(OutraRegra(d.regra)) + ", " + NomeDoTotal(tk) + " confere (" +
                 Valor(d.totaisOutraRegra[k]) + ").";
            explicado = true;
        }

        if (dif > Currency() && !d.faltando.empty()) {
            std::string fatos;
            for (const CupomFaltando& f : d.faltando) {
                fatos += (fatos.empty() ? "" : "; ") + FatoDoFaltando(f);
                citados.insert(f.ccf);
            }
            l += " " + Maiuscula(fatos) + ".";
            explicado = true;
        }

        if (!explicado) l += " Nenhuma causa encontrada nos dados para " + Valor(Modulo(dif)) + ": " + kConfronte + ".";
        d.leituras.push_back(std::move(l));
    }
    if (juntos && (juntos->desconto != Currency() || juntos->acrescimo != Currency())) {
        const bool ambos = juntos->desconto != Currency() && juntos->acrescimo != Currency();
        d.leituras.push_back(std::string(ambos ? "De que itens são o desconto e o acréscimo acima"
                                         : juntos->desconto != Currency() ? "De que item é o desconto acima"
                                                                          : "De que item é o acréscimo acima") +
                             ", os dados não dizem: " + kConfronte + ".");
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
    std::int64_t linhas = 0;
    std::array<Contagem, 3> maiores{};
};

std::optional<PrecoHabitual> Habitual(const PrecosDoProduto& p, std::optional<Currency> proprio, bool doDia) {
    std::array<Contagem, 3> c = p.maiores;
    const std::int64_t outras = p.linhas - (proprio ? 1 : 0);
    if (proprio)
        for (Contagem& x : c)
            if (x.linhas > 0 && x.valUn == *proprio) --x.linhas;
    std::sort(c.begin(), c.end(), [](const Contagem& a, const Contagem& b) { return a.linhas > b.linhas; });
    if (c[0].linhas * 2 <= outras || c[0].linhas == c[1].linhas) return std::nullopt;
    return PrecoHabitual{c[0].valUn, outras, doDia};
}

// Prices seen sorted by product and price, each pair once with its rows: sorted side by side, not
// counted in a map per product, as a day may hold a price of its own on every row.
bool AntesNoPreco(const PrecoVisto& a, const PrecoVisto& b) {
    return std::pair(a.idProduto, a.valUn) < std::pair(b.idProduto, b.valUn);
}
std::vector<PrecoVisto> Agrupados(std::vector<PrecoVisto> vistos) {
    if (!std::is_sorted(vistos.begin(), vistos.end(), AntesNoPreco)) std::sort(vistos.begin(), vistos.end(), AntesNoPreco);
    // In place: the first of each pair's run takes the rows of the others.
    std::size_t n = 0;
    for (std::size_t i = 0; i < vistos.size(); ++i) {
        if (n > 0 && vistos[n - 1].idProduto == vistos[i].idProduto && vistos[n - 1].valUn == vistos[i].valUn)
            vistos[n - 1].linhas += vistos[i].linhas;
        else
            vistos[n++] = vistos[i];
    }
    vistos.resize(n);
    return vistos;
}
// The unit prices of a part's rows, grouped.
std::vector<PrecoVisto> PrecosDasLinhas(const std::vector<LinhaDoDia>& linhas) {
    std::vector<PrecoVisto> vistos;
    vistos.reserve(linhas.size());
    for (const LinhaDoDia& l : linhas)
        if (const std::optional<Currency>& valUn = l.Coluna(ColunaItem::valUn)) vistos.push_back({l.idProduto, *valUn, 1});
    return Agrupados(std::move(vistos));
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
void AcharPrecosForaDoPadrao(FonteDeVendas& fonte, Detalhes& d, const std::vector<PrecoVisto>& vistos) {
    const std::unordered_map<std::int64_t, PrecosDoProduto> doDia = ContarPrecos(vistos);
    std::vector<std::int64_t> poucos;
    for (const auto& [produto, p] : doDia)
        if (p.linhas - 1 < 3) poucos.push_back(produto);
    std::sort(poucos.begin(), poucos.end());
    // Products with too few rows of their own that day take their usual price from the days before.
    std::unordered_map<std::int64_t, PrecosDoProduto> antes;
    if (!poucos.empty() && d.faixa.cooInicial > 0)
        antes = ContarPrecos(Agrupados(fonte.PrecosAnteriores(d.dia.serie, d.dia.dia, kDiasDePrecos, d.faixa.cooInicial, poucos)));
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
        trocas.push_back({Variant(l.idItem), {}});
        trocas.push_back({Variant(l.idItem), {{ColunaItem::valUn, h->valUn}}});
    }
    const std::vector<ValoresDoItem> valores = fonte.ValoresDosItens(trocas);
    for (std::size_t i = 0; i < d.precos.size(); ++i) {
        const ValoresDoItem &agora = valores[2 * i], &depois = valores[2 * i + 1];
        for (int k = 0; k < kTotais; ++k)
            d.precos[i].efeito[k] = DuasCasas(depois[k], d.regra) - DuasCasas(agora[k], d.regra);
    }
}

}  // namespace

namespace {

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

Parte LerParte(FonteDeVendas& fonte, const std::string& serie, FaixaCoo faixa, Regra regra, bool doPlano) {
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
    CursorDeDocumentos& docs =
        fonte.AbrirDocumentos(serie, faixa, doPlano ? QuaisDocumentos::DoPlano : QuaisDocumentos::Todos);
    while (docs.Proxima()) {
        if (const std::optional<std::uint32_t> m = doPlano ? docs.Marca() : std::nullopt) p.marca.Contar(*m);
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
                f.motivo = Motivo(f.tpNota, f.estado, docs.TipoSelecionado(), docs.EstadoSelecionado());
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
            f.soma = Somar(f.soma, valores);
            continue;
        }
        // The document's columns as its first row gave them to its coupon.
        CupomDetalhado& c = p.cupons.back();
        LinhaDoDia linha;
        linha.idItem = docs.IdItem();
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
        c.totais = Somar(c.totais, valores);
        c.totaisOutraRegra = Somar(c.totaisOutraRegra, valoresOutra);
        if (doPlano) continue;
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
            const auto fim = ate < inicios.size() ? origem.begin() + static_cast<std::ptrdiff_t>(inicios[ate]) : origem.end();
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
        std::inplace_merge(juntos.begin(), juntos.begin() + static_cast<std::ptrdiff_t>(meio), juntos.end(), AntesNoPreco);
    }
    precos = Agrupados(std::move(juntos));
}

}  // namespace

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

Detalhes ExplicarDia(FonteDeVendas& fonte, const Resultado& r, bool doPlano) {
    return ExplicarDia(std::vector<FonteDeVendas*>{&fonte}, r, doPlano);
}

Detalhes ExplicarDia(const std::vector<FonteDeVendas*>& fontes, const Resultado& r, bool doPlano) {
    if (!r.reducao) throw Erro("Nenhuma redução verificada: use Filtrar antes dos detalhes");
    FonteDeVendas& fonte = *fontes.front();
    Detalhes d;
    d.dia = r.dia;
    d.regra = r.regra;
    d.crz = r.reducao->crz;
    d.faixa = r.Faixa();
    d.totaisReducao = r.totaisReducao;

    // Each part of the range on a source of its own.
    const std::vector<FaixaCoo> faixas = PartesDaFaixa(d.faixa, fontes.size());
    std::vector<Parte> partes(faixas.size());
    FazerEmPartes(faixas.size(), [&](std::size_t k) { partes[k] = LerParte(*fontes[k], r.dia.serie, faixas[k], r.regra, doPlano); });
    ParteDaMarca marca;
    std::vector<PrecoVisto> precos;
    Juntar(partes, d, marca, precos);
    if (doPlano) d.marca = TextoDaMarca(marca);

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
            f.motivo = fora->second->motivo;
        }
        d.faltando.push_back(f);
    }

    for (const CupomDetalhado& c : d.cupons) {
        d.totaisItens = Somar(d.totaisItens, c.totais);
        d.totaisOutraRegra = Somar(d.totaisOutraRegra, c.totaisOutraRegra);
    }
    d.dadosMudaram = r.itensCompletos && d.totaisItens != r.totaisItens;

    std::sort(d.fora.begin(), d.fora.end(), [](const DocumentoFora& a, const DocumentoFora& b) {
        return a.coo != b.coo ? a.coo < b.coo : a.idMovimentacao < b.idMovimentacao;
    });
    for (DocumentoFora& f : d.fora) {
        d.somaFora = Somar(d.somaFora, f.soma);
        f.conferiria = Conferiria(d, f.soma);
    }
    d.foraConferiria = Conferiria(d, d.somaFora);

    AcharPrecosForaDoPadrao(fonte, d, precos);
    // A plan takes the facts, not their readings.
    if (!doPlano) Ler(d);
    return d;
}

// ---- Texts ----

namespace {

std::string ListaDeTotais(const std::vector<Total>& ts) {
    std::string t;
    for (Total k : ts) t += (t.empty() ? "" : ", ") + std::string(NomeDoTotal(k));
    return t;
}

std::string LinhaDeTotais(const Totais& t) {
    std::string l;
    for (int k = 0; k < kTotais; ++k)
        l += (k ? ", " : "") + std::string(NomeDoTotal(static_cast<Total>(k))) + " " + Valor(t[k]);
    return l;
}

std::string Cabecalho(const Detalhes& d) {
    return "Detalhes da verificação: " + d.dia.serie + " em " + TextoBrasileiro(d.dia.dia) + ", " +
           NomeDaRegra(d.regra) + ", CRZ " + std::to_string(d.crz) + ", COO " + std::to_string(d.faixa.cooInicial) +
           " a " + std::to_string(d.faixa.cooFinal);
}

std::string ListaDeNumeros(const std::vector<std::int64_t>& v) {
    std::string t;
    for (std::int64_t n : v) t += (t.empty() ? "" : " ") + std::to_string(n);
    return t.empty() ? "nenhum" : t;
}

}  // namespace

std::string TextoDoPreco(const PrecoForaDoPadrao& p) {
    return "item " + std::to_string(p.idItem) + ", CCF " + std::to_string(p.ccf) + ", COO " + std::to_string(p.coo) +
           (p.cancelado ? " (cancelado)" : "") + ", produto " + std::to_string(p.idProduto) + ": " + Valor(p.valUn) +
           ", habitual " + Valor(p.habitual.valUn) + " (" + std::to_string(p.habitual.linhas) +
           (p.habitual.doDia ? " outros itens do dia)" : " itens dos " + std::to_string(kDiasDePrecos) + " dias anteriores)");
}

std::string DetalhesEmTexto(const Detalhes& d) {
    std::string t = Cabecalho(d) + "\n";
    t += "Redução: " + LinhaDeTotais(d.totaisReducao) + "\n";
    t += "Itens:   " + LinhaDeTotais(d.totaisItens) + "\n";

    t += "\nLeituras\n";
    for (const std::string& l : d.leituras) t += "  " + l + "\n";

    t += "\nDocumentos da faixa fora da verificação\n";
    if (d.fora.empty()) t += "  nenhum\n";
    for (const DocumentoFora& f : d.fora) {
        t += "  COO " + std::to_string(f.coo) + (f.ccf ? ", CCF " + std::to_string(f.ccf) : "") + ": fora por " +
             f.motivo + "; " + Contado(static_cast<std::size_t>(f.itens), "item somaria", "itens somariam") + " " +
             LinhaDeTotais(f.soma) + "\n";
        if (!f.conferiria.empty()) t += "    contado, conferiria: " + ListaDeTotais(f.conferiria) + "\n";
    }
    if (d.fora.size() > 1) {
        t += "  Todos juntos somariam " + LinhaDeTotais(d.somaFora) + "\n";
        if (!d.foraConferiria.empty()) t += "    contados, conferiria: " + ListaDeTotais(d.foraConferiria) + "\n";
    }

    t += "\nCupons faltando\n";
    t += "  Passagem dos itens: " + ListaDeNumeros(d.faltandoItens) + "\n";
    t += "  Passagem dos cupons: " + ListaDeNumeros(d.faltandoCupons) + "\n";
    for (const CupomFaltando& f : d.faltando) t += "  " + Maiuscula(FatoDoFaltando(f)) + "\n";

    t += std::string("\nOutra regra: ") + NomeDaRegra(OutraRegra(d.regra)) + "\n";
    t += "  " + LinhaDeTotais(d.totaisOutraRegra) + "\n";
    std::vector<Total> conferem;
    for (int k = 0; k < kTotais; ++k)
        if (d.ConfereNaOutraRegra(static_cast<Total>(k))) conferem.push_back(static_cast<Total>(k));
    t += "  Conferem: " + (conferem.empty() ? std::string("nenhum") : ListaDeTotais(conferem)) + "\n";

    t += "\nItens com subtotal divergente\n";
    if (d.subtotais.empty()) t += "  nenhum\n";
    for (const SubtotalDivergente& s : d.subtotais)
        t += "  item " + std::to_string(s.idItem) + ", CCF " + std::to_string(s.ccf) + ", COO " + std::to_string(s.coo) +
             ": gravado " + Valor(s.subTotal) + ", calculado " + Valor(s.calculado) + ", diferença " +
             Valor(s.Diferenca()) + "\n";

    t += "\nPreços fora do padrão\n";
    if (d.precos.empty()) t += "  nenhum\n";
    for (const PrecoForaDoPadrao& p : d.precos)
        t += "  " + TextoDoPreco(p) + "\n";

    t += "\nPor cupom\n";
    t += "  CCF;COO;estado;itens;VB;Cancelamentos;Descontos;Acréscimos;Líquido;citado\n";
    for (const CupomDetalhado& c : d.cupons) {
        t += "  " + std::to_string(c.ccf) + ";" + std::to_string(c.coo) + ";" + c.estado + ";" +
             std::to_string(c.itens);
        for (int k = 0; k < kTotais; ++k) t += ";" + Valor(c.totais[k]);
        t += c.citado ? ";sim\n" : ";\n";
    }
    return t;
}

namespace {

using J = nlohmann::ordered_json;

// Money as a JSON number: the nearest double to its exact decimal, as a JSON reader takes it.
J Json(Currency c) {
    const std::string t = DecimalExato(c, '.');
    double d = 0;
    std::from_chars(t.data(), t.data() + t.size(), d);
    return d;
}

J Json(const Totais& t) {
    J r = J::object();
    for (int k = 0; k < kTotais; ++k) r[ChaveDoTotal(static_cast<Total>(k))] = Json(t[k]);
    return r;
}

J Json(const std::vector<Total>& ts) {
    J r = J::array();
    for (Total t : ts) r.push_back(ChaveDoTotal(t));
    return r;
}

const char* ChaveDaSituacao(CupomFaltando::Situacao s) {
    switch (s) {
        case CupomFaltando::Situacao::ForaDaBase: return "fora_da_base";
        case CupomFaltando::Situacao::SemItens: return "sem_itens";
        case CupomFaltando::Situacao::ForaDaSelecao: return "fora_da_selecao";
    }
    return "";
}

}  // namespace

nlohmann::ordered_json DetalhesEmJson(const Detalhes& d) {
    std::vector<Total> conferem;
    for (int k = 0; k < kTotais; ++k)
        if (d.ConfereNaOutraRegra(static_cast<Total>(k))) conferem.push_back(static_cast<Total>(k));
    Totais diferencas;
    for (int k = 0; k < kTotais; ++k) diferencas[k] = d.Diferenca(static_cast<Total>(k));

    J j;
    j["serie"] = d.dia.serie;
    j["data"] = TextoIso(d.dia.dia);
    j["regra"] = NomeDaRegra(d.regra);
    j["crz"] = d.crz;
    j["coo_inicial"] = d.faixa.cooInicial;
    j["coo_final"] = d.faixa.cooFinal;
    j["totais_reducao"] = Json(d.totaisReducao);
    j["totais_itens"] = Json(d.totaisItens);
    j["diferencas"] = Json(diferencas);
    j["dados_mudaram"] = d.dadosMudaram;
    j["leituras"] = d.leituras;
    J fora = J::array();
    for (const DocumentoFora& f : d.fora)
        fora.push_back({{"coo", f.coo}, {"ccf", f.ccf ? J(f.ccf) : J()}, {"tpNota", f.tpNota},
                        {"estado", f.estado ? J(*f.estado) : J()}, {"motivo", f.motivo}, {"itens", f.itens},
                        {"soma", Json(f.soma)}, {"conferiria", Json(f.conferiria)}});
    j["documentos_fora"] = fora;
    j["documentos_fora_juntos"] = {{"soma", Json(d.somaFora)}, {"conferiria", Json(d.foraConferiria)}};
    j["faltando_passo_itens"] = d.faltandoItens;
    j["faltando_passo_cupons"] = d.faltandoCupons;
    J faltando = J::array();
    for (const CupomFaltando& f : d.faltando)
        faltando.push_back({{"ccf", f.ccf}, {"situacao", ChaveDaSituacao(f.situacao)}, {"motivo", f.motivo}});
    j["faltando"] = faltando;
    j["outra_regra"] = {{"regra", NomeDaRegra(OutraRegra(d.regra))}, {"totais", Json(d.totaisOutraRegra)},
                        {"conferem", Json(conferem)}};
    J subtotais = J::array();
    for (const SubtotalDivergente& s : d.subtotais)
        subtotais.push_back({{"id_item", s.idItem}, {"ccf", s.ccf}, {"coo", s.coo}, {"subtotal", Json(s.subTotal)},
                             {"calculado", Json(s.calculado)}, {"diferenca", Json(s.Diferenca())}});
    j["subtotais"] = subtotais;
    J precos = J::array();
    for (const PrecoForaDoPadrao& p : d.precos)
        precos.push_back({{"id_item", p.idItem}, {"ccf", p.ccf}, {"coo", p.coo}, {"produto", p.idProduto},
                          {"cancelado", p.cancelado}, {"valUn", Json(p.valUn)}, {"habitual", Json(p.habitual.valUn)},
                          {"linhas", p.habitual.linhas}, {"do_dia", p.habitual.doDia}, {"efeito", Json(p.efeito)}});
    j["precos_fora_do_padrao"] = precos;
    J cupons = J::array();
    for (const CupomDetalhado& c : d.cupons)
        cupons.push_back({{"ccf", c.ccf}, {"coo", c.coo}, {"estado", c.estado}, {"itens", c.itens},
                          {"totais", Json(c.totais)}, {"citado", c.citado}});
    j["cupons"] = cupons;
    return j;
}

std::string CuponsEmCsv(const Detalhes& d) {
    std::string t = "ccf;coo;estado;itens";
    for (int k = 0; k < kTotais; ++k) t += std::string(";") + ChaveDoTotal(static_cast<Total>(k));
    t += ";citado\r\n";
    for (const CupomDetalhado& c : d.cupons) {
        t += std::to_string(c.ccf) + ";" + std::to_string(c.coo) + ";" + CampoCsv(c.estado) + ";" +
             std::to_string(c.itens);
        for (int k = 0; k < kTotais; ++k) t += ";" + Valor(c.totais[k]);
        t += c.citado ? ";sim\r\n" : ";\r\n";
    }
    return t;
}
