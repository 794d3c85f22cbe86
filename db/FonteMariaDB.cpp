/*
 * Reads, locks and corrects a printer's sales through three queries: one keeps the current
 * reduction open for its totals, one streams item and document rows, and the third serves the
 * coupon list and nearly all other work. One-shot methods announce themselves to vagas_, load
 * their SQL, open, copy the rows and close, which leaves the query free for the next. The cursors
 * stay open instead, holding a slip from vagas_. Row locks and writes belong to the transaction
 * that IniciarGravacao begins and ConfirmarGravacao or ReverterGravacao ends. FontesConectadas
 * adds connections of their own, opened in parallel.
 */
#include "FonteMariaDB.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "ConsultasVendas.h"
#include "DuasCasasExatas.h"
#include "Erro.h"
#include "TZConnection.h"

namespace {

// A column's value as the itens table holds it: the cancel flag as its text.
Variant ValorNaTabela(ColunaItem coluna, Currency v) {
    // Gravar passes both the new and the old value through here, so the two reach the server in
    // the same form.
    if (coluna == ColunaItem::cancelado) return Variant(std::string(TextoDoCancelado(v)));
    return Variant(v);
}

}  // namespace

// Opening a query does not count as reaching a row: the first call goes to the first row and later
// ones move on, so a cursor's Proxima works as a loop condition from the start. `primeira` belongs
// to the cursor and must be set to true at each opening. An empty result gives false at the first
// call.
bool FonteMariaDB::AvancarLinha(TZQuery& q, bool& primeira) {
    if (primeira) {
        primeira = false;
        q.First();
    } else {
        q.Next();
    }
    return !q.Eof();
}

FonteMariaDB::FonteMariaDB(TZQuery& reducao, TZQuery& itens, TZQuery& cupons)
    : reducao_(reducao), itensQ_(itens), cuponsQ_(cupons) {}

// Connects while being built: if the server refuses, the exception leaves no half-made source
// behind.
FonteConectada::FonteConectada(const DadosDeConexao& dados) {
    conexao.dados = dados;
    conexao.Connect();
}

// How many connections may be used in all, the one that asks included, between 1 and `ate`. With
// 151 allowed on the server and 140 in use, 11 are free; an account limit of 10 with 4 in use
// lowers that to 6, so the answer is 7, or 4 when `ate` is 4. An account limit of 0 sets no bound.
std::size_t ConexoesPermitidas(TZConnection& conexao, std::size_t ate) {
    TZQuery q("ConexoesLivres", conexao);
    CarregarConsultaConexoesLivres(q);
    q.Open();
    const std::int64_t daConta = q.FieldByName("daConta").AsInteger();
    const std::int64_t doServidor = q.FieldByName("doServidor").AsInteger();
    // A negative limit of the account's: no connection besides the one it has.
    std::int64_t livres = daConta < 0 ? 0 : doServidor - q.FieldByName("doServidorEmUso").AsInteger();
    // Both limits hold at once, so the tighter one decides.
    if (daConta > 0) livres = std::min(livres, daConta - q.FieldByName("daContaEmUso").AsInteger());
    q.Close();
    // The 1 is the connection already open, which stays usable even when the counts leave nothing
    // free or go negative. Lifting `ate` to at least 1 keeps the upper bound from falling below
    // the lower one, which std::clamp does not allow.
    return static_cast<std::size_t>(std::clamp<std::int64_t>(1 + livres, 1,
                                                             static_cast<std::int64_t>(std::max<std::size_t>(ate, 1))));
}

// `quantas` counts the principal, so 0 and 1 both open nothing more. The principal is only pointed
// to, not owned, and must outlive this object.
FontesConectadas::FontesConectadas(FonteDeVendas& principal, const DadosDeConexao& dados, std::size_t quantas) {
    fontes_.push_back(&principal);
    Acrescentar(dados, quantas > 1 ? quantas - 1 : 0);
}

FontesConectadas::FontesConectadas(const DadosDeConexao& dados, std::size_t quantas) {
    // The first connection is made on the calling thread: wrong settings or a refused password
    // fail here once, before any thread starts, and a limit reached already at this one is an
    // error.
    conectadas_.push_back(std::make_unique<FonteConectada>(dados));
    fontes_.push_back(&conectadas_.back()->fonte);
    if (quantas == kConexoesAutomaticas) {
        try {
            quantas = ConexoesPermitidas(conectadas_.back()->conexao, kMaximoAutomatico);
        } catch (const Erro& e) {
            // A server that does not tell its limits: the connections it refuses tell them.
            if (e.Tipo() != TipoErro::Sql) throw;
            // The whole maximum can be tried because Acrescentar leaves out the connections
            // refused for a limit.
            quantas = kMaximoAutomatico;
        }
    }
    // The source made above is one of the `quantas`. ConexoesPermitidas gives at least 1, so its
    // answer less one does not wrap around.
    Acrescentar(dados, quantas - 1);
}

// Opens `quantas` connections at once, one thread each, and adds those that succeed in the order
// of their index. Refusals for a connection limit only make the set smaller: of three, with the
// second refused, two are added. Any other error is rethrown and none is added.
void FontesConectadas::Acrescentar(const DadosDeConexao& dados, std::size_t quantas) {
    // Both vectors get their full size before the threads start and each thread writes only its
    // own index, so they need no lock.
    std::vector<std::unique_ptr<FonteConectada>> novas(quantas);
    std::vector<std::exception_ptr> erros(quantas);
    {
        // The client library is initialised by the first connection, made before these threads.
        std::vector<std::jthread> fios;
        for (std::size_t i = 0; i < quantas; ++i)
            fios.emplace_back([&, i] {
                try {
                    novas[i] = std::make_unique<FonteConectada>(dados);
                } catch (const Erro& e) {
                    // A refusal for the limit leaves both slots empty, which the loops below read
                    // as neither an error nor a source.
                    if (e.Causa() != CausaDoErro::LimiteDeConexoes) erros[i] = std::current_exception();
                } catch (...) {
                    // An exception that left a thread's function would end the program, so it is
                    // carried to the calling thread.
                    erros[i] = std::current_exception();
                }
            });
    }
    // The block above has joined the threads, so the slots are final. Errors come before any
    // source is added; the connections already made then close with `novas`.
    for (const std::exception_ptr& e : erros)
        if (e) std::rethrow_exception(e);
    for (std::unique_ptr<FonteConectada>& f : novas)
        if (f) {
            // The pointer is taken before the move empties `f`. It stays valid afterwards because
            // the move hands over the owner and not the object on the heap.
            fontes_.push_back(&f->fonte);
            conectadas_.push_back(std::move(f));
        }
}

// Leaves reducao_ open on the row found, because TotaisDaReducao takes the totals from it later.
// No row gives nullopt, and the query then stands open without a current reduction.
std::optional<ReducaoEncontrada> FonteMariaDB::BuscarReducao(const std::string& serie,
                                                             std::chrono::year_month_day dia) {
    vagas_.LerReducao();
    CarregarConsultaReducao(reducao_, serie, dia);
    reducao_.Open();
    if (reducao_.RecordCount() == 0) return std::nullopt;
    ReducaoEncontrada r;
    r.faixa.cooInicial = reducao_.FieldByName("cooInicial").AsInteger();
    r.faixa.cooFinal = reducao_.FieldByName("cooFinal").AsInteger();
    r.crz = reducao_.FieldByName("crz").AsInteger();
    return r;
}

// The fields are looked up by name once, before the loop, and then give the values of whichever
// row is current.
std::vector<ReducaoDoPeriodo> FonteMariaDB::ReducoesDoPeriodo(std::chrono::year_month_day de,
                                                              std::chrono::year_month_day ate) {
    vagas_.OutraLeitura();
    CarregarConsultaReducoesDoPeriodo(cuponsQ_, de, ate);
    cuponsQ_.Open();
    std::vector<ReducaoDoPeriodo> reducoes;
    TZField& serie = cuponsQ_.FieldByName("numFabricacao");
    TZField& dia = cuponsQ_.FieldByName("dia");
    TZField& crz = cuponsQ_.FieldByName("crz");
    TZField& anterior = cuponsQ_.FieldByName("crzAnterior");
    for (cuponsQ_.First(); !cuponsQ_.Eof(); cuponsQ_.Next()) {
        // The day comes as one number, year, month and day in decimal places: 20240315 / 10000 is
        // 2024, 20240315 / 100 % 100 is 3 and 20240315 % 100 is 15.
        const int n = dia.AsInteger();
        ReducaoDoPeriodo r;
        r.dia = {serie.Text(), std::chrono::year_month_day{std::chrono::year(n / 10000),
                                                           std::chrono::month(static_cast<unsigned>(n / 100 % 100)),
                                                           std::chrono::day(static_cast<unsigned>(n % 100))}};
        r.crz = crz.AsInteger();
        // NULL is tested before the conversion, so a missing previous reduction is not taken for a
        // number.
        if (!anterior.AsVariant().IsNull()) r.crzAnterior = anterior.AsInteger();
        reducoes.push_back(std::move(r));
    }
    cuponsQ_.Close();
    return reducoes;
}

namespace {
// Changes only the ASCII letters A to Z, whatever the locale; other bytes, such as those of
// accented letters, pass as they are. Column names are lowered on both sides of a comparison, so
// "valUn" and "VALUN" meet as "valun".
std::string Minusculas(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

// A column of the four sales tables, with the decimals its type declares (none for a FLOAT or DOUBLE
// without them, and for a column that is not numeric).
struct ColunaLida {
    std::string tabela, coluna;
    std::optional<int> casas;
};
// The columns of the four sales tables, by table and in their order, read through `q`.
std::vector<ColunaLida> LerColunas(TZQuery& q) {
    // Copies the rows and closes `q` before returning, so a caller can load its own SQL into the
    // same query at once.
    CarregarConsultaColunas(q);
    q.Open();
    TZField& tabela = q.FieldByName("tabela");
    TZField& coluna = q.FieldByName("coluna");
    TZField& casas = q.FieldByName("casas");
    std::vector<ColunaLida> colunas;
    for (q.First(); !q.Eof(); q.Next())
        colunas.push_back({tabela.Text(), coluna.Text(),
                           casas.AsVariant().IsNull() ? std::nullopt : std::optional<int>(casas.AsInteger())});
    q.Close();
    return colunas;
}
}  // namespace

// The column names, read once per session of the connection and kept; another session number makes
// them be read again. A read replaces whatever `q` holds, so this must come before the caller
// loads its own query there. The reference is to colunas_, whose contents the next such read
// replaces.
const FonteMariaDB::ColunasDaBase& FonteMariaDB::Colunas(TZQuery& q) {
    const unsigned sessao = q.Connection().Sessao();
    if (colunas_ && sessaoDasColunas_ == sessao) return *colunas_;
    // Built apart and moved in only when complete, so a read that fails leaves the kept columns
    // and their session number as they were.
    ColunasDaBase colunas;
    for (const ColunaLida& c : LerColunas(q)) colunas[c.tabela].insert(Minusculas(c.coluna));
    colunas_ = std::move(colunas);
    sessaoDasColunas_ = sessao;
    return *colunas_;
}

bool FonteMariaDB::Tem(ColunaOpcional c) {
    vagas_.OutraLeitura();
    return Tem(c, cuponsQ_);
}

// Does not announce itself to vagas_: the caller has already done so for the query it passes. The
// table name must match exactly, the column in any case; a table that is not there gives false.
bool FonteMariaDB::Tem(ColunaOpcional c, TZQuery& q) {
    const NomeDeColuna n = NomeDaColunaOpcional(c);
    const ColunasDaBase& colunas = Colunas(q);
    const auto tabela = colunas.find(n.tabela);
    return tabela != colunas.end() && tabela->second.count(Minusculas(n.coluna)) > 0;
}

// Two reads on the same query, first the columns and then the indexes, gathered by table name in a
// map and handed over at the end.
std::vector<TabelaDaBase> FonteMariaDB::Esquema() {
    vagas_.OutraLeitura();
    std::map<std::string, TabelaDaBase> porNome;
    for (ColunaLida& c : LerColunas(cuponsQ_)) porNome[c.tabela].colunas.push_back(std::move(c.coluna));
    CarregarConsultaIndices(cuponsQ_);
    cuponsQ_.Open();
    for (cuponsQ_.First(); !cuponsQ_.Eof(); cuponsQ_.Next()) {
        std::vector<IndiceDaTabela>& indices = porNome[cuponsQ_.FieldByName("tabela").Text()].indices;
        const std::string nome = cuponsQ_.FieldByName("indice").Text();
        // A new index starts when the name changes, so the rows of one index must come together
        // and in column order: (a, x), (a, y), (b, z) give a with x and y, then b with z.
        if (indices.empty() || indices.back().nome != nome) indices.push_back({nome, {}});
        indices.back().colunas.push_back(cuponsQ_.FieldByName("coluna").Text());
    }
    cuponsQ_.Close();
    std::vector<TabelaDaBase> tabelas;
    // Goes by the fixed list of tables and not by the map, whose order is alphabetical. A table
    // without columns is left out, even if the index rows made an entry for it.
    for (const char* nome : kTabelasDeVendas) {
        const auto t = porNome.find(nome);
        if (t == porNome.end() || t->second.colunas.empty()) continue;
        t->second.nome = nome;
        tabelas.push_back(std::move(t->second));
    }
    return tabelas;
}

std::vector<std::string> FonteMariaDB::NumerosDeFabricacao() {
    vagas_.OutraLeitura();
    CarregarConsultaNumerosDeFabricacao(cuponsQ_);
    cuponsQ_.Open();
    std::vector<std::string> numeros;
    TZField& numero = cuponsQ_.FieldByName("numFabricacao");
    for (cuponsQ_.First(); !cuponsQ_.Eof(); cuponsQ_.Next()) numeros.push_back(numero.Text());
    cuponsQ_.Close();
    return numeros;
}

CuponsDoDia FonteMariaDB::ContarCuponsDoDia(const std::string& serie, std::chrono::year_month_day dia) {
    vagas_.OutraLeitura();
    // Asked before the SQL is loaded, since the answer may need a read of its own on cuponsQ_.
    const bool datados = Tem(ColunaOpcional::DataDoDocumento, cuponsQ_);
    CarregarConsultaCuponsDoDia(cuponsQ_, serie, dia, datados);
    cuponsQ_.Open();
    CuponsDoDia c;
    c.ecfConhecido = cuponsQ_.FieldByName("conhecido").AsInteger() != 0;
    // Without the date column the coupons of a day cannot be counted, and the field stays as
    // CuponsDoDia sets it.
    if (datados) c.cupons = cuponsQ_.FieldByName("cupons").AsInteger();
    cuponsQ_.Close();
    return c;
}

// Reads the current row of `q`, so it serves both the open reduction and each row of
// ReducoesPorCrz; both queries must name the five columns alike.
Totais FonteMariaDB::TotaisDe(TZQuery& q) {
    Totais t;
    // Gross sales last: a correction, which never uses it, meets a closed query at cancellations.
    t[kCanc] = q.FieldByName("cancelamentos").AsCurrency();
    t[kDesc] = q.FieldByName("descontos").AsCurrency();
    t[kAcres] = q.FieldByName("acrescimos").AsCurrency();
    t[kLiquido] = q.FieldByName("VendaLiquida").AsCurrency();
    t[kVB] = q.FieldByName("vendaBruta").AsCurrency();
    return t;
}

// Runs no query: it needs the row that BuscarReducao left open in reducao_.
Totais FonteMariaDB::TotaisDaReducao() { return TotaisDe(reducao_); }

std::vector<ReducaoDoBanco> FonteMariaDB::ReducoesPorCrz(const std::string& serie, int crzDe, int crzAte,
                                                         std::chrono::year_month_day de,
                                                         std::chrono::year_month_day ate) {
    vagas_.OutraLeitura();
    CarregarConsultaReducoesPorCrz(cuponsQ_, serie, crzDe, crzAte, de, ate);
    cuponsQ_.Open();
    std::vector<ReducaoDoBanco> reducoes;
    for (cuponsQ_.First(); !cuponsQ_.Eof(); cuponsQ_.Next()) {
        ReducaoDoBanco r;
        r.crz = cuponsQ_.FieldByName("crz").AsInteger();
        r.coo = cuponsQ_.FieldByName("coo").AsInteger();
        const int n = cuponsQ_.FieldByName("dia").AsInteger();
        // The day is split as in ReducoesDoPeriodo: 20231201 gives 2023, 12 and 1.
        r.dia = std::chrono::year_month_day{std::chrono::year(n / 10000),
                                            std::chrono::month(static_cast<unsigned>(n / 100 % 100)),
                                            std::chrono::day(static_cast<unsigned>(n % 100))};
        r.faixa.cooInicial = cuponsQ_.FieldByName("cooInicial").AsInteger();
        r.faixa.cooFinal = cuponsQ_.FieldByName("cooFinal").AsInteger();
        r.totais = TotaisDe(cuponsQ_);
        reducoes.push_back(r);
    }
    cuponsQ_.Close();
    return reducoes;
}

// Has the server compute the five totals for column values that the caller supplies, in batches:
// 450 items go as 200, 200 and 50. No items, no query.
std::vector<ValoresDoItem> FonteMariaDB::ValoresDasColunas(const std::vector<ColunasDoItem>& itens) {
    vagas_.OutraLeitura();
    // A bounded number of rows per query, so that no query text grows with a day's differences.
    constexpr std::size_t kPorConsulta = 200;
    // In the order of the enum Total, because the index k serves both this list and the result. A
    // change to one must be made in the other.
    const char* campos[kTotais] = {"TotalBruto", "TotalCancelamento", "TotalDesconto", "TotalAcrescimo",
                                   "TotalLiquido"};
    std::vector<ValoresDoItem> valores;
    for (std::size_t inicio = 0; inicio < itens.size(); inicio += kPorConsulta) {
        const std::size_t n = std::min(kPorConsulta, itens.size() - inicio);
        CarregarConsultaValoresDasColunas(cuponsQ_, n);
        for (std::size_t k = 0; k < n; ++k) {
            const ColunasDoItem& c = itens[inicio + k];
            // Each row's parameters carry its position in the batch, qtde0, qtde1 and so on,
            // starting again from 0 in the next batch.
            const std::string s = std::to_string(k);
            cuponsQ_.ParamByName("qtde" + s).Value = Variant(c.qtde);
            cuponsQ_.ParamByName("valUn" + s).Value = Variant(c.valUn);
            cuponsQ_.ParamByName("valAcrecimo" + s).Value = Variant(c.valAcrecimo);
            cuponsQ_.ParamByName("valDesconto" + s).Value = Variant(c.valDesconto);
            cuponsQ_.ParamByName("cancelado" + s).Value = Variant(c.cancelado);
            cuponsQ_.ParamByName("stMov" + s).Value = Variant(c.stMov);
        }
        cuponsQ_.Open();
        for (cuponsQ_.First(); !cuponsQ_.Eof(); cuponsQ_.Next()) {
            ValoresDoItem v{};
            for (int k = 0; k < kTotais; ++k) v[k] = cuponsQ_.FieldByName(campos[k]).AsDouble();
            // Rows are appended as they come, so the query must return them in the order of k for
            // the result to line up with `itens`.
            valores.push_back(v);
        }
        cuponsQ_.Close();
    }
    return valores;
}

CursorDeItens& FonteMariaDB::AbrirItens(const std::string& serie, FaixaCoo faixa) {
    // Read once from the first row to the last: as the server sends them.
    itensQ_.SoParaFrente(true);
    // The slip is taken before the SQL is replaced, and the cursor gets it in Abrir. The cursor
    // itself is a member: the reference returned is the same at each call, and opening again
    // restarts it.
    const VagasDosCursores::Ficha ficha = vagas_.AbrirItens();
    CarregarConsultaItens(itensQ_, serie, faixa.cooInicial, faixa.cooFinal);
    itens_.Abrir(ficha);
    return itens_;
}

void FonteMariaDB::Itens::Abrir(VagasDosCursores::Ficha ficha) {
    q_.Open();
    ficha_ = ficha;
    const char* campos[kTotais] = {"TotalBruto", "TotalCancelamento", "TotalDesconto", "TotalAcrescimo",
                                   "TotalLiquido"};
    for (int k = 0; k < kTotais; ++k) valores_[k] = &q_.FieldByName(campos[k]);
    // A pointer kept from the previous opening would name a field of a result that is gone.
    ccf_ = nullptr;
    primeira_ = true;
}

bool FonteMariaDB::Itens::Proxima() {
    ficha_.Conferir();
    // After the end the query is closed, so a further call answers false again instead of moving
    // on a closed query.
    if (!q_.Active()) return false;
    if (AvancarLinha(q_, primeira_)) return true;
    // Past the last row the statement goes, before the coupon list is read on another query.
    q_.Close();
    ficha_.AoFim();
    return false;
}

std::int64_t FonteMariaDB::Itens::Ccf() {
    ficha_.Conferir();
    // Found by name at its first read, after the first row's values, and then kept.
    if (!ccf_) ccf_ = &q_.FieldByName("CCF");
    return ccf_->AsInteger();
}

// The list is read from cuponsQ_, the query that the one-shot methods reload, so it should be read
// to its end before any of them is called.
CursorDeCupons& FonteMariaDB::AbrirCupons(const std::string& serie, FaixaCoo faixa) {
    const VagasDosCursores::Ficha ficha = vagas_.AbrirCupons();
    CarregarConsultaCupons(cuponsQ_, serie, faixa.cooInicial, faixa.cooFinal);
    cupons_.Abrir(ficha);
    return cupons_;
}

void FonteMariaDB::Cupons::Abrir(VagasDosCursores::Ficha ficha) {
    q_.Open();
    ficha_ = ficha;
    primeira_ = true;
}

// Unlike Itens, leaves the query open past the last row.
bool FonteMariaDB::Cupons::Proxima() {
    ficha_.Conferir();
    return AvancarLinha(q_, primeira_);
}

std::int64_t FonteMariaDB::Cupons::Ccf() {
    ficha_.Conferir();
    return q_.FieldByName("CCF").AsInteger();
}

// Shares itensQ_, and so the same kind of slip, with AbrirItens, AbrirDocumentosDoPlano and
// AbrirCuponsFiscais: only one of these four cursors can be in use at a time.
CursorDeDocumentos& FonteMariaDB::AbrirDocumentos(const std::string& serie, FaixaCoo faixa) {
    const VagasDosCursores::Ficha ficha = vagas_.AbrirItens();
    itensQ_.SoParaFrente(true);
    CarregarConsultaDocumentosDaFaixa(itensQ_, serie, faixa.cooInicial, faixa.cooFinal, QuaisDocumentos::Todos);
    documentos_.Abrir(ficha);
    return documentos_;
}

CursorDoPlano& FonteMariaDB::AbrirDocumentosDoPlano(const std::string& serie, FaixaCoo faixa) {
    const VagasDosCursores::Ficha ficha = vagas_.AbrirItens();
    itensQ_.SoParaFrente(true);
    CarregarConsultaDocumentosDaFaixa(itensQ_, serie, faixa.cooInicial, faixa.cooFinal, QuaisDocumentos::DoPlano);
    plano_.Abrir(ficha);
    return plano_;
}

CursorDeCuponsFiscais& FonteMariaDB::AbrirCuponsFiscais(const std::string& serie, FaixaCoo faixa) {
    const VagasDosCursores::Ficha ficha = vagas_.AbrirItens();
    // The columns learnt on the documents' own query, which the coupon list does not share.
    OpcionaisDoConfronto opcionais;
    // Both questions come before the documents' SQL is loaded, since the first may read the column
    // list through itensQ_.
    opcionais.numItem = Tem(ColunaOpcional::NumItem, itensQ_);
    opcionais.valTotal = Tem(ColunaOpcional::ValorDoCupom, itensQ_);
    itensQ_.SoParaFrente(true);
    CarregarConsultaDocumentosDaFaixa(itensQ_, serie, faixa.cooInicial, faixa.cooFinal, QuaisDocumentos::CuponsFiscais,
                                      opcionais);
    // The cursor must get the same options as the SQL, or it would look for columns that were not
    // selected.
    fiscais_.Abrir(ficha, opcionais);
    return fiscais_;
}

// Opens first, as the fields belong to the open result, then keeps a pointer to each: a day can
// have many rows, and none of them then costs a search by name.
void FonteMariaDB::ColunasDosDocumentos::Abrir(TZQuery& q) {
    q.Open();
    idMovimentacao = &q.FieldByName("idMovimentacao");
    ccf = &q.FieldByName("CCF");
    coo = &q.FieldByName("numNF");
    stMov = &q.FieldByName("stMov");
    selecionado = &q.FieldByName("selecionado");
    idItem = &q.FieldByName("idItem");
    qtde = &q.FieldByName("qtde");
    cancelado = &q.FieldByName("cancelado");
    // The cancel flag is not in this list: it is text in the table and has its own pointer above.
    // The array is indexed by the enum's value.
    for (ColunaItem k : {ColunaItem::valUn, ColunaItem::valDesconto, ColunaItem::valAcrecimo, ColunaItem::qtde})
        colunas[static_cast<int>(k)] = &q.FieldByName(NomeDaColuna(k));
    const char* campos[kTotais] = {"TotalBruto", "TotalCancelamento", "TotalDesconto", "TotalAcrescimo",
                                   "TotalLiquido"};
    for (int k = 0; k < kTotais; ++k) valores[k] = &q.FieldByName(campos[k]);
}

// The common part goes first because it opens the query, and only then can the columns that this
// variant alone selects be found.
void FonteMariaDB::DocumentosDoDia::Abrir(VagasDosCursores::Ficha ficha) {
    AbrirDeTodoTipo(ficha);
    subTotal_ = &q_.FieldByName("subTotal");
    valorDoItem_ = &q_.FieldByName("valorDoItem");
    contaComo_ = &q_.FieldByName("contaComo");
}

void FonteMariaDB::DocumentosDoPlano::Abrir(VagasDosCursores::Ficha ficha) {
    AbrirDeTodoTipo(ficha);
    marca_ = &q_.FieldByName("marca");
}

void FonteMariaDB::CuponsFiscais::Abrir(VagasDosCursores::Ficha ficha, OpcionaisDoConfronto opcionais) {
    AbrirDocumentos(ficha);
    // A null pointer records that the database lacks the column; the getters turn it into nullopt.
    valTotal_ = opcionais.valTotal ? &q_.FieldByName("valTotal") : nullptr;
    numItem_ = opcionais.numItem ? &q_.FieldByName("numItem") : nullptr;
}

// Each column below is read once: its dynamic value tells NULL and converts.
std::optional<std::string> FonteMariaDB::TextoOuNada(TZField& f) {
    const Variant v = f.AsVariant();
    if (v.IsNull()) return std::nullopt;
    return v.ToString();
}

char FonteMariaDB::DocumentosDoDia::ContaComo() {
    // Only the first character matters; an empty text becomes '\0', an item that counts as neither
    // sale nor cancellation.
    const std::string t = Campo(contaComo_).Text();
    return t.empty() ? '\0' : t[0];
}

std::optional<double> FonteMariaDB::DocumentosDoDia::ValorDoItem() {
    const Variant v = Campo(valorDoItem_).AsVariant();
    if (v.IsNull()) return std::nullopt;
    return v.ToDouble();
}

std::optional<std::uint32_t> FonteMariaDB::DocumentosDoPlano::Marca() {
    const Variant v = Campo(marca_).AsVariant();
    if (v.IsNull()) return std::nullopt;
    // Narrowed to 32 bits: a value up to 4294967295 keeps all of them.
    return static_cast<std::uint32_t>(v.Inteiro());
}

std::optional<Currency> FonteMariaDB::CuponsFiscais::TotalDoDocumento() {
    // Checked before the pointer, so a cursor that is no longer current is noticed even where the
    // column does not exist.
    Conferir();
    if (!valTotal_) return std::nullopt;
    return valTotal_->AsCurrency();
}

std::optional<std::int64_t> FonteMariaDB::CuponsFiscais::NumItem() {
    Conferir();
    if (!numItem_) return std::nullopt;
    return numItem_->AsInteger();
}

// Tries the column's digits first, since a double cannot hold a value such as 0.1 exactly. What
// the digits cannot give as an exact Currency falls to the dynamic value, where NULL becomes
// nullopt and the rest is converted.
std::optional<Currency> FonteMariaDB::Exato(TZField& f) {
    // A decimal column of up to four decimals from its digits, without the double.
    if (const std::optional<DecimalCurto> d = LerDecimalCurto(f.TextoDecimal()))
        if (const std::optional<Currency> m = MoedaExata(*d)) return m;
    const Variant v = f.AsVariant();
    if (v.IsNull()) return std::nullopt;
    return v.ToCurrency();
}

ValoresDoItem FonteMariaDB::ValoresComTrocas(IdItem idItem,
                                             const std::vector<std::pair<ColunaItem, Currency>>& trocas) {
    // The front is there: ValoresDosItens returns one entry per item or throws.
    return ValoresDosItens({{idItem, trocas}}).front();
}

// The five totals of each item as they would be with some of its columns replaced, computed by the
// server without writing anything. The result lines up with `itens`, in batches of 100: 250 items
// make three queries.
std::vector<ValoresDoItem> FonteMariaDB::ValoresDosItens(const std::vector<ItemComTrocas>& itens) {
    vagas_.OutraLeitura();
    // A bounded number of items per query, so that no query text grows with a day's candidates.
    constexpr std::size_t kPorConsulta = 100;
    const char* campos[kTotais] = {"TotalBruto", "TotalCancelamento", "TotalDesconto", "TotalAcrescimo",
                                   "TotalLiquido"};
    std::vector<ValoresDoItem> valores;
    for (std::size_t inicio = 0; inicio < itens.size(); inicio += kPorConsulta) {
        const std::size_t n = std::min(kPorConsulta, itens.size() - inicio);
        std::vector<std::pair<IdItem, std::vector<std::pair<std::string, Variant>>>> porNome;
        for (std::size_t k = inicio; k < inicio + n; ++k) {
            porNome.emplace_back(itens[k].idItem, std::vector<std::pair<std::string, Variant>>{});
            // The replacements go by column name, with the cancel flag as the text the table
            // holds. An item with an empty list keeps its stored values.
            for (const auto& [coluna, valor] : itens[k].trocas)
                porNome.back().second.emplace_back(NomeDaColuna(coluna), ValorNaTabela(coluna, valor));
        }
        CarregarConsultaValoresDosItens(cuponsQ_, porNome);
        cuponsQ_.Open();
        // The item's position within its batch, from 0. With `inicio` 100 and 103 values gathered,
        // the next row must carry 3; a 4 there means that item 3 is missing, and the loop stops.
        TZField& posicao = cuponsQ_.FieldByName("n");
        for (cuponsQ_.First(); !cuponsQ_.Eof(); cuponsQ_.Next()) {
            // An item that is not there gives no row: its values read as NULL, which no number converts from.
            if (posicao.AsInteger() != static_cast<int>(valores.size() - inicio)) break;
            ValoresDoItem v{};
            for (int k = 0; k < kTotais; ++k) v[k] = cuponsQ_.FieldByName(campos[k]).AsDouble();
            valores.push_back(v);
        }
        cuponsQ_.Close();
        // A batch that came up short ends the call with the error of converting NULL. Going on
        // would shift the values of all later items.
        if (valores.size() != inicio + n) Variant().ToDouble();
    }
    return valores;
}

// Any answer other than "YES" counts as no. In a table whose engine has no transactions, a
// rollback does not undo what was written.
bool FonteMariaDB::ItensTransacionais() {
    vagas_.OutraLeitura();
    CarregarConsultaMotorDosItens(cuponsQ_);
    cuponsQ_.Open();
    const bool transacional = cuponsQ_.FieldByName("TRANSACTIONS").Text() == "YES";
    cuponsQ_.Close();
    return transacional;
}

// Reads the columns anew, because the kept list of Colunas holds names without decimals. A
// DECIMAL(10,2) gives 2; nullopt means a column without declared decimals, while a missing column
// is an error.
std::optional<int> FonteMariaDB::CasasDaColuna(ColunaItem coluna) {
    vagas_.OutraLeitura();
    const std::string nome = Minusculas(NomeDaColuna(coluna));
    for (const ColunaLida& c : LerColunas(cuponsQ_))
        if (c.tabela == "itens" && Minusculas(c.coluna) == nome) return c.casas;
    throw Erro("A tabela itens não tem a coluna " + nome, TipoErro::Sql);
}

std::vector<PrecoVisto> FonteMariaDB::PrecosAnteriores(const std::string& serie, std::chrono::year_month_day dia,
                                                       int dias, int cooAntes,
                                                       const std::vector<std::int64_t>& produtos) {
    vagas_.OutraLeitura();
    CarregarConsultaPrecosAnteriores(cuponsQ_, serie, dia, dias, cooAntes, produtos);
    cuponsQ_.Open();
    std::vector<PrecoVisto> precos;
    TZField& produto = cuponsQ_.FieldByName("idProduto");
    TZField& valUn = cuponsQ_.FieldByName("valUn");
    TZField& linhas = cuponsQ_.FieldByName("linhas");
    for (cuponsQ_.First(); !cuponsQ_.Eof(); cuponsQ_.Next())
        precos.push_back({produto.AsInteger(), valUn.AsCurrency(), linhas.AsInteger()});
    cuponsQ_.Close();
    return precos;
}

// The document types present in the range, which Marca then needs for its query. Callers announce
// the read to vagas_ themselves.
std::vector<std::string> FonteMariaDB::Tipos(const std::string& serie, FaixaCoo faixa) {
    CarregarTiposDaFaixa(cuponsQ_, serie, faixa.cooInicial, faixa.cooFinal);
    cuponsQ_.Open();
    std::vector<std::string> tipos;
    TZField& tipo = cuponsQ_.FieldByName("tpNota");
    for (cuponsQ_.First(); !cuponsQ_.Eof(); cuponsQ_.Next()) tipos.push_back(tipo.Text());
    cuponsQ_.Close();
    return tipos;
}

// Counts and sums up the rows of the ranges in one query, so that a change in the data shows as a
// different result; `trava` says whether the rows are also locked on the way. Callers announce the
// read to vagas_.
ParteDaMarca FonteMariaDB::Marca(const std::string& serie, const std::vector<FaixaCoo>& faixas,
                                 const std::vector<std::string>& tipos, TravaDaMarca trava) {
    const auto carregar = [&](bool pelaChave) {
        CarregarMarcaDosDados(cuponsQ_, serie, faixas, tipos, pelaChave, trava);
    };
    // Locked in parts, no other row may be read: the indexes are there (TravaEmPartes).
    if (trava == TravaDaMarca::Compartilhada) {
        // Always with the index hints and without the second try: a missing index is an error
        // here, not a reason to lock more rows.
        carregar(true);
        cuponsQ_.Open();
    } else {
        AbrirPelaChave(carregar);
    }
    // Both values are taken before the query closes. The cast keeps the 64 bits of the sum, so a
    // signed -1 becomes 18446744073709551615.
    const ParteDaMarca parte{cuponsQ_.FieldByName("linhas").AsVariant().Inteiro(),
                             static_cast<std::uint64_t>(cuponsQ_.FieldByName("soma").AsVariant().Inteiro())};
    cuponsQ_.Close();
    return parte;
}

// Opens cuponsQ_ with the index hints and, only if the server says that an index is missing, once
// more without them. Any other error, or any at the second try, goes to the caller. On success the
// query stays open for the caller to read and close.
void FonteMariaDB::AbrirPelaChave(const std::function<void(bool pelaChave)>& carregar) {
    for (const bool pelaChave : {true, false}) {
        carregar(pelaChave);
        try {
            cuponsQ_.Open();
            return;
        } catch (const Erro& e) {
            // 1176: a table lacks an index the hints name.
            if (!pelaChave || e.Codigo() != 1176) throw;
        }
    }
}

std::string FonteMariaDB::MarcaDosDados(const std::string& serie, FaixaCoo faixa) {
    vagas_.OutraLeitura();
    // Tipos has run and closed cuponsQ_ before Marca loads it, being one of its arguments. Nothing
    // is locked, so the data may change right after.
    return TextoDaMarca(Marca(serie, {faixa}, Tipos(serie, faixa), TravaDaMarca::Nenhuma));
}

// Runs `ler` and turns the two ways of losing a wait for rows into one kind of error. They leave
// different states: after 1213 the whole transaction is gone, while after 1205 InnoDB by default
// undoes only the statement, so the transaction and its earlier locks may still be there.
template <class Ler>
auto FonteMariaDB::ComLinhasOcupadas(Ler ler) -> decltype(ler()) {
    try {
        return ler();
    } catch (const Erro& e) {
        // 1205: the lock wait timed out; 1213: the server broke a deadlock by rolling this one back.
        if (e.Codigo() == 1205 || e.Codigo() == 1213) throw Erro(kLinhasOcupadas, TipoErro::LinhasOcupadas, e.Codigo());
        throw;
    }
}

// Needs a transaction begun before it, or the lock would end with the statement. Returns the types
// of the range's documents for TravarDocumentos to use.
std::vector<std::string> FonteMariaDB::TravarReducao(const DiaDeEcf& dia, FaixaCoo faixa) {
    vagas_.OutraLeitura();
    return ComLinhasOcupadas([&] {
        // The reduction first: the transaction's snapshot, which starts at the first plain read (the
        // types of the range's documents), then holds it as last committed for the reads after.
        AbrirPelaChave([&](bool pelaChave) { CarregarTravaDaReducao(cuponsQ_, dia.serie, dia.dia, pelaChave); });
        // Frees the query for Tipos. The lock belongs to the transaction and outlives the closed
        // result.
        cuponsQ_.Close();
        return Tipos(dia.serie, faixa);
    });
}

// Locks the reduction first and the documents after. Its text is built by the same steps as that
// of MarcaDosDados, so the two can be compared to tell whether the day changed before it was
// locked.
std::string FonteMariaDB::TravarDadosDoDia(const DiaDeEcf& dia, FaixaCoo faixa) {
    vagas_.OutraLeitura();
    const std::vector<std::string> tipos = TravarReducao(dia, faixa);
    return TextoDaMarca(ComLinhasOcupadas([&] { return Marca(dia.serie, {faixa}, tipos, TravaDaMarca::Exclusiva); }));
}

// True only when both tables have their index. With 0 or 1, TravarDocumentos would fail, as the
// shared lock insists on the hints.
bool FonteMariaDB::TravaEmPartes() {
    vagas_.OutraLeitura();
    CarregarIndicesDaMarca(cuponsQ_);
    cuponsQ_.Open();
    const bool ambos = cuponsQ_.FieldByName("tabelas").AsInteger() == 2;
    cuponsQ_.Close();
    return ambos;
}

// Covers several ranges in one call and returns the raw count and sum, not the text, since it is
// only a part of the day.
ParteDaMarca FonteMariaDB::TravarDocumentos(const std::string& serie, const std::vector<FaixaCoo>& faixas,
                                            const std::vector<std::string>& tipos) {
    vagas_.OutraLeitura();
    // Shared: the parts of one day, and the transaction that writes, lock side by side.
    return ComLinhasOcupadas([&] { return Marca(serie, faixas, tipos, TravaDaMarca::Compartilhada); });
}

LinhasDoItem FonteMariaDB::ContarLinhasDoItem(IdItem idItem) {
    vagas_.OutraLeitura();
    CarregarContagemDoItem(cuponsQ_);
    cuponsQ_.ParamByName("idItem").Value = Variant(idItem.valor);
    cuponsQ_.Open();
    // The second value tells whether the rows are all alike: two rows with two distinct contents
    // give {2, false}, and no row at all gives {0, true}.
    LinhasDoItem l{cuponsQ_.FieldByName("linhas").AsInteger(), cuponsQ_.FieldByName("distintas").AsInteger() <= 1};
    cuponsQ_.Close();
    return l;
}

// Waits up to `segundos` for the day's lock; only the answer "1" means that it was obtained. The
// lock belongs to the connection and not to a transaction, so LiberarDia must run on the same one.
bool FonteMariaDB::TravarDia(const DiaDeEcf& dia, int segundos) {
    vagas_.OutraLeitura();
    CarregarTravaDoDia(cuponsQ_, dia.serie, dia.dia, segundos);
    cuponsQ_.Open();
    const bool travado = cuponsQ_.FieldByName("travado").AsVariant().ToString() == "1";
    cuponsQ_.Close();
    return travado;
}

void FonteMariaDB::LiberarDia(const DiaDeEcf& dia) noexcept {
    vagas_.OutraLeitura();
    try {
        CarregarLiberacaoDoDia(cuponsQ_, dia.serie, dia.dia);
        // The release is a query with a result, which is why it is opened; the answer is not
        // needed.
        cuponsQ_.Open();
        cuponsQ_.Close();
    } catch (...) {
        // A connection that is gone has released its locks with it.
    }
}

// The transaction is the connection's: what runs through cuponsQ_ afterwards, locks and writes
// alike, falls inside it.
void FonteMariaDB::IniciarGravacao() {
    vagas_.OutraLeitura();
    cuponsQ_.Connection().StartTransaction();
}

// The snapshot is fixed by this statement and not by the first read after it, so under InnoDB's
// default isolation the reads that follow see one state of the data. The server refuses writes
// until it ends.
void FonteMariaDB::IniciarLeitura() {
    vagas_.OutraLeitura();
    cuponsQ_.Connection().ExecSQL("START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY");
}

// A failed commit keeps its text, number, hint, cause and facts and changes only its kind, to
// Incerto: the caller must not take it for a rollback and has to read the rows again to know.
void FonteMariaDB::ConfirmarGravacao() {
    vagas_.OutraLeitura();
    try {
        cuponsQ_.Connection().Commit();
    } catch (const Erro& e) {
        // Sent or not, answered or not: only the server knows whether it committed.
        throw Erro(e.Texto(), TipoErro::Incerto, e.Codigo(), e.Dica(), e.Causa(), e.Fatos());
    }
}

void FonteMariaDB::ReverterGravacao() noexcept {
    vagas_.OutraLeitura();
    cuponsQ_.Connection().Rollback();
}

// Sends the expected old value along with the new one and returns the number of rows that the
// server reports; 0 means that nothing was written. The column name is part of the SQL, as a name
// cannot be a parameter, and comes from the enum and not from outside text.
std::uint64_t FonteMariaDB::Gravar(IdItem idItem, ColunaItem coluna, Currency antigo, Currency novo) {
    vagas_.OutraLeitura();
    CarregarGravacaoDeItem(cuponsQ_, NomeDaColuna(coluna));
    cuponsQ_.ParamByName("novo").Value = ValorNaTabela(coluna, novo);
    cuponsQ_.ParamByName("idItem").Value = Variant(idItem.valor);
    cuponsQ_.ParamByName("antigo").Value = ValorNaTabela(coluna, antigo);
    return cuponsQ_.ExecSQL();
}

// Reopens the same connection object, so the queries tied to it need no change. The old session's
// transaction, row locks and day lock do not come along and must be taken again.
void FonteMariaDB::Reconectar() {
    vagas_.OutraLeitura();
    TZConnection& conexao = cuponsQ_.Connection();
    conexao.Disconnect();
    conexao.Connect();
}

// Returns each row that has this id, including those outside the day: `doDia` marks whether a row
// belongs to the printer and range instead of filtering it out. An empty list means that the item
// is gone.
std::vector<LinhaDoItem> FonteMariaDB::LerItem(IdItem idItem, ColunaItem coluna, const std::string& serie,
                                               FaixaCoo faixa) {
    vagas_.OutraLeitura();
    CarregarConsultaItemDoDia(cuponsQ_, NomeDaColuna(coluna), serie, faixa.cooInicial, faixa.cooFinal);
    cuponsQ_.ParamByName("idItem").Value = Variant(idItem.valor);
    cuponsQ_.Open();
    std::vector<LinhaDoItem> linhas;
    TZField& valor = cuponsQ_.FieldByName("valor");
    TZField& doDia = cuponsQ_.FieldByName("doDia");
    for (cuponsQ_.First(); !cuponsQ_.Eof(); cuponsQ_.Next()) {
        LinhaDoItem l;
        // The value stays empty for NULL, and also for a cancel flag whose text CanceladoDoTexto
        // does not recognise.
        if (!valor.AsVariant().IsNull())
            l.valor = coluna == ColunaItem::cancelado ? CanceladoDoTexto(valor.Text())
                                                      : std::optional<Currency>(valor.AsCurrency());
        l.doDia = doDia.AsInteger() != 0;
        linhas.push_back(l);
    }
    cuponsQ_.Close();
    return linhas;
}
