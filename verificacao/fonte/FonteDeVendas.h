#pragma once

#include <array>
#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "Currency.h"
#include "TextosDaFonte.h"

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

// A reduction of a printer in a period's listing, with the CRZ of the printer's reduction before
// it (none for its first): a CRZ between the two is a reduction the database lacks.
struct ReducaoDoPeriodo {
    DiaDeEcf dia;
    int crz = 0;
    std::optional<int> crzAnterior;
};

// The columns a point-of-sale database may lack, and what the features that read them do without:
// every other column the program reads is one every such database has (kColunasPrometidas).
enum class ColunaOpcional {
    NumItem,          // itens.numItem: the confrontation pairs items with the file's by their number
    ValorDoCupom,     // movimentacao.valTotal: the confrontation compares a coupon's stored total
    DataDoDocumento,  // movimentacao.dtMovimento: a day without a reduction tells lost from closed
};
inline constexpr ColunaOpcional kColunasOpcionais[] = {ColunaOpcional::NumItem, ColunaOpcional::ValorDoCupom,
                                                       ColunaOpcional::DataDoDocumento};
struct NomeDeColuna {
    const char* tabela;
    const char* coluna;
};
inline NomeDeColuna NomeDaColunaOpcional(ColunaOpcional c) {
    switch (c) {
        case ColunaOpcional::NumItem: return {"itens", "numItem"};
        case ColunaOpcional::ValorDoCupom: return {"movimentacao", "valTotal"};
        case ColunaOpcional::DataDoDocumento: return {"movimentacao", "dtMovimento"};
    }
    return {"", ""};
}
// The columns of the four tables every point-of-sale database has: all the program relies on.
inline constexpr NomeDeColuna kColunasPrometidas[] = {
    {"reducoes", "idReducao"},
    {"reducoes", "idEcf"},
    {"reducoes", "numFabricacao"},
    {"reducoes", "dtMovimento"},
    {"reducoes", "CRZ"},
    {"reducoes", "COO"},
    {"reducoes", "gt"},
    {"reducoes", "gtInicial"},
    {"totalizadores", "idReducao"},
    {"totalizadores", "codTotalizador"},
    {"totalizadores", "valor"},
    {"movimentacao", "idMovimentacao"},
    {"movimentacao", "tpNota"},
    {"movimentacao", "numFabricacao"},
    {"movimentacao", "numNF"},
    {"movimentacao", "CCF"},
    {"movimentacao", "stMov"},
    {"itens", "idItem"},
    {"itens", "idMovimentacao"},
    {"itens", "idProduto"},
    {"itens", "qtde"},
    {"itens", "valUn"},
    {"itens", "valAcrecimo"},
    {"itens", "valDesconto"},
    {"itens", "subTotal"},
    {"itens", "cancelado"},
};
inline constexpr const char* kTabelasDeVendas[] = {"reducoes", "totalizadores", "movimentacao", "itens"};

// One of the four tables as the database describes it: its columns in order, and its indexes,
// each with its columns in order (the primary key named "PRIMARY").
struct IndiceDaTabela {
    std::string nome;
    std::vector<std::string> colunas;
};
struct TabelaDaBase {
    std::string nome;
    std::vector<std::string> colunas;
    std::vector<IndiceDaTabela> indices;
};

// The id of an item row (itens.idItem): how the program reads, plans, writes and records an item.
struct IdItem {
    std::int64_t valor = 0;
    friend auto operator<=>(const IdItem&, const IdItem&) = default;
};
// The id as the texts, the records' undo script and the command line's outputs write it.
inline std::string TextoDoId(IdItem id) { return std::to_string(id.valor); }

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
    // The same as the source's exact decimal text, valid until the cursor moves; empty when the
    // source has only the number.
    virtual std::string_view Texto(Total) { return {}; }
};

// The columns a correction writes: "Corrigir" the first three, "Corrigir pelo arquivo" the quantity
// and the cancel flag too.
enum class ColunaItem { valUn, valDesconto, valAcrecimo, qtde, cancelado };

// The column's name in the itens table, as the plans, the records and the undo script write it.
inline const char* NomeDaColuna(ColunaItem c) {
    switch (c) {
        case ColunaItem::valUn: return "valUn";
        case ColunaItem::valDesconto: return "valDesconto";
        case ColunaItem::valAcrecimo: return "valAcrecimo";
        case ColunaItem::qtde: return "qtde";
        case ColunaItem::cancelado: return "cancelado";
    }
    return "";
}

// The cancel flag as a correction carries it, in the money type of the other columns: 1 a cancelled
// line, 0 a valid one. The itens table writes them "S" and "N", and the server compares them
// ignoring case, as "Filtrar" reads them.
inline Currency ValorDoCancelado(bool cancelado) { return cancelado ? Currency::FromCount(10000) : Currency(); }
inline const char* TextoDoCancelado(Currency v) { return v == Currency() ? "N" : "S"; }
inline std::optional<Currency> CanceladoDoTexto(const std::string& t) {
    if (t == "S" || t == "s") return ValorDoCancelado(true);
    if (t == "N" || t == "n") return ValorDoCancelado(false);
    return std::nullopt;
}

// The rows of a read of the documents of a printer inside a COO range: one row per item, one row
// without an item for a document that has none; by CCF, then document, each document's rows
// together, its items in no promised order (a database gives them as its index holds them). Each
// of the three reads (MovimentoDoDia::AbrirDocumentos, AbrirDocumentosDoPlano, AbrirCuponsFiscais)
// hands out a cursor of its own type, which has the columns that read gives and no other.
class LinhasDeDocumentos {
public:
    virtual ~LinhasDeDocumentos() = default;
    virtual bool Proxima() = 0;
    virtual std::int64_t IdMovimentacao() = 0;
    // 0 when the document has no CCF.
    virtual std::int64_t Ccf() = 0;
    virtual std::int64_t Coo() = 0;
    // stMov; nothing when it is NULL.
    virtual std::optional<std::string> Estado() = 0;
    // Whether the verification's selection keeps the document: a fiscal coupon whose state is not "M".
    virtual bool Selecionado() = 0;
    // False on the row of a document without items; the item columns below are then empty.
    virtual bool TemItem() = 0;
    virtual ::IdItem IdItem() = 0;
    // The item's share of total k, as CursorDeItens gives it, and its exact text as CursorDeItens::Texto.
    virtual double Valor(Total k) = 0;
    virtual std::string_view Texto(Total) { return {}; }
    // The item's own columns, exactly as stored; nothing for NULL.
    virtual std::optional<Currency> Quantidade() = 0;
    // One of the four numeric columns; the cancel flag is Cancelado().
    virtual std::optional<Currency> Coluna(ColunaItem c) = 0;
    virtual std::optional<std::string> Cancelado() = 0;
};

// The reads of every document of the range, of any type and selected or not: with the document's
// type, which of the selection's two conditions (a fiscal coupon; a state other than "M") it
// meets, and the item's product.
class LinhasDeTodoTipo : public LinhasDeDocumentos {
public:
    virtual std::string TipoNota() = 0;
    virtual bool TipoSelecionado() = 0;
    virtual bool EstadoSelecionado() = 0;
    virtual std::int64_t IdProduto() = 0;
};

// MovimentoDoDia::AbrirDocumentos, the day's details: with how each item counts and its stored subtotal.
class CursorDeDocumentos : public LinhasDeTodoTipo {
public:
    // 'C' when the item counts as a cancellation, 'V' as a sale, '\0' as neither.
    virtual char ContaComo() = 0;
    // The stored subtotal, and quantity x unit value + surcharge - discount; nothing for NULL.
    virtual std::optional<Currency> SubTotal() = 0;
    virtual std::optional<double> ValorDoItem() = 0;
};

// MovimentoDoDia::AbrirDocumentosDoPlano, a correction's plan: with each row's checksum.
class CursorDoPlano : public LinhasDeTodoTipo {
public:
    // The row's checksum in the mark that TravasEGravacao::MarcaDosDados gives of the range: read in
    // the same snapshot, the rows that have one, counted, with their checksums added (ParteDaMarca),
    // are that mark. Nothing for a row the mark leaves out.
    virtual std::optional<std::uint32_t> Marca() = 0;
};

// MovimentoDoDia::AbrirCuponsFiscais, the confrontation with the printer's file: the fiscal coupons
// alone, whatever their state, with what the confrontation compares.
class CursorDeCuponsFiscais : public LinhasDeDocumentos {
public:
    // The document's stored total (valTotal, 0 for NULL) and the item's number within it (numItem):
    // nothing where the database lacks the column (ColunaOpcional).
    virtual std::optional<Currency> TotalDoDocumento() = 0;
    virtual std::optional<std::int64_t> NumItem() = 0;
};

// A mark of the data, or of a part of the range: how many rows it covers and the sum of their
// checksums. The marks of the parts of a range add up to the range's.
struct ParteDaMarca {
    std::int64_t linhas = 0;
    std::uint64_t soma = 0;
    void Contar(std::uint32_t marca) {
        ++linhas;
        soma += marca;
    }
    ParteDaMarca& operator+=(const ParteDaMarca& p) {
        linhas += p.linhas;
        soma += p.soma;
        return *this;
    }
};

// A mark as MarcaDosDados and TravarDadosDoDia write it.
inline std::string TextoDaMarca(const ParteDaMarca& m) {
    return std::to_string(m.linhas) + "/" + std::to_string(m.soma);
}

// A unit price of a product and how many item rows hold it.
struct PrecoVisto {
    std::int64_t idProduto = 0;
    Currency valUn;
    std::int64_t linhas = 0;
};

struct LinhasDoItem {
    std::int64_t linhas = 0;
    bool iguais = true;
};

// One row of an item as a correction's outcome or its undoing reads it: the column's value, and
// whether the row is an item of a selected coupon of the printer inside the COO range.
struct LinhaDoItem {
    std::optional<Currency> valor;  // none where the column is NULL
    bool doDia = false;
};

// An item's five values (as the items query computes them).
using ValoresDoItem = std::array<double, kTotais>;

// An item and the columns whose values replace its own, as ValoresDeItens::ValoresComTrocas takes them.
struct ItemComTrocas {
    IdItem idItem;
    std::vector<std::pair<ColunaItem, Currency>> trocas;
};

// A reduction of a printer as the database holds it: its own COO, the COO range the verification
// gives it (from the COO after the printer's reduction before it) and its five totals.
struct ReducaoDoBanco {
    int crz = 0;
    int coo = 0;
    std::chrono::year_month_day dia{};
    FaixaCoo faixa;
    Totais totais{};
};

// The columns of an item row and its document's state, as itens and movimentacao would hold them.
struct ColunasDoItem {
    Currency qtde, valUn, valAcrecimo, valDesconto;
    std::string cancelado = "N";
    std::string stMov = "E";
};

// A printer's documents around a day without its reduction, as Catalogo::ContarCuponsDoDia
// reads them.
struct CuponsDoDia {
    // The serial number has a reduction or a document in the database.
    bool ecfConhecido = false;
    // Its fiscal coupons dated that day; nothing where the database does not date its documents.
    std::optional<std::int64_t> cupons;
};

// Where the sales data of a printer-day comes from: the core reads and writes the point-of-sale
// data only through these interfaces, and the programs hand it an implementation. A source plays
// four roles, each an interface of its own, and a function of the core takes the role it uses:
// - MovimentoDoDia, the reads of one printer-day: its reduction, its items, its coupons and its
//   documents;
// - ValoresDeItens, what the items query computes of item rows and values not in the database,
//   and what the columns keep;
// - Catalogo, what the database holds beyond one day: the reductions of a period or of CRZs,
//   the serial numbers, the coupons around a day without a reduction, the tables themselves;
// - TravasEGravacao, correcting a day: the named lock of a printer-day, the locks and marks of
//   its rows, the transactions, the writes, reconnecting and reading an item back.
// FonteDeVendas is all four on one connection, what a source implements: a function that uses
// more than one role of one source (a read inside a transaction, a plan that reads the day and
// the values of its writes) takes it whole.
//
// What a caller may rely on, whatever the role a read belongs to:
// - One source per thread. A source and the cursors it hands out are used by one thread at a
//   time; work on two threads at once takes two sources.
// - A cursor lives inside the source and stays valid until one of these reads invalidates it:
//   * AbrirItens and the three reads of the documents share one cursor slot: opening any of them
//     invalidates the cursor any of them handed out before. Their rows may come as the database
//     sends them, so until such a cursor's Proxima has returned false, every other read or write
//     of the source but TotaisDaReducao invalidates it too.
//   * AbrirCupons and every other read or write but the reduction's share another: each
//     invalidates the cursor AbrirCupons handed out.
//   * BuscarReducao and TotaisDaReducao use a third one that no cursor shares.
//   So the items or the documents are walked to their end before anything else is read (the
//   coupon list, ValoresComTrocas, PrecosAnteriores, a mark), while the coupon list can be walked
//   while the items are opened and walked after it.
//   Reading an invalidated cursor, its next row or a column of its row, is a fault of the caller,
//   which every source raises as std::logic_error (each keeps its slots in VagasDosCursores).
// - Every read and write raises Erro on failure: TipoErro::Conexao when the connection is lost
//   or cannot be made (nothing more can be read from the source), TipoErro::Sql when the server
//   refuses a query (a missing table or column), TipoErro::Dados for a value the program cannot
//   take (a number out of range), TipoErro::Incerto when a confirmation's outcome is unknown,
//   TipoErro::LinhasOcupadas when a lock of rows is not had.
//   A failed read leaves no cursor to continue with.
// - Texts (serial numbers, tpNota, stMov) come as the database holds them: any bytes, not
//   necessarily valid UTF-8.

// The reads of one printer-day.
class MovimentoDoDia {
public:
    virtual ~MovimentoDoDia() = default;
    // The reduction of the printer on the day, which becomes the current one; nothing when there
    // is none (the current reduction's totals are then zeros).
    virtual std::optional<ReducaoEncontrada> BuscarReducao(const std::string& serie,
                                                           std::chrono::year_month_day dia) = 0;
    // The five totals of the current reduction as they were read when it was found; asked again
    // (a correction asks after the check), they come again. Raises when no reduction was ever
    // looked for.
    virtual Totais TotaisDaReducao() = 0;
    // The items of the selected coupons (fiscal coupons of the printer inside the range whose
    // state is not "M"), by CCF.
    virtual CursorDeItens& AbrirItens(const std::string& serie, FaixaCoo faixa) = 0;
    // The CCF of every selected coupon, items or not, in order.
    virtual CursorDeCupons& AbrirCupons(const std::string& serie, FaixaCoo faixa) = 0;
    // Every document of the printer inside the range with its items, selected or not.
    virtual CursorDeDocumentos& AbrirDocumentos(const std::string& serie, FaixaCoo faixa) = 0;
    // The same rows, as a correction's plan reads them.
    virtual CursorDoPlano& AbrirDocumentosDoPlano(const std::string& serie, FaixaCoo faixa) = 0;
    // The printer's fiscal coupons inside the range, whatever their state, with their items: found
    // by the printer's index without the other documents.
    virtual CursorDeCuponsFiscais& AbrirCuponsFiscais(const std::string& serie, FaixaCoo faixa) = 0;
};

// What the items query computes of item rows, and what the item columns keep.
class ValoresDeItens {
public:
    virtual ~ValoresDeItens() = default;
    // An item's five values with some of its columns holding other values (the cancel flag as a
    // correction carries it).
    virtual ValoresDoItem ValoresComTrocas(IdItem idItem,
                                           const std::vector<std::pair<ColunaItem, Currency>>& trocas) = 0;
    // ValoresComTrocas of each item, in the order given, in one read (none for none).
    virtual std::vector<ValoresDoItem> ValoresDosItens(const std::vector<ItemComTrocas>& itens) = 0;
    // The five values of rows that hold the columns given, as the items query computes them, in
    // the order given: the rule applied to values that are not (or not yet) in the database.
    virtual std::vector<ValoresDoItem> ValoresDasColunas(const std::vector<ColunasDoItem>& itens) = 0;
    // The decimals a numeric column of the itens table keeps, as its type declares them: a value
    // written with more is rounded by the database. Nothing for a column that declares none (a
    // FLOAT or DOUBLE without them), which keeps the program's four.
    virtual std::optional<int> CasasDaColuna(ColunaItem coluna) = 0;
    // How often each unit price of the given products appears on the printer's selected item rows
    // before COO `cooAntes`, from the first document after its last reduction older than `dias`
    // days before `dia`: read by the indexes of the printer's reductions and documents.
    virtual std::vector<PrecoVisto> PrecosAnteriores(const std::string& serie, std::chrono::year_month_day dia,
                                                     int dias, int cooAntes,
                                                     const std::vector<std::int64_t>& produtos) = 0;
};

// What the database holds beyond one printer-day.
class Catalogo {
public:
    virtual ~Catalogo() = default;
    // Every reduction from `de` to `ate`, by serial number, then day, then CRZ.
    virtual std::vector<ReducaoDoPeriodo> ReducoesDoPeriodo(std::chrono::year_month_day de,
                                                            std::chrono::year_month_day ate) = 0;
    // The printer's reductions whose CRZ is from `crzDe` to `crzAte` or whose day is from `de` to
    // `ate`, by CRZ, read by the index of the printer's reductions.
    virtual std::vector<ReducaoDoBanco> ReducoesPorCrz(const std::string& serie, int crzDe, int crzAte,
                                                       std::chrono::year_month_day de,
                                                       std::chrono::year_month_day ate) = 0;
    // Every serial number that has a reduction, in order, once each.
    virtual std::vector<std::string> NumerosDeFabricacao() = 0;
    // What the database holds of the printer around a day that has no reduction of it: whether
    // the serial number is known at all, and how many of its fiscal coupons are dated `dia` among
    // those after its last reduction before `dia` and before its first one after it (none where the
    // documents carry no date: without Tem(ColunaOpcional::DataDoDocumento)).
    virtual CuponsDoDia ContarCuponsDoDia(const std::string& serie, std::chrono::year_month_day dia) = 0;
    // Whether the database's tables have the column, learnt once per connection.
    virtual bool Tem(ColunaOpcional c) = 0;
    // The four tables as the database describes them, those it has, in the order of kTabelasDeVendas.
    virtual std::vector<TabelaDaBase> Esquema() = 0;
};

// What correcting a printer-day takes besides its reads: the locks, the transactions and the writes.
class TravasEGravacao {
public:
    virtual ~TravasEGravacao() = default;
    // A named lock of the server, one per database, printer and day, held by this connection:
    // false when another connection still holds it after `segundos`.
    virtual bool TravarDia(const DiaDeEcf& dia, int segundos) = 0;
    virtual void LiberarDia(const DiaDeEcf& dia) noexcept = 0;

    // A mark of every row the printer-day's totals come from (the range's documents and their
    // items): equal marks, equal rows. A pass over MovimentoDoDia::AbrirDocumentosDoPlano makes the
    // same mark.
    virtual std::string MarcaDosDados(const std::string& serie, FaixaCoo faixa) = 0;
    // Inside a writing transaction, before its first write: locks until the transaction ends what
    // a correction's plan of the printer-day depends on, the reduction's row and its totalizers
    // (shared) and every document of the range with its item rows (exclusive), waiting for a
    // transaction that holds one of them changed, and so that no document of a type the range
    // holds comes into it; gives the mark of the documents and items as MarcaDosDados does, read
    // as last committed. Reads the transaction makes after it without locks see those rows as last
    // committed too. Rows of other days and printers stay free. Raises TipoErro::LinhasOcupadas
    // (kLinhasOcupadas, TextosDaFonte.h) when a lock is not had.
    virtual std::string TravarDadosDoDia(const DiaDeEcf& dia, FaixaCoo faixa) = 0;
    // TravarDadosDoDia in parts, for a day locked by several transactions at once, each on a source
    // of its own. Whether the tables have the indexes TravarDocumentos reads them by, so that it
    // locks the rows of its ranges and no others: only then may the parts be locked at once.
    virtual bool TravaEmPartes() = 0;
    // Inside a writing transaction, before its first write: locks the reduction's row and its
    // totalizers (shared) and gives the types of the range's documents, which the parts lock.
    virtual std::vector<std::string> TravarReducao(const DiaDeEcf& dia, FaixaCoo faixa) = 0;
    // Inside a transaction: locks shared until it ends the printer's documents of types `tipos`
    // inside the COO ranges given, with their item rows, waiting for a transaction that holds one
    // of them changed, so that nothing changes them and no document of those types comes into the
    // ranges; gives their part of the mark, read as last committed. Two transactions locking
    // parts of one day do not wait for each other, and a row outside every range given (a row one
    // part leaves to the transaction that writes it) takes no lock of this one. Raises
    // TipoErro::LinhasOcupadas as TravarDadosDoDia does.
    virtual ParteDaMarca TravarDocumentos(const std::string& serie, const std::vector<FaixaCoo>& faixas,
                                          const std::vector<std::string>& tipos) = 0;

    // Whether the writes to the item rows can be rolled back.
    virtual bool ItensTransacionais() = 0;
    // The rows of the itens table under one idItem, and whether they are equal in every column.
    virtual LinhasDoItem ContarLinhasDoItem(IdItem idItem) = 0;
    // The writes between IniciarGravacao and ConfirmarGravacao form one transaction;
    // ReverterGravacao undoes them where the item rows' table has transactions.
    virtual void IniciarGravacao() = 0;
    // A transaction that only reads, from one snapshot of the data.
    virtual void IniciarLeitura() = 0;
    // An error of the confirmation itself is TipoErro::Incerto: whether the server kept the writes
    // is not known. Any error before it means they were rolled back.
    virtual void ConfirmarGravacao() = 0;
    virtual void ReverterGravacao() noexcept = 0;
    // Sets one column of one item row to `novo` where it still holds `antigo`, one row at most (a
    // table without a key may hold equal rows); the rows it changed. The cancel flag is written and
    // compared as its text.
    virtual std::uint64_t Gravar(IdItem idItem, ColunaItem coluna, Currency antigo, Currency novo) = 0;
    // Connects again with the same settings, within the connect timeout, so that the rows can be read
    // after a confirmation whose outcome only the server knows.
    virtual void Reconectar() = 0;
    // Every row of the item `idItem`, with its column `coluna` (none when there is no such item; a
    // cancel flag that is neither text reads as none).
    virtual std::vector<LinhaDoItem> LerItem(IdItem idItem, ColunaItem coluna, const std::string& serie,
                                             FaixaCoo faixa) = 0;
};

// The four roles of one source on one connection: what a source implements.
class FonteDeVendas : public MovimentoDoDia, public ValoresDeItens, public Catalogo, public TravasEGravacao {};
