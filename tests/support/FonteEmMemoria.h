#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FonteDeVendas.h"

// An exact decimal text ("12.3456", "-0.5", "3") as money; raises on anything else or on more
// than four decimals. For the tables of the tests.
Currency Moeda(const std::string& texto);

// Whether the tests run on a store's database with the promised columns alone: the environment's
// VERIFICAECF_TEST_ESQUEMA=minimo, which the test runs set for the second pass of each suite.
bool EsquemaMinimo();

// The four point-of-sale tables as rows of the test's own code, with the columns of
// db/esquema.sql (NULL where the schema allows it, the schema's defaults where it has them).
// Values are given as the columns hold them: qtde with three decimals, valUn with four, the
// other money columns with two.
struct LinhaReducao {
    int idReducao = 0;
    int idEcf = 1;
    std::string numFabricacao;
    std::chrono::year_month_day dtMovimento{};
    int CRZ = 0;
    int COO = 0;
    Currency gt;
    Currency gtInicial;
};
struct LinhaTotalizador {
    int idReducao = 0;
    std::string codTotalizador;
    Currency valor;
};
struct LinhaMovimentacao {
    int idMovimentacao = 0;
    std::string tpNota = "CF";
    std::optional<std::string> numFabricacao;
    int numNF = 0;
    std::optional<std::int64_t> CCF;
    std::optional<std::string> stMov = "E";
    std::chrono::year_month_day dtMovimento = std::chrono::year(2017) / 1 / 1;
    Currency valTotal = Currency();
};
struct LinhaItem {
    int idItem = 0;
    int idMovimentacao = 0;
    std::optional<Currency> qtde;
    std::optional<Currency> valUn;
    std::optional<Currency> valAcrecimo = Currency();
    std::optional<Currency> valDesconto = Currency();
    std::optional<Currency> subTotal;
    std::optional<std::string> cancelado = "N";
    std::int64_t idProduto = 0;
    int numItem = 1;  // the tests' tables default, as BancoDeTeste creates them
};

// The sales data source of the tests, without a server: the whole FonteDeVendas over the tables
// above, with the semantics of db/'s queries on MariaDB (utf8mb4_general_ci, strict mode):
// - the selection: tpNota "CF", stMov not "M" (NULL is not selected), numFabricacao equal to the
//   serial number and numNF inside the COO range;
// - text comparisons ignore the case of ASCII letters and trailing spaces, and CHAR columns
//   (tpNota, stMov, cancelado) read back without trailing spaces;
// - the five item values computed exactly in decimal, NULL counting as 0 and a NULL condition as
//   false, then read as the nearest double, as the server's decimal text is read;
// - the orderings of the queries, NULL first; rows that tie keep the order of the tables;
// - a write matches only where the column holds the old value exactly, rounds the new value to
//   the column's decimals (`casas`), and raises as the server does when it does not fit;
// - every cursor is fetched whole when opened, and reading a cursor that a later read invalidated
//   (see FonteDeVendas) raises std::logic_error: an items' or documents' cursor not yet read past
//   its last row is invalidated by every other read or write but TotaisDaReducao;
// - one connection alone: a read-only transaction sees what the tables hold, reconnecting changes
//   nothing, and the lock of a printer-day is always free unless diasTravadosPorOutra says not.
class FonteEmMemoria : public FonteDeVendas {
public:
    std::vector<LinhaReducao> reducoes;
    std::vector<LinhaTotalizador> totalizadores;
    std::vector<LinhaMovimentacao> movimentacao;
    std::vector<LinhaItem> itens;
    // Whether the itens table's engine has transactions (InnoDB) or not (MyISAM).
    bool transacional = true;
    // Whether another connection holds the lock of every printer-day.
    bool diasTravadosPorOutra = false;
    // Whether AbrirDocumentos gives each document's items from the last id to the first, as a
    // database need not give them by id.
    bool itensDeTrasParaFrente = false;
    // The decimals of valUn, valDesconto, valAcrecimo and qtde (by ColunaItem), each a DECIMAL of
    // twelve digits; nothing for a DOUBLE, which keeps the four of the program's money.
    std::optional<int> casas[4] = {4, 2, 2, 3};
    // Whether the tables lack every optional column (ColunaOpcional), as a store's database may:
    // by default as the tests' schema says (EsquemaMinimo()).
    bool semOpcionais = EsquemaMinimo();

    // Adds a reduction of the printer with its totalizers, so that cancellations, discounts,
    // surcharges and gross sales are the ones given ("Can-T", "DT", "AT"; net sales follow);
    // the COO after its last document is `cooFinal` + 1. Gives its idReducao.
    int AdicionarReducao(const std::string& serie, std::chrono::year_month_day dia, int crz, int cooFinal,
                         Currency vendaBruta, Currency canc = {}, Currency desc = {}, Currency acres = {},
                         int idEcf = 1);
    // Rewrites a reduction's gross sales and its "Can-T", "DT" and "AT" totalizers so that its
    // cancellations, discounts, surcharges and net sales are the ones given.
    void DefinirTotais(int idReducao, Currency canc, Currency desc, Currency acres, Currency liquido);
    // Adds a document and gives its idMovimentacao.
    int AdicionarDocumento(LinhaMovimentacao m);
    // Adds an item (of its idMovimentacao) and gives its idItem; 0 as the id takes the next one.
    int AdicionarItem(LinhaItem i);
    // The same for a valid item without surcharge, discount or subtotal.
    int AdicionarItem(int idMovimentacao, Currency qtde, Currency valUn);
    // The item of this id, to read or change a column; raises when there is none.
    LinhaItem& Item(int idItem);

    std::optional<ReducaoEncontrada> BuscarReducao(const std::string& serie, std::chrono::year_month_day dia) override;
    std::vector<ReducaoDoPeriodo> ReducoesDoPeriodo(std::chrono::year_month_day de,
                                                    std::chrono::year_month_day ate) override;
    bool Tem(ColunaOpcional) override { return !semOpcionais; }
    std::vector<TabelaDaBase> Esquema() override;
    std::vector<std::string> NumerosDeFabricacao() override;
    CuponsDoDia ContarCuponsDoDia(const std::string& serie, std::chrono::year_month_day dia) override;
    Totais TotaisDaReducao() override;
    CursorDeItens& AbrirItens(const std::string& serie, FaixaCoo faixa) override;
    CursorDeCupons& AbrirCupons(const std::string& serie, FaixaCoo faixa) override;
    CursorDeDocumentos& AbrirDocumentos(const std::string& serie, FaixaCoo faixa, QuaisDocumentos quais) override;
    ValoresDoItem ValoresComTrocas(const Variant& idItem,
                                   const std::vector<std::pair<ColunaItem, Currency>>& trocas) override;
    std::vector<ValoresDoItem> ValoresDosItens(const std::vector<ItemComTrocas>& pedidos) override;
    std::vector<ValoresDoItem> ValoresDasColunas(const std::vector<ColunasDoItem>& linhas) override;
    std::vector<ReducaoDoBanco> ReducoesPorCrz(const std::string& serie, int crzDe, int crzAte,
                                               std::chrono::year_month_day de,
                                               std::chrono::year_month_day ate) override;
    std::vector<PrecoVisto> PrecosAnteriores(const std::string& serie, std::chrono::year_month_day dia, int dias,
                                             int cooAntes, const std::vector<std::int64_t>& produtos) override;
    std::string MarcaDosDados(const std::string& serie, FaixaCoo faixa) override;
    // Nothing else writes here: the rows need no lock, and their mark is read as now.
    std::string TravarDadosDoDia(const DiaDeEcf& dia, FaixaCoo faixa) override;
    bool TravaEmPartes() override { return true; }
    std::vector<std::string> TravarReducao(const DiaDeEcf& dia, FaixaCoo faixa) override;
    ParteDaMarca TravarDocumentos(const std::string& serie, const std::vector<FaixaCoo>& faixas,
                                  const std::vector<std::string>& tipos) override;
    LinhasDoItem ContarLinhasDoItem(const Variant& idItem) override;
    bool TravarDia(const DiaDeEcf& dia, int segundos) override;
    void LiberarDia(const DiaDeEcf& dia) noexcept override;
    bool ItensTransacionais() override;
    std::optional<int> CasasDaColuna(ColunaItem coluna) override;
    void IniciarGravacao() override;
    void IniciarLeitura() override;
    void ConfirmarGravacao() override;
    void ReverterGravacao() noexcept override;
    std::uint64_t Gravar(const Variant& idItem, ColunaItem coluna, Currency antigo, Currency novo) override;
    void Reconectar() override;
    std::vector<LinhaDoItem> LerItem(const Variant& idItem, ColunaItem coluna, const std::string& serie,
                                     FaixaCoo faixa) override;

private:
    // One fetched row of any of the cursors, with what each cursor reads of it.
    struct Linha {
        std::int64_t idMovimentacao = 0, ccf = 0, coo = 0;
        std::string tpNota;
        std::optional<std::string> stMov;
        bool tipoSelecionado = false, estadoSelecionado = false;
        bool temItem = false;
        std::int64_t idItem = 0;
        ValoresDoItem valores{};
        char contaComo = '\0';
        std::optional<Currency> subTotal;
        std::optional<double> valorDoItem;
        std::int64_t idProduto = 0;
        std::optional<Currency> qtde;
        std::optional<Currency> colunas[4];  // by ColunaItem
        std::optional<std::string> cancelado;
        std::optional<Currency> valTotal;
        std::optional<std::int64_t> numItem;
        std::uint32_t marca = 0;
    };
    // A cursor slot: opening a cursor in it invalidates the cursor opened before.
    struct Vaga {
        std::uint64_t geracao = 0;
        // The items' slot: its cursor has not been read past its last row.
        bool chegando = false;
    };
    class Cursor : public CursorDeItens, public CursorDeDocumentos {
    public:
        // `quais`: which columns a documents read gives (the items cursor reads none of the others).
        Cursor(Vaga& vaga, std::vector<Linha> linhas, QuaisDocumentos quais = QuaisDocumentos::Todos)
            : vaga_(&vaga), geracao_(++vaga.geracao), linhas_(std::move(linhas)), quais_(quais) {}
        bool Proxima() override;
        std::int64_t Ccf() override { return Atual().ccf; }
        double Valor(Total k) override { return Atual().valores[k]; }
        std::int64_t IdMovimentacao() override { return Atual().idMovimentacao; }
        std::int64_t Coo() override { return Atual().coo; }
        std::string TipoNota() override { return Todas().tpNota; }
        std::optional<std::string> Estado() override { return Atual().stMov; }
        bool Selecionado() override { return Atual().tipoSelecionado && Atual().estadoSelecionado; }
        bool TipoSelecionado() override { return Atual().tipoSelecionado; }
        bool EstadoSelecionado() override { return Todas().estadoSelecionado; }
        bool TemItem() override { return Atual().temItem; }
        std::int64_t IdItem() override { return Atual().idItem; }
        char ContaComo() override { return DosSubtotais().contaComo; }
        std::optional<Currency> SubTotal() override { return DosSubtotais().subTotal; }
        std::optional<double> ValorDoItem() override { return DosSubtotais().valorDoItem; }
        std::int64_t IdProduto() override { return Todas().idProduto; }
        std::optional<Currency> Quantidade() override { return Atual().qtde; }
        std::optional<Currency> Coluna(ColunaItem c) override { return Atual().colunas[static_cast<int>(c)]; }
        std::optional<std::string> Cancelado() override { return Atual().cancelado; }
        std::optional<Currency> TotalDoDocumento() override { return DoConfronto().valTotal; }
        std::optional<std::int64_t> NumItem() override { return DoConfronto().numItem; }
        std::optional<std::uint32_t> Marca() override;
        const Linha& Atual() const;
        // The current row, for a column the confrontation's listing does not read; for the columns
        // of the stored subtotals, which only Todos reads; for those only the confrontation's reads.
        const Linha& Todas() const;
        const Linha& DosSubtotais() const;
        const Linha& DoConfronto() const;

    private:
        Vaga* vaga_;
        std::uint64_t geracao_;
        std::vector<Linha> linhas_;
        QuaisDocumentos quais_;
        std::size_t proxima_ = 0;
    };
    const LinhaMovimentacao& Movimento(std::int64_t idMovimentacao) const;
    std::vector<const LinhaMovimentacao*> DocumentosDaFaixa(const std::string& serie, FaixaCoo faixa) const;
    // The reduction's COO range and totals, as the reduction's query reads them.
    ReducaoDoBanco DaReducao(const LinhaReducao& r) const;
    // Whether the item belongs to a selected coupon of the printer inside the range.
    bool DoDia(const LinhaItem& i, const std::string& serie, FaixaCoo faixa) const;

    // The types of the range's documents, once each, as the server's DISTINCT finds them.
    std::vector<std::string> Tipos(const std::string& serie, FaixaCoo faixa);
    // Before any read or write but the items' slot's own: its cursor, if unfinished, is invalidated.
    void SoltarItens() noexcept;

    Vaga vagaItens_, vagaCupons_;
    std::optional<Cursor> itensAbertos_, cuponsAbertos_, documentosAbertos_;
    // The totals of the reduction found last, as read when it was found (zeros when none was).
    std::optional<Totais> totaisAtuais_;
    std::optional<std::vector<LinhaItem>> antesDaGravacao_;
};
