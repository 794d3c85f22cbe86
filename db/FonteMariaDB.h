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
#include "VagasDosCursores.h"

#include "ConsultasVendas.h"

// The sales data of the point-of-sale database, through three queries of one connection: the
// reduction stays open on the first, the items and the documents use the second, forward-only,
// the coupon list and every other read or write the third (the cursor slots that FonteDeVendas
// describes, kept in VagasDosCursores). While the second's rows still arrive, any other read or
// write lets them go; a cursor read after a later read invalidated it raises std::logic_error.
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
    CursorDeDocumentos& AbrirDocumentos(const std::string& serie, FaixaCoo faixa) override;
    CursorDoPlano& AbrirDocumentosDoPlano(const std::string& serie, FaixaCoo faixa) override;
    CursorDeCuponsFiscais& AbrirCuponsFiscais(const std::string& serie, FaixaCoo faixa) override;
    ValoresDoItem ValoresComTrocas(IdItem idItem, const std::vector<std::pair<ColunaItem, Currency>>& trocas) override;
    std::vector<ValoresDoItem> ValoresDosItens(const std::vector<ItemComTrocas>& itens) override;
    std::vector<ValoresDoItem> ValoresDasColunas(const std::vector<ColunasDoItem>& itens) override;
    std::vector<ReducaoDoBanco> ReducoesPorCrz(const std::string& serie, int crzDe, int crzAte,
                                               std::chrono::year_month_day de,
                                               std::chrono::year_month_day ate) override;
    std::vector<PrecoVisto> PrecosAnteriores(const std::string& serie, std::chrono::year_month_day dia, int dias,
                                             int cooAntes, const std::vector<std::int64_t>& produtos) override;
    std::string MarcaDosDados(const std::string& serie, FaixaCoo faixa) override;
    std::string TravarDadosDoDia(const DiaDeEcf& dia, FaixaCoo faixa) override;
    bool TravaEmPartes() override;
    std::vector<std::string> TravarReducao(const DiaDeEcf& dia, FaixaCoo faixa) override;
    ParteDaMarca TravarDocumentos(const std::string& serie, const std::vector<FaixaCoo>& faixas,
                                  const std::vector<std::string>& tipos) override;
    LinhasDoItem ContarLinhasDoItem(IdItem idItem) override;
    bool TravarDia(const DiaDeEcf& dia, int segundos) override;
    void LiberarDia(const DiaDeEcf& dia) noexcept override;
    bool ItensTransacionais() override;
    std::optional<int> CasasDaColuna(ColunaItem coluna) override;
    void IniciarGravacao() override;
    void IniciarLeitura() override;
    void ConfirmarGravacao() override;
    void ReverterGravacao() noexcept override;
    std::uint64_t Gravar(IdItem idItem, ColunaItem coluna, Currency antigo, Currency novo) override;
    void Reconectar() override;
    std::vector<LinhaDoItem> LerItem(IdItem idItem, ColunaItem coluna, const std::string& serie,
                                     FaixaCoo faixa) override;

private:
    // The lower-case names of the columns of the four tables, by table, read once per connection.
    using ColunasDaBase = std::map<std::string, std::set<std::string>>;
    // The columns, read through `q` when not yet known on this connection.
    const ColunasDaBase& Colunas(TZQuery& q);
    // Whether the tables have the column, read through `q`.
    bool Tem(ColunaOpcional c, TZQuery& q);
    // The types of the range's documents, once each.
    std::vector<std::string> Tipos(const std::string& serie, FaixaCoo faixa);
    // The mark of the ranges' documents of the types given, and their items, read with `trava`.
    ParteDaMarca Marca(const std::string& serie, const std::vector<FaixaCoo>& faixas,
                       const std::vector<std::string>& tipos, TravaDaMarca trava);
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
        void Abrir(VagasDosCursores::Ficha ficha);
        bool Proxima() override;
        double Valor(Total k) override { return Campo(k).AsDouble(); }
        std::string_view Texto(Total k) override { return Campo(k).TextoDecimal(); }
        std::int64_t Ccf() override;

    private:
        TZField& Campo(Total k) const {
            ficha_.Conferir();
            return *valores_[k];
        }
        TZQuery& q_;
        VagasDosCursores::Ficha ficha_;
        bool primeira_ = true;
        TZField* valores_[kTotais] = {};
        TZField* ccf_ = nullptr;
    };
    class Cupons : public CursorDeCupons {
    public:
        explicit Cupons(TZQuery& q) : q_(q) {}
        void Abrir(VagasDosCursores::Ficha ficha);
        bool Proxima() override;
        std::int64_t Ccf() override;

    private:
        TZQuery& q_;
        VagasDosCursores::Ficha ficha_;
        bool primeira_ = true;
    };
    // The columns every read of the documents gives, found in the documents' query.
    struct ColunasDosDocumentos {
        TZField *idMovimentacao, *ccf, *coo, *stMov, *selecionado, *idItem, *qtde, *cancelado;
        TZField* valores[kTotais];
        TZField* colunas[4];  // by ColunaItem
        // Opens `q`, loaded with one of the reads, and finds them.
        void Abrir(TZQuery& q);
    };
    // A cursor of one of the reads of the documents, `Cursor` its type, over the documents' query.
    template <class Cursor>
    class Documentos : public Cursor {
    public:
        explicit Documentos(TZQuery& q) : q_(q) {}
        bool Proxima() override {
            ficha_.Conferir();
            if (AvancarLinha(q_, primeira_)) return true;
            ficha_.AoFim();
            return false;
        }
        std::int64_t IdMovimentacao() override { return Campo(c_.idMovimentacao).AsInteger(); }
        std::int64_t Ccf() override { return Campo(c_.ccf).AsInteger(); }
        std::int64_t Coo() override { return Campo(c_.coo).AsInteger(); }
        std::optional<std::string> Estado() override { return TextoOuNada(Campo(c_.stMov)); }
        bool Selecionado() override { return Campo(c_.selecionado).AsInteger() != 0; }
        bool TemItem() override { return !Campo(c_.idItem).AsVariant().IsNull(); }
        ::IdItem IdItem() override { return {Campo(c_.idItem).AsInteger()}; }
        double Valor(Total k) override { return Campo(c_.valores[k]).AsDouble(); }
        std::string_view Texto(Total k) override { return Campo(c_.valores[k]).TextoDecimal(); }
        std::optional<Currency> Quantidade() override { return Exato(Campo(c_.qtde)); }
        std::optional<Currency> Coluna(ColunaItem c) override { return Exato(Campo(c_.colunas[static_cast<int>(c)])); }
        std::optional<std::string> Cancelado() override { return TextoOuNada(Campo(c_.cancelado)); }

    protected:
        // Opens the query, loaded with the read, at its first row to come.
        void AbrirDocumentos(VagasDosCursores::Ficha ficha) {
            c_.Abrir(q_);
            ficha_ = ficha;
            primeira_ = true;
        }
        // Raises std::logic_error where a later read invalidated the cursor.
        void Conferir() const { ficha_.Conferir(); }
        // A column of the current row, while no later read invalidated the cursor.
        TZField& Campo(TZField* f) const {
            Conferir();
            return *f;
        }
        TZQuery& q_;

    private:
        VagasDosCursores::Ficha ficha_;
        bool primeira_ = true;
        ColunasDosDocumentos c_{};
    };
    // The reads of every document of the range, of any type.
    template <class Cursor>
    class DeTodoTipo : public Documentos<Cursor> {
    public:
        using Documentos<Cursor>::Documentos;
        std::string TipoNota() override { return this->Campo(tpNota_).Text(); }
        bool TipoSelecionado() override { return this->Campo(tipoSelecionado_).AsInteger() != 0; }
        bool EstadoSelecionado() override { return this->Campo(estadoSelecionado_).AsInteger() != 0; }
        std::int64_t IdProduto() override { return this->Campo(idProduto_).AsInteger(); }

    protected:
        void AbrirDeTodoTipo(VagasDosCursores::Ficha ficha) {
            this->AbrirDocumentos(ficha);
            tpNota_ = &this->q_.FieldByName("tpNota");
            tipoSelecionado_ = &this->q_.FieldByName("tipoSelecionado");
            estadoSelecionado_ = &this->q_.FieldByName("estadoSelecionado");
            idProduto_ = &this->q_.FieldByName("idProduto");
        }

    private:
        TZField *tpNota_ = nullptr, *tipoSelecionado_ = nullptr, *estadoSelecionado_ = nullptr, *idProduto_ = nullptr;
    };
    class DocumentosDoDia : public DeTodoTipo<CursorDeDocumentos> {
    public:
        using DeTodoTipo<CursorDeDocumentos>::DeTodoTipo;
        void Abrir(VagasDosCursores::Ficha ficha);
        char ContaComo() override;
        std::optional<Currency> SubTotal() override { return Exato(Campo(subTotal_)); }
        std::optional<double> ValorDoItem() override;

    private:
        TZField *subTotal_ = nullptr, *valorDoItem_ = nullptr, *contaComo_ = nullptr;
    };
    class DocumentosDoPlano : public DeTodoTipo<CursorDoPlano> {
    public:
        using DeTodoTipo<CursorDoPlano>::DeTodoTipo;
        void Abrir(VagasDosCursores::Ficha ficha);
        std::optional<std::uint32_t> Marca() override;

    private:
        TZField* marca_ = nullptr;
    };
    class CuponsFiscais : public Documentos<CursorDeCuponsFiscais> {
    public:
        using Documentos<CursorDeCuponsFiscais>::Documentos;
        // The optional columns of the read that the tables have; the others read as nothing.
        void Abrir(VagasDosCursores::Ficha ficha, OpcionaisDoConfronto opcionais);
        std::optional<Currency> TotalDoDocumento() override;
        std::optional<std::int64_t> NumItem() override;

    private:
        TZField *valTotal_ = nullptr, *numItem_ = nullptr;
    };
    // The first call goes to the first row, the next ones to the row after; false past the last.
    static bool AvancarLinha(TZQuery& q, bool& primeira);
    // A text column, nothing for NULL.
    static std::optional<std::string> TextoOuNada(TZField& f);
    TZQuery& reducao_;
    TZQuery& itensQ_;
    TZQuery& cuponsQ_;
    Itens itens_{itensQ_};
    Cupons cupons_{cuponsQ_};
    DocumentosDoDia documentos_{itensQ_};
    DocumentosDoPlano plano_{itensQ_};
    CuponsFiscais fiscais_{itensQ_};
    VagasDosCursores vagas_;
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
class FontesConectadas : public FontesAbertas {
public:
    // `principal` and up to `quantas` - 1 more.
    FontesConectadas(FonteDeVendas& principal, const DadosDeConexao& dados, std::size_t quantas);
    // `quantas` of their own, or kConexoesAutomaticas; the first connection refused raises.
    FontesConectadas(const DadosDeConexao& dados, std::size_t quantas);
    FontesConectadas(const FontesConectadas&) = delete;
    FontesConectadas& operator=(const FontesConectadas&) = delete;

    const std::vector<FonteDeVendas*>& Todas() const override { return fontes_; }

private:
    // Up to `quantas` more: those that the server's limits refuse are left out.
    void Acrescentar(const DadosDeConexao& dados, std::size_t quantas);

    std::vector<std::unique_ptr<FonteConectada>> conectadas_;
    std::vector<FonteDeVendas*> fontes_;
};
