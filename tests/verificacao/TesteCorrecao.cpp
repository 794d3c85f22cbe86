#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BancoDeTeste.h"
#include "Correcao.h"
#include "Detalhes.h"
#include "DiaDeCorrecao.h"
#include "Erro.h"
#include "FonteMariaDB.h"
#include "ManifestoDoDemo.h"
#include "Relatorio.h"
#include "TabelasNoBanco.h"
#include "TextosDaCorrecao.h"
#include "TextosDosDetalhes.h"

// "Corrigir" on the server: a usual price from the days before, the demo's two faulty days, two
// correctors of one printer-day at once, data changed under a plan, and a table without a key.
// The plan's causes on small printer-days run on the in-memory source (tests/regras).

namespace {

using namespace std::chrono;

constexpr year_month_day kDia = kDiaDaCorrecao;

// The demo's day of the two wrong prices and the lost surcharge and discount, and its seeded changes.
const DiaDoDemo& DiaDasDiferencas() { return Manifesto().DoCaso("diferencas_em_tudo"); }
const AlteracaoNoDemo& Alterado(const std::string& coluna, bool cancelado = false) {
    for (const AlteracaoNoDemo& a : DiaDasDiferencas().alteracoes)
        if (a.coluna == coluna && a.cancelado == cancelado) return a;
    throw std::runtime_error("the demo changed no " + coluna);
}
std::string Dinheiro(std::int64_t centavos) { return TextoEmDuasCasas(centavos); }

class Correcao : public ::testing::Test {
protected:
    void SetUp() override { banco.CriarTabelas(); }

    FonteConectada& Fonte() {
        if (!fonte_) {
            fonte_ = std::make_unique<FonteConectada>(Servidor().Dados(banco.Nome()));
        }
        return *fonte_;
    }
    Resultado Verificar(const std::string& serie = "PX01", year_month_day dia = kDia,
                        Regra regra = Regra::Arredondamento) {
        Pedido p{{serie, dia}, regra, true};
        return ::Verificar(Fonte().fonte, p);
    }
    PlanoDeCorrecao Planejar(const std::string& serie = "PX01", year_month_day dia = kDia,
                             Regra regra = Regra::Arredondamento) {
        const TravaDoDia trava(Fonte().fonte, {serie, dia});
        return PlanejarCorrecao(Fonte().fonte, Verificar(serie, dia, regra));
    }
    // The printer-day of CarregarDia in the test's database `b`.
    static void Dia(BancoDeTeste& b, const std::vector<ItemVendido>& itens, int cupons) {
        FonteEmMemoria tabelas;
        CarregarDia(tabelas, itens, cupons);
        CarregarTabelas(b, tabelas);
    }

    BancoDeTeste banco;

private:
    std::unique_ptr<FonteConectada> fonte_;
};

// The demo's day of two wrong prices: both go back to their product's price and the row that was
// right (the first by quantity) is left alone; all five totals agree after it.
TEST_F(Correcao, DemonstracaoPrecosAltosVoltamAoHabitual) {
    BancoDeTeste demo;
    demo.CarregarDemo();
    FonteConectada f(Servidor().Dados(demo.Nome()));
    const DiaDoDemo& semeado = DiaDasDiferencas();
    const DiaDeEcf dia{semeado.serie, semeado.DataCivil()};
    PlanoDeCorrecao plano;
    {
        const TravaDoDia trava(f.fonte, dia);
        plano = PlanejarCorrecao(f.fonte, ::Verificar(f.fonte, Pedido{dia, Regra::Arredondamento}));
    }
    std::vector<std::string> precos;
    for (const Alteracao& a : plano.alteracoes)
        if (a.coluna == ColunaItem::valUn) precos.push_back(TextoDoId(a.idItem));
    // Exactly the prices the generator raised; the surcharge's row of the same product, at its
    // usual price, is left alone.
    std::vector<std::string> precosSemeados;
    for (const AlteracaoNoDemo& a : semeado.alteracoes)
        if (a.coluna == "valUn") precosSemeados.push_back(std::to_string(a.idItem));
    std::sort(precos.begin(), precos.end());
    std::sort(precosSemeados.begin(), precosSemeados.end());
    ASSERT_EQ(precos, precosSemeados) << Juntas(LinhasDaPrevisao(plano, PreverCorrecao(f.fonte, plano)));
    const AlteracaoNoDemo &acrescimo = Alterado("valAcrecimo"), &preco = Alterado("valUn");
    ASSERT_EQ(acrescimo.idProduto, preco.idProduto);
    for (const Alteracao& a : plano.alteracoes)
        EXPECT_FALSE(a.coluna == ColunaItem::valUn && a.motivo == MotivoDaAlteracao::Nenhum);
    // The plan makes the day agree: the seed's writes, which would lower the right price of item
    // 478, are not offered.
    const std::vector<std::string> semCausas = Escritas(plano.semCausas);
    EXPECT_NE(std::find(semCausas.begin(), semCausas.end(), "478:valUn:3.79->2.89"), semCausas.end());
    EXPECT_FALSE(TemEscolhaForcada(plano));
    AplicarCorrecao(f.fonte, plano);
    EXPECT_TRUE(::Verificar(f.fonte, Pedido{dia, Regra::Arredondamento}).TodosIguais());
    for (const int id : {acrescimo.idItem, preco.idItem})
        EXPECT_EQ(demo.Valor("SELECT valUn FROM itens WHERE idItem = " + std::to_string(id)),
                  TextoEmDuasCasas(preco.impressora, '.') + "00");
}

// A product with too few rows on the day takes its usual price from the printer's days before: the
// documents up to the day's first COO, from its last reduction older than 31 days on.
TEST_F(Correcao, PrecoHabitualDosDiasAnteriores) {
    Dia(banco, Base({{2, 900, "1", "4", "0", "0", 'N', {"4.4"}}}), 5);
    std::string anteriores =
        "INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov) VALUES ";
    std::string itens =
        "INSERT INTO itens (idItem, idMovimentacao, idProduto, qtde, valUn, subTotal, cancelado) VALUES ";
    for (int i = 0; i < 4; ++i) {
        anteriores += std::string(i ? ", " : "") + "(" + std::to_string(100 + i) + ", 'CF', 'PX01', " +
                      std::to_string(5 + i) + ", " + std::to_string(90 + i) + ", 'E')";
        itens += std::string(i ? ", " : "") + "(" + std::to_string(100 + i) + ", " + std::to_string(100 + i) +
                 ", 900, 1, 4, 4, 'N')";
    }
    banco.Executar(anteriores + ";" + itens);
    const PlanoDeCorrecao plano = Planejar();
    EXPECT_EQ(Escritas(plano.alteracoes), std::vector<std::string>{"7:valUn:4.40->4.00"});
    EXPECT_EQ(Juntas(CausasEmTexto(plano)),
              "Item 7: 4,4 → 4, o preço habitual do produto 900 (4 itens dos 31 dias anteriores).\n");

    // Older than 31 days, the same rows are no reference: the first qualifying row takes it.
    banco.Executar(
        "UPDATE reducoes SET dtMovimento = '2016-12-01' WHERE idReducao = 1;"
        "INSERT INTO reducoes (idReducao, idEcf, numFabricacao, dtMovimento, CRZ, COO, gt, gtInicial) VALUES "
        "(3, 1, 'PX01', '2016-12-02', 0, 9, 0, 0)");
    EXPECT_EQ(Escritas(Planejar().alteracoes), std::vector<std::string>{"1:valUn:2.00->1.60"});
}

// "Detalhes…" names the rows off their product's price on the demo's day of the two wrong prices.
TEST_F(Correcao, DetalhesNomeiamPrecosForaDoPadrao) {
    BancoDeTeste demo;
    demo.CarregarDemo();
    FonteConectada f(Servidor().Dados(demo.Nome()));
    const DiaDoDemo& semeado = DiaDasDiferencas();
    const Detalhes d =
        ExplicarDia(f.fonte, ::Verificar(f.fonte, Pedido{{semeado.serie, semeado.DataCivil()}, Regra::Arredondamento}));
    // The generator's two prices: a sold item's and a cancelled one's, both of one product.
    const AlteracaoNoDemo &vendido = Alterado("valUn"), &cancelado = Alterado("valUn", true);
    const auto preco = [](const AlteracaoNoDemo& a) {
        return "item " + std::to_string(a.idItem) + ", CCF " + std::to_string(a.ccf) + ", COO " +
               std::to_string(a.coo) + (a.cancelado ? " (cancelado)" : "") + ", produto " +
               std::to_string(a.idProduto) + ": " + TextoDaJanela(a.banco) + ", habitual " +
               TextoDaJanela(a.impressora) + " (8 outros itens do dia)";
    };
    ASSERT_EQ(d.precos.size(), 2u);
    EXPECT_EQ(TextoDoPreco(d.precos[0]), preco(vendido));
    EXPECT_EQ(TextoDoPreco(d.precos[1]), preco(cancelado));
    // Each total's difference read as the two prices and the lost surcharge and discount, with
    // amounts that add up to it; which rows lost those two, only the printer's file tells.
    const auto pelo = [](const AlteracaoNoDemo& a) {
        return "o item " + std::to_string(a.idItem) + " do cupom CCF " + std::to_string(a.ccf) +
               " pelo preço habitual do produto " + std::to_string(a.idProduto) + " (" + Dinheiro(a.impressora) +
               " em vez de " + Dinheiro(a.banco) + ")";
    };
    const std::string pv = pelo(vendido), pc = pelo(cancelado);
    const std::string sv = Dinheiro(vendido.impressora - vendido.banco),
                      sc = Dinheiro(cancelado.impressora - cancelado.banco);
    const std::int64_t acrescimo = Alterado("valAcrecimo").impressora - Alterado("valAcrecimo").banco,
                       desconto = Alterado("valDesconto").impressora - Alterado("valDesconto").banco;
    const std::string a = Dinheiro(acrescimo), de = Dinheiro(desconto);
    const CincoTotais& dif = semeado.NaRegra().diferencas;
    EXPECT_EQ(
        LeiturasEmTexto(d),
        (std::vector<std::string>{
            "VB: faltam " + Dinheiro(dif[0]) + " nos itens. O" + pv.substr(1) + " soma " + sv + ", " + pc + " soma " +
                sc + " e um acréscimo de " + a + " que falta nos itens soma " + a + ": juntos somam " +
                Dinheiro(dif[0]) + ", e com eles VB confere.",
            "Cancelamentos: sobram " + Dinheiro(-dif[1]) + " nos itens. O" + pc.substr(1) + " soma " + sc +
                ": com ele, Cancelamentos confere.",
            "Descontos: faltam " + Dinheiro(dif[2]) + " nos itens. Um desconto de " + de +
                " que falta nos itens soma " + de + ": com ele, Descontos confere.",
            "Acréscimos: faltam " + Dinheiro(dif[3]) + " nos itens. Um acréscimo de " + a +
                " que falta nos itens soma " + a + ": com ele, Acréscimos confere.",
            "Líquido: sobram " + Dinheiro(-dif[4]) + " nos itens. O" + pv.substr(1) + " soma " + sv +
                ", um acréscimo de " + a + " que falta nos itens soma " + a + " e um desconto de " + de +
                " que falta nos itens soma " + Dinheiro(-desconto) + ": juntos somam " + Dinheiro(dif[4]) +
                ", e com eles Líquido confere.",
            "De que itens são o desconto e o acréscimo acima, os dados não dizem: confronte com o arquivo da impressora."}));
    EXPECT_NE(DetalhesEmTexto(d).find("Preços fora do padrão\n  item " + std::to_string(vendido.idItem)),
              std::string::npos);
}

// The demo's day of two lost coupons: no price takes their sales; on purpose, the seed's write.
TEST_F(Correcao, DemonstracaoCuponsPerdidosNaoViramPreco) {
    BancoDeTeste demo;
    demo.CarregarDemo();
    FonteConectada f(Servidor().Dados(demo.Nome()));
    const DiaDoDemo& semeado = Manifesto().DoCaso("cupons_faltando");
    const DiaDeEcf dia{semeado.serie, semeado.DataCivil()};
    const TravaDoDia trava(f.fonte, dia);
    const PlanoDeCorrecao plano = PlanejarCorrecao(f.fonte, ::Verificar(f.fonte, Pedido{dia, Regra::Truncamento}));
    EXPECT_TRUE(plano.alteracoes.empty());
    const std::string texto = Juntas(CausasEmTexto(plano));
    const std::vector<int> ccfs = semeado.CcfsFaltando();
    ASSERT_EQ(ccfs.size(), 2u);
    const std::int64_t vb = semeado.NaRegra().diferencas[0];
    EXPECT_NE(texto.find("VB: " + Dinheiro(vb) + " são dos cupons CCF " + std::to_string(ccfs[0]) + " e " +
                         std::to_string(ccfs[1]) + ", que faltam na base; a correção não recria cupons."),
              std::string::npos)
        << texto;
    // Forced, the whole of VB goes into the first row that qualifies, item 538 at 29,90.
    EXPECT_EQ(Escritas(Forcado(plano).alteracoes),
              std::vector<std::string>{"538:valUn:29.90->" + TextoEmDuasCasas(2990 + vb, '.')});
}

// The decimals of the columns a plan writes are the database's own: 0,01 over 0,4 kg is 0,025 a
// kilo, which a valUn of four decimals holds and one of two would round to 0,03.
TEST_F(Correcao, CasasDaColunaDoBanco) {
    FonteEmMemoria tabelas;
    const DiaDeEcf dia{"PX01", kDia};
    const int reducao = tabelas.AdicionarReducao(dia.serie, dia.dia, 1, 49, Currency());
    tabelas.AdicionarDocumento({1, "CF", dia.serie, 1, 1, "E", dia.dia});
    tabelas.AdicionarItem(1, Moeda("0.4"), Moeda("10"));
    tabelas.DefinirTotais(reducao, Currency(), Currency(), Currency(), Moeda("4.01"));
    CarregarTabelas(banco, tabelas);
    const struct {
        const char* tipo;
        std::optional<int> casas;
        std::vector<std::string> escritas;
    } casos[] = {{"DECIMAL(12,4)", 4, {"1:valUn:10.00->10.025"}},
                 {"DECIMAL(12,2)", 2, {}},
                 {"DECIMAL(14,6)", 6, {"1:valUn:10.00->10.025"}},
                 {"DOUBLE", std::nullopt, {"1:valUn:10.00->10.025"}}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo);
        banco.Executar(std::string("ALTER TABLE itens MODIFY valUn ") + c.tipo);
        EXPECT_EQ(Fonte().fonte.CasasDaColuna(ColunaItem::valUn), c.casas);
        EXPECT_EQ(Fonte().fonte.CasasDaColuna(ColunaItem::valDesconto), 2);
        const PlanoDeCorrecao plano = Planejar();
        EXPECT_EQ(Escritas(plano.alteracoes), c.escritas);
        EXPECT_EQ(plano.recusa, c.escritas.empty() ? RecusaDoPlano::PrecoInexato : RecusaDoPlano::Nenhuma)
            << TextoDaRecusa(plano);
    }
}

// Two correctors of one printer-day: the second waits for the first, then finds the data changed
// and writes nothing; the day ends corrected once.
TEST_F(Correcao, DoisCorretoresAoMesmoTempoSoUmGrava) {
    Dia(banco, ComPrecoAlto(), 5);
    auto corrigir = [&](std::promise<void>* verificou, std::shared_future<void> seguir) -> std::string {
        FonteConectada f(Servidor().Dados(banco.Nome()));
        const Resultado r = ::Verificar(f.fonte, Pedido{{"PX01", kDia}, Regra::Arredondamento});
        verificou->set_value();
        seguir.wait();
        try {
            const TravaDoDia trava(f.fonte, {"PX01", kDia});
            AplicarCorrecao(f.fonte, PlanejarCorrecao(f.fonte, r));
            return "aplicou";
        } catch (const Erro& e) {
            return e.Texto();
        }
    };
    std::promise<void> a, b, juntos;
    std::shared_future<void> seguir = juntos.get_future().share();
    auto primeiro = std::async(std::launch::async, corrigir, &a, seguir);
    auto segundo = std::async(std::launch::async, corrigir, &b, seguir);
    a.get_future().wait();
    b.get_future().wait();
    juntos.set_value();
    std::vector<std::string> fins{primeiro.get(), segundo.get()};
    std::sort(fins.begin(), fins.end());
    EXPECT_EQ(fins, (std::vector<std::string>{kDadosMudaram, "aplicou"}));
    EXPECT_EQ(banco.Linhas("SELECT idItem, valUn FROM itens WHERE idProduto = 500 ORDER BY idItem"),
              (std::vector<std::string>{"1|2.0000", "2|2.0000", "3|2.0000", "4|2.0000", "5|2.0000"}));
    EXPECT_TRUE(Verificar().TodosIguais());
}

// A writer that takes no lock (an older version, another tool) changes the day between the plan
// and its writes: the locked read again before the first write rolls everything back.
TEST_F(Correcao, DadosMudadosEntreOPlanoEAEscritaNaoGravamNada) {
    Dia(banco, ComPrecoAlto(), 5);
    const PlanoDeCorrecao plano = Planejar();
    ASSERT_FALSE(plano.alteracoes.empty());
    // The plan carries the mark of the rows it was read from, which the write compares.
    EXPECT_EQ(plano.marca, Fonte().fonte.MarcaDosDados("PX01", plano.faixa));
    banco.Executar("UPDATE itens SET valUn = 2.25 WHERE idItem = 2");
    try {
        AplicarCorrecao(Fonte().fonte, plano);
        FAIL() << "applied over changed data";
    } catch (const Erro& e) {
        EXPECT_EQ(e.Texto(), kDadosMudaram);
    }
    EXPECT_EQ(banco.Valor("SELECT valUn FROM itens WHERE idItem = 4"), "2.5000");
}

// A corrector that finds the printer-day's lock held waits, then refuses.
TEST_F(Correcao, TravaDeOutroCorretorRecusaDepoisDaEspera) {
    Dia(banco, Base({}), 5);
    FonteConectada outro(Servidor().Dados(banco.Nome()));
    const TravaDoDia dele(outro.fonte, {"PX01", kDia});
    try {
        const TravaDoDia minha(Fonte().fonte, {"PX01", kDia}, 1);
        FAIL() << "two correctors held one printer-day";
    } catch (const Erro& e) {
        EXPECT_EQ(e.Texto(), kOutraCorrecao);
    }
    // Another day of the same printer is free.
    EXPECT_NO_THROW(TravaDoDia(Fonte().fonte, {"PX01", year(2017) / January / day(14)}, 1));
}

// A table without a key: equal rows take one write; rows that differ are refused, truly named.
TEST_F(Correcao, ItensSemChavePrimaria) {
    for (const bool iguais : {true, false}) {
        SCOPED_TRACE(iguais ? "equal rows" : "rows that differ");
        BancoDeTeste b;
        b.CriarTabelas();
        Dia(b, std::vector<ItemVendido>{{1, 500, "1", "2"}, {2, 600, "1", "3", "0", "0", 'N', {"3.5"}}}, 2);
        b.Executar("ALTER TABLE itens MODIFY idItem INT NOT NULL, DROP PRIMARY KEY");
        // The row the seed writes (item 1) twice in the table.
        b.Executar(std::string("INSERT INTO itens (idItem, idMovimentacao, idProduto, qtde, valUn, valAcrecimo, "
                               "valDesconto, subTotal, cancelado) VALUES (1, 1, 500, 1, 2, 0, 0, 0, '") +
                   (iguais ? "N" : "S") + "')");
        // The copy counts in the totals too: the reduction follows it, so that only item 2 differs.
        FonteConectada f(Servidor().Dados(b.Nome()));
        const DiaDeEcf dia{"PX01", kDia};
        b.Executar("UPDATE reducoes SET gt = gt + 2 WHERE idReducao = 2");
        if (!iguais)
            b.Executar("UPDATE totalizadores SET valor = valor + 2 WHERE idReducao = 2 AND codTotalizador = 'Can-T'");
        const TravaDoDia trava(f.fonte, dia);
        const PlanoDeCorrecao plano =
            PlanejarCorrecao(f.fonte, ::Verificar(f.fonte, Pedido{dia, Regra::Arredondamento}));
        ASSERT_FALSE(plano.alteracoes.empty());
        ASSERT_EQ(TextoDoId(plano.alteracoes.front().idItem), "1");
        const std::string avisos = Juntas(AvisosDaPrevisao(plano, PreverCorrecao(f.fonte, plano)));
        if (iguais) {
            EXPECT_NE(avisos.find("O item 1 tem 2 linhas iguais na tabela itens"), std::string::npos) << avisos;
            AplicarCorrecao(f.fonte, plano);
            EXPECT_EQ(b.Linhas("SELECT valUn FROM itens WHERE idItem = 1 ORDER BY valUn"),
                      (std::vector<std::string>{"1.5000", "2.0000"}));
        } else {
            EXPECT_NE(avisos.find("O item 1 não é único na tabela itens, que não tem chave primária"),
                      std::string::npos)
                << avisos;
            const auto antes = b.Linhas("SELECT * FROM itens ORDER BY idItem, cancelado");
            try {
                AplicarCorrecao(f.fonte, plano);
                FAIL() << "wrote a row that is not unique";
            } catch (const Erro& e) {
                EXPECT_EQ(e.Texto(),
                          "O item 1 não é único na tabela itens, que não tem chave primária: nada foi gravado");
            }
            EXPECT_EQ(b.Linhas("SELECT * FROM itens ORDER BY idItem, cancelado"), antes);
        }
    }
}

}  // namespace
