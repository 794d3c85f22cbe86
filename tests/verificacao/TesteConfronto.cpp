#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "BancoDeTeste.h"
#include "Confronto.h"
#include "EscritorEcf.h"
#include "FonteEmMemoria.h"
#include "Registro.h"
#include "TabelasNoBanco.h"
#include "TextosDaCorrecao.h"
#include "TextosDoConfronto.h"
#include "TextosDosRegistros.h"

// The confrontation of the database with the printer's file, on small printer-days of the
// in-memory source: one per kind of finding, each with the amounts it moves in the five totals.

namespace {

using namespace std::chrono;

constexpr year_month_day Dia(unsigned d) { return year(2017) / January / day(d); }
const std::string kSerie = "BE01";

// Money as the tables write it: "-0.3" for -0,30.
std::string Texto(Currency c) {
    // A count of -3000 has m 3000, no whole part and f 3000, and gives -0.3. The sign is taken
    // from n at the end, since the whole part of -0,30 is 0 and could not carry it.
    const std::int64_t n = c.Count();
    const std::int64_t m = n < 0 ? -n : n;
    std::string t = std::to_string(m / 10000);
    std::int64_t f = m % 10000;
    if (f) {
        // Adding 10000 and cutting the first digit keeps the zeros in front: f 500 gives 10500,
        // then 0500, then 05. The loop stops because f is not zero.
        std::string d = std::to_string(f + 10000).substr(1);
        while (d.back() == '0') d.pop_back();
        t += "." + d;
    }
    return (n < 0 ? "-" : "") + t;
}
std::string Texto(const std::optional<Currency>& c) { return c ? Texto(*c) : "-"; }
// The order is gross, cancellations, discounts, surcharges, net; the expected strings below rely
// on it.
std::string Texto(const Totais& t) {
    std::string s;
    for (int k = 0; k < kTotais; ++k) s += (k ? " " : "") + Texto(t[k]);
    return s;
}

// A finding as one line: kind, COO/item, file value, database value, and its five amounts.
std::string Linha(const Achado& a) {
    // coo and numItem are left out when 0, as for a finding on the reduction itself. The amounts
    // have the sign of the reduction's total less the sum of the items in the database: a lost
    // item of 5,50 gives 5.5, and an item too many gives a negative amount.
    std::string s = NomeDoAchado(a.tipo);
    if (a.total) s += " " + std::to_string(static_cast<int>(*a.total));
    if (a.coo) s += " coo " + std::to_string(a.coo);
    if (a.numItem) s += " item " + std::to_string(a.numItem);
    return s + ": " + Texto(a.arquivo) + " | " + Texto(a.banco) + " [" + Texto(a.efeito) + "]";
}

// The printer-day: reduction CRZ 5 of 13/01 covering COO 11 to 19 (the reduction before it has
// COO 10). Coupon COO 11 (CCF 1): 2 x 10,00 and 1 x 5,50 with 0,50 of discount; coupon COO 12
// (CCF 2): 1,25 x 3,99 (4,9875: 4,99 by rounding) and 1 x 7,00 cancelled. Totals: gross 37,49,
// cancellations 7,00, discounts 0,50, surcharges 0, net 29,99. The file and the database agree.
struct Caso {
    FonteEmMemoria banco;
    ArquivoEcf arquivo;
    FiltroEcf filtro;
    // Ids the source returned for the rows, by which a test finds the row to change; the number in
    // a name is the coupon's COO.
    int doc11 = 0, doc12 = 0;
    int item11a = 0, item11b = 0, item12a = 0, item12b = 0;
    int reducao = 0;

    Caso() {
        banco.AdicionarReducao(kSerie, Dia(12), 4, 9, Moeda("10"));
        reducao = banco.AdicionarReducao(kSerie, Dia(13), 5, 19, Moeda("37.49"), Moeda("7"), Moeda("0.5"), Moeda("0"));
        doc11 = banco.AdicionarDocumento({0, "CF", kSerie, 11, 1, "E", Dia(13), Moeda("25")});
        doc12 = banco.AdicionarDocumento({0, "CF", kSerie, 12, 2, "E", Dia(13), Moeda("4.99")});
        item11a =
            banco.AdicionarItem({0, doc11, Moeda("2"), Moeda("10"), Moeda("0"), Moeda("0"), Moeda("20"), "N", 1, 1});
        item11b = banco.AdicionarItem({0, doc11, Moeda("1"), Moeda("5.5"), Moeda("0"), Moeda("0.5"), Moeda("5.5"), "N",
                                       2, 2});
        item12a = banco.AdicionarItem({0, doc12, Moeda("1.25"), Moeda("3.99"), Moeda("0"), Moeda("0"), Moeda("4.99"),
                                       "N", 3, 1});
        item12b =
            banco.AdicionarItem({0, doc12, Moeda("1"), Moeda("7"), Moeda("0"), Moeda("0"), Moeda("7"), "S", 4, 2});

        arquivo.identificacao.numeroFabricacao = kSerie;
        DiaEcf& d = arquivo.dias.emplace_back();
        d.reducao.crz = 5;
        d.reducao.coo = 20;
        d.reducao.dataMovimento = Dia(13);
        d.reducao.vendaBruta = Moeda("37.49");
        d.cooReducaoAnterior = 10;
        for (const auto& [codigo, valor] :
             {std::pair<const char*, const char*>{"01T1800", "29.99"}, {"AT", "0"}, {"Can-T", "7"}, {"DT", "0.5"}})
            d.totalizadores.push_back({1, 5, codigo, Moeda(valor)});
        d.documentos.cupons.push_back(Cupom(11, 1, "25",
                                            {Item(11, 1, 1, {2000, 3}, {1000, 2}, "0", 'N'),
                                             Item(11, 1, 2, {1000, 3}, {550, 2}, "0.5", 'N')}));
        d.documentos.cupons.push_back(Cupom(12, 2, "4.99",
                                            {Item(12, 2, 1, {1250, 3}, {399, 2}, "0", 'N'),
                                             Item(12, 2, 2, {1000, 3}, {700, 2}, "0", 'S')}));
    }

    // Quantity and price are an integer with its number of decimals: {1250, 3} is 1,250 and {399,
    // 2} is 3,99. Items start as rounded, 'A'; the case on truncation changes them to 'T'.
    static RegistroE15 Item(int coo, int ccf, int n, NumeroDecimal qtde, NumeroDecimal valUn, const char* desconto,
                            char cancelamento) {
        RegistroE15 i;
        i.coo = coo;
        i.ccf = ccf;
        i.numeroItem = n;
        i.quantidade = qtde;
        i.valorUnitario = valUn;
        i.desconto = Moeda(desconto);
        i.cancelamento = cancelamento;
        i.arredondamentoOuTruncamento = 'A';
        return i;
    }
    static CupomEcf Cupom(int coo, int ccf, const char* total, std::vector<RegistroE15> itens) {
        CupomEcf c;
        c.cupom.coo = coo;
        c.cupom.ccf = ccf;
        c.cupom.dataInicio = Dia(13);
        c.cupom.subtotal = c.cupom.totalLiquido = Moeda(total);
        c.itens = std::move(itens);
        return c;
    }
    // Takes the items with the document, so that none is left pointing to an id that is gone.
    void ApagarDocumento(int id) {
        std::erase_if(banco.itens, [&](const LinhaItem& i) { return i.idMovimentacao == id; });
        std::erase_if(banco.movimentacao, [&](const LinhaMovimentacao& m) { return m.idMovimentacao == id; });
    }
    // The reference points into the vector: use it at once, before a document is added or removed.
    // An unknown id throws, so a wrong id fails the test instead of changing nothing.
    LinhaMovimentacao& Documento(int id) {
        for (LinhaMovimentacao& m : banco.movimentacao)
            if (m.idMovimentacao == id) return m;
        throw std::logic_error("no document");
    }
};

struct Esperado {
    const char* nome;
    std::function<void(Caso&)> mudar;
    std::vector<std::string> achados;  // of the day CRZ 5, or of every day when more than one
    bool somam = true;                 // the findings add up to "Filtrar"'s difference
};

TEST(Confronto, UmDiaPorTipoDeAchadoComOQueMoveEmCadaTotal) {
    const Esperado casos[] = {
        {"nothing differs", [](Caso&) {}, {}},
        {"the reduction never reached the database",
         [](Caso& c) {
             std::erase_if(c.banco.totalizadores, [&](const LinhaTotalizador& t) { return t.idReducao == c.reducao; });
             std::erase_if(c.banco.reducoes, [&](const LinhaReducao& r) { return r.idReducao == c.reducao; });
         },
         {"redução falta no banco: - | - [0 0 0 0 0]"}},
        {"a reduction of the period that the file lacks",
         [](Caso& c) {
             c.banco.AdicionarReducao(kSerie, Dia(14), 6, 29, Moeda("0"));
             c.filtro.de = Dia(13);
             c.filtro.ate = Dia(14);
         },
         {"redução falta no arquivo: - | - [0 0 0 0 0]"},
         false},
        {"a total of the reduction: the discounts, and so the net sales",
         [](Caso& c) { c.banco.DefinirTotais(c.reducao, Moeda("7"), Moeda("0.8"), Moeda("0"), Moeda("29.69")); },
         {"total da redução 2: 0.5 | 0.8 [0 0 0.3 0 0]", "total da redução 4: 29.99 | 29.69 [0 0 0 0 -0.3]"}},
        {"the reduction's own COO",
         [](Caso& c) { c.banco.reducoes[1].COO = 21; },
         {"COO da redução: 20 | 21 [0 0 0 0 0]"}},
        {"where the range starts, both holding the reduction before",
         [](Caso& c) { c.banco.reducoes[0].COO = 9; },
         {"início da faixa de COO: 11 | 10 [0 0 0 0 0]"}},
        {"a coupon lost with its items",
         [](Caso& c) { c.ApagarDocumento(c.doc12); },
         {"cupom falta no banco coo 12: 4.99 | - [11.99 7 0 0 4.99]"}},
        {"a coupon of the database that the printer never issued",
         [](Caso& c) {
             const int d = c.banco.AdicionarDocumento({0, "CF", kSerie, 13, 3, "E", Dia(13), Moeda("2")});
             c.banco.AdicionarItem({0, d, Moeda("1"), Moeda("2"), Moeda("0"), Moeda("0"), Moeda("2"), "N", 5, 1});
         },
         // Without the coupons' stored totals, the database's side has no amount.
         {EsquemaMinimo() ? "cupom falta no arquivo coo 13: - | - [-2 0 0 0 -2]"
                          : "cupom falta no arquivo coo 13: - | 2 [-2 0 0 0 -2]"}},
        {"another coupon number",
         [](Caso& c) { c.Documento(c.doc12).CCF = 7; },
         {"CCF do cupom coo 12: 2 | 7 [0 0 0 0 0]"}},
        {"a coupon cancelled in the database only",
         [](Caso& c) { c.Documento(c.doc11).stMov = "C"; },
         {"cancelamento do cupom coo 11: 0 | 1 [0 -25.5 0.5 0 25]"}},
        {"the coupon's stored total, listed apart: it moves no total",
         [](Caso& c) { c.Documento(c.doc11).valTotal = Moeda("24"); },
         EsquemaMinimo() ? std::vector<std::string>{}
                         : std::vector<std::string>{"à parte: total guardado do cupom coo 11: 25 | 24 [0 0 0 0 0]"}},
        {"the stored total apart from an item's finding",
         [](Caso& c) {
             c.Documento(c.doc12).valTotal = Moeda("5");
             c.banco.Item(c.item12a).valUn = Moeda("4");
         },
         EsquemaMinimo() ? std::vector<std::string>{"valor unitário coo 12 item 1: 3.99 | 4 [-0.01 0 0 0 -0.01]"}
                         : std::vector<std::string>{"valor unitário coo 12 item 1: 3.99 | 4 [-0.01 0 0 0 -0.01]",
                                                    "à parte: total guardado do cupom coo 12: 4.99 | 5 [0 0 0 0 0]"}},
        {"an item lost",
         [](Caso& c) { std::erase_if(c.banco.itens, [&](const LinhaItem& i) { return i.idItem == c.item11b; }); },
         // Paired by their order, items of coupons of different counts name the coupon.
         {EsquemaMinimo() ? "número de itens coo 11: 2 | 1 [5.5 0 0.5 0 5]"
                          : "item falta no banco coo 11 item 2: - | - [5.5 0 0.5 0 5]"}},
        {"an item the printer never sold",
         [](Caso& c) {
             c.banco.AdicionarItem({0, c.doc11, Moeda("1"), Moeda("1"), Moeda("0"), Moeda("0"), Moeda("1"), "N", 6, 3});
         },
         {EsquemaMinimo() ? "número de itens coo 11: 2 | 3 [-1 0 0 0 -1]"
                          : "item falta no arquivo coo 11 item 3: - | - [-1 0 0 0 -1]"}},
        {"a quantity",
         [](Caso& c) { c.banco.Item(c.item11a).qtde = Moeda("3"); },
         {"quantidade coo 11 item 1: 2 | 3 [-10 0 0 0 -10]"}},
        {"a unit price, by the printer's rounding",
         [](Caso& c) { c.banco.Item(c.item12a).valUn = Moeda("4"); },
         {"valor unitário coo 12 item 1: 3.99 | 4 [-0.01 0 0 0 -0.01]"}},
        {"a discount lost",
         [](Caso& c) { c.banco.Item(c.item11b).valDesconto = Moeda("0"); },
         {"desconto coo 11 item 2: 0.5 | 0 [0 0 0.5 0 -0.5]"}},
        {"a surcharge the printer never added",
         [](Caso& c) { c.banco.Item(c.item11a).valAcrecimo = Moeda("1"); },
         {"acréscimo coo 11 item 1: 0 | 1 [-1 0 0 -1 -1]"}},
        {"an item's cancellation",
         [](Caso& c) { c.banco.Item(c.item12b).cancelado = "N"; },
         {"cancelamento do item coo 12 item 2: 1 | 0 [0 7 0 0 -7]"}},
        {"two columns of one item: the amounts go with the first",
         [](Caso& c) {
             c.banco.Item(c.item11b).valUn = Moeda("6");
             c.banco.Item(c.item11b).valDesconto = Moeda("1");
         },
         {"valor unitário coo 11 item 2: 5.5 | 6 [-0.5 0 -0.5 0 0]", "desconto coo 11 item 2: 0.5 | 1 [0 0 0 0 0]"}},
        {"items stated as truncated, the reduction made by rounding: nothing differs but the rule",
         [](Caso& c) {
             for (CupomEcf& cupom : c.arquivo.dias[0].documentos.cupons)
                 for (RegistroE15& i : cupom.itens) i.arredondamentoOuTruncamento = 'T';
         },
         {},
         false},
    };
    for (const Esperado& e : casos) {
        SCOPED_TRACE(e.nome);
        Caso c;
        e.mudar(c);
        const Confronto r = Confrontar(c.banco, c.arquivo, c.filtro);
        EXPECT_EQ(r.serie, kSerie);
        std::vector<std::string> achados;
        bool difere = false;
        for (const DiaConfrontado& d : r.dias) {
            for (const Achado& a : d.achados) achados.push_back(Linha(a));
            for (const Achado& a : d.totaisGuardados) achados.push_back("à parte: " + Linha(a));
            difere = difere || !d.achados.empty();
        }
        EXPECT_EQ(achados, e.achados);
        EXPECT_EQ(r.Difere(), difere);
        EXPECT_EQ(r.dias.at(0).crz, 5);
        // A day that says nothing adds up; the case that does not add up says so.
        bool algumNaoSoma = false;
        for (const DiaConfrontado& d : r.dias) {
            if (d.naoSoma.empty()) {
                EXPECT_EQ(Texto(d.SomaDosAchados()), Texto(d.DiferencaDoFiltrar())) << d.crz;
            }
            algumNaoSoma = algumNaoSoma || !d.naoSoma.empty();
        }
        EXPECT_EQ(algumNaoSoma, !e.somam);
    }
}

// Where the findings do not add up, the day says why: here the database's range starts earlier,
// since the reduction before it never reached the database, and "Filtrar" adds that day's coupons.
TEST(Confronto, FaixaMaiorNoBancoPorQueFaltaAReducaoAnterior) {
    Caso c;
    // The file: the reduction CRZ 4 of 12/01 covered COO 8 and 9; the database lost it.
    const int doc9 = c.banco.AdicionarDocumento({0, "CF", kSerie, 9, 0, "E", Dia(12), Moeda("3")});
    c.banco.AdicionarItem({0, doc9, Moeda("1"), Moeda("3"), Moeda("0"), Moeda("0"), Moeda("3"), "N", 7, 1});
    c.banco.reducoes[0].CRZ = 3;
    c.banco.reducoes[0].COO = 8;
    c.banco.reducoes[0].dtMovimento = Dia(11);
    DiaEcf anterior;
    anterior.reducao.crz = 4;
    anterior.reducao.coo = 10;
    anterior.reducao.dataMovimento = Dia(12);
    anterior.reducao.vendaBruta = Moeda("3");
    anterior.cooReducaoAnterior = 8;
    anterior.documentos.cupons.push_back(Caso::Cupom(9, 0, "3", {Caso::Item(9, 0, 1, {1000, 3}, {300, 2}, "0", 'N')}));
    c.arquivo.dias.insert(c.arquivo.dias.begin(), anterior);

    const Confronto r = Confrontar(c.banco, c.arquivo, c.filtro);
    // CRZ 3, the reduction before the file's first, is read but not confronted.
    ASSERT_EQ(r.dias.size(), 2u);
    EXPECT_EQ(r.dias[0].crz, 4);
    ASSERT_EQ(r.dias[0].achados.size(), 1u);
    EXPECT_EQ(Linha(r.dias[0].achados[0]), "redução falta no banco: - | - [0 0 0 0 0]");
    const DiaConfrontado& d = r.dias[1];
    EXPECT_TRUE(d.achados.empty());
    EXPECT_EQ(d.faixaBanco.cooInicial, 9);
    EXPECT_EQ(d.faixaArquivo.cooInicial, 11);
    EXPECT_EQ(Texto(d.DiferencaDoFiltrar()), "-3 0 0 0 -3");
    EXPECT_EQ(
        TextoDeNaoSomar(d),
        "a faixa de COO do banco (9 a 19) não é a do arquivo (11 a 19): \"Filtrar\" soma os documentos de outra faixa");
}

}  // namespace

namespace {

// "Corrigir pelo arquivo" on the in-memory source: the file's quantity, price and discount written on their
// own rows through the plan, preview and transaction of "Corrigir"; the missing item listed, not
// created; what remains is the missing item alone.
TEST(Confronto, CorrigirPeloArquivoGravaOsValoresDoArquivo) {
    Caso c;
    c.banco.Item(c.item11a).qtde = Moeda("3");
    c.banco.Item(c.item12a).valUn = Moeda("4");
    c.banco.Item(c.item11b).valDesconto = Moeda("0");
    std::erase_if(c.banco.itens, [&](const LinhaItem& i) { return i.idItem == c.item12b; });
    const Confronto antes = Confrontar(c.banco, c.arquivo, c.filtro);
    ASSERT_EQ(antes.dias.size(), 1u);
    const PlanoDeCorrecao plano = PlanejarPeloArquivo(c.banco, kSerie, antes.dias[0], "f.txt", "abc");
    std::vector<std::string> escritas;
    for (const Alteracao& a : plano.alteracoes)
        escritas.push_back(TextoDoId(a.idItem) + " " + NomeDaColuna(a.coluna) + " " + Texto(a.antigo) + " -> " +
                           Texto(a.novo) + " " + NomeDoTotal(a.total));
    // Without the items' numbers, the coupon that lost an item cannot pair the others: nothing of
    // it is written.
    std::vector<std::string> esperadas = {std::to_string(c.item11a) + " qtde 3 -> 2 Líquido",
                                          std::to_string(c.item11b) + " valDesconto 0 -> 0.5 Descontos"};
    if (!EsquemaMinimo()) esperadas.push_back(std::to_string(c.item12a) + " valUn 4 -> 3.99 Líquido");
    EXPECT_EQ(escritas, esperadas);
    EXPECT_EQ(AvisosDoPlano(plano),
              std::vector<std::string>{EsquemaMinimo()
                                           ? "O número de itens do cupom COO 12 (CCF 2) difere (arquivo 2, banco 1) "
                                             "e a base não numera os itens: nada é gravado nos itens deste cupom."
                                           : "Falta no banco o item 2 do cupom COO 12 (CCF 2): não é criado."});
    EXPECT_FALSE(TemEscolhaForcada(plano));
    EXPECT_EQ(plano.arquivoEcf, "f.txt");

    const PrevisaoDeCorrecao previsao = PreverCorrecao(c.banco, plano);
    // What remains after it is the missing item's share: 7,00 of gross sales and of cancellations.
    EXPECT_EQ(Texto(previsao.depois), EsquemaMinimo() ? "30.5 0 0.5 0 30" : "30.49 0 0.5 0 29.99");
    AplicarCorrecao(c.banco, plano);
    std::vector<std::string> depois;
    const Confronto corrigido = Confrontar(c.banco, c.arquivo, c.filtro);
    for (const Achado& a : corrigido.dias.at(0).achados) depois.push_back(Linha(a));
    EXPECT_EQ(depois,
              std::vector<std::string>{EsquemaMinimo() ? "número de itens coo 12: 2 | 1 [6.99 7 0 0 -0.01]"
                                                       : "item falta no banco coo 12 item 2: - | - [7 7 0 0 0]"});
}

}  // namespace

namespace {

// "Corrigir pelo arquivo" of a day whose items differ in their cancel flag alone, on the test server
// and on the in-memory source alike: the file's flag is written as the table's "S" or "N" through
// the preview, transaction and record of "Corrigir"; "Filtrar" then shows all five totals equal;
// the record reads back with the flag's texts, and undoing it puts the database's flag back.
TEST(ConfrontoNoBanco, CorrigirPeloArquivoGravaOCancelamentoDoItem) {
    const struct {
        const char* caso;
        std::function<void(Caso&)> mudar;
        // The reduction on both sides: cancellations and net sales (gross 37,49, discounts 0,50).
        const char *canc, *liquido;
        std::function<std::string(const Caso&)> escrita;
    } casos[] = {
        {"cancelled in the file, sold in the database",
         [](Caso& c) { c.arquivo.dias[0].documentos.cupons[0].itens[0].cancelamento = 'S'; }, "27", "9.99",
         [](const Caso& c) { return std::to_string(c.item11a) + " cancelado 0 -> 1 Cancelamentos"; }},
        {"sold in the file, cancelled in the database",
         [](Caso& c) { c.arquivo.dias[0].documentos.cupons[1].itens[1].cancelamento = 'N'; }, "0", "36.99",
         [](const Caso& c) { return std::to_string(c.item12b) + " cancelado 1 -> 0 Cancelamentos"; }},
    };
    for (const auto& caso : casos)
        for (const bool servidor : {false, true}) {
            SCOPED_TRACE(std::string(caso.caso) + (servidor ? ", on the server" : ", in memory"));
            Caso c;
            caso.mudar(c);
            c.banco.DefinirTotais(c.reducao, Moeda(caso.canc), Moeda("0.5"), Moeda("0"), Moeda(caso.liquido));
            for (RegistroE13& t : c.arquivo.dias[0].totalizadores) {
                if (t.totalizador == "Can-T") t.valor = Moeda(caso.canc);
                if (t.totalizador == "01T1800") t.valor = Moeda(caso.liquido);
            }
            std::unique_ptr<BancoDeTeste> banco;
            std::unique_ptr<FonteConectada> conectada;
            FonteDeVendas* fonte = &c.banco;
            Destino destino{"memoria", 0, "pdv", "caixa"};
            if (servidor) {
                banco = std::make_unique<BancoDeTeste>();
                banco->CriarTabelas();
                CarregarTabelas(*banco, c.banco);
                conectada = std::make_unique<FonteConectada>(Servidor().Dados(banco->Nome()));
                fonte = &conectada->fonte;
                destino = Servidor().Dados(banco->Nome()).destino;
            }
            const auto bandeiras = [&] {
                if (banco) return banco->Linhas("SELECT idItem, cancelado FROM itens ORDER BY idItem");
                std::vector<std::string> l;
                for (const LinhaItem& i : c.banco.itens)
                    l.push_back(std::to_string(i.idItem) + "|" + i.cancelado.value_or("NULL"));
                return l;
            };
            const std::vector<std::string> original = bandeiras();
            char modelo[] = "/tmp/verificaecf-cancelado.XXXXXX";
            ASSERT_NE(mkdtemp(modelo), nullptr);
            const std::string pasta = std::string(modelo) + "/correcoes";
            const DiaDeEcf dia{kSerie, Dia(13)};
            ASSERT_FALSE(Verificar(*fonte, Pedido{dia}).TodosIguais());

            // The flag the database holds and the file's, as the table writes them.
            const std::string de = caso.escrita(c).find(" 0 -> 1 ") != std::string::npos ? "N" : "S";
            const std::string para = de == "S" ? "N" : "S";
            RegistroDeCorrecao registro;
            {
                const TravaDoDia trava(*fonte, dia);
                const Confronto antes = Confrontar(*fonte, c.arquivo, c.filtro);
                ASSERT_EQ(antes.dias.size(), 1u);
                registro.plano = PlanejarPeloArquivo(*fonte, kSerie, antes.dias[0], "f.txt", "abc");
                std::vector<std::string> escritas;
                for (const Alteracao& a : registro.plano.alteracoes)
                    escritas.push_back(TextoDoId(a.idItem) + " " + NomeDaColuna(a.coluna) + " " + Texto(a.antigo) +
                                       " -> " + Texto(a.novo) + " " + NomeDoTotal(a.total));
                EXPECT_EQ(escritas, std::vector<std::string>{caso.escrita(c)});
                EXPECT_EQ(AvisosDoPlano(registro.plano), std::vector<std::string>{});
                const PrevisaoDeCorrecao previsao = PreverCorrecao(*fonte, registro.plano);
                EXPECT_EQ(Texto(previsao.depois), Texto(registro.plano.reducao));
                const std::vector<std::string> linhas = LinhasDaPrevisao(registro.plano, previsao);
                EXPECT_TRUE(std::any_of(linhas.begin(), linhas.end(), [&](const std::string& l) {
                    return l.find("cancelado") != std::string::npos &&
                           l.find(" " + de + " → " + para + " ") != std::string::npos;
                })) << ::testing::PrintToString(linhas);
                EXPECT_EQ(AplicarComRegistro(*fonte, pasta, destino, registro), "");
            }
            EXPECT_TRUE(Verificar(*fonte, Pedido{dia}).TodosIguais());
            EXPECT_TRUE(Confrontar(*fonte, c.arquivo, c.filtro).dias.at(0).achados.empty());
            std::vector<std::string> corrigidas = original;
            const std::string id = TextoDoId(registro.plano.alteracoes.at(0).idItem);
            for (std::string& l : corrigidas)
                if (l.starts_with(id + "|")) l = id + "|" + para;
            EXPECT_EQ(bandeiras(), corrigidas);

            // The record holds the flag's texts, sealed, and is undone as a numeric one is.
            std::ifstream arquivo(pasta + "/" + registro.id + ".json");
            std::stringstream texto;
            texto << arquivo.rdbuf();
            for (const std::string& campo :
                 {std::string("\"coluna\": \"cancelado\""), "\"antigo\": \"" + de + "\"", "\"novo\": \"" + para + "\"",
                  "UPDATE itens SET cancelado = '" + de + "' WHERE idItem = " + id + " AND cancelado = '" + para +
                      "';"})
                EXPECT_NE(texto.str().find(campo), std::string::npos) << campo << "\n" << texto.str();
            RegistroDeCorrecao lido = LerRegistro(pasta, registro.id);
            ASSERT_EQ(lido.plano.alteracoes.size(), 1u);
            EXPECT_EQ(lido.plano.alteracoes[0].coluna, ColunaItem::cancelado);
            EXPECT_EQ(lido.plano.alteracoes[0].antigo, registro.plano.alteracoes[0].antigo);
            EXPECT_EQ(lido.plano.alteracoes[0].novo, registro.plano.alteracoes[0].novo);
            EXPECT_EQ(lido.estado, EstadoDoRegistro::Aplicada);
            const Desfazimento d = Desfazer(*fonte, pasta, destino, lido);
            EXPECT_TRUE(d.feito);
            EXPECT_EQ(bandeiras(), original);
            EXPECT_FALSE(Verificar(*fonte, Pedido{dia}).TodosIguais());
            std::filesystem::remove_all(modelo);
        }
}

}  // namespace

namespace {

// Ten days of the printer, CRZ 5 to 14 of 13/01 to 22/01, each as Caso's day (COO 10 d + 11 and
// 10 d + 12, CCF 2 d + 1 and 2 d + 2), the file's and the database's, with one difference of its own
// on each day but the first and the last, and a reduction of the database that the file lacks.
struct Mes {
    FonteEmMemoria banco;
    ArquivoEcf arquivo;
    FiltroEcf filtro{kSerie, Dia(13), Dia(23)};
    // Ids by day index: position d belongs to CRZ 5 + d and to day 13 + d of January.
    std::vector<int> reducoes, cupons1, cupons2, itens1;

    Mes() {
        banco.AdicionarReducao(kSerie, Dia(12), 4, 9, Moeda("10"));
        arquivo.identificacao.numeroFabricacao = kSerie;
        for (int d = 0; d < 10; ++d) {
            const int base = 10 + 10 * d;
            const auto dia = Dia(static_cast<unsigned>(13 + d));
            reducoes.push_back(banco.AdicionarReducao(kSerie, dia, 5 + d, base + 9, Moeda("37.49"), Moeda("7"),
                                                      Moeda("0.5"), Moeda("0")));
            cupons1.push_back(banco.AdicionarDocumento({0, "CF", kSerie, base + 1, 2 * d + 1, "E", dia, Moeda("25")}));
            cupons2.push_back(banco.AdicionarDocumento({0, "CF", kSerie, base + 2, 2 * d + 2, "E", dia,
                                                        Moeda("4.99")}));
            itens1.push_back(banco.AdicionarItem({0, cupons1.back(), Moeda("2"), Moeda("10"), Moeda("0"), Moeda("0"),
                                                  Moeda("20"), "N", 1, 1}));
            banco.AdicionarItem({0, cupons1.back(), Moeda("1"), Moeda("5.5"), Moeda("0"), Moeda("0.5"), Moeda("5.5"),
                                 "N", 2, 2});
            banco.AdicionarItem({0, cupons2.back(), Moeda("1.25"), Moeda("3.99"), Moeda("0"), Moeda("0"), Moeda("4.99"),
                                 "N", 3, 1});
            banco.AdicionarItem({0, cupons2.back(), Moeda("1"), Moeda("7"), Moeda("0"), Moeda("0"), Moeda("7"), "S", 4,
                                 2});

            DiaEcf& e = arquivo.dias.emplace_back();
            e.reducao.crz = 5 + d;
            e.reducao.coo = base + 10;
            e.reducao.dataMovimento = dia;
            e.reducao.vendaBruta = Moeda("37.49");
            e.cooReducaoAnterior = base;
            for (const auto& [codigo, valor] :
                 {std::pair<const char*, const char*>{"01T1800", "29.99"}, {"AT", "0"}, {"Can-T", "7"}, {"DT", "0.5"}})
                e.totalizadores.push_back({1, 5 + d, codigo, Moeda(valor)});
            const int c1 = 2 * d + 1, c2 = 2 * d + 2;
            e.documentos.cupons.push_back(Caso::Cupom(base + 1, c1, "25",
                                                      {Caso::Item(base + 1, c1, 1, {2000, 3}, {1000, 2}, "0", 'N'),
                                                       Caso::Item(base + 1, c1, 2, {1000, 3}, {550, 2}, "0.5", 'N')}));
            e.documentos.cupons.push_back(Caso::Cupom(base + 2, c2, "4.99",
                                                      {Caso::Item(base + 2, c2, 1, {1250, 3}, {399, 2}, "0", 'N'),
                                                       Caso::Item(base + 2, c2, 2, {1000, 3}, {700, 2}, "0", 'S')}));
        }
        banco.AdicionarReducao(kSerie, Dia(23), 15, 119, Moeda("0"));
        banco.Item(itens1[1]).qtde = Moeda("3");
        std::erase_if(banco.itens, [&](const LinhaItem& i) { return i.idMovimentacao == cupons2[2]; });
        std::erase_if(banco.movimentacao, [&](const LinhaMovimentacao& m) { return m.idMovimentacao == cupons2[2]; });
        const int extra = banco.AdicionarDocumento({0, "CF", kSerie, 43, 99, "E", Dia(16), Moeda("2")});
        banco.AdicionarItem({0, extra, Moeda("1"), Moeda("2"), Moeda("0"), Moeda("0"), Moeda("2"), "N", 5, 1});
        Documento(cupons1[4]).stMov = "C";
        Documento(cupons2[5]).CCF = 77;
        // The reduction CRZ 11 never reached the database: CRZ 12's range starts at CRZ 10's.
        std::erase_if(banco.totalizadores, [&](const LinhaTotalizador& t) { return t.idReducao == reducoes[6]; });
        std::erase_if(banco.reducoes, [&](const LinhaReducao& r) { return r.idReducao == reducoes[6]; });
        banco.DefinirTotais(reducoes[8], Moeda("7"), Moeda("0.8"), Moeda("0"), Moeda("29.69"));
        arquivo.dias[7].documentos.cupons[0].itens[1].cancelamento = 'S';
    }
    LinhaMovimentacao& Documento(int id) {
        for (LinhaMovimentacao& m : banco.movimentacao)
            if (m.idMovimentacao == id) return m;
        throw std::logic_error("no document");
    }
};

// Every fact of a confrontation, a line per reduction and per finding.
std::vector<std::string> Linhas(const Confronto& c) {
    std::vector<std::string> l;
    for (const DiaConfrontado& d : c.dias) {
        l.push_back("CRZ " + std::to_string(d.crz) + " " + std::to_string(d.noArquivo) + std::to_string(d.noBanco) +
                    " " + std::to_string(d.faixaArquivo.cooInicial) + "-" + std::to_string(d.faixaArquivo.cooFinal) +
                    " " + std::to_string(d.faixaBanco.cooInicial) + "-" + std::to_string(d.faixaBanco.cooFinal) + " [" +
                    Texto(d.totaisBanco) + "] [" + Texto(d.itensBanco) + "] " + TextoDeNaoSomar(d));
        for (const Achado& a : d.achados) l.push_back("  " + Linha(a));
    }
    return l;
}

// The confrontation on two connections, one thread each, is the one of one connection, which is
// the in-memory source's: the same reductions, findings and amounts, in the same order, told in
// order. An error of either thread ends it with that error, and no result comes.
TEST(ConfrontoNoBanco, DuasConexoesDaoOsMesmosAchadosNaMesmaOrdem) {
    Mes m;
    BancoDeTeste banco;
    banco.CriarTabelas();
    CarregarTabelas(banco, m.banco);
    FonteDoBanco uma(banco), outra(banco);

    const std::vector<std::string> esperado = Linhas(Confrontar(m.banco, m.arquivo, m.filtro));
    // Eleven reductions, and a finding on each day that has one of its own.
    ASSERT_EQ(std::count_if(esperado.begin(), esperado.end(),
                            [](const std::string& l) { return l.starts_with("CRZ "); }),
              11);
    ASSERT_GE(esperado.size(), 11u + 9u);
    EXPECT_EQ(Linhas(Confrontar(uma.fonte, m.arquivo, m.filtro)), esperado);
    std::vector<int> avisos;
    const Confronto duas =
        Confrontar({&uma.fonte, &outra.fonte}, m.arquivo, m.filtro, std::nullopt, [&](int feitos, int total) {
            avisos.push_back(feitos);
            EXPECT_EQ(total, 11);
        });
    EXPECT_EQ(Linhas(duas), esperado);
    EXPECT_EQ(avisos, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

    // Stopped by whoever is told the progress (the window's "Cancelar"): its exception, once the
    // threads are stopped.
    int feitos = 0;
    EXPECT_THROW(Confrontar({&uma.fonte, &outra.fonte}, m.arquivo, m.filtro, std::nullopt,
                            [&](int, int) {
                                if (++feitos == 3) throw std::runtime_error("cancelado");
                            }),
                 std::runtime_error);
    EXPECT_EQ(feitos, 3);

    // Either connection killed: the connection's error, never a result.
    BancoDeTeste root;
    for (FonteDoBanco* morta : {&outra, &uma}) {
        SCOPED_TRACE(morta == &uma ? "the first connection" : "the second connection");
        root.Executar("KILL CONNECTION " + std::to_string(mysql_thread_id(morta->conexao.Handle())));
        feitos = 0;
        try {
            Confrontar({&uma.fonte, &outra.fonte}, m.arquivo, m.filtro, std::nullopt, [&](int, int) { ++feitos; });
            ADD_FAILURE() << "no error";
        } catch (const Erro& e) {
            EXPECT_EQ(e.Tipo(), TipoErro::Conexao) << e.Texto();
        }
        EXPECT_LT(feitos, 11);
        morta->conexao.Disconnect();
        morta->conexao.Connect();
    }
    EXPECT_EQ(Linhas(Confrontar({&uma.fonte, &outra.fonte}, m.arquivo, m.filtro)), esperado);
}

}  // namespace

namespace {

// Discounts and surcharges on a coupon's subtotal (E14), on the test server, from files written by
// the project's writer and, once, byte by byte from the layout. The printer-day: reduction CRZ 5 of
// 13/01 (COO 11 to 19, after CRZ 4 of COO 10) with one coupon COO 11 (CCF 1) whose items' values
// are whole cents; the reduction's totals are what the printer counts: every item's quantity x unit
// price and own surcharge in the gross sales, a cancelled item's in the cancellations, the sold
// items' own discounts (surcharges) plus the subtotal's amount in the discounts (surcharges), and the
// subtotal's surcharge in the gross sales.

struct ItemDoCupom {
    const char* qtde;
    const char* valUn;
    const char* descontoNoBanco = "0";  // valDesconto
    const char* acrescimoNoBanco = "0";
    char cancelamento = 'N';
    const char* desconto = "0";  // the file's own, on the item
};

struct CupomComSubtotal {
    std::vector<ItemDoCupom> itens;
    char tipoDesconto = ' ';
    const char* desconto = "0";  // E14 field 10: an amount or a percentage
    char tipoAcrescimo = ' ';
    const char* acrescimo = "0";
    char ordem = ' ';
    // The amounts the printer took, which its totals and its net total (field 14) count.
    const char* descontoDoCupom = "0";
    const char* acrescimoDoCupom = "0";
    const char* valTotal = nullptr;  // the database's; none: the file's net total
};

NumeroDecimal Decimal(const std::string& texto, int casas) {
    const Currency c = Moeda(texto);
    return {c.Count() / (casas == 3 ? 10 : 100), casas};
}

struct DiaComSubtotal {
    FonteEmMemoria banco;
    std::vector<int> itens;
    std::filesystem::path caminho;
    const FiltroEcf filtro{kSerie, Dia(13), Dia(13)};

    explicit DiaComSubtotal(const CupomComSubtotal& c) {
        Totais t{};
        Currency subtotal;
        std::vector<RegistroE15> e15;
        for (std::size_t n = 0; n < c.itens.size(); ++n) {
            const ItemDoCupom& i = c.itens[n];
            const NumeroDecimal q = Decimal(i.qtde, 3), u = Decimal(i.valUn, 2);
            const Currency bruto = Currency::FromCount(q.valor * u.valor / 10);
            t[kVB] += bruto;
            if (i.cancelamento == 'S') {
                t[kCanc] += bruto;
            } else {
                t[kDesc] += Moeda(i.desconto);
                subtotal += bruto - Moeda(i.desconto);
            }
            RegistroE15 r{1,         11,
                          1,         static_cast<int>(n + 1),
                          "1",       "PRODUTO",
                          q,         "UN",
                          u,         Moeda(i.desconto),
                          {},        bruto - Moeda(i.desconto),
                          "01T1800", i.cancelamento,
                          {},        {},
                          {},        'A',
                          ' '};
            e15.push_back(r);
        }
        const Currency desconto = Moeda(c.descontoDoCupom), acrescimo = Moeda(c.acrescimoDoCupom);
        t[kDesc] += desconto;
        t[kVB] += acrescimo;
        t[kAcres] += acrescimo;
        t[kLiquido] = t[kVB] - t[kCanc] - t[kDesc];
        const Currency liquido = subtotal - desconto + acrescimo;

        banco.AdicionarReducao(kSerie, Dia(12), 4, 9, Moeda("0"));
        banco.AdicionarReducao(kSerie, Dia(13), 5, 19, t[kVB], t[kCanc], t[kDesc], t[kAcres]);
        const int doc =
            banco.AdicionarDocumento({0, "CF", kSerie, 11, 1, "E", Dia(13), c.valTotal ? Moeda(c.valTotal) : liquido});
        for (std::size_t n = 0; n < c.itens.size(); ++n) {
            const ItemDoCupom& i = c.itens[n];
            itens.push_back(banco.AdicionarItem({0, doc, Moeda(i.qtde), Moeda(i.valUn), Moeda(i.acrescimoNoBanco),
                                                 Moeda(i.descontoNoBanco), std::nullopt, std::string(1, i.cancelamento),
                                                 static_cast<int>(n + 1), static_cast<int>(n + 1)}));
        }

        char modelo[] = "/tmp/verificaecf-subtotal.XXXXXX";
        if (!mkdtemp(modelo)) throw std::runtime_error("mkdtemp");
        caminho = std::filesystem::path(modelo) / "BE01.txt";
        RegistroE01 e01;
        e01.numeroFabricacao = kSerie;
        e01.modelo = "MODELO";
        EscritorEcf escritor(caminho, e01);
        escritor.Escrever(RegistroE12{1, 4, 10, 1, Dia(12), Dia(12), std::nullopt, Moeda("0"), 'N'});
        escritor.Escrever(RegistroE12{1, 5, 20, 1, Dia(13), Dia(13), std::nullopt, t[kVB], 'N'});
        for (const auto& [codigo, valor] : {std::pair<const char*, Currency>{"01T1800", t[kLiquido]},
                                            {"AT", t[kAcres]},
                                            {"Can-T", t[kCanc]},
                                            {"DT", t[kDesc]}})
            escritor.Escrever(RegistroE13{1, 5, codigo, valor});
        escritor.Escrever(RegistroE14{1,
                                      1,
                                      11,
                                      Dia(13),
                                      subtotal,
                                      Moeda(c.desconto),
                                      c.tipoDesconto,
                                      Moeda(c.acrescimo),
                                      c.tipoAcrescimo,
                                      liquido,
                                      false,
                                      {},
                                      c.ordem,
                                      "",
                                      ""});
        for (const RegistroE15& r : e15) escritor.Escrever(r);
        escritor.Fechar();
    }
    ~DiaComSubtotal() { std::filesystem::remove_all(caminho.parent_path()); }
};

// A plan's writes as "item 2 valDesconto 0 -> 0.5", by the item's number in its coupon.
std::vector<std::string> Escritas(const PlanoDeCorrecao& plano, const FonteEmMemoria& banco) {
    std::vector<std::string> l;
    for (const Alteracao& a : plano.alteracoes) {
        std::string item = TextoDoId(a.idItem);
        for (const LinhaItem& i : banco.itens)
            if (std::to_string(i.idItem) == item)
                item = (a.coo == 11 ? "" : "coo " + std::to_string(a.coo) + " ") + "item " + std::to_string(i.numItem);
        l.push_back(item + " " + NomeDaColuna(a.coluna) + " " + Texto(a.antigo) + " -> " + Texto(a.novo));
    }
    return l;
}

// Confronts the day on the server and, where it differs, corrects it from the file as "Corrigir
// pelo arquivo" does and checks it again: every total agrees, and the confrontation names nothing
// that moves one. Gives the findings before, and the plan.
struct Confrontado {
    std::vector<std::string> achados, guardados, escritas, avisos, causas;
    bool conferiaAntes = false;
};
Confrontado ConfrontarECorrigir(FonteDeVendas& fonte, const FonteEmMemoria& linhas,
                                const std::filesystem::path& caminho, const FiltroEcf& filtro) {
    Confrontado r;
    const ArquivoEcf arquivo = LerArquivoEcf(caminho, filtro);
    const DiaDeEcf dia{kSerie, Dia(13)};
    r.conferiaAntes = Verificar(fonte, Pedido{dia}).TodosIguais();
    {
        const TravaDoDia trava(fonte, dia);
        const Confronto antes = Confrontar(fonte, arquivo, filtro);
        EXPECT_EQ(antes.dias.size(), 1u);
        if (antes.dias.size() != 1) return r;
        const DiaConfrontado& d = antes.dias[0];
        for (const Achado& a : d.achados) r.achados.push_back(Linha(a));
        for (const Achado& a : d.totaisGuardados) r.guardados.push_back(Linha(a));
        // The findings explain "Filtrar"'s difference whole.
        EXPECT_EQ(TextoDeNaoSomar(d), "");
        EXPECT_EQ(Texto(d.SomaDosAchados()), Texto(d.DiferencaDoFiltrar()));
        EXPECT_EQ(r.conferiaAntes, d.achados.empty());
        if (d.achados.empty()) return r;
        const PlanoDeCorrecao plano = PlanejarPeloArquivo(fonte, kSerie, d, caminho.string(), Sha256DoArquivo(caminho));
        r.escritas = Escritas(plano, linhas);
        r.avisos = AvisosDoPlano(plano);
        r.causas = CausasEmTexto(plano);
        const PrevisaoDeCorrecao previsao = PreverCorrecao(fonte, plano);
        EXPECT_EQ(Texto(previsao.depois), Texto(plano.reducao));
        AplicarCorrecao(fonte, plano);
    }
    EXPECT_TRUE(Verificar(fonte, Pedido{dia}).TodosIguais());
    const Confronto depois = Confrontar(fonte, arquivo, filtro);
    EXPECT_TRUE(depois.dias.at(0).achados.empty()) << Linha(depois.dias.at(0).achados.at(0));
    std::vector<std::string> guardados;
    for (const Achado& a : depois.dias.at(0).totaisGuardados) guardados.push_back(Linha(a));
    EXPECT_EQ(guardados, r.guardados);
    return r;
}

TEST(ConfrontoNoBanco, DescontoEAcrescimoNoSubtotalPorCupom) {
    const struct {
        const char* nome;
        CupomComSubtotal cupom;
        std::vector<std::string> achados, escritas;
    } casos[] = {
        {"a value discount, the file's shares in the database: nothing differs",
         {{{"1", "10", "0.5"}, {"1", "10", "0.5"}}, 'V', "1", ' ', "0", ' ', "1"},
         {},
         {}},
        {"the discount the database lost",
         {{{"1", "10"}, {"1", "10"}}, 'V', "1", ' ', "0", ' ', "1"},
         {"desconto no subtotal coo 11: 1 | 0 [0 0 1 0 -1]"},
         {"item 1 valDesconto 0 -> 0.5", "item 2 valDesconto 0 -> 0.5"}},
        {"half of it lost: the difference shared",
         {{{"1", "10", "0.5"}, {"1", "10"}}, 'V', "1", ' ', "0", ' ', "1"},
         {"desconto no subtotal coo 11: 1 | 0.5 [0 0 0.5 0 -0.5]"},
         {"item 1 valDesconto 0.5 -> 0.75", "item 2 valDesconto 0 -> 0.25"}},
        {"the store's own spread, its sum the file's",
         {{{"1", "10", "1"}, {"1", "10"}}, 'V', "1", ' ', "0", ' ', "1"},
         {},
         {}},
        {"more on the items than on the subtotal",
         {{{"1", "10", "0.9"}, {"1", "10", "0.9"}}, 'V', "1", ' ', "0", ' ', "1"},
         {"desconto no subtotal coo 11: 1 | 1.8 [0 0 -0.8 0 0.8]"},
         {"item 1 valDesconto 0.9 -> 0.5", "item 2 valDesconto 0.9 -> 0.5"}},
        {"a share of the difference would leave an item below zero: the discount shared anew",
         {{{"1", "10"}, {"1", "10", "0.6"}}, 'V', "0.4", ' ', "0", ' ', "0.4"},
         {"desconto no subtotal coo 11: 0.4 | 0.6 [0 0 -0.2 0 0.2]"},
         {"item 1 valDesconto 0 -> 0.2", "item 2 valDesconto 0.6 -> 0.2"}},
        {"the item's own discount with the subtotal's, added up",
         {{{"1", "10", "0.8", "0", 'N', "0.3"}, {"1", "10", "0.5"}}, 'V', "1", ' ', "0", ' ', "1"},
         {},
         {}},
        {"a percentage discount: 10% of 20,00",
         {{{"1", "10"}, {"1", "10"}}, 'P', "10", ' ', "0", ' ', "2"},
         {"desconto no subtotal coo 11: 2 | 0 [0 0 2 0 -2]"},
         {"item 1 valDesconto 0 -> 1", "item 2 valDesconto 0 -> 1"}},
        {"7% of 10,50 is 0,735: rounded, as the net total 9,76 says",
         {{{"1", "10.5"}}, 'P', "7", ' ', "0", ' ', "0.74"},
         {"desconto no subtotal coo 11: 0.74 | 0 [0 0 0.74 0 -0.74]"},
         {"item 1 valDesconto 0 -> 0.74"}},
        {"7% of 10,50 truncated, as the net total 9,77 says",
         {{{"1", "10.5"}}, 'P', "7", ' ', "0", ' ', "0.73"},
         {"desconto no subtotal coo 11: 0.73 | 0 [0 0 0.73 0 -0.73]"},
         {"item 1 valDesconto 0 -> 0.73"}},
        {"a value surcharge shared by the items' values",
         {{{"1", "15"}, {"1", "5"}}, ' ', "0", 'V', "2", ' ', "0", "2"},
         {"acréscimo no subtotal coo 11: 2 | 0 [2 0 0 2 2]"},
         {"item 1 valAcrecimo 0 -> 1.5", "item 2 valAcrecimo 0 -> 0.5"}},
        {"a discount and a surcharge, the discount first: 10% of 20,00, then 10% of 18,00",
         {{{"1", "10"}, {"1", "10"}}, 'P', "10", 'P', "10", 'D', "2", "1.8"},
         {"desconto no subtotal coo 11: 2 | 0 [0 0 2 0 -2]", "acréscimo no subtotal coo 11: 1.8 | 0 [1.8 0 0 1.8 1.8]"},
         {"item 1 valDesconto 0 -> 1", "item 2 valDesconto 0 -> 1", "item 1 valAcrecimo 0 -> 0.9",
          "item 2 valAcrecimo 0 -> 0.9"}},
        {"a discount and a surcharge, the surcharge first: 10% of 20,00, then 10% of 22,00",
         {{{"1", "10"}, {"1", "10"}}, 'P', "10", 'P', "10", 'A', "2.2", "2"},
         {"desconto no subtotal coo 11: 2.2 | 0 [0 0 2.2 0 -2.2]", "acréscimo no subtotal coo 11: 2 | 0 [2 0 0 2 2]"},
         {"item 1 valDesconto 0 -> 1.1", "item 2 valDesconto 0 -> 1.1", "item 1 valAcrecimo 0 -> 1",
          "item 2 valAcrecimo 0 -> 1"}},
        {"a cancelled item takes no share; the store's share on it moves no total",
         {{{"1", "10", "0.33"}, {"1", "10", "0.33", "0", 'S'}, {"1", "10", "0.34"}}, 'V', "1", ' ', "0", ' ', "1"},
         {"desconto no subtotal coo 11: 1 | 0.67 [0 0 0.33 0 -0.33]", "desconto coo 11 item 2: 0 | 0.33 [0 0 0 0 0]"},
         {"item 1 valDesconto 0.33 -> 0.5", "item 3 valDesconto 0.34 -> 0.5", "item 2 valDesconto 0.33 -> 0"}},
        {"the cent left goes to the largest item, whatever its place",
         {{{"1", "3"}, {"1", "7"}}, 'V', "0.05", ' ', "0", ' ', "0.05"},
         {"desconto no subtotal coo 11: 0.05 | 0 [0 0 0.05 0 -0.05]"},
         {"item 1 valDesconto 0 -> 0.01", "item 2 valDesconto 0 -> 0.04"}},
        {"equal items: the cent left to the first",
         {{{"1", "3.33"}, {"1", "3.33"}, {"1", "3.33"}}, 'V', "0.1", ' ', "0", ' ', "0.1"},
         {"desconto no subtotal coo 11: 0.1 | 0 [0 0 0.1 0 -0.1]"},
         {"item 1 valDesconto 0 -> 0.04", "item 2 valDesconto 0 -> 0.03", "item 3 valDesconto 0 -> 0.03"}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        DiaComSubtotal d(caso.cupom);
        BancoDeTeste banco;
        banco.CriarTabelas();
        CarregarTabelas(banco, d.banco);
        FonteDoBanco fonte(banco);
        const Confrontado c = ConfrontarECorrigir(fonte.fonte, d.banco, d.caminho, d.filtro);
        EXPECT_EQ(c.achados, caso.achados);
        EXPECT_EQ(c.escritas, caso.escritas);
        EXPECT_EQ(c.guardados, std::vector<std::string>{});
        EXPECT_EQ(c.avisos, std::vector<std::string>{});
        // The preview says how each subtotal's difference is written.
        EXPECT_EQ(c.causas.size(),
                  c.achados.size() - std::count_if(c.achados.begin(), c.achados.end(), [](const std::string& a) {
                      return !a.starts_with("desconto no subtotal") && !a.starts_with("acréscimo no subtotal");
                  }));
    }
}

// The coupon's stored total (valTotal) that is not the file's is listed apart, before and after the
// correction, and the preview says beforehand that it stays.
TEST(ConfrontoNoBanco, TotalGuardadoDoCupomFicaAParteEAPreviaDizQueFica) {
    DiaComSubtotal d({{{"1", "10"}, {"1", "10"}}, 'V', "1", ' ', "0", ' ', "1", "0", "20"});
    BancoDeTeste banco;
    banco.CriarTabelas();
    CarregarTabelas(banco, d.banco);
    FonteDoBanco fonte(banco);
    const Confrontado c = ConfrontarECorrigir(fonte.fonte, d.banco, d.caminho, d.filtro);
    EXPECT_EQ(c.achados, std::vector<std::string>{"desconto no subtotal coo 11: 1 | 0 [0 0 1 0 -1]"});
    // A store's database without the coupons' totals has none to list.
    if (EsquemaMinimo()) {
        EXPECT_EQ(c.guardados, std::vector<std::string>{});
        EXPECT_EQ(c.avisos, std::vector<std::string>{});
        return;
    }
    EXPECT_EQ(c.guardados, std::vector<std::string>{"total guardado do cupom coo 11: 19 | 20 [0 0 0 0 0]"});
    EXPECT_EQ(c.causas,
              std::vector<std::string>{
                  "cupom COO 11: desconto no subtotal 1,00 no arquivo, 0,00 nos itens: os itens do cupom passam a "
                  "somar o do arquivo, a diferença repartida pelo valor de cada item, a centavos, os centavos que "
                  "sobram aos maiores itens primeiro."});
    EXPECT_EQ(c.avisos,
              std::vector<std::string>{
                  "Continua diferente depois da correção: cupom COO 11: total guardado do cupom 19,00 no arquivo, "
                  "20,00 no banco (a correção pelo arquivo não grava totais guardados dos cupons, que não movem os "
                  "cinco totais)."});
}

// The day, in a file written byte by byte from the layout (not by the project's writer):
// coupon COO 11 of subtotal 20,00 with a discount of 1,00 and two items of 10,00, the database
// holding 0,50 on each; coupon COO 12 of 15,00 and 5,00 with 5% of surcharge and then 10% of
// discount (21,00 x 10% = 2,10), which the database lost.
TEST(ConfrontoNoBanco, ArquivoEscritoCampoACampoComDescontoEAcrescimoNoSubtotal) {
    const std::string cabeca =
        std::string("BE01") + std::string(16, ' ') + " " + "MODELO" + std::string(14, ' ') + "01";
    std::vector<std::string> linhas = {
        // E01: type, serial, additional MF, ECF type, brand, model, SB version, its date and time,
        // sequence, CNPJ, command, first and last CRZ, first and last day, library and act versions.
        "E01BE01" + std::string(16, ' ') + " " + "ECF-IF " + "MARCA" + std::string(15, ' ') + "MODELO" +
            std::string(14, ' ') + "01.00.00  " + "20160301" + "101500" + "001" + "11222333000181" + "RFD" + "000004" +
            "000005" + "20170112" + "20170113" + "01.00.00" + std::string(15, ' '),
        // E12: CRZ, COO, CRO, day of movement, issued on, at, gross sales, ISSQN discount.
        "E12" + cabeca + "000004" + "000010" + "000001" + "20170112" + "20170112" + "220000" + "00000000000000" + "N",
        "E12" + cabeca + "000005" + "000020" + "000001" + "20170113" + "20170113" + "220000" + "00000000004100" + "N",
        // E13: CRZ, totalizer, value.
        "E13" + cabeca + "000005" + "01T1800" + "0000000003790",
        "E13" + cabeca + "000005" + "AT     " + "0000000000100",
        "E13" + cabeca + "000005" + "DT     " + "0000000000310",
        // E14: CCF, COO, day, subtotal, discount, its kind, surcharge, its kind, net total, cancelled,
        // surcharge cancelled, which came first, customer's name and CPF.
        "E14" + cabeca + "000001" + "000011" + "20170113" + "00000000002000" + "0000000000100" + "V" + "0000000000000" +
            " " + "00000000001900" + "N" + "0000000000000" + "D" + std::string(40, ' ') + "00000000000000",
        "E14" + cabeca + "000002" + "000012" + "20170113" + "00000000002000" + "0000000001000" + "P" + "0000000000500" +
            "P" + "00000000001890" + "N" + "0000000000000" + "A" + std::string(40, ' ') + "00000000000000",
        // E15: COO, CCF, item, code, description, quantity, unit, unit price, discount, surcharge,
        // net total, totalizer, cancelled, quantity and value cancelled, surcharge cancelled,
        // rounding, the quantity's and the price's decimals.
        "E15" + cabeca + "000011" + "000001" + "001" + "1001          " + "ARROZ" + std::string(95, ' ') + "0001000" +
            "UN " + "00001000" + "00000000" + "00000000" + "00000000001000" + "01T1800" + "N" + "0000000" +
            "0000000000000" + "0000000000000" + "A" + "3" + "2",
    };
    // The other items differ from that one only in their COO, CCF and number (47 to 61), code and
    // description (62 to 175), and unit price and net total (186 to 193, 210 to 223).
    for (const auto& [documento, codigo, preco, total] :
         {std::tuple<std::string, std::string, std::string, std::string>{"000011000001002", "1002          FEIJAO",
                                                                         "00001000", "00000000001000"},
          {"000012000002001", "1003          CAFE", "00001500", "00000000001500"},
          {"000012000002002", "1004          ACUCAR", "00000500", "00000000000500"}}) {
        std::string l = linhas.back();
        l.replace(46, 15, documento);
        l.replace(61, 114, codigo + std::string(114 - codigo.size(), ' '));
        l.replace(185, 8, preco);
        l.replace(209, 14, total);
        linhas.push_back(l);
    }
    const std::map<std::string, std::size_t> tamanhos = {
        {"E01", 166}, {"E12", 101}, {"E13", 72}, {"E14", 191}, {"E15", 267}};
    char modelo[] = "/tmp/verificaecf-campos.XXXXXX";
    ASSERT_NE(mkdtemp(modelo), nullptr);
    const std::filesystem::path caminho = std::filesystem::path(modelo) / "BE01.txt";
    {
        std::ofstream f(caminho, std::ios::binary);
        for (const std::string& l : linhas) {
            ASSERT_EQ(l.size(), tamanhos.at(l.substr(0, 3))) << l;
            f << l << "\r\n";
        }
    }
    const ArquivoEcf lido = LerArquivoEcf(caminho, {kSerie, Dia(13), Dia(13)});
    ASSERT_EQ(lido.dias.size(), 1u);
    ASSERT_EQ(lido.dias[0].documentos.cupons.size(), 2u);
    const RegistroE14& e14 = lido.dias[0].documentos.cupons[1].cupom;
    EXPECT_EQ(std::string(1, e14.tipoDesconto) + e14.tipoAcrescimo + e14.ordemDescontoAcrescimo, "PPA");
    EXPECT_EQ(Texto(AjustesDoCupom(e14).desconto) + " " + Texto(AjustesDoCupom(e14).acrescimo), "2.1 1");

    FonteEmMemoria m;
    m.AdicionarReducao(kSerie, Dia(12), 4, 9, Moeda("0"));
    m.AdicionarReducao(kSerie, Dia(13), 5, 19, Moeda("41"), Moeda("0"), Moeda("3.1"), Moeda("1"));
    const int c11 = m.AdicionarDocumento({0, "CF", kSerie, 11, 1, "E", Dia(13), Moeda("19")});
    const int c12 = m.AdicionarDocumento({0, "CF", kSerie, 12, 2, "E", Dia(13), Moeda("18.9")});
    m.AdicionarItem({0, c11, Moeda("1"), Moeda("10"), Moeda("0"), Moeda("0.5"), Moeda("10"), "N", 1001, 1});
    m.AdicionarItem({0, c11, Moeda("1"), Moeda("10"), Moeda("0"), Moeda("0.5"), Moeda("10"), "N", 1002, 2});
    m.AdicionarItem({0, c12, Moeda("1"), Moeda("15"), Moeda("0"), Moeda("0"), Moeda("15"), "N", 1003, 1});
    m.AdicionarItem({0, c12, Moeda("1"), Moeda("5"), Moeda("0"), Moeda("0"), Moeda("5"), "N", 1004, 2});
    BancoDeTeste banco;
    banco.CriarTabelas();
    CarregarTabelas(banco, m);
    FonteDoBanco fonte(banco);
    const Confrontado c = ConfrontarECorrigir(fonte.fonte, m, caminho, {kSerie, Dia(13), Dia(13)});
    EXPECT_EQ(c.achados, (std::vector<std::string>{"desconto no subtotal coo 12: 2.1 | 0 [0 0 2.1 0 -2.1]",
                                                   "acréscimo no subtotal coo 12: 1 | 0 [1 0 0 1 1]"}));
    // 2,10 by 15,00 and 5,00 is 1,575 and 0,525: 1,57 and 0,52, and the cent left to the larger.
    EXPECT_EQ(c.escritas,
              (std::vector<std::string>{"coo 12 item 1 valDesconto 0 -> 1.58", "coo 12 item 2 valDesconto 0 -> 0.52",
                                        "coo 12 item 1 valAcrecimo 0 -> 0.75", "coo 12 item 2 valAcrecimo 0 -> 0.25"}));
    EXPECT_EQ(c.guardados, std::vector<std::string>{});
    std::filesystem::remove_all(modelo);
}

// A coupon lost whole takes its subtotal's discount and surcharge with it: the finding moves them
// too, and adds up to "Filtrar"'s difference (the in-memory source, on the same file).
TEST(Confronto, CupomPerdidoLevaODescontoEOAcrescimoDoSubtotal) {
    DiaComSubtotal d({{{"1", "15"}, {"1", "5"}}, 'P', "10", 'V', "1", 'A', "2.1", "1"});
    std::erase_if(d.banco.itens, [](const LinhaItem&) { return true; });
    std::erase_if(d.banco.movimentacao, [](const LinhaMovimentacao&) { return true; });
    const Confronto c = Confrontar(d.banco, LerArquivoEcf(d.caminho, d.filtro), d.filtro);
    ASSERT_EQ(c.dias.size(), 1u);
    std::vector<std::string> achados;
    for (const Achado& a : c.dias[0].achados) achados.push_back(Linha(a));
    EXPECT_EQ(achados, std::vector<std::string>{"cupom falta no banco coo 11: 18.9 | - [21 0 2.1 1 18.9]"});
    EXPECT_EQ(TextoDeNaoSomar(c.dias[0]), "");
    EXPECT_EQ(Texto(c.dias[0].SomaDosAchados()), Texto(c.dias[0].DiferencaDoFiltrar()));
}

// The shares of an adjustment, on their own: proportional to the cent below, the cents left one
// each to the largest first, the first of equal ones; a negative amount the same below zero;
// items of no value alike.
TEST(Confronto, PartesDoSubtotalPeloMaiorItemACentavos) {
    const struct {
        const char* valor;
        std::vector<const char*> valores;
        const char* partes;
    } casos[] = {
        {"1", {"10", "10"}, "0.5 0.5"},
        {"0.05", {"3", "7"}, "0.01 0.04"},
        {"0.1", {"3.33", "3.33", "3.33"}, "0.04 0.03 0.03"},
        {"0.02", {"1", "5", "5"}, "0 0.01 0.01"},
        {"-0.05", {"3", "7"}, "-0.01 -0.04"},
        {"0.03", {"0", "0"}, "0.02 0.01"},
        {"2.1", {"15", "5"}, "1.58 0.52"},
        {"0.07", {"2.5", "-1", "2.5"}, "0.04 0 0.03"},
    };
    for (const auto& c : casos) {
        std::vector<Currency> valores;
        for (const char* v : c.valores) valores.push_back(Moeda(v));
        std::string partes;
        for (const Currency& p : PartesDoSubtotal(Moeda(c.valor), valores))
            partes += (partes.empty() ? "" : " ") + Texto(p);
        EXPECT_EQ(partes, c.partes) << c.valor;
    }
}

}  // namespace
