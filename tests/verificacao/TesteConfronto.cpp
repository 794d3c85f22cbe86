#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BancoDeTeste.h"
#include "Confronto.h"
#include "FonteEmMemoria.h"
#include "Registro.h"
#include "TabelasNoBanco.h"

// The confrontation of the database with the printer's file, on small printer-days of the
// in-memory source: one per kind of finding, each with the amounts it moves in the five totals.

namespace {

using namespace std::chrono;

constexpr year_month_day Dia(unsigned d) { return year(2017) / January / day(d); }
const std::string kSerie = "BE01";

// Money as the tables write it: "-0.3" for -0,30.
std::string Texto(Currency c) {
    const std::int64_t n = c.Count();
    const std::int64_t m = n < 0 ? -n : n;
    std::string t = std::to_string(m / 10000);
    std::int64_t f = m % 10000;
    if (f) {
        std::string d = std::to_string(f + 10000).substr(1);
        while (d.back() == '0') d.pop_back();
        t += "." + d;
    }
    return (n < 0 ? "-" : "") + t;
}
std::string Texto(const std::optional<Currency>& c) { return c ? Texto(*c) : "-"; }
std::string Texto(const Totais& t) {
    std::string s;
    for (int k = 0; k < kTotais; ++k) s += (k ? " " : "") + Texto(t[k]);
    return s;
}

// A finding as one line: kind, COO/item, file value, database value, and its five amounts.
std::string Linha(const Achado& a) {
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
    int doc11 = 0, doc12 = 0;
    int item11a = 0, item11b = 0, item12a = 0, item12b = 0;
    int reducao = 0;

    Caso() {
        banco.AdicionarReducao(kSerie, Dia(12), 4, 9, Moeda("10"));
        reducao = banco.AdicionarReducao(kSerie, Dia(13), 5, 19, Moeda("37.49"), Moeda("7"), Moeda("0.5"), Moeda("0"));
        doc11 = banco.AdicionarDocumento({0, "CF", kSerie, 11, 1, "E", Dia(13), Moeda("25")});
        doc12 = banco.AdicionarDocumento({0, "CF", kSerie, 12, 2, "E", Dia(13), Moeda("4.99")});
        item11a = banco.AdicionarItem({0, doc11, Moeda("2"), Moeda("10"), Moeda("0"), Moeda("0"), Moeda("20"), "N", 1, 1});
        item11b = banco.AdicionarItem({0, doc11, Moeda("1"), Moeda("5.5"), Moeda("0"), Moeda("0.5"), Moeda("5.5"), "N", 2, 2});
        item12a = banco.AdicionarItem({0, doc12, Moeda("1.25"), Moeda("3.99"), Moeda("0"), Moeda("0"), Moeda("4.99"), "N", 3, 1});
        item12b = banco.AdicionarItem({0, doc12, Moeda("1"), Moeda("7"), Moeda("0"), Moeda("0"), Moeda("7"), "S", 4, 2});

        arquivo.identificacao.numeroFabricacao = kSerie;
        DiaEcf& d = arquivo.dias.emplace_back();
        d.reducao.crz = 5;
        d.reducao.coo = 20;
        d.reducao.dataMovimento = Dia(13);
        d.reducao.vendaBruta = Moeda("37.49");
        d.cooReducaoAnterior = 10;
        for (const auto& [codigo, valor] : {std::pair<const char*, const char*>{"01T1800", "29.99"},
                                            {"AT", "0"}, {"Can-T", "7"}, {"DT", "0.5"}})
            d.totalizadores.push_back({1, 5, codigo, Moeda(valor)});
        d.documentos.cupons.push_back(Cupom(11, 1, "25", {Item(11, 1, 1, {2000, 3}, {1000, 2}, "0", 'N'),
                                                          Item(11, 1, 2, {1000, 3}, {550, 2}, "0.5", 'N')}));
        d.documentos.cupons.push_back(Cupom(12, 2, "4.99", {Item(12, 2, 1, {1250, 3}, {399, 2}, "0", 'N'),
                                                            Item(12, 2, 2, {1000, 3}, {700, 2}, "0", 'S')}));
    }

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
    void ApagarDocumento(int id) {
        std::erase_if(banco.itens, [&](const LinhaItem& i) { return i.idMovimentacao == id; });
        std::erase_if(banco.movimentacao, [&](const LinhaMovimentacao& m) { return m.idMovimentacao == id; });
    }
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
         {"redução falta no arquivo: - | - [0 0 0 0 0]"}, false},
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
         {EsquemaMinimo() ? "cupom falta no arquivo coo 13: - | - [-2 0 0 0 -2]" : "cupom falta no arquivo coo 13: - | 2 [-2 0 0 0 -2]"}},
        {"another coupon number", [](Caso& c) { c.Documento(c.doc12).CCF = 7; }, {"CCF do cupom coo 12: 2 | 7 [0 0 0 0 0]"}},
        {"a coupon cancelled in the database only",
         [](Caso& c) { c.Documento(c.doc11).stMov = "C"; },
         {"cancelamento do cupom coo 11: 0 | 1 [0 -25.5 0.5 0 25]"}},
        {"the coupon's stored total, its items equal",
         [](Caso& c) { c.Documento(c.doc11).valTotal = Moeda("24"); },
         EsquemaMinimo() ? std::vector<std::string>{} : std::vector<std::string>{"total líquido do cupom coo 11: 25 | 24 [0 0 0 0 0]"}},
        {"an item lost",
         [](Caso& c) { std::erase_if(c.banco.itens, [&](const LinhaItem& i) { return i.idItem == c.item11b; }); },
         // Paired by their order, items of coupons of different counts name the coupon.
         {EsquemaMinimo() ? "número de itens coo 11: 2 | 1 [5.5 0 0.5 0 5]"
                          : "item falta no banco coo 11 item 2: - | - [5.5 0 0.5 0 5]"}},
        {"an item the printer never sold",
         [](Caso& c) { c.banco.AdicionarItem({0, c.doc11, Moeda("1"), Moeda("1"), Moeda("0"), Moeda("0"), Moeda("1"), "N", 6, 3}); },
         {EsquemaMinimo() ? "número de itens coo 11: 2 | 3 [-1 0 0 0 -1]"
                          : "item falta no arquivo coo 11 item 3: - | - [-1 0 0 0 -1]"}},
        {"a quantity", [](Caso& c) { c.banco.Item(c.item11a).qtde = Moeda("3"); },
         {"quantidade coo 11 item 1: 2 | 3 [-10 0 0 0 -10]"}},
        {"a unit price, by the printer's rounding",
         [](Caso& c) { c.banco.Item(c.item12a).valUn = Moeda("4"); },
         {"valor unitário coo 12 item 1: 3.99 | 4 [-0.01 0 0 0 -0.01]"}},
        {"a discount lost", [](Caso& c) { c.banco.Item(c.item11b).valDesconto = Moeda("0"); },
         {"desconto coo 11 item 2: 0.5 | 0 [0 0 0.5 0 -0.5]"}},
        {"a surcharge the printer never added", [](Caso& c) { c.banco.Item(c.item11a).valAcrecimo = Moeda("1"); },
         {"acréscimo coo 11 item 1: 0 | 1 [-1 0 0 -1 -1]"}},
        {"an item's cancellation", [](Caso& c) { c.banco.Item(c.item12b).cancelado = "N"; },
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
         {}, false},
    };
    for (const Esperado& e : casos) {
        SCOPED_TRACE(e.nome);
        Caso c;
        e.mudar(c);
        const Confronto r = Confrontar(c.banco, c.arquivo, c.filtro);
        EXPECT_EQ(r.serie, kSerie);
        std::vector<std::string> achados;
        for (const DiaConfrontado& d : r.dias)
            for (const Achado& a : d.achados) achados.push_back(Linha(a));
        EXPECT_EQ(achados, e.achados);
        EXPECT_EQ(r.Difere(), !e.achados.empty());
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
    EXPECT_EQ(d.naoSoma,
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
        escritas.push_back(a.idItem.ToString() + " " + NomeDaColuna(a.coluna) + " " + Texto(a.antigo) + " -> " +
                           Texto(a.novo) + " " + NomeDoTotal(a.total));
    // Without the items' numbers, the coupon that lost an item cannot pair the others: nothing of
    // it is written.
    std::vector<std::string> esperadas = {std::to_string(c.item11a) + " qtde 3 -> 2 Líquido",
                                          std::to_string(c.item11b) + " valDesconto 0 -> 0.5 Descontos"};
    if (!EsquemaMinimo()) esperadas.push_back(std::to_string(c.item12a) + " valUn 4 -> 3.99 Líquido");
    EXPECT_EQ(escritas, esperadas);
    EXPECT_EQ(plano.avisos,
              std::vector<std::string>{EsquemaMinimo() ? "O número de itens do cupom COO 12 (CCF 2) difere (arquivo 2, banco 1) "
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
    EXPECT_EQ(depois, std::vector<std::string>{EsquemaMinimo() ? "número de itens coo 12: 2 | 1 [6.99 7 0 0 -0.01]"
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
                for (const LinhaItem& i : c.banco.itens) l.push_back(std::to_string(i.idItem) + "|" + i.cancelado.value_or("NULL"));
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
                    escritas.push_back(a.idItem.ToString() + " " + NomeDaColuna(a.coluna) + " " + Texto(a.antigo) +
                                       " -> " + Texto(a.novo) + " " + NomeDoTotal(a.total));
                EXPECT_EQ(escritas, std::vector<std::string>{caso.escrita(c)});
                EXPECT_EQ(registro.plano.avisos, std::vector<std::string>{});
                const PrevisaoDeCorrecao previsao = PreverCorrecao(*fonte, registro.plano);
                EXPECT_EQ(Texto(previsao.depois), Texto(registro.plano.reducao));
                const std::vector<std::string> linhas = LinhasDaPrevisao(registro.plano, previsao);
                EXPECT_TRUE(std::any_of(linhas.begin(), linhas.end(), [&](const std::string& l) {
                    return l.find("cancelado") != std::string::npos && l.find(" " + de + " → " + para + " ") != std::string::npos;
                })) << ::testing::PrintToString(linhas);
                EXPECT_EQ(AplicarComRegistro(*fonte, pasta, destino, registro), "");
            }
            EXPECT_TRUE(Verificar(*fonte, Pedido{dia}).TodosIguais());
            EXPECT_TRUE(Confrontar(*fonte, c.arquivo, c.filtro).dias.at(0).achados.empty());
            std::vector<std::string> corrigidas = original;
            const std::string id = registro.plano.alteracoes.at(0).idItem.ToString();
            for (std::string& l : corrigidas)
                if (l.starts_with(id + "|")) l = id + "|" + para;
            EXPECT_EQ(bandeiras(), corrigidas);

            // The record holds the flag's texts, sealed, and is undone as a numeric one is.
            std::ifstream arquivo(pasta + "/" + registro.id + ".json");
            std::stringstream texto;
            texto << arquivo.rdbuf();
            for (const std::string& campo : {std::string("\"coluna\": \"cancelado\""), "\"antigo\": \"" + de + "\"",
                                             "\"novo\": \"" + para + "\"",
                                             "UPDATE itens SET cancelado = '" + de + "' WHERE idItem = " + id +
                                                 " AND cancelado = '" + para + "';"})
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
    std::vector<int> reducoes, cupons1, cupons2, itens1;

    Mes() {
        banco.AdicionarReducao(kSerie, Dia(12), 4, 9, Moeda("10"));
        arquivo.identificacao.numeroFabricacao = kSerie;
        for (int d = 0; d < 10; ++d) {
            const int base = 10 + 10 * d;
            const auto dia = Dia(static_cast<unsigned>(13 + d));
            reducoes.push_back(banco.AdicionarReducao(kSerie, dia, 5 + d, base + 9, Moeda("37.49"), Moeda("7"), Moeda("0.5"), Moeda("0")));
            cupons1.push_back(banco.AdicionarDocumento({0, "CF", kSerie, base + 1, 2 * d + 1, "E", dia, Moeda("25")}));
            cupons2.push_back(banco.AdicionarDocumento({0, "CF", kSerie, base + 2, 2 * d + 2, "E", dia, Moeda("4.99")}));
            itens1.push_back(banco.AdicionarItem({0, cupons1.back(), Moeda("2"), Moeda("10"), Moeda("0"), Moeda("0"), Moeda("20"), "N", 1, 1}));
            banco.AdicionarItem({0, cupons1.back(), Moeda("1"), Moeda("5.5"), Moeda("0"), Moeda("0.5"), Moeda("5.5"), "N", 2, 2});
            banco.AdicionarItem({0, cupons2.back(), Moeda("1.25"), Moeda("3.99"), Moeda("0"), Moeda("0"), Moeda("4.99"), "N", 3, 1});
            banco.AdicionarItem({0, cupons2.back(), Moeda("1"), Moeda("7"), Moeda("0"), Moeda("0"), Moeda("7"), "S", 4, 2});

            DiaEcf& e = arquivo.dias.emplace_back();
            e.reducao.crz = 5 + d;
            e.reducao.coo = base + 10;
            e.reducao.dataMovimento = dia;
            e.reducao.vendaBruta = Moeda("37.49");
            e.cooReducaoAnterior = base;
            for (const auto& [codigo, valor] : {std::pair<const char*, const char*>{"01T1800", "29.99"},
                                                {"AT", "0"}, {"Can-T", "7"}, {"DT", "0.5"}})
                e.totalizadores.push_back({1, 5 + d, codigo, Moeda(valor)});
            const int c1 = 2 * d + 1, c2 = 2 * d + 2;
            e.documentos.cupons.push_back(Caso::Cupom(base + 1, c1, "25", {Caso::Item(base + 1, c1, 1, {2000, 3}, {1000, 2}, "0", 'N'),
                                                                           Caso::Item(base + 1, c1, 2, {1000, 3}, {550, 2}, "0.5", 'N')}));
            e.documentos.cupons.push_back(Caso::Cupom(base + 2, c2, "4.99", {Caso::Item(base + 2, c2, 1, {1250, 3}, {399, 2}, "0", 'N'),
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
        l.push_back("CRZ " + std::to_string(d.crz) + " " + std::to_string(d.noArquivo) + std::to_string(d.noBanco) + " " +
                    std::to_string(d.faixaArquivo.cooInicial) + "-" + std::to_string(d.faixaArquivo.cooFinal) + " " +
                    std::to_string(d.faixaBanco.cooInicial) + "-" + std::to_string(d.faixaBanco.cooFinal) + " [" +
                    Texto(d.totaisBanco) + "] [" + Texto(d.itensBanco) + "] " + d.naoSoma);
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
    ASSERT_EQ(std::count_if(esperado.begin(), esperado.end(), [](const std::string& l) { return l.starts_with("CRZ "); }), 11);
    ASSERT_GE(esperado.size(), 11u + 9u);
    EXPECT_EQ(Linhas(Confrontar(uma.fonte, m.arquivo, m.filtro)), esperado);
    std::vector<int> avisos;
    const Confronto duas = Confrontar({&uma.fonte, &outra.fonte}, m.arquivo, m.filtro, std::nullopt, [&](int feitos, int total) {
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
