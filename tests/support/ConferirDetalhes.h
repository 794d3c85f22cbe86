#pragma once

#include <gtest/gtest.h>

#include "Detalhes.h"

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
