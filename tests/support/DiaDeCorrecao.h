#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "Correcao.h"
#include "FonteEmMemoria.h"

// The printer-days of the correction's cases: printer PX01 on 13/01/2017, its reduction made from
// the items as the printer sold them, the tables holding the faults instead.

inline constexpr std::chrono::year_month_day kDiaDaCorrecao = std::chrono::year(2017) / 1 / 13;

// One item row of the day as the printer sold it; `falha` is what the tables hold instead.
struct ItemVendido {
    int cupom;  // 1..: CCF, COO 9 + cupom
    int produto;
    const char* qtde;
    const char* valUn;
    const char* desconto = "0";
    const char* acrescimo = "0";
    char cancelado = 'N';
    struct {
        const char* valUn = nullptr;
        const char* desconto = nullptr;
        const char* acrescimo = nullptr;
    } falha{};
};

// Five sales of product 500 at 2,00 and one of 600, the usual background of the cases, then `extra`.
std::vector<ItemVendido> Base(std::vector<ItemVendido> extra);
// The background with the fourth sale's price typed as 2,50 in the tables: a price too high.
std::vector<ItemVendido> ComPrecoAlto();

// Adds the day to the tables: the reduction before it (the 12th, COO 9) and the day's (COO 100)
// from every coupon completed; `cupons` coupons of status "E" unless `estados` gives another
// status, or "NF" for an invoice; coupons in `perdidos` are not in the tables. Item n of `itens`
// is idItem n.
void CarregarDia(FonteEmMemoria& fonte, const std::vector<ItemVendido>& itens, int cupons,
                 const std::vector<std::pair<int, const char*>>& estados = {}, const std::vector<int>& perdidos = {});

// "id:coluna:antes->depois" of each write.
std::vector<std::string> Escritas(const std::vector<Alteracao>& alteracoes);
// The lines, each ended by a line break.
std::string Juntas(const std::vector<std::string>& linhas);
