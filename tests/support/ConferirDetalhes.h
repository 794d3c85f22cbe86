#pragma once

#include <gtest/gtest.h>

#include "Detalhes.h"

// "Filtrar" of BE01's 13/01/2017 with both passes and both rules into `resultado`, then the
// details of what it found.
inline Detalhes ExplicarBE01(FonteDeVendas& fonte, Regra regra, Resultado& resultado) {
    Pedido p;
    p.dia = {"BE01", std::chrono::year(2017) / 1 / 13};
    p.regra = regra;
    p.cupons = true;
    p.outraRegra = true;
    resultado = Verificar(fonte, p);
    return ExplicarDia(fonte, resultado);
}

// The coupon table adds up to the check's item totals by both rules, and the passes are the check's.
inline void ConferirComAVerificacao(const Detalhes& d, const Resultado& r) {
    Totais soma{}, somaOutra{};
    for (const CupomDetalhado& c : d.cupons)
        for (int k = 0; k < kTotais; ++k) {
            soma[k] += c.totais[k];
            somaOutra[k] += c.totaisOutraRegra[k];
        }
    EXPECT_EQ(soma, r.totaisItens);
    ASSERT_TRUE(r.totaisOutraRegra);
    EXPECT_EQ(somaOutra, *r.totaisOutraRegra);
    EXPECT_EQ(d.totaisItens, r.totaisItens);
    EXPECT_EQ(d.faltandoItens, r.faltandoItens);
    EXPECT_EQ(d.faltandoCupons, r.faltandoCupons);
    EXPECT_FALSE(d.dadosMudaram);
}
