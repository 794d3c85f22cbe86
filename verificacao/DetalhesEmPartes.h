#pragma once

#include <vector>

#include "Detalhes.h"

// The read of a printer-day's documents for its details, cut into parts read at once: what the
// analysis of the details (Detalhes.cpp) starts from.
namespace detalhes {

// Prices seen, sorted by product and price, each pair once with its rows.
std::vector<PrecoVisto> Agrupados(std::vector<PrecoVisto> vistos);

// The documents of the COO range of `d` (its day, rule and range filled in), each part of the range
// through a source of its own: the coupons with their rows and subtotals, the documents left out
// (`d.cupons`, `d.linhas`, `d.subtotais`, `d.fora`), with `doPlano` the mark of the rows read
// (`d.marca`), and the unit prices of the rows, grouped.
std::vector<PrecoVisto> LerEmPartes(const std::vector<FonteDeVendas*>& fontes, Detalhes& d, bool doPlano);

}  // namespace detalhes
