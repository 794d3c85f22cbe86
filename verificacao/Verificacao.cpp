#include "Verificacao.h"

#include "TCalculo.h"
#include "Textos.h"

const char* NomeDaRegra(Regra r) { return r == Regra::Arredondamento ? "Arredondamento" : "Truncamento"; }

Veredito Comparar(Currency reducao, Currency itens) {
    // Money texts are exact, so equal texts are equal values; the texts decide, as the window shows them.
    if (MoedaParaTexto(reducao) == MoedaParaTexto(itens)) return Veredito::Igual;
    return itens > reducao ? Veredito::Maior : Veredito::Menor;
}

bool Resultado::TodosIguais() const {
    for (int k = 0; k < kTotais; ++k)
        if (VereditoDe(static_cast<Total>(k)) != Veredito::Igual) return false;
    return true;
}

bool Resultado::TodosIguaisNaOutraRegra() const {
    if (!totaisOutraRegra) return false;
    for (int k = 0; k < kTotais; ++k)
        if (Comparar(totaisReducao[k], (*totaisOutraRegra)[k]) != Veredito::Igual) return false;
    return true;
}

Currency DuasCasas(double valor, Regra regra) {
    const Variant v = regra == Regra::Arredondamento ? TCalculo::Arredondamento(valor, -2)
                                                     : TCalculo::Truncamento(valor, -2);
    return v.ToCurrency();
}

void Verificar(FonteDeVendas& fonte, const Pedido& pedido, Resultado& r, Observador& obs) {
    r.dia = pedido.dia;
    r.regra = pedido.regra;
    r.reducao.reset();
    r.totaisOutraRegra.reset();
    r.itensCompletos = false;
    r.faltandoItens.clear();
    r.faltandoCupons.clear();

    r.reducao = fonte.BuscarReducao(pedido.dia.serie, pedido.dia.dia);
    if (!r.reducao) {
        r.totaisReducao = Totais{};
        return;
    }
    const FaixaCoo faixa = r.reducao->faixa;

    CursorDeItens& itens = fonte.AbrirItens(pedido.dia.serie, faixa);
    r.totaisItens = Totais{};
    Totais outra{};
    Lacunas lacunasItens;
    while (itens.Proxima()) {
        // The rule is asked once per row: no event is handled between two values of a row.
        const Regra regra = obs.RegraDaLinha(pedido.regra);
        for (int k = 0; k < kTotais; ++k) {
            const double valor = itens.Valor(static_cast<Total>(k));
            r.totaisItens[k] = r.totaisItens[k] + DuasCasas(valor, regra);
            if (pedido.outraRegra) outra[k] = outra[k] + DuasCasas(valor, OutraRegra(regra));
        }
        // A coupon with no item rows shows here as a gap between its neighbours.
        const std::optional<std::int64_t> faltando = lacunasItens.Seguinte(itens.Ccf());
        if (pedido.cupons && faltando) {
            r.faltandoItens.push_back(*faltando);
            obs.CupomFaltando(PassoFaltando::Itens, *faltando);
        }
    }
    r.itensCompletos = true;
    if (pedido.outraRegra) r.totaisOutraRegra = outra;
    r.totaisReducao = fonte.TotaisDaReducao();
    obs.TotaisProntos(r);

    if (pedido.cupons) {
        CursorDeCupons& cupons = fonte.AbrirCupons(pedido.dia.serie, faixa);
        Lacunas lacunasCupons;
        while (cupons.Proxima()) {
            if (const std::optional<std::int64_t> faltando = lacunasCupons.Seguinte(cupons.Ccf())) {
                r.faltandoCupons.push_back(*faltando);
                obs.CupomFaltando(PassoFaltando::Cupons, *faltando);
            }
        }
    }
}

Resultado Verificar(FonteDeVendas& fonte, const Pedido& pedido) {
    Resultado r;
    Observador nenhum;
    Verificar(fonte, pedido, r, nenhum);
    return r;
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

}  // namespace

PlanoComErro PlanejarCorrecao(FonteDeVendas& fonte, const Resultado& r) {
    PlanoComErro plano;
    try {
        const Totais reducao = fonte.TotaisDaReducao();
        bool pendente[4];
        Currency diferenca[4];
        bool algumaPendente = false;
        for (int k = 0; k < 4; ++k) {
            const Total t = kCorrecoes[k].total;
            pendente[k] = reducao[t] != r.totaisItens[t];
            if (pendente[k]) diferenca[k] = reducao[t] - r.totaisItens[t];
            algumaPendente = algumaPendente || pendente[k];
        }
        plano.dadosOk = !algumaPendente;
        // Only the totals of a check that added every item of its reduction are corrected, and
        // only in the rows of the printer that check looked at.
        if (!algumaPendente || !r.itensCompletos) return plano;

        CursorDeItensEditaveis& itens = fonte.AbrirItensEditaveis(r.dia.serie, r.Faixa());
        // The status looked up last stands for the rows that do not look it up (cancelled ones).
        std::string status;
        while (itens.Proxima()) {
            const std::string cancelado = itens.Cancelado();
            if (cancelado == "N") status = fonte.StatusDoMovimento(itens.IdMovimentacao());
            // A column planned on this row reads as planned, as a written column reads as written.
            auto valor = [&](ColunaItem c) {
                for (const Alteracao& a : plano.alteracoes)
                    if (a.linha == itens.Linha() && a.coluna == c) return Variant(MoedaParaNumero(a.novo));
                return itens.Valor(c);
            };
            for (int k = 0; k < 4; ++k) {
                if (!pendente[k]) continue;
                const ColunaItem coluna = kCorrecoes[k].coluna;
                bool qualifica;
                switch (kCorrecoes[k].total) {
                    case kCanc:
                        qualifica = cancelado == "S" || status != "E";
                        break;
                    case kDesc:
                    case kAcres:
                        qualifica = valor(coluna) > Variant(0) && cancelado == "N" && status == "E";
                        break;
                    default:
                        qualifica = cancelado == "N" && status == "E";
                }
                if (!qualifica) continue;
                const Variant antigo = valor(coluna);
                Variant soma = antigo;
                soma += Variant(diferenca[k]);
                const Currency novo = soma.ToCurrency();
                if (novo > Currency()) {
                    plano.alteracoes.push_back(
                        {itens.Linha(), itens.IdItem(), itens.IdMovimentacao(), coluna, antigo, novo, kCorrecoes[k].total});
                    pendente[k] = false;
                }
            }
            if (!pendente[0] && !pendente[1] && !pendente[2] && !pendente[3]) break;
        }
    } catch (...) {
        plano.erro = std::current_exception();
    }
    return plano;
}

void AplicarCorrecao(FonteDeVendas& fonte, const PlanoComErro& plano) {
    for (const Alteracao& a : plano.alteracoes) fonte.Gravar(a.linha, a.coluna, a.novo);
    if (plano.erro) std::rethrow_exception(plano.erro);
}
