#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "FabricaDeFontes.h"
#include "FonteDeVendas.h"
#include "TZConnection.h"
#include "TZQuery.h"

#include "ConsultasVendas.h"

// The sales data of the point-of-sale database, through three queries of one connection: the
// reduction stays open on the first, the items and the documents use the second, forward-only,
// the coupon list and every other read or write the third (the cursor slots that FonteDeVendas
// describes). While the second's rows still arrive, any other read or write lets them go and the
// items' or the documents' cursor then raises at its next row.
class FonteMariaDB : public FonteDeVendas {
public:
    FonteMariaDB(TZQuery& reducao, TZQuery& itens, TZQuery& cupons);

    std::optional<ReducaoEncontrada> BuscarReducao(const std::string& serie, std::chrono::year_month_day dia) override;
    std::vector<ReducaoDoPeriodo> ReducoesDoPeriodo(std::chrono::year_month_day de,
                                                    std::chrono::year_month_day ate) override;
    bool Tem(ColunaOpcional c) override;
    std::vector<TabelaDaBase> Esquema() override;
    std::vector<std::string> NumerosDeFabricacao() override;
    CuponsDoDia ContarCuponsDoDia(const std::string& serie, std::chrono::year_month_day dia) override;
    Totais TotaisDaReducao() override;
    CursorDeItens& AbrirItens(const std::string& serie, FaixaCoo faixa) override;
    CursorDeCupons& AbrirCupons(const std::string& serie, FaixaCoo faixa) override;
    CursorDeDocumentos& AbrirDocumentos(const std::string& serie, FaixaCoo faixa, QuaisDocumentos quais) override;
    ValoresDoItem ValoresComTrocas(const Variant& idItem,
                                   const std::vector<std::pair<ColunaItem, Currency>>& trocas) override;
    std::vector<ValoresDoItem> ValoresDosItens(const std::vector<ItemComTrocas>& itens) override;
    std::vector<ValoresDoItem> ValoresDasColunas(const std::vector<ColunasDoItem>& itens) override;
    std::vector<ReducaoDoBanco> ReducoesPorCrz(const std::string& serie, int crzDe, int crzAte,
                                               std::chrono::year_month_day de, std::chrono::year_month_day ate) override;
    std::vector<PrecoVisto> PrecosAnteriores(const std::string& serie, std::chrono::year_month_day dia, int dias,
                                             int cooAntes, const std::vector<std::int64_t>& produtos) override;
    std::string MarcaDosDados(const std::string& serie, FaixaCoo faixa) override;
    std::string TravarDadosDoDia(const DiaDeEcf& dia, FaixaCoo faixa) override;
    bool TravaEmPartes() override;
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
    // The lower-case names of the columns of the four tables, by table, read once per connection.
    using ColunasDaBase = std::map<std::string, std::set<std::string>>;
    const ColunasDaBase& Colunas();
    // The types of the range's documents, once each.
    std::vector<std::string> Tipos(const std::string& serie, FaixaCoo faixa);
    // The mark of the ranges' documents of the types given, and their items, read with `trava`.
    ParteDaMarca Marca(const std::string& serie, const std::vector<FaixaCoo>& faixas, const std::vector<std::string>& tipos,
                       TravaDaMarca trava);
    // Raises a lock that could not be had in the program's words.
    template <class Ler>
    static auto ComLinhasOcupadas(Ler ler) -> decltype(ler());
    // Opens in cuponsQ_ the query that `carregar` loads along the schema's indexes or, where a table
    // lacks one of them, as the server finds the rows.
    void AbrirPelaChave(const std::function<void(bool pelaChave)>& carregar);
    // A decimal column exactly, nothing for NULL.
    static std::optional<Currency> Exato(TZField& f);
    // The five totals of the reduction query's current row.
    static Totais TotaisDe(TZQuery& q);
    class Itens : public CursorDeItens {
    public:
        explicit Itens(TZQuery& q) : q_(q) {}
        void Abrir();
        bool Proxima() override;
        double Valor(Total k) override { return valores_[k]->AsDouble(); }
        std::string_view Texto(Total k) override { return valores_[k]->TextoDecimal(); }
        std::int64_t Ccf() override;

    private:
        TZQuery& q_;
        bool primeira_ = true;
        TZField* valores_[kTotais] = {};
        TZField* ccf_ = nullptr;
    };
    class Cupons : public CursorDeCupons {
    public:
        explicit Cupons(TZQuery& q) : q_(q) {}
        void Abrir();
        bool Proxima() override;
        std::int64_t Ccf() override { return q_.FieldByName("CCF").AsInteger(); }

    private:
        TZQuery& q_;
        bool primeira_ = true;
    };
    class Documentos : public CursorDeDocumentos {
    public:
        explicit Documentos(TZQuery& q) : q_(q) {}
        // The columns of the read `quais`; the others stay unread.
        void Abrir(QuaisDocumentos quais, OpcionaisDoConfronto opcionais);
        bool Proxima() override;
        std::int64_t IdMovimentacao() override { return c_.idMovimentacao->AsInteger(); }
        std::int64_t Ccf() override { return c_.ccf->AsInteger(); }
        std::int64_t Coo() override { return c_.coo->AsInteger(); }
        std::string TipoNota() override { return Lida(c_.tpNota).Text(); }
        std::optional<std::string> Estado() override;
        bool Selecionado() override { return c_.selecionado->AsInteger() != 0; }
        // The fiscal coupons' listing holds that type alone, without a column for it.
        bool TipoSelecionado() override { return !c_.tipoSelecionado || c_.tipoSelecionado->AsInteger() != 0; }
        bool EstadoSelecionado() override { return Lida(c_.estadoSelecionado).AsInteger() != 0; }
        bool TemItem() override { return !c_.idItem->AsVariant().IsNull(); }
        std::int64_t IdItem() override { return c_.idItem->AsInteger(); }
        double Valor(Total k) override { return c_.valores[k]->AsDouble(); }
        std::string_view Texto(Total k) override { return c_.valores[k]->TextoDecimal(); }
        char ContaComo() override;
        std::optional<Currency> SubTotal() override;
        std::optional<double> ValorDoItem() override;
        std::int64_t IdProduto() override { return Lida(c_.idProduto).AsInteger(); }
        std::optional<Currency> Quantidade() override { return Exato(*c_.qtde); }
        std::optional<Currency> Coluna(ColunaItem c) override { return Exato(*c_.colunas[static_cast<int>(c)]); }
        std::optional<std::string> Cancelado() override;
        std::optional<Currency> TotalDoDocumento() override;
        std::optional<std::int64_t> NumItem() override;
        std::optional<std::uint32_t> Marca() override;

    private:
        // A column of the query; raises where the query does not read it.
        static TZField& Lida(TZField* f);
        TZQuery& q_;
        bool primeira_ = true;
        QuaisDocumentos quais_ = QuaisDocumentos::Todos;
        struct {
            TZField *idMovimentacao, *ccf, *coo, *tpNota, *stMov, *selecionado, *tipoSelecionado,
                *estadoSelecionado, *idItem, *subTotal, *valorDoItem, *contaComo, *idProduto, *qtde, *cancelado,
                *valTotal, *numItem, *marca;
            TZField* valores[kTotais];
            TZField* colunas[4];  // by ColunaItem
        } c_{};
    };
    TZQuery& reducao_;
    TZQuery& itensQ_;
    TZQuery& cuponsQ_;
    Itens itens_{itensQ_};
    Cupons cupons_{cuponsQ_};
    Documentos documentos_{itensQ_};
    std::optional<ColunasDaBase> colunas_;
    unsigned sessaoDasColunas_ = 0;
};

// The sales data on a connection of its own, connected when made: what a program or a worker
// thread opens to read the point-of-sale database by itself.
struct FonteConectada {
    explicit FonteConectada(const DadosDeConexao& dados);
    FonteConectada(const FonteConectada&) = delete;
    FonteConectada& operator=(const FonteConectada&) = delete;

    TZConnection conexao;
    TZQuery q1{"ZQuery1", conexao}, q2{"ZQuery2", conexao}, q3{"ZQuery3", conexao};
    FonteMariaDB fonte{q2, q1, q3};
};

// How many connections at once the server lets the account that `conexao` signed in with have, that
// one included: the account's own limit or the server's for every account, and the server's limit of
// all connections, less those already open; at least 1, at most `ate`. The limits a server keeps
// elsewhere (an account's connections an hour) show only when a connection is refused.
std::size_t ConexoesPermitidas(TZConnection& conexao, std::size_t ate);

// The sources a read is done with at once, each on a connection of its own with the same settings
// (the first may be the caller's own): as many as asked for, fewer where the server refuses one
// for its or the account's limit of connections, down to one. Any other error of a connection
// raises. The further connections are made at once, each on a thread of its own.
class FontesConectadas {
public:
    // `principal` and up to `quantas` - 1 more.
    FontesConectadas(FonteDeVendas& principal, const DadosDeConexao& dados, std::size_t quantas);
    // `quantas` of their own, or kConexoesAutomaticas; the first connection refused raises.
    FontesConectadas(const DadosDeConexao& dados, std::size_t quantas);
    FontesConectadas(const FontesConectadas&) = delete;
    FontesConectadas& operator=(const FontesConectadas&) = delete;

    const std::vector<FonteDeVendas*>& Todas() const { return fontes_; }

private:
    // Up to `quantas` more: those that the server's limits refuse are left out.
    void Acrescentar(const DadosDeConexao& dados, std::size_t quantas);

    std::vector<std::unique_ptr<FonteConectada>> conectadas_;
    std::vector<FonteDeVendas*> fontes_;
};
