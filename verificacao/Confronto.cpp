#include "Confronto.h"

#include <algorithm>
#include <map>
#include <memory>
#include <span>

#include <openssl/evp.h>

#include "ArquivoComum.h"
#include "Erro.h"
#include "FilaOrdenada.h"
#include "Hexadecimal.h"
#include "Textos.h"
#include "TextosDoConfronto.h"

namespace {

// Products of money and counts that may pass 64 bits before they are divided back.
__extension__ typedef __int128 Inteiro128;

// Converts ASCII letters alone and ignores the locale, so the bytes of accented characters pass
// through unchanged.
char Maiuscula(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The five totals of the file's reduction: gross sales, and the partial totalizers added by the
// first letter of their code as the database's reduction query adds them.
Totais TotaisDoArquivo(const DiaEcf& d) {
    // Codes that begin with another letter, or are empty, add to no total. Surcharges are summed
    // but do not enter the net: gross 100.00, cancellations 10.00, discounts 5.00 and surcharges
    // 2.00 give a net of 85.00.
    Totais t{};
    t[kVB] = d.reducao.vendaBruta;
    for (const RegistroE13& e : d.totalizadores) {
        if (e.totalizador.empty()) continue;
        switch (Maiuscula(e.totalizador[0])) {
            case 'C': t[kCanc] = t[kCanc] + e.valor; break;
            case 'D': t[kDesc] = t[kDesc] + e.valor; break;
            case 'A': t[kAcres] = t[kAcres] + e.valor; break;
            default: break;
        }
    }
    t[kLiquido] = t[kVB] - t[kCanc] - t[kDesc];
    return t;
}

// The rule the printer states on the reduction's first item; rounding when it has none.
Regra RegraDoArquivo(const DiaEcf& d) {
    for (const CupomEcf& c : d.documentos.cupons)
        for (const RegistroE15& i : c.itens)
            return i.arredondamentoOuTruncamento == 'T' ? Regra::Truncamento : Regra::Arredondamento;
    return Regra::Arredondamento;
}

// A file's item as a row of itens and its coupon's state: a partly cancelled item keeps the
// quantity not cancelled.
ColunasDoItem ColunasDe(const RegistroE15& i, bool cupomCancelado) {
    ColunasDoItem c;
    c.qtde = i.quantidade.Moeda();
    // With 5 sold and 2 cancelled the row keeps 3 and is still marked "N" below. A full
    // cancellation ('S') keeps its whole quantity and is told apart by the "S" mark alone.
    if (i.cancelamento == 'P') c.qtde = c.qtde - i.quantidadeCancelada.Moeda();
    c.valUn = i.valorUnitario.Moeda();
    c.valAcrecimo = i.acrescimo;
    c.valDesconto = i.desconto;
    c.cancelado = i.cancelamento == 'S' ? "S" : "N";
    c.stMov = cupomCancelado ? "C" : "E";
    return c;
}

// The item's value in the file, its own discount and surcharge in it: what its part of the
// coupon's subtotal adjustments goes by. A partly cancelled item counts what is not cancelled.
Currency ValorNoArquivo(const RegistroE15& i, Regra regra) {
    constexpr std::int64_t kPotencias[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
    NumeroDecimal q = i.quantidade;
    if (i.cancelamento == 'P') {
        const NumeroDecimal c = i.quantidadeCancelada;
        const int casas = std::max(q.casas, c.casas);
        q = {q.valor * kPotencias[casas - q.casas] - c.valor * kPotencias[casas - c.casas], casas};
    }
    Inteiro128 v = static_cast<Inteiro128>(q.valor) * i.valorUnitario.valor;
    const int casas = q.casas + i.valorUnitario.casas;
    if (casas < 2) {
        v *= kPotencias[2 - casas];
    } else {
        const std::int64_t divisor = kPotencias[casas - 2];
        v = regra == Regra::Truncamento ? v / divisor : (v + divisor / 2) / divisor;
    }
    return Currency::FromCount(static_cast<std::int64_t>(v) * 100) + i.acrescimo - i.desconto;
}

// Trailing spaces are dropped as well, so a stored "e " compares equal to "E".
std::string Maiusculas(std::string t) {
    for (char& c : t) c = Maiuscula(c);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

// Puts a plain number in the Currency fields of a finding, scaled by 10000: COO 123 becomes
// FromCount(1230000).
Currency Numero(std::int64_t n) { return Currency::FromCount(n * 10000); }

struct ItemDoBanco {
    std::int64_t idItem = 0, numItem = 0;
    std::optional<Currency> qtde, valUn, valDesconto, valAcrecimo;
    std::optional<Currency> cancelado;  // the flag as a correction carries it; none for NULL or another text
    Totais valores{};                   // its share of "Filtrar"'s item totals: zeros when its document is not selected
    bool visto = false;
};

struct DocumentoDoBanco {
    std::int64_t ccf = 0, coo = 0;
    bool selecionado = false;
    std::optional<std::string> estado;
    std::optional<Currency> total;      // valTotal; none where the database keeps no coupon totals
    std::size_t primeiro = 0, fim = 0;  // its items, among the range's
    Totais valores{};                   // its items' shares
    bool visto = false;
};

// Both ends belong to the range, and an inverted range contains nothing.
bool Dentro(std::int64_t coo, FaixaCoo f) { return coo >= f.cooInicial && coo <= f.cooFinal; }

// The comparison of one reduction present in the file.
class DiaAConfrontar {
public:
    DiaAConfrontar(FonteDeVendas& fonte, const std::string& serie, DiaConfrontado& r)
        : fonte_(fonte), serie_(serie), r_(r) {}

    void Confrontar(const DiaEcf& d, const std::optional<ReducaoDoBanco>& banco, bool anteriorNoBanco) {
        r_.noArquivo = true;
        r_.totaisArquivo = TotaisDoArquivo(d);
        const int fim = d.reducao.coo - 1;
        int inicio = d.cooReducaoAnterior ? *d.cooReducaoAnterior + 1 : banco ? banco->faixa.cooInicial : fim;
        // Without the reduction before it, the range starts at the reduction's first document.
        if (!d.cooReducaoAnterior && !banco) {
            for (const CupomEcf& c : d.documentos.cupons) inicio = std::min(inicio, c.cupom.coo);
            for (const RegistroE16& o : d.documentos.outros) inicio = std::min(inicio, o.coo);
        }
        r_.faixaArquivo = {inicio, fim};
        FaixaCoo leitura = r_.faixaArquivo;
        if (banco) {
            r_.noBanco = true;
            r_.faixaBanco = banco->faixa;
            r_.totaisBanco = banco->totais;
            leitura = {std::min(leitura.cooInicial, banco->faixa.cooInicial),
                       std::max(leitura.cooFinal, banco->faixa.cooFinal)};
            CompararReducao(d, *banco, anteriorNoBanco);
        } else {
            Novo(TipoDeAchado::ReducaoFaltaNoBanco);
        }
        LerDocumentos(leitura);
        CompararCupons(d);
        CalcularPendentes();
        // Reductions first, then each coupon's findings in COO order, its items after it.
        std::stable_sort(r_.achados.begin(), r_.achados.end(), [](const Achado& a, const Achado& b) {
            const bool ra = NivelDe(a.tipo) == NivelDoAchado::Reducao, rb = NivelDe(b.tipo) == NivelDoAchado::Reducao;
            if (ra != rb) return ra;
            if (a.coo != b.coo) return a.coo < b.coo;
            return NivelDe(a.tipo) == NivelDoAchado::Cupom && NivelDe(b.tipo) == NivelDoAchado::Item;
        });
        Conferir();
    }

private:
    // The reference returned lasts until the next call, because push_back may reallocate the
    // vector. Code that needs the finding later keeps its index instead.
    Achado& Novo(TipoDeAchado tipo, std::int64_t coo = 0, std::int64_t ccf = 0) {
        Achado a;
        a.tipo = tipo;
        a.crz = r_.crz;
        a.coo = coo;
        a.ccf = ccf;
        r_.achados.push_back(a);
        return r_.achados.back();
    }

    // The effect here is database minus file, while coupon and item findings carry file minus
    // database. Added up, the file's side cancels out when its items match its reduction, leaving
    // the database's reduction minus its items, which is what Conferir looks for. The COO and
    // range findings carry no effect.
    void CompararReducao(const DiaEcf& d, const ReducaoDoBanco& banco, bool anteriorNoBanco) {
        for (int k = 0; k < kTotais; ++k) {
            if (r_.totaisArquivo[k] == banco.totais[k]) continue;
            Achado& a = Novo(TipoDeAchado::TotalDaReducao);
            a.total = static_cast<Total>(k);
            a.arquivo = r_.totaisArquivo[k];
            a.banco = banco.totais[k];
            a.efeito[k] = banco.totais[k] - r_.totaisArquivo[k];
        }
        if (d.reducao.coo != banco.coo) {
            Achado& a = Novo(TipoDeAchado::CooDaReducao);
            a.arquivo = Numero(d.reducao.coo);
            a.banco = Numero(banco.coo);
        }
        // Where the database lacks the reduction before, its range starts earlier: that finding says why.
        if (d.cooReducaoAnterior && anteriorNoBanco && r_.faixaArquivo.cooInicial != banco.faixa.cooInicial) {
            Achado& a = Novo(TipoDeAchado::InicioDaFaixa);
            a.arquivo = Numero(r_.faixaArquivo.cooInicial);
            a.banco = Numero(banco.faixa.cooInicial);
        }
    }

    void LerDocumentos(FaixaCoo faixa) {
        // Only the fiscal coupons are compared: the others are never read.
        CursorDeCuponsFiscais& c = fonte_.AbrirCuponsFiscais(serie_, faixa);
        std::int64_t atual = -1;
        DocumentoDoBanco* doc = nullptr;
        while (c.Proxima()) {
            if (c.IdMovimentacao() != atual) {
                atual = c.IdMovimentacao();
                doc = &documentos_.emplace_back();
                doc->ccf = c.Ccf();
                doc->coo = c.Coo();
                doc->selecionado = c.Selecionado();
                doc->estado = c.Estado();
                doc->total = c.TotalDoDocumento();
                doc->primeiro = doc->fim = itens_.size();
            }
            if (!c.TemItem()) continue;
            // A document's rows come together: its items are the range's from its first on.
            ItemDoBanco& i = itens_.emplace_back();
            ++doc->fim;
            i.idItem = c.IdItem().valor;
            if (const std::optional<std::int64_t> n = c.NumItem()) i.numItem = *n;
            else r_.itensPelaOrdem = true;
            i.qtde = c.Quantidade();
            i.valUn = c.Coluna(ColunaItem::valUn);
            i.valDesconto = c.Coluna(ColunaItem::valDesconto);
            i.valAcrecimo = c.Coluna(ColunaItem::valAcrecimo);
            if (const std::optional<std::string> cancelado = c.Cancelado()) i.cancelado = CanceladoDoTexto(*cancelado);
            if (!doc->selecionado) continue;
            for (int k = 0; k < kTotais; ++k) i.valores[k] = ValorDaLinha(c, static_cast<Total>(k)).DuasCasas(r_.regra);
            Somar(doc->valores, i.valores);
        }
        // A document's items come in no promised order: by item, as the comparison reads them.
        const auto porItem = [](const ItemDoBanco& a, const ItemDoBanco& b) { return a.idItem < b.idItem; };
        for (const DocumentoDoBanco& d : documentos_) {
            const std::span<ItemDoBanco> itens = Itens(d);
            if (!std::is_sorted(itens.begin(), itens.end(), porItem))
                std::stable_sort(itens.begin(), itens.end(), porItem);
            // Without the items' numbers, an item is paired with the file's by its place in the coupon.
            if (r_.itensPelaOrdem)
                for (std::size_t k = 0; k < itens.size(); ++k) itens[k].numItem = static_cast<std::int64_t>(k + 1);
        }
        // By COO, those of one COO in the order they came.
        const auto porCoo = [](const DocumentoDoBanco& a, const DocumentoDoBanco& b) { return a.coo < b.coo; };
        if (!std::is_sorted(documentos_.begin(), documentos_.end(), porCoo))
            std::stable_sort(documentos_.begin(), documentos_.end(), porCoo);
        for (const DocumentoDoBanco& d : documentos_) {
            if (r_.noBanco && Dentro(d.coo, r_.faixaBanco)) Somar(r_.itensBanco, d.valores);
            if (Dentro(d.coo, r_.faixaArquivo)) Somar(itensNaFaixaDoArquivo_, d.valores);
        }
    }

    std::span<ItemDoBanco> Itens(const DocumentoDoBanco& d) { return {itens_.data() + d.primeiro, d.fim - d.primeiro}; }

    // The amounts of an item that holds `colunas` are added to (or taken from) finding `achado` once
    // they are read.
    void Pendente(std::size_t achado, const ColunasDoItem& colunas, bool menos = false) {
        pendentes_.push_back({achado, colunas, menos});
    }
    // A coupon of the file whose database side is none: its items and its subtotal adjustments.
    void PendenteDoCupom(std::size_t achado, const CupomEcf& c) {
        for (const RegistroE15& i : c.itens) Pendente(achado, ColunasDe(i, c.cupom.cancelado));
        const AjustesDoSubtotal ajustes = AjustesDoCupom(c.cupom);
        if (ajustes.desconto == Currency() && ajustes.acrescimo == Currency()) return;
        ColunasDoItem a = ColunasDe(RegistroE15{}, c.cupom.cancelado);
        a.valDesconto = ajustes.desconto;
        a.valAcrecimo = ajustes.acrescimo;
        Pendente(achado, a);
    }

    // An item of the coupon whose discount (surcharge) adds up with the others against the file's
    // item discounts plus the subtotal's: sold in the file, and a value in the database.
    struct NoSubtotal {
        ItemDoBanco* item;
        Currency doArquivo, valor;  // its own adjustment in the file; its value in the file
        ColunasDoItem colunas;      // the file's columns with the database's adjustments
    };

    // Where the coupon's item discounts (k = 0) or surcharges (k = 1) in the database do not add up
    // to the file's plus its subtotal's, the finding with the new values that make them: the
    // difference shared among the items, or the whole adjustment where that would leave an item
    // below zero or the database holds fractions of a cent. Its amounts are the items' with the
    // new values less with the old.
    void CompararSubtotal(int k, const CupomEcf& c, Currency ajuste, std::vector<NoSubtotal>& itens) {
        const auto valor = [k](ColunasDoItem& x) -> Currency& { return k == 0 ? x.valDesconto : x.valAcrecimo; };
        Currency noArquivo = ajuste, noBanco;
        std::vector<Currency> valores;
        for (NoSubtotal& i : itens) {
            noArquivo = noArquivo + i.doArquivo;
            noBanco = noBanco + valor(i.colunas);
            valores.push_back(i.valor);
        }
        if (noArquivo == noBanco) return;
        Achado& a = Novo(k == 0 ? TipoDeAchado::DescontoNoSubtotal : TipoDeAchado::AcrescimoNoSubtotal, c.cupom.coo,
                         c.cupom.ccf);
        a.arquivo = ajuste;
        a.banco = noBanco - (noArquivo - ajuste);
        const std::size_t n = r_.achados.size() - 1;
        if (itens.empty()) {
            // Nowhere in the database to hold it: its amounts as the file's coupon counts them.
            ColunasDoItem x = ColunasDe(RegistroE15{}, c.cupom.cancelado);
            valor(x) = noArquivo - noBanco;
            Pendente(n, x);
            return;
        }
        const Currency diferenca = noArquivo - noBanco;
        std::vector<Currency> novos;
        const std::vector<Currency> partes = PartesDoSubtotal(diferenca, valores);
        bool pelaDiferenca = diferenca.Count() % 100 == 0;
        for (std::size_t i = 0; i < itens.size() && pelaDiferenca; ++i) {
            novos.push_back(valor(itens[i].colunas) + partes[i]);
            pelaDiferenca = novos.back() >= Currency();
        }
        if (!pelaDiferenca) {
            novos.clear();
            const std::vector<Currency> doAjuste = PartesDoSubtotal(ajuste, valores);
            for (std::size_t i = 0; i < itens.size(); ++i) novos.push_back(itens[i].doArquivo + doAjuste[i]);
        }
        for (std::size_t i = 0; i < itens.size(); ++i) {
            ColunasDoItem& x = itens[i].colunas;
            if (valor(x) == novos[i]) continue;
            a.partes.push_back({itens[i].item->idItem, static_cast<int>(itens[i].item->numItem), valor(x), novos[i]});
            Pendente(n, x, true);
            valor(x) = novos[i];
            Pendente(n, x);
        }
    }

    void CompararCupons(const DiaEcf& d) {
        for (const CupomEcf& c : d.documentos.cupons) {
            const std::int64_t coo = c.cupom.coo;
            DocumentoDoBanco* doc = nullptr;
            const auto cooAntes = [](const DocumentoDoBanco& b, std::int64_t procurado) { return b.coo < procurado; };
            for (auto o = std::lower_bound(documentos_.begin(), documentos_.end(), coo, cooAntes);
                 o != documentos_.end() && o->coo == coo; ++o)
                if (!o->visto) {
                    doc = &*o;
                    break;
                }
            if (!doc || !Dentro(coo, r_.faixaArquivo)) {
                Achado& a = Novo(TipoDeAchado::CupomFaltaNoBanco, coo, c.cupom.ccf);
                a.arquivo = c.cupom.totalLiquido;
                PendenteDoCupom(r_.achados.size() - 1, c);
                continue;
            }
            doc->visto = true;
            if (doc->ccf != c.cupom.ccf) {
                Achado& a = Novo(TipoDeAchado::CcfDoCupom, coo, c.cupom.ccf);
                a.arquivo = Numero(c.cupom.ccf);
                a.banco = Numero(doc->ccf);
            }
            // Counted by "Filtrar" as a sale (stMov E) or a cancellation (anything else); not counted when not
            // selected.
            const std::optional<Currency> cancelamentoNoBanco =
                doc->selecionado && doc->estado
                    ? std::optional<Currency>(ValorDoCancelado(Maiusculas(*doc->estado) != "E"))
                    : std::nullopt;
            const Currency cancelamentoNoArquivo = ValorDoCancelado(c.cupom.cancelado);
            std::optional<std::size_t> estado;
            if (cancelamentoNoBanco != cancelamentoNoArquivo) {
                Achado& a = Novo(TipoDeAchado::CancelamentoDoCupom, coo, c.cupom.ccf);
                a.arquivo = cancelamentoNoArquivo;
                a.banco = cancelamentoNoBanco;
                estado = r_.achados.size() - 1;
            }
            // Paired by their order, items of coupons of different counts would be paired wrong: the
            // coupon is named with all its items' amounts. A side with none has nothing to pair.
            if (r_.itensPelaOrdem && c.itens.size() != Itens(*doc).size() && !c.itens.empty() && !Itens(*doc).empty()) {
                Achado& a = Novo(TipoDeAchado::ItensDoCupom, coo, c.cupom.ccf);
                a.arquivo = Numero(static_cast<std::int64_t>(c.itens.size()));
                a.banco = Numero(static_cast<std::int64_t>(Itens(*doc).size()));
                const std::size_t n = r_.achados.size() - 1;
                PendenteDoCupom(n, c);
                for (ItemDoBanco& i : Itens(*doc)) {
                    i.visto = true;
                    Somar(r_.achados[n].efeito, i.valores, -1);
                }
                continue;
            }
            // The database holds a subtotal adjustment spread over the coupon's items: their own
            // discounts (surcharges) are not compared one by one but added up.
            const AjustesDoSubtotal ajustes = AjustesDoCupom(c.cupom);
            const bool pelaSoma[2] = {ajustes.desconto != Currency(), ajustes.acrescimo != Currency()};
            std::vector<NoSubtotal> noSubtotal[2];
            for (const RegistroE15& e : c.itens) {
                ItemDoBanco* item = nullptr;
                for (ItemDoBanco& i : Itens(*doc))
                    if (!i.visto && i.numItem == e.numeroItem) {
                        item = &i;
                        break;
                    }
                if (!item) {
                    Achado& a = Novo(TipoDeAchado::ItemFaltaNoBanco, coo, c.cupom.ccf);
                    a.numItem = e.numeroItem;
                    Pendente(r_.achados.size() - 1, ColunasDe(e, c.cupom.cancelado));
                    continue;
                }
                item->visto = true;
                ColunasDoItem arquivo = ColunasDe(e, c.cupom.cancelado);
                // A cancelled item takes no part of the subtotal's adjustments.
                const bool vendido = e.cancelamento != 'S';
                bool somado[2] = {false, false};
                if (pelaSoma[0] && vendido && item->valDesconto) {
                    arquivo.valDesconto = *item->valDesconto;
                    somado[0] = true;
                }
                if (pelaSoma[1] && vendido && item->valAcrecimo) {
                    arquivo.valAcrecimo = *item->valAcrecimo;
                    somado[1] = true;
                }
                const std::size_t antes = r_.achados.size();
                const auto comparar = [&](TipoDeAchado tipo, Currency noArquivo,
                                          const std::optional<Currency>& noBanco) {
                    if (noBanco == noArquivo) return;
                    Achado& a = Novo(tipo, coo, c.cupom.ccf);
                    a.numItem = e.numeroItem;
                    a.idItem = item->idItem;
                    a.arquivo = noArquivo;
                    a.banco = noBanco;
                };
                comparar(TipoDeAchado::Quantidade, arquivo.qtde, item->qtde);
                comparar(TipoDeAchado::ValorUnitario, arquivo.valUn, item->valUn);
                comparar(TipoDeAchado::Desconto, arquivo.valDesconto, item->valDesconto);
                comparar(TipoDeAchado::Acrescimo, arquivo.valAcrecimo, item->valAcrecimo);
                comparar(TipoDeAchado::CancelamentoDoItem, ValorDoCancelado(arquivo.cancelado == "S"), item->cancelado);
                for (int k = 0; k < 2; ++k)
                    if (somado[k])
                        noSubtotal[k].push_back({item, k == 0 ? e.desconto : e.acrescimo, ValorNoArquivo(e, r_.regra),
                                                 arquivo});
                // The item's amounts go with its first finding; an item that differs in nothing but its
                // coupon's state adds them to the coupon's.
                std::optional<std::size_t> destino = estado;
                if (r_.achados.size() > antes) destino = antes;
                if (!destino) continue;
                Pendente(*destino, arquivo);
                Somar(r_.achados[*destino].efeito, item->valores, -1);
            }
            // The surcharges' values count the discounts' new ones.
            for (int k = 0; k < 2; ++k) {
                if (!pelaSoma[k]) continue;
                if (k == 1)
                    for (NoSubtotal& i : noSubtotal[1])
                        for (const NoSubtotal& j : noSubtotal[0])
                            if (j.item == i.item) i.colunas.valDesconto = j.colunas.valDesconto;
                CompararSubtotal(k, c, k == 0 ? ajustes.desconto : ajustes.acrescimo, noSubtotal[k]);
            }
            for (const ItemDoBanco& i : Itens(*doc)) {
                if (i.visto) continue;
                Achado& a = Novo(TipoDeAchado::ItemFaltaNoArquivo, coo, c.cupom.ccf);
                a.numItem = static_cast<int>(i.numItem);
                a.idItem = i.idItem;
                Somar(a.efeito, i.valores, -1);
            }
            if (doc->total && *doc->total != c.cupom.totalLiquido) {
                Achado& a = r_.totaisGuardados.emplace_back();
                a.tipo = TipoDeAchado::TotalDoCupom;
                a.crz = r_.crz;
                a.coo = coo;
                a.ccf = c.cupom.ccf;
                a.arquivo = c.cupom.totalLiquido;
                a.banco = doc->total;
            }
        }
        for (const DocumentoDoBanco& o : documentos_) {
            if (o.visto || !Dentro(o.coo, r_.faixaArquivo)) continue;
            Achado& a = Novo(TipoDeAchado::CupomFaltaNoArquivo, o.coo, o.ccf);
            a.banco = o.total;
            Somar(a.efeito, o.valores, -1);
        }
    }

    void CalcularPendentes() {
        std::vector<ColunasDoItem> colunas;
        for (const PendenteDoAchado& p : pendentes_) colunas.push_back(p.colunas);
        if (colunas.empty()) return;
        const std::vector<ValoresDoItem> valores = fonte_.ValoresDasColunas(colunas);
        for (std::size_t n = 0; n < pendentes_.size() && n < valores.size(); ++n)
            for (int k = 0; k < kTotais; ++k) {
                Currency& e = r_.achados[pendentes_[n].achado].efeito[k];
                const Currency v = DuasCasas(valores[n][k], r_.regra);
                e = pendentes_[n].menos ? e - v : e + v;
            }
    }

    // Whether the findings add up to "Filtrar"'s difference, and why not.
    void Conferir() {
        const Totais diferenca = r_.DiferencaDoFiltrar(), soma = r_.SomaDosAchados();
        if (diferenca == soma) return;
        if (!r_.noBanco) r_.naoSoma.push_back(MotivoDeNaoSomar::SemReducaoNoBanco);
        if (r_.noBanco && r_.itensBanco != itensNaFaixaDoArquivo_) r_.naoSoma.push_back(MotivoDeNaoSomar::OutraFaixa);
        // The file's items are the database's where nothing differs, plus what differs.
        Totais itensDoArquivo = itensNaFaixaDoArquivo_;
        for (const Achado& a : r_.achados)
            if (NivelDe(a.tipo) != NivelDoAchado::Reducao) Somar(itensDoArquivo, a.efeito);
        if (itensDoArquivo != r_.totaisArquivo) r_.naoSoma.push_back(MotivoDeNaoSomar::ItensDoArquivo);
        if (r_.naoSoma.empty()) r_.naoSoma.push_back(MotivoDeNaoSomar::Outro);
    }

    FonteDeVendas& fonte_;
    const std::string& serie_;
    DiaConfrontado& r_;
    std::vector<DocumentoDoBanco> documentos_;  // by COO once read
    std::vector<ItemDoBanco> itens_;            // of every document, each one's together
    Totais itensNaFaixaDoArquivo_{};
    struct PendenteDoAchado {
        std::size_t achado;
        ColunasDoItem colunas;
        bool menos;
    };
    std::vector<PendenteDoAchado> pendentes_;
};

}  // namespace

NivelDoAchado NivelDe(TipoDeAchado t) {
    switch (t) {
        case TipoDeAchado::ReducaoFaltaNoBanco:
        case TipoDeAchado::ReducaoFaltaNoArquivo:
        case TipoDeAchado::TotalDaReducao:
        case TipoDeAchado::CooDaReducao:
        case TipoDeAchado::InicioDaFaixa: return NivelDoAchado::Reducao;
        case TipoDeAchado::CupomFaltaNoBanco:
        case TipoDeAchado::CupomFaltaNoArquivo:
        case TipoDeAchado::CcfDoCupom:
        case TipoDeAchado::CancelamentoDoCupom:
        case TipoDeAchado::DescontoNoSubtotal:
        case TipoDeAchado::AcrescimoNoSubtotal:
        case TipoDeAchado::TotalDoCupom:
        case TipoDeAchado::ItensDoCupom: return NivelDoAchado::Cupom;
        default: return NivelDoAchado::Item;
    }
}

std::vector<Currency> PartesDoSubtotal(Currency valor, const std::vector<Currency>& valores) {
    std::vector<std::int64_t> pesos;
    std::int64_t soma = 0;
    for (const Currency& v : valores) soma += pesos.emplace_back(std::max<std::int64_t>(v.Count(), 0));
    if (soma == 0) {
        pesos.assign(valores.size(), 1);
        soma = static_cast<std::int64_t>(valores.size());
    }
    const std::int64_t centavos = (valor.Count() < 0 ? -valor.Count() : valor.Count()) / 100;
    std::vector<std::int64_t> partes;
    std::int64_t resto = centavos;
    for (std::int64_t p : pesos)
        resto -= partes.emplace_back(static_cast<std::int64_t>(static_cast<Inteiro128>(centavos) * p / soma));
    std::vector<std::size_t> ordem(pesos.size());
    for (std::size_t i = 0; i < ordem.size(); ++i) ordem[i] = i;
    std::stable_sort(ordem.begin(), ordem.end(), [&](std::size_t a, std::size_t b) { return pesos[a] > pesos[b]; });
    for (std::size_t i = 0; resto > 0; ++i, --resto) ++partes[ordem[i % ordem.size()]];
    std::vector<Currency> r;
    for (std::int64_t p : partes) r.push_back(Currency::FromCount((valor.Count() < 0 ? -p : p) * 100));
    return r;
}

// Zeros when the database lacks the reduction, since there is then no total of its own to set
// against the items.
Totais DiaConfrontado::DiferencaDoFiltrar() const {
    Totais t{};
    if (!noBanco) return t;
    for (int k = 0; k < kTotais; ++k) t[k] = totaisBanco[k] - itensBanco[k];
    return t;
}

Totais DiaConfrontado::SomaDosAchados() const {
    Totais t{};
    for (const Achado& a : achados) Somar(t, a.efeito);
    return t;
}

bool Confronto::Difere() const {
    return std::any_of(dias.begin(), dias.end(), [](const DiaConfrontado& d) { return !d.achados.empty(); });
}

std::size_t Confronto::Achados() const {
    std::size_t n = 0;
    for (const DiaConfrontado& d : dias) n += d.achados.size();
    return n;
}

std::size_t Confronto::TotaisGuardados() const {
    std::size_t n = 0;
    for (const DiaConfrontado& d : dias) n += d.totaisGuardados.size();
    return n;
}

namespace {

// What the reductions are confronted by, read once before the first: the file's and the
// database's reductions by CRZ, and the CRZs to confront, in order.
struct Reducoes {
    // `doArquivo` points into the days of the ArquivoEcf, which must outlive this structure and
    // keep its vector unchanged. `banco` may also hold a reduction that is not in `crzs`, kept
    // just to answer whether the previous one exists.
    std::map<int, ReducaoDoBanco> banco;
    std::map<int, const DiaEcf*> doArquivo;
    std::vector<int> crzs;
};

Reducoes LerReducoes(Catalogo& fonte, const std::string& serie, const ArquivoEcf& arquivo, const FiltroEcf& filtro) {
    Reducoes r;
    if (arquivo.dias.empty() && !(filtro.de && filtro.ate)) return r;
    int crzDe = 0, crzAte = -1;
    std::chrono::year_month_day de = filtro.de.value_or(std::chrono::year_month_day{}),
                                ate = filtro.ate.value_or(std::chrono::year_month_day{});
    if (!arquivo.dias.empty()) {
        crzDe = arquivo.dias.front().reducao.crz;
        crzAte = arquivo.dias.back().reducao.crz;
        if (!filtro.de) de = arquivo.dias.front().reducao.dataMovimento;
        if (!filtro.ate) ate = arquivo.dias.back().reducao.dataMovimento;
        for (const DiaEcf& d : arquivo.dias) {
            if (!filtro.de) de = std::min(de, d.reducao.dataMovimento);
            if (!filtro.ate) ate = std::max(ate, d.reducao.dataMovimento);
        }
    }
    // One CRZ before the first, to know whether the database holds the reduction before it.
    for (const ReducaoDoBanco& b : fonte.ReducoesPorCrz(serie, crzDe - 1, crzAte, de, ate)) r.banco.emplace(b.crz, b);
    for (const DiaEcf& d : arquivo.dias) r.doArquivo.emplace(d.reducao.crz, &d);
    for (const auto& [crz, d] : r.doArquivo) r.crzs.push_back(crz);
    for (const auto& [crz, b] : r.banco)
        if (!r.doArquivo.count(crz) && ((crz >= crzDe && crz <= crzAte) || (b.dia >= de && b.dia <= ate)))
            r.crzs.push_back(crz);
    std::sort(r.crzs.begin(), r.crzs.end());
    return r;
}

void ConfrontarReducao(FonteDeVendas& fonte, const std::string& serie, const Reducoes& reducoes,
                       std::optional<Regra> regra, DiaConfrontado& dia) {
    const auto noBanco = reducoes.banco.find(dia.crz);
    const auto noArquivo = reducoes.doArquivo.find(dia.crz);
    if (noArquivo == reducoes.doArquivo.end()) {
        dia.noBanco = true;
        dia.dia = noBanco->second.dia;
        dia.faixaBanco = noBanco->second.faixa;
        dia.totaisBanco = noBanco->second.totais;
        Achado a;
        a.tipo = TipoDeAchado::ReducaoFaltaNoArquivo;
        a.crz = dia.crz;
        dia.achados.push_back(a);
        dia.naoSoma = {MotivoDeNaoSomar::SemReducaoNoArquivo};
        return;
    }
    const DiaEcf& d = *noArquivo->second;
    dia.dia = d.reducao.dataMovimento;
    dia.regra = regra.value_or(RegraDoArquivo(d));
    std::optional<ReducaoDoBanco> r;
    if (noBanco != reducoes.banco.end()) r = noBanco->second;
    DiaAConfrontar(fonte, serie, dia).Confrontar(d, r, reducoes.banco.count(dia.crz - 1) > 0);
}

Confronto ConfrontarEm(const std::vector<FonteDeVendas*>& fontes, const ArquivoEcf& arquivo, const FiltroEcf& filtro,
                       std::optional<Regra> regra, const std::function<void(int, int)>& progresso) {
    Confronto c;
    c.serie = arquivo.identificacao.numeroFabricacao;
    for (ColunaOpcional o : {ColunaOpcional::NumItem, ColunaOpcional::ValorDoCupom})
        if (!fontes.front()->Tem(o)) c.semColunas.push_back(o);
    const Reducoes reducoes = LerReducoes(*fontes.front(), c.serie, arquivo, filtro);
    c.dias.resize(reducoes.crzs.size());
    for (std::size_t i = 0; i < c.dias.size(); ++i) c.dias[i].crz = reducoes.crzs[i];
    const int total = static_cast<int>(c.dias.size());
    if (fontes.size() == 1 || c.dias.size() < 2) {
        for (std::size_t i = 0; i < c.dias.size(); ++i) {
            ConfrontarReducao(*fontes.front(), c.serie, reducoes, regra, c.dias[i]);
            if (progresso) progresso(static_cast<int>(i + 1), total);
        }
        return c;
    }
    // The reductions confronted on all sources at once, one thread each, and told in order; an
    // error is raised once the reductions before it are done, as one source would raise it.
    FilaOrdenada fila(c.dias.size(), c.dias.size());
    fila.Iniciar(fontes.size(), [&](std::size_t fio, std::size_t i) {
        ConfrontarReducao(*fontes[fio], c.serie, reducoes, regra, c.dias[i]);
    });
    for (std::size_t i = 0; i < c.dias.size(); ++i) {
        fila.Esperar(i);
        if (progresso) progresso(static_cast<int>(i + 1), total);
    }
    return c;
}

}  // namespace

Confronto Confrontar(FonteDeVendas& fonte, const ArquivoEcf& arquivo, const FiltroEcf& filtro,
                     std::optional<Regra> regra, const std::function<void(int, int)>& progresso) {
    return ConfrontarEm({&fonte}, arquivo, filtro, regra, progresso);
}

Confronto Confrontar(const std::vector<FonteDeVendas*>& fontes, const ArquivoEcf& arquivo, const FiltroEcf& filtro,
                     std::optional<Regra> regra, const std::function<void(int, int)>& progresso) {
    return ConfrontarEm(fontes, arquivo, filtro, regra, progresso);
}

std::string Sha256DoArquivo(const std::filesystem::path& caminho) {
    const Descritor arquivo = AbrirArquivoComum(caminho, caminho.string());
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
        throw Erro(TextoDoArquivoIlegivel(caminho.string()));
    std::vector<char> bloco(1 << 16);
    for (;;) {
        const std::ptrdiff_t lidos = arquivo.Ler(bloco.data(), bloco.size());
        if (lidos == 0) break;
        if (lidos < 0 || EVP_DigestUpdate(ctx.get(), bloco.data(), static_cast<std::size_t>(lidos)) != 1)
            throw Erro(TextoDoArquivoIlegivel(caminho.string()));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &n) != 1) throw Erro(TextoDoArquivoIlegivel(caminho.string()));
    return EmHexadecimal(digest, n);
}

PlanoDeCorrecao PlanejarPeloArquivo(TravasEGravacao& fonte, const std::string& serie, const DiaConfrontado& dia,
                                    const std::string& arquivo, const std::string& sha256) {
    PlanoDeCorrecao p;
    p.dia = {serie, dia.dia};
    p.regra = dia.regra;
    p.faixa = dia.faixaBanco;
    p.reducao = dia.totaisBanco;
    p.antes = dia.itensBanco;
    p.arquivoEcf = arquivo;
    p.sha256ArquivoEcf = sha256;
    p.dadosOk = dia.achados.empty();
    if (!dia.noBanco) return p;
    p.marca = fonte.MarcaDosDados(serie, p.faixa);
    for (const Achado& a : dia.achados) {
        std::optional<ColunaItem> coluna;
        Total total = kLiquido;
        switch (a.tipo) {
            case TipoDeAchado::Quantidade:
            case TipoDeAchado::ValorUnitario:
                coluna = a.tipo == TipoDeAchado::Quantidade ? ColunaItem::qtde : ColunaItem::valUn;
                // A cancelled row's quantity or price moves the cancellations, a sold row's the net sales.
                if (a.efeito[kCanc] != Currency() && a.efeito[kLiquido] == Currency()) total = kCanc;
                break;
            case TipoDeAchado::Desconto:
                coluna = ColunaItem::valDesconto;
                total = kDesc;
                break;
            case TipoDeAchado::Acrescimo:
                coluna = ColunaItem::valAcrecimo;
                total = kAcres;
                break;
            case TipoDeAchado::CancelamentoDoItem:
                // The row moves between the sales and the cancellations; the record names the latter.
                coluna = ColunaItem::cancelado;
                total = kCanc;
                break;
            default: break;
        }
        if (coluna && a.idItem && a.arquivo && a.banco) {
            p.alteracoes.push_back({IdItem{a.idItem}, a.ccf, a.coo, *coluna, *a.banco, *a.arquivo, total,
                                    MotivoDaAlteracao::ValorDoArquivo});
            continue;
        }
        if (!a.partes.empty()) {
            const bool desconto = a.tipo == TipoDeAchado::DescontoNoSubtotal;
            for (const ParteDoAjuste& parte : a.partes)
                p.alteracoes.push_back({IdItem{parte.idItem}, a.ccf, a.coo,
                                        desconto ? ColunaItem::valDesconto : ColunaItem::valAcrecimo, parte.antigo,
                                        parte.novo, desconto ? kDesc : kAcres, MotivoDaAlteracao::ParteDoSubtotal});
            CausaDoPlano ajuste{CausaDoPlano::Tipo::AjusteDoSubtotal, desconto ? kDesc : kAcres};
            ajuste.achado = a;
            p.causas.push_back(std::move(ajuste));
            continue;
        }
        AvisoDoPlano aviso{AvisoDoPlano::Tipo::AchadoNaoGravado};
        aviso.achado = a;
        p.avisos.push_back(std::move(aviso));
    }
    for (const Achado& a : dia.totaisGuardados) {
        AvisoDoPlano aviso{AvisoDoPlano::Tipo::ContinuaDiferente};
        aviso.achado = a;
        p.avisos.push_back(std::move(aviso));
    }
    // No write without a cause here: the file is the cause of each.
    p.semCausas = p.alteracoes;
    return p;
}
