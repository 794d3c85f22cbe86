#pragma once

#include <chrono>
#include <string>

class TZQuery;

// The texts of the queries on the reductions and the sales tables, each built here and only
// here. The serial number always travels as the bound parameter :numFabricacao; the COO bounds
// and the date, which the system formats itself, stand in the text as digits.

// The reduction of one printer and date: COO range and the five totals.
void CarregarConsultaReducao(TZQuery& q, const std::string& numFabricacao,
                             std::chrono::year_month_day data);
// The serial number and day (as the number yyyymmdd) of every reduction of a period, in order.
void CarregarConsultaReducoesDoPeriodo(TZQuery& q, std::chrono::year_month_day de, std::chrono::year_month_day ate);
// Every item row of the selected coupons with its five values, by coupon number.
void CarregarConsultaItens(TZQuery& q, const std::string& numFabricacao, int cooInicial, int cooFinal);
// Every document of the printer inside the COO range, selected or not, with its item rows (a
// document without items is one row with NULL item columns): per document whether the selection
// keeps it and which of its conditions it meets; per item the five values, the stored subtotal,
// quantity x unit value + surcharge - discount, and how the verification counts it ('C' a
// cancellation, 'V' a sale, '' neither). By CCF, document and item.
void CarregarConsultaDocumentosDaFaixa(TZQuery& q, const std::string& numFabricacao, int cooInicial, int cooFinal);
// The coupon numbers of the selected coupons, items or not.
void CarregarConsultaCupons(TZQuery& q, const std::string& numFabricacao, int cooInicial, int cooFinal);
// The item rows of the selected coupons from itens alone, so that each row can be written.
void CarregarConsultaItensEditaveis(TZQuery& q, const std::string& numFabricacao, int cooInicial,
                                    int cooFinal);
// A movement's status by the parameter :idMovimentacao, left without a value.
void CarregarConsultaStatus(TZQuery& q);
