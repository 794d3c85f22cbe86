#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FonteEmMemoria.h"
#include "Verificacao.h"

// Worlds of generated sales for the correction's checks: one or two printers, each selling a few
// days and closing each with a reduction made from the items as sold, by its own rule (its gross
// sales, cancellations, discounts and surcharges added as "Filtrar" adds them, its net sales the
// gross less the other two). A day sells items by the unit and weighed ones of three-decimal
// quantities, some as small as 0,05, so that the order by quantity meets them first. The tables
// then hold one or two faults instead of some of the items as sold.

// A printer-day of the world, the rule its printer uses, and what its tables hold instead of the
// sales ("" where nothing).
struct DiaDoMundo {
    DiaDeEcf dia;
    Regra regra = Regra::Arredondamento;
    std::string falha;
};

// Adds the world of `semente` to the empty tables of `fonte`: the same seed, the same rows.
std::vector<DiaDoMundo> GerarMundo(FonteEmMemoria& fonte, std::uint64_t semente);
