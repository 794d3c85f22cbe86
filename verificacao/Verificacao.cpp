#include "Verificacao.h"

#include "Erro.h"
#include "TCalculo.h"

const char* NomeDaRegra(Regra r) { return r == Regra::Arredondamento ? "Arredondamento" : "Truncamento"; }

Veredito Comparar(Currency reducao, Currency itens) {
    // The values decide, never their texts: a text depends on the decimal separator of the moment.
    if (itens == reducao) return Veredito::Igual;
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
    // Zero stays zero by both rules; most item rows have no cancellation, discount or surcharge.
    if (valor == 0) return Currency();
    const Variant v =
        regra == Regra::Arredondamento ? TCalculo::Arredondamento(valor, -2) : TCalculo::Truncamento(valor, -2);
    return v.ToCurrency();
}

void Verificar(MovimentoDoDia& fonte, const Pedido& pedido, Resultado& r, Observador& obs) {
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
    // The other rule is the other one of the rule asked, whatever rule a row was added by.
    const Regra regraOutra = OutraRegra(pedido.regra);
    bool somarOutra = pedido.outraRegra;
    while (itens.Proxima()) {
        // The rule is asked once per row: no event is handled between two values of a row.
        const Regra regra = obs.RegraDaLinha(pedido.regra);
        for (int k = 0; k < kTotais; ++k) {
            ValorDaLinha valor(itens, static_cast<Total>(k));
            r.totaisItens[k] = r.totaisItens[k] + valor.DuasCasas(regra);
            if (!somarOutra) continue;
            try {
                outra[k] = outra[k] + valor.DuasCasas(regraOutra);
            } catch (const Erro&) {
                if (!pedido.outraRegraOpcional) throw;
                somarOutra = false;
            }
        }
        // A coupon with no item rows shows here as a gap between its neighbours.
        const std::optional<std::int64_t> faltando = lacunasItens.Seguinte(itens.Ccf());
        if (pedido.cupons && faltando) {
            r.faltandoItens.push_back(*faltando);
            obs.CupomFaltando(PassoFaltando::Itens, *faltando);
        }
    }
    r.itensCompletos = true;
    if (somarOutra) r.totaisOutraRegra = outra;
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

Resultado Verificar(MovimentoDoDia& fonte, const Pedido& pedido) {
    Resultado r;
    Observador nenhum;
    Verificar(fonte, pedido, r, nenhum);
    return r;
}

DiaSemReducao ExplicarSemReducao(Catalogo& fonte, const DiaDeEcf& dia) {
    const CuponsDoDia c = fonte.ContarCuponsDoDia(dia.serie, dia.dia);
    if (!c.ecfConhecido) return {DiaSemReducao::Caso::EcfDesconhecido};
    if (!c.cupons) return {DiaSemReducao::Caso::SemDatas};
    if (*c.cupons > 0) return {DiaSemReducao::Caso::CuponsSemReducao, *c.cupons};
    return {DiaSemReducao::Caso::Fechado};
}
