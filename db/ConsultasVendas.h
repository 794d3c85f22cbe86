#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Currency.h"
#include "FonteDeVendas.h"
#include "Variant.h"

class TZQuery;

// The texts of the queries on the reductions and the sales tables, each built here and only
// here. The serial number always travels as the bound parameter :numFabricacao; the COO bounds
// and the date, which the system formats itself, stand in the text as digits.

// The reduction of one printer and date: COO range and the five totals.
void CarregarConsultaReducao(TZQuery& q, const std::string& numFabricacao, std::chrono::year_month_day data);
// The serial number, day (as the number yyyymmdd, "dia"), CRZ ("crz") and the CRZ of the printer's
// reduction before ("crzAnterior", NULL for its first) of every reduction of a period, in order.
void CarregarConsultaReducoesDoPeriodo(TZQuery& q, std::chrono::year_month_day de, std::chrono::year_month_day ate);
// Whether the printer's serial number has a reduction or a document ("conhecido", 1 or 0), and with
// `datados` (movimentacao has the optional column dtMovimento) how many of its fiscal coupons are
// dated `data` ("cupons"), looked for only between its reductions before and after that day (by
// their COO), so that the index on the COO bounds the search.
void CarregarConsultaCuponsDoDia(TZQuery& q, const std::string& numFabricacao, std::chrono::year_month_day data,
                                 bool datados);
// The columns (and the decimals of the numeric ones) of the four sales tables in the current database.
void CarregarConsultaColunas(TZQuery& q);
// The indexes of the four sales tables in the current database, each index's columns in order.
void CarregarConsultaIndices(TZQuery& q);
// Every item row of the selected coupons with its five values, by coupon number.
void CarregarConsultaItens(TZQuery& q, const std::string& numFabricacao, int cooInicial, int cooFinal);
// The three reads of the documents (FonteDeVendas::AbrirDocumentos, AbrirDocumentosDoPlano,
// AbrirCuponsFiscais), each with the columns its cursor has.
enum class QuaisDocumentos { Todos, DoPlano, CuponsFiscais };
// The optional columns the fiscal coupons' read gives, those the tables have.
struct OpcionaisDoConfronto {
    bool numItem = false, valTotal = false;
};
// Every document of the printer inside the COO range, selected or not, with its item rows (a
// document without items is one row with NULL item columns): per document whether the selection
// keeps it, per item the five values and the item's own columns. By CCF and document; a
// document's items in no promised order. Besides, as `quais` asks:
// - Todos: the document's type, which of the selection's conditions it meets, the item's product,
//   its stored subtotal, quantity x unit value + surcharge - discount ("valorDoItem") and how the
//   verification counts it ('C' a cancellation, 'V' a sale, '' neither: "contaComo");
// - DoPlano: the type, the conditions and the product, and the row's checksum in the mark of the
//   data ("marca");
// - CuponsFiscais: the documents of the selected type alone, found by the printer's index, with the
//   document's total and the item's number where `opcionais` says the tables have them.
void CarregarConsultaDocumentosDaFaixa(TZQuery& q, const std::string& numFabricacao, int cooInicial, int cooFinal,
                                       QuaisDocumentos quais, OpcionaisDoConfronto opcionais = {});
// The coupon numbers of the selected coupons, items or not.
void CarregarConsultaCupons(TZQuery& q, const std::string& numFabricacao, int cooInicial, int cooFinal);
// The five values of each item as the items query computes them, with the columns named (qtde,
// valUn, valAcrecimo, valDesconto, cancelado) holding the values given instead of their own: one
// row per item that exists, in the order given, its position in the column n.
void CarregarConsultaValoresDosItens(
    TZQuery& q, const std::vector<std::pair<IdItem, std::vector<std::pair<std::string, Variant>>>>& itens);
// The five values, as the items query computes them, of `linhas` rows given by the parameters
// :qtdeN, :valUnN, :valAcrecimoN, :valDescontoN, :canceladoN and :stMovN (N from 0), in that order.
void CarregarConsultaValoresDasColunas(TZQuery& q, std::size_t linhas);
// The printer's reductions whose CRZ is from `crzDe` to `crzAte` or whose day is from `de` to
// `ate`, with the columns of the reduction's query and its own COO ("coo") and day ("dia", as the
// number yyyymmdd), by CRZ.
void CarregarConsultaReducoesPorCrz(TZQuery& q, const std::string& numFabricacao, int crzDe, int crzAte,
                                    std::chrono::year_month_day de, std::chrono::year_month_day ate);
// One column of the item :idItem set to :novo where it still holds :antigo; `coluna` is one of the
// program's own column names, never a user's text.
void CarregarGravacaoDeItem(TZQuery& q, const std::string& coluna);
// Every row of the item :idItem with its column `coluna` as "valor", and as "doDia" 1 where the row is
// an item of a selected coupon of the printer inside the COO range, else 0; `coluna` is one of the
// program's own column names.
void CarregarConsultaItemDoDia(TZQuery& q, const std::string& coluna, const std::string& numFabricacao, int cooInicial,
                               int cooFinal);
// The account's limit of connections at once ("daConta", 0 for none of its own) and how many it has
// open ("daContaEmUso"), the server's limit ("doServidor") and how many are open on it
// ("doServidorEmUso"): what a plain account may read of them.
void CarregarConsultaConexoesLivres(TZQuery& q);
// Whether the itens table's engine has transactions ("YES"), so that its writes can be rolled back.
void CarregarConsultaMotorDosItens(TZQuery& q);
// Every printer serial number that has a reduction, in order, to suggest while typing one.
void CarregarConsultaNumerosDeFabricacao(TZQuery& q);
// How many selected item rows of each of `produtos` hold each unit price, on the printer's
// documents from the one after its last reduction older than `dias` days before `dia` to COO
// `cooAntes` - 1.
void CarregarConsultaPrecosAnteriores(TZQuery& q, const std::string& numFabricacao, std::chrono::year_month_day dia,
                                      int dias, int cooAntes, const std::vector<std::int64_t>& produtos);
// The types (tpNota) of the printer's documents inside the COO range, once each.
void CarregarTiposDaFaixa(TZQuery& q, const std::string& numFabricacao, int cooInicial, int cooFinal);
// How the mark's rows are read: as a snapshot holds them, or the latest committed, locked until the
// transaction ends for update or shared.
enum class TravaDaMarca { Nenhuma, Exclusiva, Compartilhada };
// The count and a checksum of every document inside the COO ranges whose type is one of `tipos`,
// and of its item rows; with `pelaChave`, read along the schema's indexes (of the printer's
// documents by type and COO, of the items by document), which a table may lack. A locking read
// along those indexes locks only the ranges' documents of those types and their items, and none
// can come into the ranges meanwhile.
void CarregarMarcaDosDados(TZQuery& q, const std::string& numFabricacao, const std::vector<FaixaCoo>& faixas,
                           const std::vector<std::string>& tipos, bool pelaChave, TravaDaMarca trava);
// Whether the tables have the two indexes that a read of the mark `pelaChave` names.
void CarregarIndicesDaMarca(TZQuery& q);
// The rows of the printer-day's reduction and of its totalizers, read with shared locks held until
// the transaction ends; with `pelaChave`, along the schema's indexes, so that no other row is locked.
void CarregarTravaDaReducao(TZQuery& q, const std::string& numFabricacao, std::chrono::year_month_day dia,
                            bool pelaChave);
// How many rows of itens hold :idItem, and how many of them differ.
void CarregarContagemDoItem(TZQuery& q);
// Takes, waiting at most `segundos`, and releases the server's named lock of a printer-day.
void CarregarTravaDoDia(TZQuery& q, const std::string& numFabricacao, std::chrono::year_month_day dia, int segundos);
void CarregarLiberacaoDoDia(TZQuery& q, const std::string& numFabricacao, std::chrono::year_month_day dia);
