#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "Correcao.h"
#include "Detalhes.h"
#include "FonteEmMemoria.h"

// Printer PT01's 13/01/2017, a day of more COOs than one part of a read takes (COO 10 to 3509),
// with a fact of every kind, several of them at the ends of the parts: coupon numbers missing in
// a part and where one part ends and the next begins, a coupon without items, an invoice under a
// missing coupon's number, documents marked "M" and without a state, a cancelled coupon and a
// cancelled line, a coupon number read out of its COO's order, a document whose items were added
// after later documents', a subtotal that is not its item's value, and a unit price off its
// product's usual one. Its reduction is the items' totals by "Arredondamento" with that item at its
// usual price, which a correction's plan puts back.
inline constexpr std::chrono::year_month_day kDiaEmPartes = std::chrono::year(2017) / 1 / 13;
inline constexpr const char* kSerieEmPartes = "PT01";
void CarregarDiaEmPartes(FonteEmMemoria& fonte);

// Everything the details say and hold, as text: equal texts, equal details.
std::string RetratoDosDetalhes(const Detalhes& d);
// Everything a plan writes and says, as text.
std::string RetratoDoPlano(const PlanoDeCorrecao& p);
