#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "Currency.h"
#include "Mysql.h"

// The printer and day that the benchmarks check; the window's date field starts on this day.
inline constexpr const char* kNumeroBench = "BE091010100011201717";
inline constexpr int kAnoBench = 2017, kMesBench = 1, kDiaBench = 13;

// The five totals of a day as "Filtrar" adds them with "Arredondamento".
struct TotaisDoDia {
    Currency bruto, cancelamentos, descontos, acrescimos, liquido;
};

struct DiaGerado {
    std::int64_t itens = 0;           // item rows of the checked day
    std::int64_t cupons = 0;          // selected coupons of the checked day
    std::int64_t itensOutros = 0;     // item rows of other printers and days
    std::int64_t lacunas = 0;         // gaps in the coupon numbers of the checked day
    std::int64_t cuponsSemItens = 0;  // coupons of the checked day without item rows
    TotaisDoDia totais;               // what the reduction of the checked day holds
    double segundos = 0;              // loading, indexing and flushing
};

// Creates database `banco` with the four tables and fills it: `itens` item rows of the checked
// printer and day, about twice as many of other printers and days, their reductions and the
// indexes of a point-of-sale database. The same seed gives the same rows.
DiaGerado GerarDia(MYSQL* root, const std::string& banco, std::int64_t itens, std::uint64_t semente,
                   const std::string& pastaTemporaria);

// A store: every printer sells every day of the period, Sundays included, and closes each day
// with a reduction whose totals agree with its items in "Arredondamento".
struct PedidoDeLoja {
    int impressoras = 20;
    int dias = 93;
    std::int64_t itens = 2000;  // item rows of selected coupons per printer-day
    std::chrono::year_month_day inicio{std::chrono::year(2017), std::chrono::January, std::chrono::day(1)};
    // When set, each printer's electronic file of the period is written there as `<serial>.txt`.
    std::string pastaArquivos;
};

struct LojaGerada {
    std::int64_t itensSelecionados = 0;  // item rows of selected coupons, all printer-days
    std::int64_t itens = 0;              // every item row, selected or not
    std::int64_t cupons = 0, lacunas = 0, cuponsSemItens = 0;
    double segundos = 0;
};

// Creates database `banco` with the four tables and fills it with the store's days, with the same
// noise as a checked day of GerarDia; each printer also has a reduction the day before the first.
// With root null no database is made and only the printers' files are written: the same files.
LojaGerada GerarLoja(MYSQL* root, const std::string& banco, const PedidoDeLoja& pedido, std::uint64_t semente,
                     const std::string& pastaTemporaria);
// The serial number of the store's printer i, from 0.
std::string SerieDaLoja(int i);

// Runs one statement as root; raises std::runtime_error with the server's text on failure.
void ExecutarSql(MYSQL* m, const std::string& sql);
// The first column of the first row, empty for NULL or no row.
std::string ValorSql(MYSQL* m, const std::string& sql);
