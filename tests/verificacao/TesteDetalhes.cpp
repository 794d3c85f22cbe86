#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "BancoDeTeste.h"
#include "Detalhes.h"
#include "Erro.h"
#include "FonteMariaDB.h"
#include "Separador.h"
#include "TZConnection.h"
#include "TZQuery.h"

// The details of a printer-day against a real server: seeded days where one fact is the cause of
// a difference, and the readings that must name exactly that fact and amount.

namespace {

using std::chrono::year;

constexpr Currency Centavos(long long c) { return Currency::FromCount(c * 100); }

// Three sold coupons, COO 10 to 12: VB 28,50, discounts 0,50, net 28,00. Item 9 is coupon 3's.
const char* const kDiaBase = R"(
INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, dtMovimento, numNF, CCF, stMov) VALUES
 (1, 'CF', 'BE01', '2017-01-13', 10, 1, 'E'), (2, 'CF', 'BE01', '2017-01-13', 11, 2, 'E'),
 (3, 'CF', 'BE01', '2017-01-13', 12, 3, 'E');
INSERT INTO itens (idItem, idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, subTotal, cancelado) VALUES
 (1, 1, 2, 10, 0, 0, 20, 'N'), (5, 2, 1, 5.5, 0, 0.5, 5, 'N'), (9, 3, 1, 3, 0, 0, 3, 'N'))";

class Detalhar : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecimalSeparator(',');
        banco.CriarTabelas();
    }

    // The previous reduction ends at COO 9 and the day's at 100: the range is 10 to 99.
    void Reducao(const std::string& bruto, const std::string& canc, const std::string& desc, const std::string& acres) {
        banco.Executar("INSERT INTO reducoes (idReducao, idEcf, numFabricacao, dtMovimento, CRZ, COO, gt, gtInicial) "
                       "VALUES (1, 1, 'BE01', '2017-01-12', 1, 9, 100, 0),"
                       " (2, 1, 'BE01', '2017-01-13', 2, 100, 100 + " + bruto + ", 100);"
                       "INSERT INTO totalizadores (idReducao, codTotalizador, valor) VALUES (2, 'Can-T', " + canc +
                       "), (2, 'DT', " + desc + "), (2, 'AT', " + acres + ")");
    }

    // "Filtrar" with both passes and both rules, then the details of what it found.
    Detalhes Explicar(Regra regra = Regra::Arredondamento) {
        Pedido p;
        p.dia = {"BE01", year(2017) / 1 / 13};
        p.regra = regra;
        p.cupons = true;
        p.outraRegra = true;
        resultado = Verificar(fonte, p);
        return ExplicarDia(fonte, resultado);
    }

    BancoDeTeste banco;
    FonteDoBanco servidor{banco};
    FonteMariaDB& fonte = servidor.fonte;
    Resultado resultado;
};

// The coupon table adds up to the check's item totals by both rules, and the passes are the check's.
void ConferirComAVerificacao(const Detalhes& d, const Resultado& r) {
    Totais soma{}, somaOutra{};
    for (const CupomDetalhado& c : d.cupons)
        for (int k = 0; k < kTotais; ++k) {
            soma[k] += c.totais[k];
            somaOutra[k] += c.totaisOutraRegra[k];
        }
    EXPECT_EQ(soma, r.totaisItens);
    ASSERT_TRUE(r.totaisOutraRegra);
    EXPECT_EQ(somaOutra, *r.totaisOutraRegra);
    EXPECT_EQ(d.totaisItens, r.totaisItens);
    EXPECT_EQ(d.faltandoItens, r.faltandoItens);
    EXPECT_EQ(d.faltandoCupons, r.faltandoCupons);
    EXPECT_FALSE(d.dadosMudaram);
}

TEST_F(Detalhar, CadaFatoComoCausaDaDiferenca) {
    const struct {
        const char* caso;
        const char* dados;  // after the base day
        const char* bruto;
        const char* canc;
        const char* desc;
        std::vector<std::string> leituras;
        std::vector<std::int64_t> citados;
    } casos[] = {
        {"everything agrees", "", "28.5", "0", "0.5", {"Todos os totais conferem em Arredondamento."}, {}},
        {"a document marked M counts as a cancelled one",
         "INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, dtMovimento, numNF, CCF, stMov) "
         "VALUES (4, 'CF', 'BE01', '2017-01-13', 13, 4, 'M');"
         "INSERT INTO itens (idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, subTotal, cancelado)"
         " VALUES (4, 1, 7, 0, 0, 7, 'N')",
         "35.5", "7", "0.5",
         {"VB: faltam 7,00 nos itens. O documento COO 13 (CCF 4), fora da seleção por estado M, soma 7,00: com ele, "
          "VB confere.",
          "Cancelamentos: faltam 7,00 nos itens. O documento COO 13 (CCF 4), fora da seleção por estado M, soma "
          "7,00: com ele, Cancelamentos confere."},
         {}},
        {"an invoice inside the range counts as a sale",
         "INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, dtMovimento, numNF, CCF, stMov) "
         "VALUES (4, 'NF', 'BE01', '2017-01-13', 13, NULL, 'E');"
         "INSERT INTO itens (idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, subTotal, cancelado)"
         " VALUES (4, 1, 7, 0, 0, 7, 'N')",
         "35.5", "0", "0.5",
         {"VB: faltam 7,00 nos itens. O documento COO 13, fora da seleção por tpNota NF, soma 7,00: com ele, VB "
          "confere.",
          "Líquido: faltam 7,00 nos itens. O documento COO 13, fora da seleção por tpNota NF, soma 7,00: com ele, "
          "Líquido confere."},
         {}},
        {"a document without state adds only to gross sales",
         "INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, dtMovimento, numNF, CCF, stMov) "
         "VALUES (4, 'CF', 'BE01', '2017-01-13', 13, 4, NULL);"
         "INSERT INTO itens (idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, subTotal, cancelado)"
         " VALUES (4, 1, 7, 0, 0, 7, 'N')",
         "35.5", "0", "0.5",
         {"VB: faltam 7,00 nos itens. O documento COO 13 (CCF 4), fora da seleção por estado nulo, soma 7,00: com "
          "ele, VB confere.",
          "Líquido: faltam 7,00 nos itens. Nenhuma causa encontrada nos dados para 7,00."},
         {}},
        {"a missing coupon", "UPDATE movimentacao SET CCF = 4 WHERE idMovimentacao = 3", "37.5", "0", "0.5",
         {"VB: faltam 9,00 nos itens. O cupom CCF 3 não está na base.",
          "Líquido: faltam 9,00 nos itens. O cupom CCF 3 não está na base."},
         {}},
        {"a coupon without items",
         "INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, dtMovimento, numNF, CCF, stMov) "
         "VALUES (4, 'CF', 'BE01', '2017-01-13', 13, 5, 'E'),"
         " (5, 'CF', 'BE01', '2017-01-13', 14, 4, 'E');"
         "INSERT INTO itens (idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, subTotal, cancelado)"
         " VALUES (4, 1, 2, 0, 0, 2, 'N')",
         "36.5", "0", "0.5",
         {"VB: faltam 6,00 nos itens. O cupom CCF 4 não tem itens.",
          "Líquido: faltam 6,00 nos itens. O cupom CCF 4 não tem itens."},
         {4}},
        {"a unit value that disagrees with the stored subtotal", "UPDATE itens SET valUn = 3.4 WHERE idItem = 9",
         "28.5", "0", "0.5",
         {"VB: sobram 0,40 nos itens. O item 9 do cupom CCF 3, contado pelo subtotal gravado (3,00 em vez de 3,40), "
          "soma -0,40: com ele, VB confere.",
          "Líquido: sobram 0,40 nos itens. O item 9 do cupom CCF 3, contado pelo subtotal gravado (3,00 em vez de "
          "3,40), soma -0,40: com ele, Líquido confere."},
         {3}},
        {"two causes that add up",
         "UPDATE itens SET valUn = 3.4 WHERE idItem = 9;"
         "INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, dtMovimento, numNF, CCF, stMov) "
         "VALUES (4, 'CF', 'BE01', '2017-01-13', 13, 4, 'M');"
         "INSERT INTO itens (idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, subTotal, cancelado)"
         " VALUES (4, 1, 7, 0, 0, 7, 'N')",
         "35.5", "7", "0.5",
         {"VB: faltam 6,60 nos itens. O documento COO 13 (CCF 4), fora da seleção por estado M, soma 7,00 e o item 9 "
          "do cupom CCF 3, contado pelo subtotal gravado (3,00 em vez de 3,40), soma -0,40: juntos somam 6,60, e com "
          "eles VB confere.",
          "Cancelamentos: faltam 7,00 nos itens. O documento COO 13 (CCF 4), fora da seleção por estado M, soma "
          "7,00: com ele, Cancelamentos confere.",
          "Líquido: sobram 0,40 nos itens. O item 9 do cupom CCF 3, contado pelo subtotal gravado (3,00 em vez de "
          "3,40), soma -0,40: com ele, Líquido confere."},
         {3}},
        {"the reduction was made by the other rule",
         "INSERT INTO itens (idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, subTotal, cancelado)"
         " VALUES (1, 1, 0.335, 0, 0, 0.34, 'N')",
         "28.83", "0", "0.5", {"Todos os totais conferem em Truncamento: a impressora provavelmente trunca."}, {}},
        {"one total agrees by the other rule",
         "INSERT INTO itens (idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, subTotal, cancelado)"
         " VALUES (1, 1, 0.335, 0, 0, 0.34, 'N')",
         "28.83", "0", "0.49",
         {"VB: sobram 0,01 nos itens. Em Truncamento, VB confere (28,83).",
          "Descontos: sobram 0,01 nos itens. Nenhuma causa encontrada nos dados para 0,01."},
         {}},
        {"no cause in the data", "", "29.5", "0", "0.5",
         {"VB: faltam 1,00 nos itens. Nenhuma causa encontrada nos dados para 1,00.",
          "Líquido: faltam 1,00 nos itens. Nenhuma causa encontrada nos dados para 1,00."},
         {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        banco.Executar("DELETE FROM itens; DELETE FROM movimentacao; DELETE FROM totalizadores; DELETE FROM reducoes");
        banco.Executar(kDiaBase);
        if (*c.dados) banco.Executar(c.dados);
        Reducao(c.bruto, c.canc, c.desc, "0");
        const Detalhes d = Explicar();
        EXPECT_EQ(d.leituras, c.leituras);
        std::vector<std::int64_t> citados;
        for (const CupomDetalhado& cupom : d.cupons)
            if (cupom.citado) citados.push_back(cupom.ccf);
        EXPECT_EQ(citados, c.citados);
        ConferirComAVerificacao(d, resultado);
    }
}

TEST_F(Detalhar, DocumentosForaDaSelecaoComMotivoSomaEQueTotalConferiria) {
    banco.Executar(kDiaBase);
    banco.Executar(R"(
INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, dtMovimento, numNF, CCF, stMov)
 VALUES (4, 'CF', 'BE01', '2017-01-13', 20, 40, 'M'), (5, 'NF', 'BE01', '2017-01-13', 15, NULL, NULL),
 (6, 'CF', 'BE01', '2017-01-13', 16, 4, 'C'), (7, 'CF', 'BE02', '2017-01-13', 17, 7, 'M'),
 (8, 'CF', 'BE01', '2017-01-13', 100, 8, 'M'), (9, 'NF', 'BE01', '2017-01-13', 18, NULL, 'E');
INSERT INTO itens (idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, subTotal, cancelado) VALUES
 (4, 1, 7, 0.5, 0, 7.5, 'N'), (4, 1, 1.005, 0, 0, 1.01, 'S'), (5, 2, 1, 0, 0, 2, 'N'), (6, 1, 4, 0, 0, 4, 'N'),
 (7, 1, 1000, 0, 0, 1000, 'N'), (8, 1, 1000, 0, 0, 1000, 'N'))");
    // The reduction counts the NF invoice's empty sale nowhere and document 4's as cancelled.
    Reducao("43", "12.5", "0.5", "0");
    const Detalhes d = Explicar(Regra::Truncamento);
    ASSERT_EQ(d.fora.size(), 3u);
    const DocumentoFora &m = d.fora[2], &nf = d.fora[0], &vazio = d.fora[1];
    EXPECT_EQ(nf.coo, 15);
    EXPECT_EQ(nf.motivo, "tpNota NF; estado nulo");
    EXPECT_EQ(nf.itens, 1);
    EXPECT_EQ(nf.soma, (Totais{Centavos(200), {}, {}, {}, {}}));
    EXPECT_EQ(vazio.coo, 18);
    EXPECT_EQ(vazio.motivo, "tpNota NF");
    EXPECT_EQ(vazio.itens, 0);
    EXPECT_EQ(m.coo, 20);
    EXPECT_EQ(m.ccf, 40);
    EXPECT_EQ(m.estado, std::optional<std::string>("M"));
    EXPECT_EQ(m.motivo, "estado M");
    EXPECT_EQ(m.itens, 2);
    // 7 + 0,50 and a cancelled 1,005 cut to 1,00, both counted as cancellations in a state other than E.
    EXPECT_EQ(m.soma, (Totais{Centavos(850), Centavos(850), {}, {}, {}}));
    // Coupon 6 ("C") is selected: cancellations differ by document 4's 8,50, gross sales by all three.
    EXPECT_EQ(d.Diferenca(kVB), Centavos(1050));
    EXPECT_EQ(d.Diferenca(kCanc), Centavos(850));
    EXPECT_EQ(m.conferiria, std::vector<Total>{kCanc});
    EXPECT_TRUE(nf.conferiria.empty());
    EXPECT_EQ(d.somaFora, (Totais{Centavos(1050), Centavos(850), {}, {}, {}}));
    EXPECT_EQ(d.foraConferiria, (std::vector<Total>{kVB, kCanc}));
    EXPECT_EQ(d.leituras[0],
              "VB: faltam 10,50 nos itens. Os 3 documentos fora da seleção juntos somam 10,50: com eles, VB confere.");
    EXPECT_EQ(d.leituras[1], "Cancelamentos: faltam 8,50 nos itens. O documento COO 20 (CCF 40), fora da seleção por "
                             "estado M, soma 8,50: com ele, Cancelamentos confere.");
    ConferirComAVerificacao(d, resultado);
}

TEST_F(Detalhar, CuponsFaltandoNasDuasPassagensComOQueAFaixaGuarda) {
    banco.Executar(R"(
INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, dtMovimento, numNF, CCF, stMov)
 VALUES (1, 'CF', 'BE01', '2017-01-13', 10, 1, 'E'), (2, 'CF', 'BE01', '2017-01-13', 11, 2, 'E'),
 (3, 'CF', 'BE01', '2017-01-13', 13, 4, 'E'), (4, 'CF', 'BE01', '2017-01-13', 14, 6, 'E'),
 (5, 'CF', 'BE01', '2017-01-13', 15, 5, 'M'), (6, 'CF', 'BE01', '2017-01-13', 16, 8, 'C');
INSERT INTO itens (idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, subTotal, cancelado) VALUES
 (1, 1, 1, 0, 0, 1, 'N'), (3, 1, 1, 0, 0, 1, 'N'), (4, 1, 1, 0, 0, 1, 'N'), (6, 1, 1, 0, 0, 1, 'N'))");
    Reducao("10", "1", "0", "0");
    const Detalhes d = Explicar();
    EXPECT_EQ(d.faltandoItens, (std::vector<std::int64_t>{2, 5, 7}));
    EXPECT_EQ(d.faltandoCupons, (std::vector<std::int64_t>{3, 5, 7}));
    ASSERT_EQ(d.faltando.size(), 4u);
    const struct {
        std::int64_t ccf;
        bool itens, cupons;
        CupomFaltando::Situacao situacao;
        const char* motivo;
    } esperados[] = {{2, true, false, CupomFaltando::Situacao::SemItens, ""},
                     {3, false, true, CupomFaltando::Situacao::ForaDaBase, ""},
                     {5, true, true, CupomFaltando::Situacao::ForaDaSelecao, "estado M"},
                     {7, true, true, CupomFaltando::Situacao::ForaDaBase, ""}};
    for (std::size_t i = 0; i < std::size(esperados); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.faltando[i].ccf, esperados[i].ccf);
        EXPECT_EQ(d.faltando[i].passoItens, esperados[i].itens);
        EXPECT_EQ(d.faltando[i].passoCupons, esperados[i].cupons);
        EXPECT_EQ(d.faltando[i].situacao, esperados[i].situacao);
        EXPECT_EQ(d.faltando[i].motivo, esperados[i].motivo);
    }
    EXPECT_EQ(d.leituras[0],
              "VB: faltam 6,00 nos itens. O cupom CCF 2 não tem itens; o cupom CCF 3 não está na base; o cupom CCF 5 "
              "está fora da seleção (estado M); o cupom CCF 7 não está na base.");
    ASSERT_EQ(d.cupons.size(), 5u);
    EXPECT_TRUE(d.cupons[1].citado);
    EXPECT_EQ(d.cupons[1].itens, 0);
    ConferirComAVerificacao(d, resultado);
}

TEST_F(Detalhar, TabelaPorCupomSomaOsTotaisDosItensNasDuasRegras) {
    // Values that each rule brings to two decimals differently, states and cancelled lines, NULLs.
    banco.Executar(R"(
INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, dtMovimento, numNF, CCF, stMov)
 VALUES (1, 'CF', 'BE01', '2017-01-13', 10, 1, 'E'), (2, 'CF', 'BE01', '2017-01-13', 11, 2, 'C'),
 (3, 'CF', 'BE01', '2017-01-13', 12, 3, 'E'), (4, 'CF', 'BE01', '2017-01-13', 13, 4, 'E'),
 (5, 'CF', 'BE01', '2017-01-13', 14, 3, 'E');
INSERT INTO itens (idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, subTotal, cancelado) VALUES
 (1, 1, 0.333, 0, 0, 0.33, 'N'), (1, 1, 12.349, 0.015, 0.004, 12.36, 'N'), (1, 3, 0.3333, 0, 0, 1, 'N'),
 (1, 1, 2.675, 0, 0, 2.68, 'S'), (1, 0.125, 9.99, 0, 0, 1.25, 'X'), (2, 1.5, 3.333, 0.11, 0.07, 5.04, 'N'),
 (3, 0.333, 4.5555, NULL, 0.2, NULL, 'N'), (3, NULL, 9, 0, 0, 0, 'N'), (3, 2.5, 1.999, 0, 0.015, 4.98, NULL),
 (5, 7.777, 0.999, 0.005, 0.005, 7.77, 'N'))");
    Reducao("50", "10", "1", "0");
    for (const Regra regra : {Regra::Arredondamento, Regra::Truncamento}) {
        SCOPED_TRACE(NomeDaRegra(regra));
        const Detalhes d = Explicar(regra);
        ASSERT_EQ(d.cupons.size(), 5u);
        // CCF 3 twice: each document is a row of its own; CCF 4 has no items.
        EXPECT_EQ(d.cupons[3].ccf, 3);
        EXPECT_EQ(d.cupons[4].itens, 0);
        EXPECT_EQ(d.cupons[0].itens, 5);
        ConferirComAVerificacao(d, resultado);
    }
}

TEST_F(Detalhar, TextoEJsonTrazemAsSeisSecoes) {
    banco.Executar(kDiaBase);
    banco.Executar("UPDATE movimentacao SET CCF = 4 WHERE idMovimentacao = 3;"
                   "UPDATE itens SET valUn = 3.4 WHERE idItem = 9;"
                   "INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, dtMovimento, numNF, CCF, stMov) "
                   "VALUES (4, 'CF', 'BE01', '2017-01-13', 13, 5, 'M');"
                   "INSERT INTO itens (idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, subTotal, cancelado)"
                   " VALUES (4, 1, 7, 0, 0, 7, 'N')");
    Reducao("37.5", "0", "0.5", "0");
    const Detalhes d = Explicar();

    const std::string texto = DetalhesEmTexto(d);
    for (const char* linha :
         {"Detalhes da verificação: BE01 em 13/01/2017, Arredondamento, CRZ 2, COO 10 a 99\n",
          "\nLeituras\n  VB: faltam 8,60 nos itens. O cupom CCF 3 não está na base.\n",
          "\nDocumentos da faixa fora da verificação\n  COO 13, CCF 5: fora por estado M; 1 itens "
          "somariam VB 7,00, Cancelamentos 7,00, Descontos 0,00, Acréscimos 0,00, Líquido 0,00\n",
          "\nCupons faltando\n  Passagem dos itens: 3\n  Passagem dos cupons: 3\n  O cupom CCF 3 não está na base\n",
          "\nOutra regra: Truncamento\n  VB 28,90, Cancelamentos 0,00, Descontos 0,50, Acréscimos 0,00, Líquido "
          "28,40\n  Conferem: Cancelamentos, Descontos, Acréscimos\n",
          "\nItens com subtotal divergente\n  item 9, CCF 4, COO 12: gravado 3,00, calculado 3,40, diferença -0,40\n",
          "\nPor cupom\n  CCF;COO;estado;itens;VB;Cancelamentos;Descontos;Acréscimos;Líquido;citado\n"
          "  1;10;E;1;20,00;0,00;0,00;0,00;20,00;\n  2;11;E;1;5,50;0,00;0,50;0,00;5,00;\n"
          "  4;12;E;1;3,40;0,00;0,00;0,00;3,40;\n"})
        EXPECT_NE(texto.find(linha), std::string::npos) << linha << "\nin:\n" << texto;

    QJsonParseError erro;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(DetalhesEmJson(d).dump()), &erro);
    ASSERT_EQ(erro.error, QJsonParseError::NoError) << erro.errorString().toStdString();
    const QJsonObject o = doc.object();
    EXPECT_EQ(o["serie"].toString(), "BE01");
    EXPECT_EQ(o["data"].toString(), "2017-01-13");
    EXPECT_EQ(o["leituras"].toArray().size(), static_cast<qsizetype>(d.leituras.size()));
    EXPECT_EQ(o["leituras"][0].toString().toStdString(), d.leituras[0]);
    EXPECT_EQ(o["documentos_fora"][0]["motivo"].toString(), "estado M");
    EXPECT_EQ(o["documentos_fora"][0]["soma"]["canc"].toDouble(), 7.0);
    EXPECT_EQ(o["faltando_passo_cupons"].toArray(), QJsonArray({3}));
    EXPECT_EQ(o["faltando"][0]["situacao"].toString(), "fora_da_base");
    EXPECT_EQ(o["outra_regra"]["regra"].toString(), "Truncamento");
    EXPECT_EQ(o["subtotais"][0]["id_item"].toInt(), 9);
    EXPECT_EQ(o["cupons"].toArray().size(), 3);
    EXPECT_EQ(o["cupons"][2]["ccf"].toInt(), 4);
    EXPECT_FALSE(o["cupons"][2]["citado"].toBool());
    // Money travels as the number nearest its exact decimal.
    EXPECT_NE(DetalhesEmJson(d).dump().find("\"diferencas\":{\"vb\":8.6,\"canc\":0.0,\"desc\":0.0"), std::string::npos);

    EXPECT_EQ(CuponsEmCsv(d), "ccf;coo;estado;itens;vb;canc;desc;acres;liquido;citado\r\n"
                              "1;10;E;1;20,00;0,00;0,00;0,00;20,00;\r\n"
                              "2;11;E;1;5,50;0,00;0,50;0,00;5,00;\r\n"
                              "4;12;E;1;3,40;0,00;0,00;0,00;3,40;\r\n");
}

TEST_F(Detalhar, ItensQueMudaramDepoisDaVerificacaoEDiaSemReducao) {
    banco.Executar(kDiaBase);
    Reducao("28.5", "0", "0.5", "0");
    Explicar();
    banco.Executar("UPDATE itens SET valUn = 11 WHERE idItem = 1");
    const Detalhes d = ExplicarDia(fonte, resultado);
    EXPECT_TRUE(d.dadosMudaram);
    ASSERT_FALSE(d.leituras.empty());
    EXPECT_EQ(d.leituras[0], "Os itens mudaram desde o último Filtrar: estes detalhes são dos dados de agora.");
    EXPECT_EQ(d.Diferenca(kVB), Centavos(-200));

    Resultado semReducao;
    EXPECT_THROW(ExplicarDia(fonte, semReducao), Erro);
}

}  // namespace
