#include "Correcao.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <memory>
#include <set>
#include <tuple>

#include "Detalhes.h"
#include "EmPartes.h"
#include "Erro.h"
#include "Textos.h"
#include "TextosDaCorrecao.h"
#include "Variant.h"

ColunaItem ColunaDaCorrecao(Total t) {
    return t == kDesc ? ColunaItem::valDesconto : t == kAcres ? ColunaItem::valAcrecimo : ColunaItem::valUn;
}

std::string ValorExato(ColunaItem c, Currency v, char separador) {
    return c == ColunaItem::cancelado ? TextoDoCancelado(v) : DecimalExato(v, separador);
}

TravaDoDia::TravaDoDia(TravasEGravacao& fonte, const DiaDeEcf& dia, int segundos) : fonte_(fonte), dia_(dia) {
    if (!fonte_.TravarDia(dia_, segundos)) throw Erro(kOutraCorrecao);
}

TravaDoDia::~TravaDoDia() { fonte_.LiberarDia(dia_); }

Transacao::Transacao(TravasEGravacao& fonte, Modo modo) : fonte_(fonte) {
    if (modo == Modo::Leitura) fonte_.IniciarLeitura();
    else fonte_.IniciarGravacao();
}

Transacao::~Transacao() {
    if (aberta_) fonte_.ReverterGravacao();
}

void Transacao::Confirmar() {
    aberta_ = false;
    fonte_.ConfirmarGravacao();
}

bool TemEscolhaForcada(const PlanoDeCorrecao& plano) {
    return plano.alteracoes.empty() && plano.recusa != RecusaDoPlano::Nenhuma && !plano.semCausas.empty() &&
           plano.falhaSemCausas.empty();
}

PlanoDeCorrecao Forcado(const PlanoDeCorrecao& plano) {
    if (!plano.falhaSemCausas.empty()) throw Erro(plano.falhaSemCausas);
    PlanoDeCorrecao f = plano;
    f.alteracoes = plano.semCausas;
    f.forcado = true;
    f.suspeitas.clear();
    return f;
}

namespace {

// The four corrections in the order they are tried on each row: the total, and the column it moves.
struct Correcao {
    Total total;
    ColunaItem coluna;
};
constexpr Correcao kCorrecoes[] = {{kCanc, ColunaItem::valUn},
                                   {kDesc, ColunaItem::valDesconto},
                                   {kAcres, ColunaItem::valAcrecimo},
                                   {kLiquido, ColunaItem::valUn}};

// Each difference in `diferenca` whose flag is set goes whole into the first row, in the order of
// `linhas`, that qualifies for it and whose new value is above zero; a column planned before reads
// as planned. The status of the coupon looked up last stands for the rows that do not look it up
// (those whose cancel flag is not "N").
void RegraDosPrimeiros(const std::vector<const LinhaDoDia*>& linhas, const Currency diferenca[4], bool pendente[4],
                       std::vector<Alteracao>& plano) {
    bool emitido = false;
    for (const LinhaDoDia* l : linhas) {
        if (!pendente[0] && !pendente[1] && !pendente[2] && !pendente[3]) break;
        if (l->Valida()) emitido = l->emitido;
        const IdItem idItem{l->idItem};
        auto planejada = [&](ColunaItem c) -> const Alteracao* {
            for (auto a = plano.rbegin(); a != plano.rend(); ++a)
                if (a->coluna == c && a->idItem == idItem) return &*a;
            return nullptr;
        };
        auto valor = [&](ColunaItem c) -> std::optional<Currency> {
            if (const Alteracao* a = planejada(c)) return a->novo;
            return l->Coluna(c);
        };
        for (int k = 0; k < 4; ++k) {
            if (!pendente[k]) continue;
            const ColunaItem coluna = kCorrecoes[k].coluna;
            bool qualifica;
            switch (kCorrecoes[k].total) {
                case kCanc: qualifica = l->Cancelada() || !emitido; break;
                case kDesc:
                case kAcres:
                    qualifica = valor(coluna).value_or(Currency()) > Currency() && l->Valida() && emitido;
                    break;
                default: qualifica = l->Valida() && emitido;
            }
            if (!qualifica) continue;
            const std::optional<Currency> atual = valor(coluna);
            // A NULL column fails as the dynamic value's conversion does.
            if (!atual) Variant().ToCurrency();
            const Currency novo = *atual + diferenca[k];
            if (novo > Currency()) {
                plano.push_back({idItem, l->ccf, l->coo, coluna, *atual, novo, kCorrecoes[k].total});
                pendente[k] = false;
            }
        }
    }
}

// What a write of each correction moves, per unit of its amount, in the five totals: a unit price
// of a cancelled row the gross and the cancellations; a discount its total against net sales; a
// surcharge its total, the gross and net sales; a unit price of a sold row the gross and net sales.
constexpr int kMovimento[4][kTotais] = {{1, 1, 0, 0, 0}, {0, 0, 1, 0, -1}, {1, 0, 0, 1, 1}, {1, 0, 0, 0, 1}};

// Each correction's amount for the differences `dif`: that of its total, and for net sales what
// the discount and surcharge written leave of theirs.
std::array<Currency, 4> Quantias(const Totais& dif) {
    return {dif[kCanc], dif[kDesc], dif[kAcres], dif[kLiquido] - dif[kAcres] + dif[kDesc]};
}

// The decimals of the three columns a plan writes, by ColunaItem.
using CasasDasColunas = std::array<std::optional<int>, 3>;

CasasDasColunas LerCasas(ValoresDeItens& fonte) {
    return {fonte.CasasDaColuna(ColunaItem::valUn), fonte.CasasDaColuna(ColunaItem::valDesconto),
            fonte.CasasDaColuna(ColunaItem::valAcrecimo)};
}

// A column of `casas` decimals holds the value exactly.
bool Cabe(Currency v, std::optional<int> casas) {
    std::int64_t passo = 1;
    for (int k = casas.value_or(4); k < 4; ++k) passo *= 10;
    return v.Count() % passo == 0;
}

// The change of a unit price that moves `qtde` times it by exactly `valor`, where the program's
// money holds it.
std::optional<Currency> PorQuantidade(Currency valor, Currency qtde) {
    std::int64_t vezes = 0;
    if (qtde <= Currency() || __builtin_mul_overflow(valor.Count(), std::int64_t{10000}, &vezes) ||
        vezes % qtde.Count() != 0)
        return std::nullopt;
    return Currency::FromCount(vezes / qtde.Count());
}

// The columns of an item with the plan's writes to it.
std::vector<std::pair<ColunaItem, Currency>> Trocas(const std::vector<Alteracao>& plano, IdItem idItem) {
    std::vector<std::pair<ColunaItem, Currency>> t;
    for (const Alteracao& a : plano)
        if (a.idItem == idItem) t.emplace_back(a.coluna, a.novo);
    return t;
}

// Writes tried together in one read of the source: the first of a day nearly always moves its row exactly.
constexpr std::size_t kPorLeitura = 16;

// The first of `escritas` that moves its row's five values, brought to the cent by `regra` as the
// source computes them with the writes already planned on that row, by exactly `esperado`.
std::optional<std::size_t> PrimeiraExata(ValoresDeItens& fonte, const std::vector<Alteracao>& escritas,
                                         const std::vector<Alteracao>& plano, const Totais& esperado, Regra regra) {
    std::vector<ItemComTrocas> itens;
    for (const Alteracao& e : escritas) {
        auto trocas = Trocas(plano, e.idItem);
        itens.push_back({e.idItem, trocas});
        std::erase_if(trocas, [&](const auto& t) { return t.first == e.coluna; });
        trocas.emplace_back(e.coluna, e.novo);
        itens.push_back({e.idItem, std::move(trocas)});
    }
    const std::vector<ValoresDoItem> valores = fonte.ValoresDosItens(itens);
    for (std::size_t i = 0; i < escritas.size(); ++i) {
        bool exata = true;
        for (int k = 0; k < kTotais && exata; ++k)
            exata = DuasCasas(valores[2 * i + 1][k], regra) - DuasCasas(valores[2 * i][k], regra) == esperado[k];
        if (exata) return i;
    }
    return std::nullopt;
}

struct Recusada {
    RecusaDoPlano recusa;
    MotivoDaRecusa motivo;
};

// The normal plan's writes for the differences `dif` (the reduction less the totals with `plano`'s
// writes), added to `plano`: each correction's amount into the first row of `ordem` that qualifies
// for it and whose write moves the five totals by exactly what that correction is for. A unit price
// changes by the amount divided by the row's quantity, where that fits the column's decimals. Gives
// why where some amount finds no row, or where the writes cannot make gross sales agree too.
std::optional<Recusada> PrimeirosQueConferem(ValoresDeItens& fonte, const std::vector<const LinhaDoDia*>& ordem,
                                             const Totais& dif, Regra regra, const CasasDasColunas& casas,
                                             std::vector<Alteracao>& plano) {
    const std::array<Currency, 4> quantia = Quantias(dif);
    Currency vb;
    for (int k = 0; k < 4; ++k)
        if (kMovimento[k][kVB]) vb += quantia[k];
    if (vb != dif[kVB]) return Recusada{RecusaDoPlano::VB, {MotivoDaRecusa::Passo::VB, kVB, dif[kVB], vb}};
    for (int k = 0; k < 4; ++k) {
        if (quantia[k] == Currency()) continue;
        const ColunaItem coluna = kCorrecoes[k].coluna;
        const std::optional<int> decimais = casas[static_cast<int>(coluna)];
        Totais esperado{};
        for (int t = 0; t < kTotais; ++t)
            esperado[t] = kMovimento[k][t] > 0   ? quantia[k]
                          : kMovimento[k][t] < 0 ? Currency() - quantia[k]
                                                 : Currency();
        bool qualifica = false, positivo = false, cabe = false, feita = false;
        std::vector<Alteracao> escritas;
        const auto tentar = [&] {
            if (escritas.empty()) return;
            if (const std::optional<std::size_t> i = PrimeiraExata(fonte, escritas, plano, esperado, regra)) {
                plano.push_back(escritas[*i]);
                feita = true;
            }
            escritas.clear();
        };
        for (auto l = ordem.begin(); l != ordem.end() && !feita; ++l) {
            const LinhaDoDia& linha = **l;
            const IdItem idItem{linha.idItem};
            const auto planejado = std::find_if(plano.rbegin(), plano.rend(), [&](const Alteracao& a) {
                return a.coluna == coluna && a.idItem == idItem;
            });
            const std::optional<Currency> atual = planejado != plano.rend() ? planejado->novo : linha.Coluna(coluna);
            const bool vendida = linha.Valida() && linha.emitido;
            bool aqui;
            switch (kCorrecoes[k].total) {
                case kCanc: aqui = linha.Cancelada() || !linha.emitido; break;
                case kDesc:
                case kAcres: aqui = vendida && atual && *atual > Currency(); break;
                default: aqui = vendida;
            }
            if (!aqui || !atual || (coluna == ColunaItem::valUn && !(linha.qtde && *linha.qtde > Currency()))) continue;
            qualifica = true;
            const std::optional<Currency> passo = coluna == ColunaItem::valUn ? PorQuantidade(quantia[k], *linha.qtde)
                                                                              : std::optional<Currency>(quantia[k]);
            // Whether the row's part would stay above zero, also where no price moves it exactly.
            const long double parte = coluna == ColunaItem::valUn
                                          ? static_cast<long double>(atual->Count()) * linha.qtde->Count() / 10000
                                          : static_cast<long double>(atual->Count());
            if (passo ? *atual + *passo <= Currency() : parte + quantia[k].Count() <= 0) continue;
            positivo = true;
            if (!passo || !Cabe(*passo, decimais)) continue;
            cabe = true;
            escritas.push_back({idItem, linha.ccf, linha.coo, coluna, *atual, *atual + *passo, kCorrecoes[k].total});
            if (escritas.size() == kPorLeitura) tentar();
        }
        if (!feita) tentar();
        if (feita) continue;
        MotivoDaRecusa motivo{MotivoDaRecusa::Passo::NaoMoveExato, kCorrecoes[k].total, quantia[k]};
        motivo.casas = decimais;
        if (!qualifica) motivo.passo = MotivoDaRecusa::Passo::NenhumQualifica;
        else if (!positivo) motivo.passo = MotivoDaRecusa::Passo::ValorNaoPositivo;
        else if (!cabe) motivo.passo = MotivoDaRecusa::Passo::NaoCabe;
        const bool semItem = !qualifica || !positivo;
        return Recusada{semItem ? RecusaDoPlano::NenhumItem : RecusaDoPlano::PrecoInexato, motivo};
    }
    return std::nullopt;
}

// The item totals with the writes applied, each changed row's share read again by the source.
Totais TotaisComAlteracoes(ValoresDeItens& fonte, const Totais& antes, const std::vector<Alteracao>& alteracoes,
                           Regra regra) {
    // Each changed item as it is and with all its writes, all in one read.
    std::vector<ItemComTrocas> itens;
    std::vector<const Alteracao*> vistos;
    for (const Alteracao& a : alteracoes) {
        if (std::any_of(vistos.begin(), vistos.end(), [&](const Alteracao* v) { return v->idItem == a.idItem; }))
            continue;
        vistos.push_back(&a);
        itens.push_back({a.idItem, {}});
        itens.push_back({a.idItem, Trocas(alteracoes, a.idItem)});
    }
    Totais depois = antes;
    if (itens.empty()) return depois;
    const std::vector<ValoresDoItem> valores = fonte.ValoresDosItens(itens);
    for (std::size_t i = 0; i < valores.size(); i += 2)
        for (int k = 0; k < kTotais; ++k)
            depois[k] = depois[k] - DuasCasas(valores[i][k], regra) + DuasCasas(valores[i + 1][k], regra);
    return depois;
}

bool Iguais(const Totais& a, const Totais& b) {
    for (int k = 0; k < kTotais; ++k)
        if (Comparar(a[k], b[k]) != Veredito::Igual) return false;
    return true;
}

// Rows off their product's usual price are tried together, the smallest sets first.
constexpr std::size_t kCandidatos = 10;
constexpr int kConjuntos = 40;

// The first set of rows whose usual prices, with the normal plan's rows for the discounts and
// surcharges that remain, make all five totals `alvo` and write no other unit price.
std::optional<std::vector<Alteracao>> PlanoPelosPrecos(ValoresDeItens& fonte, const Detalhes& d,
                                                       const std::vector<const LinhaDoDia*>& linhas,
                                                       const Totais& antes, const Totais& alvo, Regra regra,
                                                       const CasasDasColunas& casas) {
    std::vector<const PrecoForaDoPadrao*> candidatos;
    for (const PrecoForaDoPadrao& p : d.precos)
        if (candidatos.size() < kCandidatos && p.efeito != Totais{}) candidatos.push_back(&p);
    const std::size_t n = candidatos.size();
    // Whether each candidate counts as a cancellation, found once: a cancelled row, or one of a
    // coupon not completed.
    std::vector<bool> cancelamento(n);
    for (std::size_t i = 0; i < n; ++i)
        cancelamento[i] =
            candidatos[i]->cancelado || std::any_of(linhas.begin(), linhas.end(), [&](const LinhaDoDia* l) {
                return l->idItem == candidatos[i]->idItem && !l->emitido;
            });
    int tentados = 0;
    for (std::size_t tamanho = 1; tamanho <= n && tentados < kConjuntos; ++tamanho) {
        std::vector<bool> escolha(n, false);
        std::fill(escolha.begin(), escolha.begin() + static_cast<std::ptrdiff_t>(tamanho), true);
        do {
            ++tentados;
            Totais totais = antes;
            std::vector<Alteracao> plano;
            for (std::size_t i = 0; i < n; ++i) {
                if (!escolha[i]) continue;
                const PrecoForaDoPadrao& p = *candidatos[i];
                Somar(totais, p.efeito);
                plano.push_back({IdItem{p.idItem}, p.ccf, p.coo, ColunaItem::valUn, p.valUn, p.habitual.valUn,
                                 cancelamento[i] ? kCanc : kLiquido, MotivoDaAlteracao::PrecoHabitual, p.idProduto,
                                 p.habitual.linhas, p.habitual.doDia});
            }
            Totais dif;
            for (int k = 0; k < kTotais; ++k) dif[k] = alvo[k] - totais[k];
            // What remains of cancellations or net sales would write another unit price.
            const std::array<Currency, 4> quantia = Quantias(dif);
            if (quantia[0] != Currency() || quantia[3] != Currency()) continue;
            if (PrimeirosQueConferem(fonte, linhas, dif, regra, casas, plano)) continue;
            if (Iguais(TotaisComAlteracoes(fonte, antes, plano, regra), alvo)) return plano;
        } while (tentados < kConjuntos && std::prev_permutation(escolha.begin(), escolha.end()));
    }
    return std::nullopt;
}

}  // namespace

PlanoDeCorrecao PlanejarCorrecao(FonteDeVendas& fonte, const Resultado& r) {
    return PlanejarCorrecao(std::vector<FonteDeVendas*>{&fonte}, r);
}

PlanoDeCorrecao PlanejarCorrecao(const std::vector<FonteDeVendas*>& fontes, const Resultado& r) {
    FonteDeVendas& fonte = *fontes.front();
    PlanoDeCorrecao plano;
    plano.dia = r.dia;
    plano.regra = r.regra;
    plano.faixa = r.Faixa();
    plano.antes = r.totaisItens;
    plano.reducao = fonte.TotaisDaReducao();
    bool algumaPendente = false;
    for (const Correcao& c : kCorrecoes)
        algumaPendente = algumaPendente || plano.reducao[c.total] != r.totaisItens[c.total];
    // With no reduction found, zeros against zeros are no verified day.
    plano.dadosOk = !algumaPendente && r.reducao.has_value();
    // Only the totals of a check that added every item of its reduction are corrected, and only
    // in the rows of the printer that check looked at.
    if (!algumaPendente || !r.itensCompletos) return plano;

    // Everything the plan depends on, read from one snapshot.
    Detalhes d;
    {
        Transacao leitura(fonte, Transacao::Modo::Leitura);
        const std::optional<ReducaoEncontrada> reducao = fonte.BuscarReducao(r.dia.serie, r.dia.dia);
        if (!reducao || reducao->faixa.cooInicial != plano.faixa.cooInicial ||
            reducao->faixa.cooFinal != plano.faixa.cooFinal || fonte.TotaisDaReducao() != r.totaisReducao)
            throw Erro(kDadosMudaram);
        d = ExplicarDia(fontes, r, /*doPlano=*/true);
        if (d.dadosMudaram) throw Erro(kDadosMudaram);
        // The mark of the rows the details were read from, made in the same pass.
        plano.marca = d.marca;
        // The snapshot ends with its guard: a read leaves nothing to confirm.
    }
    bool outra = true;
    for (int k = 0; k < kTotais; ++k) outra = outra && d.ConfereNaOutraRegra(static_cast<Total>(k));
    plano.outraRegraConfere = outra;

    // The seed's order: by quantity (NULL first), then by id.
    // Sorted by keys side by side rather than through the rows, which a large day scatters over memory;
    // the position last, so that rows of equal keys keep their order.
    struct Chave {
        bool comQtde;
        std::int64_t qtde, idItem;
        std::size_t posicao;
    };
    std::vector<Chave> chaves;
    chaves.reserve(d.linhas.size());
    for (std::size_t i = 0; i < d.linhas.size(); ++i) {
        const LinhaDoDia& l = d.linhas[i];
        chaves.push_back({l.qtde.has_value(), l.qtde ? l.qtde->Count() : 0, l.idItem, i});
    }
    OrdenarEmPartes(chaves, [](const Chave& a, const Chave& b) {
        return std::tie(a.comQtde, a.qtde, a.idItem, a.posicao) < std::tie(b.comQtde, b.qtde, b.idItem, b.posicao);
    });
    std::vector<const LinhaDoDia*> linhas;
    linhas.reserve(chaves.size());
    for (const Chave& c : chaves) linhas.push_back(&d.linhas[c.posicao]);

    Currency diferenca[4];
    bool pendente[4];
    for (int k = 0; k < 4; ++k) {
        diferenca[k] = plano.reducao[kCorrecoes[k].total] - plano.antes[kCorrecoes[k].total];
        pendente[k] = diferenca[k] != Currency();
    }
    try {
        RegraDosPrimeiros(linhas, diferenca, pendente, plano.semCausas);
    } catch (const Erro& e) {
        // That rule ends where its row holds a NULL to add to; the plan's own rows pass it by.
        plano.falhaSemCausas = e.Texto();
    }

    // The parts of each difference that documents left out of the selection, then missing coupons,
    // account for: no item row takes them.
    Totais explicado{};
    std::vector<std::int64_t> faltam;
    for (const CupomFaltando& f : d.faltando)
        if (f.situacao != CupomFaltando::Situacao::ForaDaSelecao) faltam.push_back(f.ccf);
    for (int k = 0; k < kTotais; ++k) {
        const Total t = static_cast<Total>(k);
        const Currency dif = plano.reducao[k] - plano.antes[k];
        if (dif == Currency()) continue;
        CausaDoPlano fora{CausaDoPlano::Tipo::DocumentosFora, t};
        for (const DocumentoFora& f : d.fora) {
            const Currency v = f.soma[k];
            if (v == Currency() || (v > Currency()) != (dif > Currency()) || Modulo(explicado[k] + v) > Modulo(dif))
                continue;
            explicado[k] += v;
            fora.documentos.push_back(f);
        }
        if (!fora.documentos.empty()) {
            fora.valor = explicado[k];
            plano.causas.push_back(std::move(fora));
        }
        const Currency resto = dif - explicado[k];
        if (resto > Currency() && !faltam.empty()) {
            explicado[k] += resto;
            CausaDoPlano cupons{CausaDoPlano::Tipo::CuponsFaltando, t, resto};
            cupons.ccfs = faltam;
            plano.causas.push_back(std::move(cupons));
        }
    }
    const auto recusar = [&](RecusaDoPlano recusa, MotivoDaRecusa motivo = {}) {
        plano.alteracoes.clear();
        plano.recusa = recusa;
        plano.motivo = motivo;
    };
    if (outra) {
        recusar(RecusaDoPlano::OutraRegra);
    } else if (explicado != Totais{}) {
        recusar(RecusaDoPlano::Faltam);
    } else {
        // Rows of quantity 1 first: a unit price there moves its row by the difference itself.
        std::vector<const LinhaDoDia*> ordem;
        ordem.reserve(linhas.size());
        for (const bool unidade : {true, false})
            for (const LinhaDoDia* l : linhas)
                if ((l->qtde == Currency::FromCount(10000)) == unidade) ordem.push_back(l);
        const CasasDasColunas casas = LerCasas(fonte);
        if (auto precos = PlanoPelosPrecos(fonte, d, ordem, plano.antes, plano.reducao, plano.regra, casas)) {
            plano.alteracoes = std::move(*precos);
            for (const Alteracao& a : plano.alteracoes)
                if (a.motivo != MotivoDaAlteracao::Nenhum) {
                    CausaDoPlano preco{CausaDoPlano::Tipo::PrecoHabitual, a.total};
                    preco.alteracao = a;
                    plano.causas.push_back(std::move(preco));
                }
        } else {
            Totais dif;
            for (int k = 0; k < kTotais; ++k) dif[k] = plano.reducao[k] - plano.antes[k];
            if (std::optional<Recusada> nao =
                    PrimeirosQueConferem(fonte, ordem, dif, plano.regra, casas, plano.alteracoes)) {
                nao->motivo.itensNulos = std::count_if(d.linhas.begin(), d.linhas.end(), [](const LinhaDoDia& l) {
                    return !l.qtde || !l.colunas[0] || !l.colunas[1] || !l.colunas[2];
                });
                recusar(nao->recusa, nao->motivo);
            }
        }
        // The writes as the next "Filtrar" adds them, all five totals against the reduction.
        if (!plano.alteracoes.empty() &&
            !Iguais(TotaisComAlteracoes(fonte, plano.antes, plano.alteracoes, plano.regra), plano.reducao))
            recusar(RecusaDoPlano::NenhumItem);
    }

    // A unit price far from the product's usual one is never written silently.
    const auto suspeita = [&](const Alteracao& a) {
        if (a.coluna != ColunaItem::valUn || a.motivo != MotivoDaAlteracao::Nenhum) return false;
        if (a.novo < Currency()) return true;
        for (const LinhaDoDia* l : linhas) {
            if (IdItem{l->idItem} != a.idItem) continue;
            const auto h = d.habituais.find(l->idProduto);
            if (h == d.habituais.end()) return false;
            const long double novo = static_cast<long double>(a.novo.Count()),
                              base = static_cast<long double>(h->second.valUn.Count());
            return base > 0 && (novo > 10 * base || novo * 10 < base);
        }
        return false;
    };
    std::copy_if(plano.alteracoes.begin(), plano.alteracoes.end(), std::back_inserter(plano.suspeitas), suspeita);
    for (const Alteracao& a : plano.suspeitas) plano.avisos.push_back({AvisoDoPlano::Tipo::Suspeita, a});
    if (!plano.suspeitas.empty()) recusar(RecusaDoPlano::Suspeita);

    // A table without a key may hold the row to write more than once.
    std::vector<std::string> vistos;
    for (const std::vector<Alteracao>* lista : {&plano.alteracoes, &plano.semCausas})
        for (const Alteracao& a : *lista) {
            const std::string id = TextoDoId(a.idItem);
            if (std::find(vistos.begin(), vistos.end(), id) != vistos.end()) continue;
            vistos.push_back(id);
            const LinhasDoItem l = fonte.ContarLinhasDoItem(a.idItem);
            if (l.linhas <= 1) continue;
            if (l.iguais) {
                plano.avisos.push_back({AvisoDoPlano::Tipo::LinhasIguais, a, l.linhas});
            } else {
                plano.naoUnicos.push_back(a.idItem);
                plano.avisos.push_back({AvisoDoPlano::Tipo::ItemNaoUnico, a});
            }
        }
    return plano;
}

PrevisaoDeCorrecao PreverCorrecao(FonteDeVendas& fonte, const PlanoDeCorrecao& plano) {
    PrevisaoDeCorrecao p;
    p.depois = TotaisComAlteracoes(fonte, plano.antes, plano.alteracoes, plano.regra);
    if (plano.outraRegraConfere) {
        p.outraRegraConfere = *plano.outraRegraConfere;
    } else {
        Pedido outra;
        outra.dia = plano.dia;
        outra.regra = OutraRegra(plano.regra);
        try {
            p.outraRegraConfere = Verificar(fonte, outra).TodosIguais();
        } catch (const Erro& e) {
            // Items the other rule cannot bring to two decimals tell nothing against this rule.
            if (e.Tipo() == TipoErro::Conexao) throw;
        }
    }
    p.transacional = fonte.ItensTransacionais();
    return p;
}

namespace {

// The COO ranges each source locks of a day locked in parts: the first, which writes, its part of
// the range and the COO of every document it writes; each other one its part without those COOs,
// so that no transaction of the correction but the writing one holds a lock on a row it writes.
std::vector<std::vector<FaixaCoo>> PartesDaTrava(FaixaCoo faixa, std::size_t fontes,
                                                 const std::vector<Alteracao>& alteracoes) {
    const std::vector<FaixaCoo> partes = PartesDaFaixa(faixa, fontes);
    std::set<int> escritos;
    for (const Alteracao& a : alteracoes)
        if (a.coo >= faixa.cooInicial && a.coo <= faixa.cooFinal) escritos.insert(static_cast<int>(a.coo));
    std::vector<std::vector<FaixaCoo>> v(partes.size());
    v[0].push_back(partes[0]);
    for (const int coo : escritos)
        if (coo < partes[0].cooInicial || coo > partes[0].cooFinal) v[0].push_back({coo, coo});
    for (std::size_t k = 1; k < partes.size(); ++k) {
        int inicio = partes[k].cooInicial;
        for (auto coo = escritos.lower_bound(inicio); coo != escritos.end() && *coo <= partes[k].cooFinal; ++coo) {
            if (*coo > inicio) v[k].push_back({inicio, *coo - 1});
            inicio = *coo + 1;
        }
        if (inicio <= partes[k].cooFinal) v[k].push_back({inicio, partes[k].cooFinal});
    }
    return v;
}

// The reduction and the day's rows locked by the writing transaction of the first source and, for
// the other parts, by `outras`, one transaction each on the other sources, all at once; the mark of
// every part together.
std::string TravarEmPartes(const std::vector<FonteDeVendas*>& fontes, const std::vector<std::vector<FaixaCoo>>& partes,
                           const PlanoDeCorrecao& plano, std::vector<std::unique_ptr<Transacao>>& outras) {
    const std::vector<std::string> tipos = fontes.front()->TravarReducao(plano.dia, plano.faixa);
    for (std::size_t k = 1; k < partes.size(); ++k)
        outras.push_back(std::make_unique<Transacao>(*fontes[k], Transacao::Modo::Gravacao));
    std::vector<ParteDaMarca> marcas(partes.size());
    FazerEmPartes(partes.size(), [&](std::size_t k) {
        if (!partes[k].empty()) marcas[k] = fontes[k]->TravarDocumentos(plano.dia.serie, partes[k], tipos);
    });
    ParteDaMarca todas;
    for (const ParteDaMarca& m : marcas) todas += m;
    return TextoDaMarca(todas);
}

}  // namespace

void AplicarCorrecao(FonteDeVendas& fonte, const PlanoDeCorrecao& plano) {
    AplicarCorrecao(std::vector<FonteDeVendas*>{&fonte}, plano);
}

void AplicarCorrecao(const std::vector<FonteDeVendas*>& fontes, const PlanoDeCorrecao& plano) {
    FonteDeVendas& fonte = *fontes.front();
    if (plano.alteracoes.empty()) return;
    for (const Alteracao& a : plano.alteracoes)
        for (const IdItem id : plano.naoUnicos)
            if (id == a.idItem) throw Erro(TextoDoItemNaoUnico(a.idItem), TipoErro::Dados);
    // Asked before the transaction, whose snapshot starts at its first plain read.
    const std::vector<std::vector<FaixaCoo>> partes = fontes.size() > 1 && fonte.TravaEmPartes()
                                                          ? PartesDaTrava(plano.faixa, fontes.size(), plano.alteracoes)
                                                          : std::vector<std::vector<FaixaCoo>>{};
    // The other parts' transactions end after the writing one, whatever its outcome.
    std::vector<std::unique_ptr<Transacao>> outras;
    // What the plan was read from, locked until the commit and read again as last committed
    // before the first write: a writer that does not take the day's lock cannot change it
    // between this check and the writes.
    Transacao gravacao(fonte, Transacao::Modo::Gravacao);
    const std::string marca = partes.size() > 1 ? TravarEmPartes(fontes, partes, plano, outras)
                                                : fonte.TravarDadosDoDia(plano.dia, plano.faixa);
    const std::optional<ReducaoEncontrada> reducao = fonte.BuscarReducao(plano.dia.serie, plano.dia.dia);
    if (!reducao || reducao->faixa.cooInicial != plano.faixa.cooInicial ||
        reducao->faixa.cooFinal != plano.faixa.cooFinal || fonte.TotaisDaReducao() != plano.reducao ||
        (!plano.marca.empty() && marca != plano.marca))
        throw Erro(kDadosMudaram, TipoErro::Dados);
    for (const Alteracao& a : plano.alteracoes)
        if (fonte.Gravar(a.idItem, a.coluna, a.antigo, a.novo) != 1)
            throw Erro(TextoDoItemMudou(a.idItem), TipoErro::Dados);
    gravacao.Confirmar();
}
