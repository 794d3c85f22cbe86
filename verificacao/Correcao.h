#pragma once

#include <string>
#include <vector>

#include "Verificacao.h"

// One column of one item row to write.
struct Alteracao {
    Variant idItem;
    std::int64_t ccf = 0;  // of the item's coupon
    std::int64_t coo = 0;
    ColunaItem coluna = ColunaItem::valUn;
    Currency antigo;
    Currency novo;
    Total total = kLiquido;  // the total the write moves
};

// A correction of one printer-day, computed without writing anything.
struct PlanoDeCorrecao {
    DiaDeEcf dia;
    FaixaCoo faixa;  // the reduction's documents
    Regra regra = Regra::Arredondamento;
    // None of cancellations, discounts, surcharges and net sales differs.
    bool dadosOk = false;
    std::vector<Alteracao> alteracoes;
    Totais reducao{};
    Totais antes{};
    // Whether all five agree by the other rule, known without a read when the check kept its rows' values.
    std::optional<bool> outraRegraConfere;
};

// Every write that brings cancellations, discounts, surcharges and net sales of `r` towards its
// reduction's current totals: each difference whole into the first row (by quantity) that
// qualifies, a later decision seeing the values planned before it. Nothing is planned unless `r`
// added every item of a reduction. Raises on an error; writes nothing.
PlanoDeCorrecao PlanejarCorrecao(FonteDeVendas& fonte, const Resultado& r);

// What the plan would leave, for a user to confirm it.
struct PrevisaoDeCorrecao {
    // The item totals with the plan applied, by the plan's rule.
    Totais depois{};
    // All five totals agree by the other rule as they stand: the rule may be the wrong one.
    bool outraRegraConfere = false;
    // The item rows' table can roll back a failure midway.
    bool transacional = true;
};
PrevisaoDeCorrecao PreverCorrecao(FonteDeVendas& fonte, const PlanoDeCorrecao& plano);

// Writes the plan in one transaction: a row that no longer holds the value read, or any error,
// rolls every write back and raises.
void AplicarCorrecao(FonteDeVendas& fonte, const PlanoDeCorrecao& plano);

// The total's name as the window labels it: "Cancelamentos", "Descontos", "Acréscimos", "Líquido", "VB".
const char* NomeDoTotal(Total t);

// The plan as a user reads it before confirming: the printer-day, the warnings, every write
// (item, CCF, COO, column, old → new, total moved), the five totals before and after, and the
// totals the plan still leaves differing. Money as the window writes it.
std::vector<std::string> LinhasDaPrevisao(const PlanoDeCorrecao& plano, const PrevisaoDeCorrecao& previsao);
