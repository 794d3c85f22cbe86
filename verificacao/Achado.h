#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "FonteDeVendas.h"

// What the confrontation of the database with the printer's own file finds, in three levels (the
// reduction, its coupons, their items): a fact a correction's plan from the file also names.

enum class NivelDoAchado { Reducao, Cupom, Item };

enum class TipoDeAchado {
    // A reduction, by its CRZ.
    ReducaoFaltaNoBanco,    // in the file, not in the database
    ReducaoFaltaNoArquivo,  // in the database, not in the file, though the file covers its CRZ or day
    TotalDaReducao,         // one of its five totals (Achado::total)
    CooDaReducao,           // its own COO, the end of its COO range
    InicioDaFaixa,          // the first COO of its range, where both hold the reduction before it
    // A coupon of the reduction's range, by COO.
    CupomFaltaNoBanco,
    CupomFaltaNoArquivo,  // a fiscal coupon of the database with a COO that no coupon of the file has
    CcfDoCupom,
    CancelamentoDoCupom,
    // The discount or surcharge on its subtotal: the database's item discounts (surcharges) of the
    // coupon add up to other than the file's item discounts plus the subtotal's.
    DescontoNoSubtotal,
    AcrescimoNoSubtotal,
    TotalDoCupom,  // its stored net total (valTotal): never among the findings, listed apart
    ItensDoCupom,  // how many items it has, where items are paired by their order and the counts differ
    // An item of a coupon, by its number in the coupon.
    ItemFaltaNoBanco,
    ItemFaltaNoArquivo,
    Quantidade,
    ValorUnitario,
    Desconto,
    Acrescimo,
    CancelamentoDoItem,
};
NivelDoAchado NivelDe(TipoDeAchado t);

// One item's new value of a subtotal adjustment that differs, as "Corrigir pelo arquivo" writes it.
struct ParteDoAjuste {
    std::int64_t idItem = 0;
    int numItem = 0;
    Currency antigo, novo;
};

// One difference between the file and the database.
struct Achado {
    TipoDeAchado tipo = TipoDeAchado::ReducaoFaltaNoBanco;
    int crz = 0;
    std::int64_t coo = 0;  // the coupon's, for coupons and items
    std::int64_t ccf = 0;  // the file's, or the database's when the file has no such coupon
    int numItem = 0;
    std::optional<Total> total;  // which total, for TotalDaReducao
    // Both values, where the kind compares one: money, quantities, COO and CCF as numbers, a
    // cancellation as 1 (cancelled) or 0. None: that side has no such record, or the column is NULL
    // or holds something else.
    // A subtotal adjustment: the file's amount, and what the database's items hold beyond the
    // file's item discounts (surcharges).
    std::optional<Currency> arquivo, banco;
    // A subtotal adjustment's new values on the coupon's items: what its difference comes to on each.
    std::vector<ParteDoAjuste> partes;
    // The database's row of the item (0 when it has none), for a correction from the file.
    std::int64_t idItem = 0;
    // This finding's share of the difference "Filtrar" shows for the day (reduction less items), in
    // each of the five totals, by the day's rule: an item's or coupon's is the file's amount less
    // the database's, a reduction total's the database's less the file's.
    Totais efeito{};
};
