#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Currency.h"
#include "Variant.h"

// The five totals of a day, in the order the window shows them.
enum Total { kVB, kCanc, kDesc, kAcres, kLiquido };
inline constexpr int kTotais = 5;
using Totais = std::array<Currency, kTotais>;

// One printer's day.
struct DiaDeEcf {
    std::string serie;
    std::chrono::year_month_day dia;
};

// The documents a reduction covers: from the COO after the previous reduction's to its own minus 1.
struct FaixaCoo {
    int cooInicial = 0;
    int cooFinal = 0;
};

struct ReducaoEncontrada {
    int crz = 0;
    FaixaCoo faixa;
};

// The selected coupons' numbers (CCF), in order.
class CursorDeCupons {
public:
    virtual ~CursorDeCupons() = default;
    // Moves to the next row; false past the last.
    virtual bool Proxima() = 0;
    virtual std::int64_t Ccf() = 0;
};

// The day's item rows, read value by value as the verification asks for them.
class CursorDeItens : public CursorDeCupons {
public:
    // The row's share of total k, as the server computes it from the item's columns.
    virtual double Valor(Total k) = 0;
};

// Every document of the printer inside a COO range, selected or not, row by row: one row per item,
// one row without an item for a document that has none; by CCF, then document, then item.
class CursorDeDocumentos {
public:
    virtual ~CursorDeDocumentos() = default;
    virtual bool Proxima() = 0;
    virtual std::int64_t IdMovimentacao() = 0;
    // 0 when the document has no CCF.
    virtual std::int64_t Ccf() = 0;
    virtual std::int64_t Coo() = 0;
    virtual std::string TipoNota() = 0;
    // stMov; nothing when it is NULL.
    virtual std::optional<std::string> Estado() = 0;
    // Whether the verification's selection keeps the document, and which of its two conditions
    // (a fiscal coupon; a state other than "M") the document meets.
    virtual bool Selecionado() = 0;
    virtual bool TipoSelecionado() = 0;
    virtual bool EstadoSelecionado() = 0;
    // False on the row of a document without items; the item columns below are then empty.
    virtual bool TemItem() = 0;
    virtual std::int64_t IdItem() = 0;
    // The item's share of total k, as CursorDeItens gives it.
    virtual double Valor(Total k) = 0;
    // 'C' when the item counts as a cancellation, 'V' as a sale, '\0' as neither.
    virtual char ContaComo() = 0;
    // The stored subtotal, and quantity x unit value + surcharge - discount; nothing for NULL.
    virtual std::optional<Currency> SubTotal() = 0;
    virtual std::optional<double> ValorDoItem() = 0;
};

// The columns a correction writes.
enum class ColunaItem { valUn, valDesconto, valAcrecimo };
const char* NomeDaColuna(ColunaItem c);

// The day's item rows as they can be written, ordered by quantity.
class CursorDeItensEditaveis {
public:
    virtual ~CursorDeItensEditaveis() = default;
    virtual bool Proxima() = 0;
    // The position of the current row, for writing it later.
    virtual std::uint64_t Linha() const = 0;
    virtual std::string Cancelado() = 0;
    virtual Variant IdMovimentacao() = 0;
    virtual Variant IdItem() = 0;
    virtual Variant Qtde() = 0;
    // The column's value as read (a value written through this cursor reads as written).
    virtual Variant Valor(ColunaItem c) = 0;
};

// Where the sales data of a printer-day comes from. The reduction found last stays the current
// one: its totals are read again when asked, as a correction reads them after the check.
class FonteDeVendas {
public:
    virtual ~FonteDeVendas() = default;
    virtual std::optional<ReducaoEncontrada> BuscarReducao(const std::string& serie,
                                                           std::chrono::year_month_day dia) = 0;
    // Every printer-day with a reduction from `de` to `ate`, by serial number and then day.
    virtual std::vector<DiaDeEcf> ReducoesDoPeriodo(std::chrono::year_month_day de,
                                                    std::chrono::year_month_day ate) = 0;
    // The five totals of the current reduction.
    virtual Totais TotaisDaReducao() = 0;
    // The items of the selected coupons, by CCF.
    virtual CursorDeItens& AbrirItens(const std::string& serie, FaixaCoo faixa) = 0;
    // The CCF of every selected coupon, items or not, in order.
    virtual CursorDeCupons& AbrirCupons(const std::string& serie, FaixaCoo faixa) = 0;
    // Every document of the printer inside the range with its items, selected or not.
    virtual CursorDeDocumentos& AbrirDocumentos(const std::string& serie, FaixaCoo faixa) = 0;
    virtual CursorDeItensEditaveis& AbrirItensEditaveis(const std::string& serie, FaixaCoo faixa) = 0;
    // The status (stMov) of a movement; "" when it has none.
    virtual std::string StatusDoMovimento(const Variant& idMovimentacao) = 0;
    // Writes one column of a row of the last editable items opened.
    virtual void Gravar(std::uint64_t linha, ColunaItem coluna, Currency valor) = 0;
};
