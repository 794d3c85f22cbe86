#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Correcao.h"
#include "FonteEmMemoria.h"
#include "Periodo.h"
#include "Relatorio.h"
#include "Separador.h"
#include "Verificacao.h"

// The rules of the verification, the correction and the period on the tests' in-memory source:
// no server, tables of the test's own rows.

namespace {

using namespace std::chrono;

constexpr year_month_day Dia(unsigned d) { return year(2017) / January / day(d); }
constexpr Currency Centavos(long long c) { return Currency::FromCount(c * 100); }

// One printer's first reduction (COO 50): the day's coupons are those numbered 0 to 49.
class Corrigir : public ::testing::Test {
protected:
    void Cupom(int id, std::optional<std::string> stMov) {
        fonte.AdicionarDocumento({id, "CF", "BE01", id, id, stMov, Dia(13)});
    }

    // "Filtrar", a reduction that differs from what it computed by the amounts given, "Filtrar"
    // again and "Corrigir", as the window runs them; with `mesmoAssim`, the seed's writes of
    // "Corrigir mesmo assim" instead. Gives whether all five totals agree after it.
    bool CorrigirDiferencas(Currency canc, Currency desc, Currency acres, Currency liquido, bool mesmoAssim) {
        const Pedido pedido{{"BE01", Dia(13)}, Regra::Arredondamento, false};
        Resultado r = Verificar(fonte, pedido);
        fonte.DefinirTotais(reducao, r.totaisItens[kCanc] + canc, r.totaisItens[kDesc] + desc,
                            r.totaisItens[kAcres] + acres, r.totaisItens[kLiquido] + liquido);
        r = Verificar(fonte, pedido);
        const PlanoDeCorrecao plano = PlanejarCorrecao(fonte, r);
        AplicarCorrecao(fonte, mesmoAssim ? Forcado(plano) : plano);
        return Verificar(fonte, pedido).TodosIguais();
    }

    FonteEmMemoria fonte;
    const int reducao = fonte.AdicionarReducao("BE01", Dia(13), 1, 49, Currency());
};

struct Qualificacao {
    const char* nome;
    int correcao;  // 0 cancellations, 1 discounts, 2 surcharges, 3 net sales
    std::optional<std::string> cancelado;
    std::string stMov;
    const char* desconto;  // valDesconto and valAcrecimo of the item
    bool escrita;          // by the seed's rule
    // The plan's writes: valUn, valAcrecimo and valDesconto after it, or nothing where it writes
    // none; what it writes makes the day agree.
    std::optional<std::array<const char*, 3>> normal;
};

class CorrigirQualificacao : public Corrigir, public ::testing::WithParamInterface<Qualificacao> {};

// Which row takes each correction, by the item's cancel flag, its coupon's state and its column:
// by the seed's rule ("Corrigir mesmo assim"), and by the plan, which also writes the unit price
// that keeps net sales and gross sales agreeing.
TEST_P(CorrigirQualificacao, LinhaRecebeOuNao) {
    const Qualificacao& q = GetParam();
    for (const bool mesmoAssim : {true, false}) {
        SCOPED_TRACE(mesmoAssim ? "Corrigir mesmo assim" : "Corrigir");
        fonte.movimentacao.clear();
        fonte.itens.clear();
        Cupom(1, q.stMov);
        fonte.AdicionarItem({1, 1, Moeda("1"), Moeda("5"), Moeda(q.desconto), Moeda(q.desconto), Moeda("5"),
                             q.cancelado});
        Currency d[4] = {};
        d[q.correcao] = Centavos(10);
        const bool confere = CorrigirDiferencas(d[0], d[1], d[2], d[3], mesmoAssim);
        // valUn, valAcrecimo, valDesconto after the correction when the row takes it.
        const char* escrito[][3] = {{"5.1", "1", "1"}, {"5", "1", "1.1"}, {"5", "1.1", "1"}, {"5.1", "1", "1"}};
        const std::array<const char*, 3> nada{"5", q.desconto, q.desconto};
        const std::array<const char*, 3> esperado =
            mesmoAssim ? (q.escrita ? std::array<const char*, 3>{escrito[q.correcao][0], escrito[q.correcao][1],
                                                                 escrito[q.correcao][2]}
                                    : nada)
                       : q.normal.value_or(nada);
        const LinhaItem& i = fonte.Item(1);
        EXPECT_EQ(i.valUn, Moeda(esperado[0]));
        EXPECT_EQ(i.valAcrecimo, Moeda(esperado[1]));
        EXPECT_EQ(i.valDesconto, Moeda(esperado[2]));
        EXPECT_EQ(i.subTotal, Moeda("5"));
        if (!mesmoAssim) {
            EXPECT_EQ(confere, q.normal.has_value());
        }
    }
}

using Escrito = std::array<const char*, 3>;
INSTANTIATE_TEST_SUITE_P(
    Regras, CorrigirQualificacao,
    ::testing::Values(Qualificacao{"cancelado_S", 0, "S", "E", "1", true, Escrito{"5.1", "1", "1"}},
                      Qualificacao{"valido_em_venda", 0, "N", "E", "1", false, {}},
                      Qualificacao{"valido_em_cupom_cancelado", 0, "N", "C", "1", true, Escrito{"5.1", "1", "1"}},
                      // Neither S nor N: no lookup happened yet in the seed's run, and an empty status is not
                      // "E"; the plan goes by the coupon's own status, under which the row counts in no total.
                      Qualificacao{"nulo_sem_consulta", 0, std::nullopt, "E", "1", true, {}},
                      Qualificacao{"outro_texto_sem_consulta", 0, "x", "E", "1", true, {}},
                      // The reduction's net sales stay: the plan's unit price brings back what its discount takes.
                      Qualificacao{"desconto_valido", 1, "N", "E", "1", true, Escrito{"5.1", "1", "1.1"}},
                      Qualificacao{"desconto_zero", 1, "N", "E", "0", false, {}},
                      Qualificacao{"desconto_cancelado", 1, "S", "E", "1", false, {}},
                      Qualificacao{"desconto_cupom_cancelado", 1, "N", "C", "1", false, {}},
                      Qualificacao{"desconto_minusculo", 1, "n", "E", "1", false, {}},
                      Qualificacao{"desconto_nulo_no_item", 1, std::nullopt, "E", "1", false, {}},
                      // And takes back what its surcharge adds.
                      Qualificacao{"acrescimo_valido", 2, "N", "E", "1", true, Escrito{"4.9", "1.1", "1"}},
                      Qualificacao{"acrescimo_cupom_cancelado", 2, "N", "C", "1", false, {}},
                      Qualificacao{"liquido_valido", 3, "N", "E", "1", true, Escrito{"5.1", "1", "1"}},
                      Qualificacao{"liquido_cancelado", 3, "S", "E", "1", false, {}},
                      Qualificacao{"liquido_cupom_cancelado", 3, "N", "C", "1", false, {}},
                      Qualificacao{"liquido_outro_texto", 3, "x", "E", "1", false, {}}),
    [](const ::testing::TestParamInfo<Qualificacao>& i) { return std::string(i.param.nome); });

// The preview's warning that the other rule agrees comes from the check's own pass, as "Filtrar"
// asks for it, and says what a check by the other rule says.
TEST_F(Corrigir, OutraRegraConfereDaMesmaPassagem) {
    Cupom(1, "E");
    fonte.AdicionarItem(1, Moeda("1"), Moeda("0.017"));  // 0,02 by Arredondamento, 0,01 by Truncamento
    fonte.AdicionarItem(1, Moeda("2"), Moeda("5"));
    for (const bool truncamentoConfere : {true, false}) {
        SCOPED_TRACE(truncamentoConfere);
        const Currency liquido = Moeda(truncamentoConfere ? "10.01" : "10.05");
        fonte.DefinirTotais(reducao, Currency(), Currency(), Currency(), liquido);
        Pedido pedido;
        pedido.dia = {"BE01", Dia(13)};
        pedido.outraRegra = pedido.outraRegraOpcional = true;
        const Resultado r = Verificar(fonte, pedido);
        ASSERT_TRUE(r.totaisOutraRegra);
        const PlanoDeCorrecao plano = PlanejarCorrecao(fonte, r);
        // Where the other rule agrees, nothing is written.
        EXPECT_EQ(plano.alteracoes.empty(), truncamentoConfere);
        EXPECT_EQ(plano.recusa == RecusaDoPlano::OutraRegra, truncamentoConfere);
        EXPECT_EQ(plano.outraRegraConfere, truncamentoConfere);
        EXPECT_EQ(PreverCorrecao(fonte, plano).outraRegraConfere, truncamentoConfere);
        EXPECT_EQ(Verificar(fonte, {{"BE01", Dia(13)}, Regra::Truncamento, false}).TodosIguais(), truncamentoConfere);
    }
}

// The two passes for missing coupon numbers: what each names, in the order they are told.
TEST(CuponsFaltando, NasDuasPassagens) {
    const struct {
        const char* nome;
        std::vector<std::pair<std::int64_t, bool>> cupons;  // CCF, and whether the coupon has items
        bool pedidos;
        std::vector<std::pair<PassoFaltando, std::int64_t>> faltando;
    } casos[] = {
        {"lacuna de dois",
         {{10, true}, {11, true}, {14, true}},
         true,
         {{PassoFaltando::Itens, 12}, {PassoFaltando::Cupons, 12}}},
        {"caixa desmarcada", {{10, true}, {11, true}, {14, true}}, false, {}},
        {"cupom sem itens", {{10, true}, {11, false}, {12, true}}, true, {{PassoFaltando::Itens, 11}}},
        {"sem lacuna", {{10, true}, {11, true}, {12, true}}, true, {}},
        {"depois de zero",
         {{0, true}, {3, true}, {4, true}, {6, true}},
         true,
         {{PassoFaltando::Itens, 5}, {PassoFaltando::Cupons, 5}}},
        {"numeros repetidos e menores",
         {{5, true}, {5, true}, {4, true}, {9, true}},
         true,
         {{PassoFaltando::Itens, 6}, {PassoFaltando::Cupons, 6}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        FonteEmMemoria fonte;
        // The previous reduction ends at COO 9 and the day's at 100: the range is 10 to 99.
        fonte.AdicionarReducao("BE01", Dia(12), 1, 8, Currency());
        fonte.AdicionarReducao("BE01", Dia(13), 2, 99, Currency());
        int nf = 10;
        for (const auto& [ccf, comItens] : c.cupons) {
            const int id = fonte.AdicionarDocumento({0, "CF", "BE01", nf++, ccf, "E", Dia(13)});
            if (comItens)
                for (const char* qtde : {"1", "2"}) fonte.AdicionarItem(id, Moeda(qtde), Moeda("1"));
        }
        struct Vigia : Observador {
            std::vector<std::pair<PassoFaltando, std::int64_t>> vistos;
            void CupomFaltando(PassoFaltando p, std::int64_t ccf) override { vistos.emplace_back(p, ccf); }
        } vigia;
        Resultado r;
        Verificar(fonte, {{"BE01", Dia(13)}, Regra::Arredondamento, c.pedidos}, r, vigia);
        EXPECT_EQ(vigia.vistos, c.faltando);
        std::vector<std::int64_t> itens, cupons;
        for (const auto& [passo, ccf] : c.faltando) (passo == PassoFaltando::Itens ? itens : cupons).push_back(ccf);
        EXPECT_EQ(r.faltandoItens, itens);
        EXPECT_EQ(r.faltandoCupons, cupons);
    }
}

// Under Automático, each day tells which rules agree, and the period names per printer the rule
// that agrees alone on most days: a day where both or neither agree does not count, a tie names none.
TEST(PeriodoAutomatico, RegraProvavelDeCadaImpressora) {
    FonteEmMemoria fonte;
    // One item a day; 0,017 is 0,02 by Arredondamento and 0,01 by Truncamento.
    auto dia = [&](const std::string& serie, unsigned d, const char* item, const char* vendaBruta) {
        const int coo = static_cast<int>(d) * 10;
        const int idEcf = serie == "AR01" ? 1 : 2;
        fonte.AdicionarReducao(serie, Dia(d), static_cast<int>(d), coo + 9, Moeda(vendaBruta), {}, {}, {}, idEcf);
        const int id = fonte.AdicionarDocumento({0, "CF", serie, coo + 1, d, "E", Dia(d)});
        fonte.AdicionarItem(id, Moeda("1"), Moeda(item));
    };
    // AR01: two days only Arredondamento, one only Truncamento, one both, one neither.
    dia("AR01", 2, "0.017", "0.02");
    dia("AR01", 3, "0.017", "0.02");
    dia("AR01", 4, "0.017", "0.01");
    dia("AR01", 5, "0.01", "0.01");
    dia("AR01", 6, "0.017", "5");
    // TR01: one day each: a tie.
    dia("TR01", 2, "0.017", "0.02");
    dia("TR01", 3, "0.017", "0.01");
    const PedidoDePeriodo pedido{Dia(1), Dia(31), {}, ModoIat::Automatico, false};
    ResumoDoPeriodo resumo;
    std::vector<std::string> dias;
    VerificarPeriodo(fonte, pedido, [&](const DiaDoPeriodo& d, int, int) {
        resumo.Contar(d);
        dias.push_back(d.dia.serie + " " + std::to_string(static_cast<unsigned>(d.dia.dia.day())) + " " +
                       (d.automatico ? NomeDaRegraEncontrada(*d.automatico) : "-") + " " +
                       NomeDaRegra(d.resultado.regra) + (d.resultado.TodosIguais() ? " confere" : " diverge"));
    });
    EXPECT_EQ(dias, (std::vector<std::string>{
                        "AR01 2 Arredondamento Arredondamento confere", "AR01 3 Arredondamento Arredondamento confere",
                        "AR01 4 Truncamento Truncamento confere", "AR01 5 ambas Arredondamento confere",
                        "AR01 6 nenhuma Arredondamento diverge", "TR01 2 Arredondamento Arredondamento confere",
                        "TR01 3 Truncamento Truncamento confere"}));
    EXPECT_EQ(resumo.conferem, 6);
    EXPECT_EQ(resumo.divergem, 1);
    const auto regras = resumo.RegrasProvaveis();
    EXPECT_EQ(regras.at("AR01"), Regra::Arredondamento);
    EXPECT_EQ(regras.at("TR01"), std::nullopt);
}

// The verdict of each pair of totals at the cent's edges and beyond, the same whatever the decimal
// separator is when it is asked.
TEST(Comparar, PeloValorNasBordasDoCentavo) {
    const struct {
        std::int64_t reducao, itens;  // counts of ten-thousandths
        Veredito veredito;
    } casos[] = {
        {0, 0, Veredito::Igual},
        {100, 100, Veredito::Igual},
        {-100, -100, Veredito::Igual},
        {100, 101, Veredito::Maior},
        {100, 99, Veredito::Menor},
        {100, 200, Veredito::Maior},
        {0, -100, Veredito::Menor},
        {-100, 0, Veredito::Maior},
        {0, 1, Veredito::Maior},
        {1, 0, Veredito::Menor},
        {50, 49, Veredito::Menor},
        {123456789, 123456789, Veredito::Igual},
        {123456789, 123456700, Veredito::Menor},
        {999999999999900, 999999999999900, Veredito::Igual},
        {999999999999900, 1000000000000000, Veredito::Maior},
        {INT64_MIN, INT64_MIN, Veredito::Igual},
        {INT64_MAX, INT64_MIN, Veredito::Menor},
        {INT64_MIN, INT64_MAX, Veredito::Maior},
    };
    for (const char separador : {',', '.'}) {
        SetDecimalSeparator(separador);
        for (const auto& c : casos)
            EXPECT_EQ(Comparar(Currency::FromCount(c.reducao), Currency::FromCount(c.itens)), c.veredito)
                << c.reducao << " " << c.itens << " " << separador;
    }
}

}  // namespace
