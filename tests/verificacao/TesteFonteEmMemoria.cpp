#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "BancoDeTeste.h"
#include "Erro.h"
#include "FonteEmMemoria.h"
#include "FonteMariaDB.h"
#include "TabelasNoBanco.h"

// The tests' in-memory source reads and writes as the queries of db/ do on the server: one set of
// tables, every read of the interface on both sources, the same lines from each.

namespace {

using namespace std::chrono;

constexpr year_month_day Dia(unsigned d) { return year(2017) / January / day(d); }

// Whether a cursor of type Cursor can be asked what `pedido`, a lambda of any cursor, asks of it.
template <class Cursor, class Pedido>
constexpr bool Pede(Pedido) {
    return std::is_invocable_v<Pedido, Cursor&>;
}

// Each read of the documents hands out a cursor of its own type, with the columns that read gives:
// asking it for another does not compile. Which of the columns only some reads give each has, in
// this order: the stored subtotal, quantity x unit value + surcharge - discount, how the item
// counts; the checksum; the document's total and the item's number; the type, the selection's two
// conditions apart, the product.
template <class Cursor>
constexpr std::array<bool, 10> ColunasDoCursor() {
    return {Pede<Cursor>([](auto& c) -> decltype(c.SubTotal(), void()) {}),
            Pede<Cursor>([](auto& c) -> decltype(c.ValorDoItem(), void()) {}),
            Pede<Cursor>([](auto& c) -> decltype(c.ContaComo(), void()) {}),
            Pede<Cursor>([](auto& c) -> decltype(c.Marca(), void()) {}),
            Pede<Cursor>([](auto& c) -> decltype(c.TotalDoDocumento(), void()) {}),
            Pede<Cursor>([](auto& c) -> decltype(c.NumItem(), void()) {}),
            Pede<Cursor>([](auto& c) -> decltype(c.TipoNota(), void()) {}),
            Pede<Cursor>([](auto& c) -> decltype(c.TipoSelecionado(), void()) {}),
            Pede<Cursor>([](auto& c) -> decltype(c.EstadoSelecionado(), void()) {}),
            Pede<Cursor>([](auto& c) -> decltype(c.IdProduto(), void()) {})};
}
static_assert(ColunasDoCursor<CursorDeDocumentos>() ==
              std::array{true, true, true, false, false, false, true, true, true, true});
static_assert(ColunasDoCursor<CursorDoPlano>() ==
              std::array{false, false, false, true, false, false, true, true, true, true});
static_assert(ColunasDoCursor<CursorDeCuponsFiscais>() ==
              std::array{false, false, false, false, true, true, false, false, false, false});

// Documents and items that meet every branch of the queries: the selection's two conditions and
// NULL in each, case and trailing spaces in texts, NULL in every nullable item column, the
// decimals of each column, documents without items, NULL coupon numbers, other printers and
// documents outside the range.
void Tabelas(FonteEmMemoria& f) {
    f.AdicionarReducao("BE01", Dia(12), 1, 9, Moeda("100"));
    const int id =
        f.AdicionarReducao("BE01", Dia(13), 2, 99, Moeda("131.57"), Moeda("7.5"), Moeda("0.33"), Moeda("1.1"));
    f.totalizadores.push_back({id, "can-x", Moeda("0.25")});
    f.totalizadores.push_back({id, "01T1800", Moeda("12.34")});
    f.AdicionarReducao("DR02", Dia(13), 7, 40, Moeda("5"), {}, {}, {}, 2);
    f.AdicionarReducao("BE01", Dia(20), 3, 150, Moeda("0"));
    f.reducoes.push_back({0, 3, "AA03", Dia(14), 1, 10, Moeda("9.99"), Moeda("1.01")});
    f.reducoes.back().idReducao = 9;

    struct Doc {
        const char* tpNota;
        std::optional<std::string> serie;
        int coo;
        std::optional<std::int64_t> ccf;
        std::optional<std::string> stMov;
    };
    const Doc docs[] = {
        {"CF", "BE01", 10, 1, "E"},
        {"CF", "BE01", 11, 2, "C"},
        {"CF", "BE01", 12, 3, "M"},
        {"CF", "BE01", 13, 4, std::nullopt},
        {"NF", "BE01", 14, std::nullopt, "E"},
        {"cf", "be01", 15, 6, "e"},
        {"CF", "BE01", 16, std::nullopt, "E"},
        {"CF", "BE01", 17, 8, "E"},
        {"CF", "BE01", 18, 11, "E"},
        {"CF", std::nullopt, 19, 12, "E"},
        {"CF", "BE01", 100, 13, "E"},
        {"CF", "DR02", 20, 14, "E"},
        {"CF", "BE01 ", 21, 15, "E"},
        {"CF", "BE01", 22, 16, "m"},
        {"C", "BE01", 23, 17, "E"},
        {"CF", "BE01", 24, 18, "X"},
    };
    for (const Doc& d : docs)
        f.AdicionarDocumento({0, d.tpNota, d.serie, d.coo, d.ccf, d.stMov, Dia(13),
                              Currency::FromCount(d.coo * 1234500)});

    struct Item {
        int doc;
        const char *qtde, *valUn, *acres, *desc, *sub, *cancelado;  // nullptr: NULL
    };
    const Item itens[] = {
        {1, "2", "10", "0", "0", "20", "N"},
        {1, "1.235", "3.3333", "0.01", "0.02", "4.11", "N"},
        {1, "0.333", "0.0015", "0", "0", "0", "S"},
        {1, "3", nullptr, "0", "0", "0", "N"},
        {1, nullptr, "2", "0", "0", "0", "N"},
        {1, "1", "2.5", nullptr, "0.5", "2", "N"},
        {1, "1", "2.5", "0.1", nullptr, "2.6", "N"},
        {1, "1", "4", "0", "0", "4", nullptr},
        {1, "1", "4", "0", "0", "4", "x"},
        {1, "1", "4", "0", "0", "4", "n"},
        {2, "1.5", "7.7777", "0.5", "0.25", "12", "N"},
        {2, "1", "1", "0", "0", "1", "S"},
        {3, "1", "7", "0", "0", "7", "N"},
        {4, "2.5", "1.01", "0", "0.1", "2.42", "N"},
        {4, "1", "1", "0", "0", "1", "S"},
        {5, "1", "7", "0", "0", "7", "N"},
        {6, "4", "0.9999", "0", "0.3", "3.7", "n"},
        {7, "1", "1.005", "0", "0", "1", "N"},
        {9, "999999.999", "9999.9999", "99.99", "12.34", "1", "N"},
        {10, "1", "3", "0", "0", "3", "N"},
        {11, "1", "3", "0", "0", "3", "N"},
        {12, "1", "3", "0", "0", "3", "N"},
        {13, "1", "0.1234", "0", "0", "0.12", "N"},
        {14, "1", "5", "0", "0", "5", "N"},
        {15, "1", "5", "0", "0", "5", "N"},
        {16, "1", "5", "0", "0", "5", "N"},
        {9, "0", "5", "0", "0", "0", "N"},
        {9, "-1", "5", "0", "0", "-5", "N"},
    };
    auto valor = [](const char* t) { return t ? std::optional<Currency>(Moeda(t)) : std::nullopt; };
    // Three products, so that each has rows of more than one price.
    std::int64_t produto = 0;
    for (const Item& i : itens)
        f.AdicionarItem({0, i.doc, valor(i.qtde), valor(i.valUn), valor(i.acres), valor(i.desc), valor(i.sub),
                         i.cancelado ? std::optional<std::string>(i.cancelado) : std::nullopt, 1000 + produto % 3,
                         static_cast<int>(produto++ % 4 + 1)});
}

std::string Numero(double d) {
    char t[40];
    std::snprintf(t, sizeof t, "%.17g", d);
    return t;
}
std::string Numero(Currency c) { return std::to_string(c.Count()); }
std::string Opcional(const std::optional<Currency>& c) { return c ? Numero(*c) : "NULL"; }
std::string DiaIso(year_month_day d) {
    return std::to_string(static_cast<int>(d.year())) + "-" + std::to_string(static_cast<unsigned>(d.month())) + "-" +
           std::to_string(static_cast<unsigned>(d.day()));
}

// Columns replaced in an item: none, each column, several at once.
const std::vector<std::pair<ColunaItem, Currency>> kTrocas[] = {
    {},
    {{ColunaItem::valUn, Moeda("1.2345")}},
    {{ColunaItem::valDesconto, Moeda("0.5")}, {ColunaItem::valAcrecimo, Moeda("0.0001")}},
    {{ColunaItem::qtde, Moeda("2.5")}, {ColunaItem::valUn, Moeda("0.3333")}},
    {{ColunaItem::cancelado, ValorDoCancelado(true)}},
    {{ColunaItem::cancelado, ValorDoCancelado(false)}, {ColunaItem::valUn, Moeda("2")}}};

// Everything the interface reads of the tables, as lines.
std::vector<std::string> Ler(FonteDeVendas& f) {
    std::vector<std::string> l;
    std::vector<std::int64_t> ids;
    auto totais = [&](const char* nome) {
        std::string t = nome;
        for (Currency c : f.TotaisDaReducao()) t += " " + Numero(c);
        l.push_back(t);
    };
    for (const auto& [serie, dia] : {std::pair<std::string, unsigned>{"BE01", 13},
                                     {"be01 ", 12},
                                     {"BE01", 14},
                                     {"DR02", 13},
                                     {"AA03", 14},
                                     {"BE01", 20}}) {
        const auto r = f.BuscarReducao(serie, Dia(dia));
        l.push_back("reducao " + serie + " " + std::to_string(dia) + ": " +
                    (r ? std::to_string(r->crz) + " " + std::to_string(r->faixa.cooInicial) + "-" +
                             std::to_string(r->faixa.cooFinal)
                       : "none"));
        totais("  totais");
    }
    for (const ReducaoDoPeriodo& r : f.ReducoesDoPeriodo(Dia(12), Dia(14)))
        l.push_back("periodo " + r.dia.serie + " " + DiaIso(r.dia.dia) + " crz " + std::to_string(r.crz) +
                    " depois de " + (r.crzAnterior ? std::to_string(*r.crzAnterior) : "nenhuma"));
    for (ColunaOpcional c : kColunasOpcionais)
        l.push_back(std::string("coluna ") + NomeDaColunaOpcional(c).coluna + ": " + (f.Tem(c) ? "sim" : "nao"));
    for (const std::string& n : f.NumerosDeFabricacao()) l.push_back("numero " + n);
    for (const auto& [serie, dia] :
         {std::pair<std::string, unsigned>{"BE01", 12}, {"BE01", 13}, {"be01 ", 14}, {"BE01", 20}, {"XX99", 13}}) {
        const CuponsDoDia c = f.ContarCuponsDoDia(serie, Dia(dia));
        l.push_back("cupons de " + serie + " no dia " + std::to_string(dia) + ": " +
                    (c.ecfConhecido ? "conhecido, " : "desconhecido, ") +
                    (c.cupons ? std::to_string(*c.cupons) : "sem datas"));
    }

    for (const auto& [serie, faixa] : {std::pair<std::string, FaixaCoo>{"BE01", {10, 99}}, {"DR02", {0, 39}}}) {
        // Rows of one coupon number come in no set order: the numbers in order, the rows sorted within each.
        CursorDeItens& itens = f.AbrirItens(serie, faixa);
        std::vector<std::string> doCupom;
        std::int64_t ccf = -1;
        auto fechar = [&] {
            std::sort(doCupom.begin(), doCupom.end());
            for (const std::string& s : doCupom) l.push_back("  " + s);
            doCupom.clear();
        };
        while (itens.Proxima()) {
            std::string s;
            for (int k = 0; k < kTotais; ++k) s += Numero(itens.Valor(static_cast<Total>(k))) + " ";
            if (itens.Ccf() != ccf) {
                fechar();
                ccf = itens.Ccf();
                l.push_back("itens ccf " + std::to_string(ccf));
            }
            doCupom.push_back(s);
        }
        fechar();

        CursorDeCupons& cupons = f.AbrirCupons(serie, faixa);
        while (cupons.Proxima()) l.push_back("cupom " + std::to_string(cupons.Ccf()));

        // Every document, then as a plan reads them, then the fiscal coupons alone: the same rows
        // less the other types', each read with the columns its cursor has.
        const auto documentos = [&](auto& docs) {
            using Cursor = std::remove_reference_t<decltype(docs)>;
            constexpr bool todas = std::is_same_v<Cursor, CursorDeDocumentos>,
                           plano = std::is_same_v<Cursor, CursorDoPlano>,
                           fiscal = std::is_same_v<Cursor, CursorDeCuponsFiscais>;
            std::vector<std::pair<std::size_t, std::int64_t>> comItem;
            while (docs.Proxima()) {
                std::string s = std::string(todas   ? ""
                                            : plano ? "plano "
                                                    : "fiscal ") +
                                "documento " + std::to_string(docs.IdMovimentacao()) + " " +
                                std::to_string(docs.Ccf()) + " " + std::to_string(docs.Coo()) + " ";
                if constexpr (!fiscal) s += "[" + docs.TipoNota() + "] ";
                s += "[" + docs.Estado().value_or("NULL") + "] " + std::to_string(docs.Selecionado());
                if constexpr (!fiscal)
                    s += std::to_string(docs.TipoSelecionado()) + std::to_string(docs.EstadoSelecionado());
                s += " ";
                if constexpr (plano) {
                    // Each source's own checksums: only whether the row has one is compared.
                    s += docs.Marca() ? "marca " : "sem marca ";
                }
                if constexpr (fiscal) {
                    const std::optional<Currency> total = docs.TotalDoDocumento();
                    s += (total ? "total " + Numero(*total) : std::string("sem total")) + " ";
                }
                s += docs.TemItem() ? "item " + TextoDoId(docs.IdItem()) : "no item";
                if constexpr (fiscal) {
                    if (docs.TemItem()) {
                        const std::optional<std::int64_t> n = docs.NumItem();
                        s += n ? " n " + std::to_string(*n) : std::string(" sem n");
                    }
                }
                for (int k = 0; k < kTotais; ++k) s += " " + Numero(docs.Valor(static_cast<Total>(k)));
                if constexpr (todas) {
                    s += std::string(" [") + (docs.ContaComo() ? std::string(1, docs.ContaComo()) : "") + "] ";
                    s += docs.SubTotal() ? Numero(*docs.SubTotal()) : "NULL";
                    s += " " + (docs.ValorDoItem() ? Numero(*docs.ValorDoItem()) : "NULL");
                }
                if (docs.TemItem()) {
                    s += " produto";
                    if constexpr (!fiscal) s += " " + std::to_string(docs.IdProduto());
                    s += " " + Opcional(docs.Quantidade());
                    for (ColunaItem c :
                         {ColunaItem::valUn, ColunaItem::valDesconto, ColunaItem::valAcrecimo, ColunaItem::qtde})
                        s += " " + Opcional(docs.Coluna(c));
                    s += " [" + docs.Cancelado().value_or("NULL") + "]";
                    comItem.emplace_back(l.size(), docs.IdItem().valor);
                    if (todas) ids.push_back(docs.IdItem().valor);
                }
                l.push_back(s);
            }
            // The values of each item row with each column replaced, read once the rows are walked.
            for (const auto& [linha, idItem] : comItem)
                for (const auto& trocas : kTrocas)
                    for (double v : f.ValoresComTrocas(IdItem{idItem}, trocas)) l[linha] += " " + Numero(v);
        };
        documentos(f.AbrirDocumentos(serie, faixa));
        documentos(f.AbrirDocumentosDoPlano(serie, faixa));
        documentos(f.AbrirCuponsFiscais(serie, faixa));
    }
    // Many items' values in one read, more than one query takes, each with other columns replaced:
    // in the order asked, each as asked alone.
    std::vector<ItemComTrocas> itens;
    for (std::size_t n = 0; itens.size() < 250; ++n)
        for (std::int64_t id : ids)
            itens.push_back({IdItem{id}, kTrocas[(n + static_cast<std::size_t>(id)) % std::size(kTrocas)]});
    const std::vector<ValoresDoItem> dosItens = f.ValoresDosItens(itens);
    EXPECT_EQ(dosItens.size(), itens.size());
    std::string juntos;
    for (std::size_t i = 0; i < dosItens.size() && i < itens.size(); ++i) {
        EXPECT_EQ(dosItens[i], f.ValoresComTrocas(itens[i].idItem, itens[i].trocas)) << "item " << i;
        for (double v : dosItens[i]) juntos += " " + Numero(v);
    }
    l.push_back("valores dos itens" + juntos);
    // The prices before the day: from the COO after the reduction before the first day, or from the
    // first document when there is none; the server groups in no set order.
    for (int dias : {0, 31}) {
        std::vector<std::string> precos;
        for (const PrecoVisto& p : f.PrecosAnteriores("BE01", Dia(13), dias, 24, {1000, 1002, 7}))
            precos.push_back("preco " + std::to_string(dias) + " " + std::to_string(p.idProduto) + " " +
                             Numero(p.valUn) + " " + std::to_string(p.linhas));
        std::sort(precos.begin(), precos.end());
        l.insert(l.end(), precos.begin(), precos.end());
    }
    for (int id : {1, 17, 23, 999}) {
        const LinhasDoItem contagem = f.ContarLinhasDoItem(IdItem{id});
        std::string s = "linhas do item " + std::to_string(id) + ": " + std::to_string(contagem.linhas) +
                        (contagem.iguais ? " iguais" : " diferentes");
        for (ColunaItem c : {ColunaItem::valDesconto, ColunaItem::cancelado})
            for (const LinhaDoItem& li : f.LerItem(IdItem{id}, c, "BE01", {10, 99}))
                s += " " + Opcional(li.valor) + (li.doDia ? " do dia" : " de fora");
        l.push_back(s);
    }
    // The reductions by CRZ or by day, each with its range and totals.
    for (const auto& [serie, crzDe, crzAte, de, ate] :
         {std::tuple<std::string, int, int, unsigned, unsigned>{"BE01", 1, 2, 1, 1},
          {"be01 ", 3, 9, 12, 12},
          {"BE01", 0, -1, 13, 20},
          {"DR02", 1, 9, 1, 31},
          {"AA03", 2, 9, 1, 31}}) {
        for (const ReducaoDoBanco& r : f.ReducoesPorCrz(serie, crzDe, crzAte, Dia(de), Dia(ate))) {
            std::string s = "por crz " + serie + " " + std::to_string(r.crz) + " coo " + std::to_string(r.coo) + " " +
                            DiaIso(r.dia) + " " + std::to_string(r.faixa.cooInicial) + "-" +
                            std::to_string(r.faixa.cooFinal);
            for (Currency c : r.totais) s += " " + Numero(c);
            l.push_back(s);
        }
    }
    // Values of rows that are not in the tables: every state and cancel flag, the decimals of each column.
    std::vector<ColunasDoItem> colunas;
    for (const char* stMov : {"E", "C", "M", "e"})
        for (const char* cancelado : {"N", "S", "x"})
            colunas.push_back({Moeda("1.235"), Moeda("3.3333"), Moeda("0.01"), Moeda("0.02"), cancelado, stMov});
    colunas.push_back({Moeda("999999.999"), Moeda("9999.9999"), Moeda("99.99"), Moeda("12.34"), "N", "E"});
    colunas.push_back({Moeda("-1"), Moeda("0.0015"), Moeda("0"), Moeda("0"), "N", "E"});
    // More rows than one query takes.
    for (int n = 0; n < 450; ++n)
        colunas.push_back({Currency::FromCount(n * 10), Currency::FromCount(n * 3 + 1), Moeda("0"), Moeda("0.01"), "N",
                           "E"});
    std::string valores;
    for (const ValoresDoItem& v : f.ValoresDasColunas(colunas))
        for (double d : v) valores += Numero(d) + " ";
    l.push_back("valores das colunas " + valores);
    l.push_back(std::string("transacional ") + (f.ItensTransacionais() ? "sim" : "nao"));
    return l;
}

// Writes that match and writes that do not, a rollback and a commit, and what each leaves.
std::vector<std::string> Gravar(FonteDeVendas& f) {
    std::vector<std::string> l;
    auto gravar = [&](int id, ColunaItem c, const char* antigo, const char* novo) {
        try {
            l.push_back("gravar " + std::to_string(id) + " " + NomeDaColuna(c) + " " + antigo + " -> " + novo + ": " +
                        std::to_string(f.Gravar(IdItem{id}, c, Moeda(antigo), Moeda(novo))));
        } catch (const Erro& e) {
            l.push_back(std::string("gravar: erro ") + std::to_string(static_cast<int>(e.Tipo())) + " " +
                        std::to_string(e.Codigo()));
        }
    };
    auto ler = [&] {
        CursorDeDocumentos& d = f.AbrirDocumentos("BE01", {10, 99});
        while (d.Proxima()) {
            if (!d.TemItem()) continue;
            std::string s = "  " + TextoDoId(d.IdItem());
            for (ColunaItem c : {ColunaItem::valUn, ColunaItem::valDesconto, ColunaItem::valAcrecimo, ColunaItem::qtde})
                s += " " + Opcional(d.Coluna(c));
            l.push_back(s + " [" + d.Cancelado().value_or("NULL") + "]");
        }
    };
    f.IniciarGravacao();
    gravar(1, ColunaItem::valUn, "10", "10.5");
    gravar(2, ColunaItem::valDesconto, "0.02", "0.0251");
    gravar(2, ColunaItem::valAcrecimo, "0.01", "-0.005");
    ler();
    f.ReverterGravacao();
    ler();
    f.IniciarGravacao();
    gravar(1, ColunaItem::valUn, "10.5", "11");    // no longer holds the value: no row
    gravar(1, ColunaItem::valUn, "10", "10");      // the same value still counts as a row
    gravar(6, ColunaItem::valAcrecimo, "0", "1");  // NULL never equals
    gravar(7, ColunaItem::valDesconto, "0", "1");
    gravar(999, ColunaItem::valUn, "0", "1");
    gravar(2, ColunaItem::valDesconto, "0.02", "0.035");
    gravar(14, ColunaItem::valUn, "1.01", "100000000");
    gravar(14, ColunaItem::valDesconto, "0.1", "10000000000");
    gravar(14, ColunaItem::qtde, "2.5", "3.1415");  // rounded to the column's three decimals
    gravar(14, ColunaItem::qtde, "3.142", "1000000000");
    gravar(5, ColunaItem::qtde, "0", "1");  // NULL never equals
    // The cancel flag, as its text: "N" to "S", then no longer "N".
    gravar(1, ColunaItem::cancelado, "0", "1");
    gravar(1, ColunaItem::cancelado, "0", "1");
    f.ConfirmarGravacao();
    ler();
    return l;
}

class FonteEmMemoriaComoOServidor : public ::testing::Test {
protected:
    void SetUp() override {
        Tabelas(memoria);
        banco.CriarTabelas();
        CarregarTabelas(banco, memoria);
    }

    FonteEmMemoria memoria;
    BancoDeTeste banco;
    FonteDoBanco servidor{banco};
};

TEST_F(FonteEmMemoriaComoOServidor, CadaLeituraDaInterface) {
    const std::vector<std::string> esperado = Ler(servidor.fonte);
    // The tables reach every branch: not a comparison of two empty lists.
    ASSERT_GT(esperado.size(), 60u);
    EXPECT_EQ(Ler(memoria), esperado);
}

// Where movimentacao lacks its optional column dtMovimento, a day's coupons are not counted, and
// nothing fails: the serial number is still known or not.
TEST_F(FonteEmMemoriaComoOServidor, CuponsDoDiaSemADataDosDocumentos) {
    banco.Executar("ALTER TABLE movimentacao DROP COLUMN IF EXISTS dtMovimento");
    memoria.semOpcionais = true;
    for (const auto& [serie, conhecido] :
         {std::pair<std::string, bool>{"BE01", true}, {"XX99", false}, {"DR02", true}}) {
        SCOPED_TRACE(serie);
        for (FonteDeVendas* f : {static_cast<FonteDeVendas*>(&servidor.fonte), static_cast<FonteDeVendas*>(&memoria)}) {
            const CuponsDoDia c = f->ContarCuponsDoDia(serie, Dia(14));
            EXPECT_EQ(c.ecfConhecido, conhecido);
            EXPECT_FALSE(c.cupons.has_value());
        }
    }
}

TEST_F(FonteEmMemoriaComoOServidor, GravacoesCondicionaisEmTransacao) {
    const std::vector<std::string> esperado = Gravar(servidor.fonte);
    EXPECT_EQ(Gravar(memoria), esperado);
    // After a rolled back write the rows are the first ones again, whatever the source.
    banco.Executar("ALTER TABLE itens DROP FOREIGN KEY itens_movimentacao; ALTER TABLE itens ENGINE = MyISAM");
    memoria.transacional = false;
    EXPECT_FALSE(servidor.fonte.ItensTransacionais());
    EXPECT_EQ(Gravar(memoria), Gravar(servidor.fonte));
}

// The mark a pass over the range's documents makes: its rows that have a checksum, counted, and
// their checksums added.
std::string MarcaDosDocumentos(FonteDeVendas& f, FaixaCoo faixa) {
    ParteDaMarca marca;
    CursorDoPlano& d = f.AbrirDocumentosDoPlano("BE01", faixa);
    while (d.Proxima())
        if (const std::optional<std::uint32_t> m = d.Marca()) marca.Contar(*m);
    return TextoDaMarca(marca);
}

// The same mark locked in two parts by two transactions of the source, one after the other: the
// first the range's start and COO 17, the second the rest of the range.
std::string MarcaEmPartes(FonteDeVendas& f) {
    f.IniciarGravacao();
    const std::vector<std::string> tipos = f.TravarReducao({"BE01", Dia(13)}, {10, 99});
    ParteDaMarca marca = f.TravarDocumentos("BE01", {{10, 14}, {17, 17}}, tipos);
    f.ReverterGravacao();
    f.IniciarGravacao();
    marca += f.TravarDocumentos("BE01", {{15, 16}, {18, 99}}, tipos);
    f.ReverterGravacao();
    return TextoDaMarca(marca);
}

// The mark of a printer-day's rows, by each source's own checksums: equal while the rows are,
// another one when any column the totals come from changes, in a document or an item of the range,
// or a row comes or goes; the locking read of a correction and a pass over the documents (which
// the plan of a correction reads its mark from) give the same mark of the same rows.
TEST_F(FonteEmMemoriaComoOServidor, MarcaMudaComAsLinhasDaFaixa) {
    const struct {
        const char* caso;
        const char* sql;
        std::function<void(FonteEmMemoria&)> mudar;
        bool muda;
    } casos[] = {
        {"an item's discount", "UPDATE itens SET valDesconto = 0.03 WHERE idItem = 2",
         [](FonteEmMemoria& m) { m.Item(2).valDesconto = Moeda("0.03"); }, true},
        {"an item cancelled", "UPDATE itens SET cancelado = 'S' WHERE idItem = 1",
         [](FonteEmMemoria& m) { m.Item(1).cancelado = "S"; }, true},
        {"an item's quantity", "UPDATE itens SET qtde = 2.001 WHERE idItem = 3",
         [](FonteEmMemoria& m) { m.Item(3).qtde = Moeda("2.001"); }, true},
        {"a NULL unit price given one", "UPDATE itens SET valUn = 0 WHERE idItem = 4",
         [](FonteEmMemoria& m) { m.Item(4).valUn = Moeda("0"); }, true},
        {"an item's surcharge", "UPDATE itens SET valAcrecimo = 0.02 WHERE idItem = 2",
         [](FonteEmMemoria& m) { m.Item(2).valAcrecimo = Moeda("0.02"); }, true},
        {"a document's state", "UPDATE movimentacao SET stMov = 'C' WHERE idMovimentacao = 1",
         [](FonteEmMemoria& m) { m.movimentacao[0].stMov = "C"; }, true},
        {"a document's coupon number", "UPDATE movimentacao SET CCF = 5 WHERE idMovimentacao = 7",
         [](FonteEmMemoria& m) { m.movimentacao[6].CCF = 5; }, true},
        {"a document moved to another COO of the range", "UPDATE movimentacao SET numNF = 30 WHERE idMovimentacao = 1",
         [](FonteEmMemoria& m) { m.movimentacao[0].numNF = 30; }, true},
        {"an item moved to a document without items", "UPDATE itens SET idMovimentacao = 8 WHERE idItem = 5",
         [](FonteEmMemoria& m) { m.Item(5).idMovimentacao = 8; }, true},
        {"an item deleted", "DELETE FROM itens WHERE idItem = 6",
         [](FonteEmMemoria& m) { std::erase_if(m.itens, [](const LinhaItem& i) { return i.idItem == 6; }); }, true},
        {"an item outside the range", "UPDATE itens SET valUn = 9 WHERE idItem = 21",
         [](FonteEmMemoria& m) { m.Item(21).valUn = Moeda("9"); }, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        for (FonteDeVendas* f : {static_cast<FonteDeVendas*>(&servidor.fonte), static_cast<FonteDeVendas*>(&memoria)}) {
            const std::string antes = f->MarcaDosDados("BE01", {10, 99});
            EXPECT_EQ(f->MarcaDosDados("BE01", {10, 99}), antes);
            EXPECT_EQ(MarcaDosDocumentos(*f, {10, 99}), antes);
            f->IniciarGravacao();
            EXPECT_EQ(f->TravarDadosDoDia({"BE01", Dia(13)}, {10, 99}), antes);
            f->ReverterGravacao();
            EXPECT_EQ(MarcaEmPartes(*f), antes);
            if (f == &memoria) c.mudar(memoria);
            else banco.Executar(c.sql);
            const std::string depois = f->MarcaDosDados("BE01", {10, 99});
            EXPECT_EQ(depois != antes, c.muda);
            EXPECT_EQ(MarcaDosDocumentos(*f, {10, 99}), depois);
            f->IniciarGravacao();
            EXPECT_EQ(f->TravarDadosDoDia({"BE01", Dia(13)}, {10, 99}), depois);
            f->ReverterGravacao();
            EXPECT_EQ(MarcaEmPartes(*f), depois);
        }
    }
}

TEST_F(FonteEmMemoriaComoOServidor, ItemQueNaoExisteETotaisSemBusca) {
    for (FonteDeVendas* f : {static_cast<FonteDeVendas*>(&servidor.fonte), static_cast<FonteDeVendas*>(&memoria)}) {
        try {
            f->ValoresComTrocas(IdItem{12345}, {});
            ADD_FAILURE() << "no error";
        } catch (const Erro& e) {
            EXPECT_EQ(e.Texto(), "Could not convert variant of type (Null) into type (Double)");
        }
        // Among others, first, in the middle or last, alone or in a second query.
        for (std::size_t onde : {0u, 1u, 2u, 150u}) {
            std::vector<ItemComTrocas> itens(151, ItemComTrocas{IdItem{1}, {}});
            itens[onde].idItem = IdItem{12345};
            itens.resize(std::max<std::size_t>(onde + 1, 3));
            try {
                f->ValoresDosItens(itens);
                ADD_FAILURE() << "no error with the missing item at " << onde;
            } catch (const Erro& e) {
                EXPECT_EQ(e.Texto(), "Could not convert variant of type (Null) into type (Double)");
            }
        }
        EXPECT_TRUE(f->ValoresDosItens({}).empty());
        EXPECT_THROW(f->TotaisDaReducao(), Erro);
    }
}

// The cursors' rules of the data interface, which every source checks: a read from a cursor that a
// later read invalidated raises std::logic_error, on the server as in memory, instead of reading
// the rows of the query that took its place.
TEST_F(FonteEmMemoriaComoOServidor, CursorInvalidadoLevantaEmCadaFonte) {
    const FaixaCoo faixa{10, 99};
    for (FonteDeVendas* fonte : {static_cast<FonteDeVendas*>(&servidor.fonte), static_cast<FonteDeVendas*>(&memoria)}) {
        SCOPED_TRACE(fonte == &memoria ? "memory" : "server");
        FonteDeVendas& f = *fonte;
        CursorDeCupons& cupons = f.AbrirCupons("BE01", faixa);
        CursorDeItens& itens = f.AbrirItens("BE01", faixa);
        ASSERT_TRUE(itens.Proxima());
        ASSERT_TRUE(cupons.Proxima());
        f.AbrirDocumentos("BE01", faixa);
        EXPECT_THROW(itens.Proxima(), std::logic_error);
        EXPECT_THROW(itens.Ccf(), std::logic_error);
        // The documents' query has a column of that name: the items' cursor never reads it.
        EXPECT_THROW(itens.Valor(kVB), std::logic_error);
        EXPECT_NO_THROW(cupons.Ccf());

        // Each read of the documents invalidates the cursor of another.
        CursorDoPlano& plano = f.AbrirDocumentosDoPlano("BE01", faixa);
        ASSERT_TRUE(plano.Proxima());
        EXPECT_NO_THROW(plano.Marca());
        f.AbrirCuponsFiscais("BE01", faixa);
        EXPECT_THROW(plano.Marca(), std::logic_error);
        EXPECT_THROW(plano.IdItem(), std::logic_error);
        EXPECT_THROW(plano.TipoNota(), std::logic_error);

        // Items or documents not yet read to their end: any other read but the reduction's totals
        // invalidates them; read to their end, they are done and the other reads go on.
        f.BuscarReducao("BE01", Dia(13));
        CursorDeCuponsFiscais& documentos = f.AbrirCuponsFiscais("BE01", faixa);
        ASSERT_TRUE(documentos.Proxima());
        const IdItem idItem = documentos.IdItem();
        f.TotaisDaReducao();
        EXPECT_NO_THROW(documentos.IdItem());
        f.ValoresComTrocas(idItem, {});
        EXPECT_THROW(cupons.Proxima(), std::logic_error);
        EXPECT_THROW(documentos.Proxima(), std::logic_error);
        EXPECT_THROW(documentos.TotalDoDocumento(), std::logic_error);
        CursorDeItens& ate = f.AbrirItens("BE01", faixa);
        while (ate.Proxima()) {
        }
        f.ValoresComTrocas(idItem, {});
        EXPECT_FALSE(ate.Proxima());
        CursorDeDocumentos& todos = f.AbrirDocumentos("BE01", faixa);
        while (todos.Proxima()) {
        }
        f.AbrirCupons("BE01", faixa);
        EXPECT_FALSE(todos.Proxima());
        for (const std::function<void()>& outra : std::vector<std::function<void()>>{
                 [&] { f.AbrirCupons("BE01", faixa); }, [&] { f.BuscarReducao("BE01", Dia(13)); },
                 [&] { f.Tem(ColunaOpcional::NumItem); }, [&] { f.IniciarLeitura(); },
                 [&] { f.ConfirmarGravacao(); }}) {
            CursorDeItens& i = f.AbrirItens("BE01", faixa);
            ASSERT_TRUE(i.Proxima());
            outra();
            EXPECT_THROW(i.Proxima(), std::logic_error);
        }
        for (const std::function<void()>& outra : std::vector<std::function<void()>>{
                 [&] { f.ReducoesDoPeriodo(Dia(1), Dia(31)); }, [&] { f.NumerosDeFabricacao(); }, [&] { f.Esquema(); },
                 [&] { f.ItensTransacionais(); }, [&] { f.MarcaDosDados("BE01", faixa); },
                 [&] {
                     f.TravarDadosDoDia({"BE01", Dia(13)}, faixa);
                 },
                 [&] { f.PrecosAnteriores("BE01", Dia(13), 31, 24, {1000}); },
                 [&] { f.Gravar(IdItem{1}, ColunaItem::valUn, Moeda("1"), Moeda("1")); }}) {
            CursorDeCupons& c = f.AbrirCupons("BE01", faixa);
            outra();
            EXPECT_THROW(c.Proxima(), std::logic_error);
        }
        // The coupon list walked while the items are opened and walked after it.
        CursorDeCupons& lista = f.AbrirCupons("BE01", faixa);
        CursorDeItens& depois = f.AbrirItens("BE01", faixa);
        while (depois.Proxima()) {
        }
        EXPECT_TRUE(lista.Proxima());
    }
    // The tests' source raises at a cursor read before its first row too.
    CursorDeCupons& c = memoria.AbrirCupons("BE01", faixa);
    EXPECT_THROW(c.Ccf(), std::logic_error);
}

}  // namespace
