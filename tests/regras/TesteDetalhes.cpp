/*
 * Builds a printer-day by hand, lets the verification and the details run over it, and compares
 * the explanation with exact texts and amounts. Dia owns both the in-memory source and the
 * Resultado of the last verification: the base day comes first, a test then disturbs it, Reducao
 * states what the printer recorded, and Explicar fills the Resultado and returns the Detalhes.
 * ConferirComAVerificacao therefore has to come after Explicar. The amounts are small enough to
 * add up by hand, which is how the expected readings were meant to be checked when a case changes.
 */
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ConferirDetalhes.h"
#include "Detalhes.h"
#include "Erro.h"
#include "FonteEmMemoria.h"
#include "Separador.h"
#include "TextosDosDetalhes.h"

// The details of a printer-day on the in-memory source: small days where one fact is the cause of
// a difference, and the readings that must name exactly that fact and amount.

namespace {

using std::chrono::year;

// Currency counts ten-thousandths, so a cent is 100 of them: Centavos(850) is a count of 85000, or
// 8,50.
constexpr Currency Centavos(long long c) { return Currency::FromCount(c * 100); }

// Printer BE01's 13/01/2017: the previous reduction ends at COO 9 and the day's at 100, so the
// range is 10 to 99.
struct Dia {
    FonteEmMemoria fonte;
    // Filled by Explicar and kept here, so a test can check the details against it or explain the
    // day again after changing the source.
    Resultado resultado;

    // The expected texts write amounts as 28,50, so each day sets the comma itself and does not
    // depend on what an earlier test left.
    Dia() { SetDecimalSeparator(','); }

    // Three sold coupons, COO 10 to 12: VB 28,50, discounts 0,50, net 28,00. Item 9 is coupon 3's.
    void DiaBase() {
        // Ids 1, 5 and 9 leave gaps on purpose-made rows; the first item added later through Item
        // gets 10. Tests that change item 9 need this base loaded first.
        Documento(1, "CF", 10, 1, "E");
        Documento(2, "CF", 11, 2, "E");
        Documento(3, "CF", 12, 3, "E");
        fonte.AdicionarItem({1, 1, Moeda("2"), Moeda("10"), Moeda("0"), Moeda("0"), Moeda("20"), "N"});
        fonte.AdicionarItem({5, 2, Moeda("1"), Moeda("5.5"), Moeda("0"), Moeda("0.5"), Moeda("5"), "N"});
        fonte.AdicionarItem({9, 3, Moeda("1"), Moeda("3"), Moeda("0"), Moeda("0"), Moeda("3"), "N"});
    }
    // ccf may be empty, as for the invoices here, and an empty stMov is a null state, which is not
    // the same case as a state other than E.
    void Documento(int id, const char* tpNota, int coo, std::optional<std::int64_t> ccf,
                   std::optional<std::string> stMov, const char* serie = "BE01") {
        fonte.AdicionarDocumento({id, tpNota, serie, coo, ccf, stMov, year(2017) / 1 / 13});
    }
    // An item of document `idMovimentacao`, with the next id, as the table's AUTO_INCREMENT gives it.
    void Item(int idMovimentacao, const char* qtde, const char* valUn, const char* acrescimo, const char* desconto,
              const char* subTotal, const char* cancelado) {
        // The id 0 asks the source for the next one. The surcharge comes before the discount in
        // this row, so the two texts must not be swapped by a caller.
        fonte.AdicionarItem({0, idMovimentacao, Moeda(qtde), Moeda(valUn), Moeda(acrescimo), Moeda(desconto),
                             Moeda(subTotal), cancelado});
    }
    // Renumbering a coupon is how a test opens a gap: moving document 3 from CCF 3 to 4 leaves 1,
    // 2 and 4, so 3 is missing while its items still count. An id not in the table changes
    // nothing.
    void CcfDoDocumento(int idMovimentacao, std::int64_t ccf) {
        for (LinhaMovimentacao& m : fonte.movimentacao)
            if (m.idMovimentacao == idMovimentacao) m.CCF = ccf;
    }
    void Reducao(const std::string& bruto, const std::string& canc, const std::string& desc, const std::string& acres) {
        // The printer's running total goes from 100 to 100 plus bruto, so the day's gross comes
        // out as bruto: 128,50 less 100 is 28,50. The 100 appears in both rows and has to stay the
        // same in them. The net is not given, it follows: 28,50 gross less 0,50 discount is 28,00.
        fonte.reducoes.push_back({1, 1, "BE01", year(2017) / 1 / 12, 1, 9, Moeda("100"), Currency()});
        fonte.reducoes.push_back({2, 1, "BE01", year(2017) / 1 / 13, 2, 100, Moeda("100") + Moeda(bruto),
                                  Moeda("100")});
        fonte.totalizadores.push_back({2, "Can-T", Moeda(canc)});
        fonte.totalizadores.push_back({2, "DT", Moeda(desc)});
        fonte.totalizadores.push_back({2, "AT", Moeda(acres)});
    }

    // "Filtrar" with both passes and both rules, then the details of what it found.
    Detalhes Explicar(Regra regra = Regra::Arredondamento) { return ExplicarBE01(fonte, regra, resultado); }
};

TEST(Detalhar, CadaFatoComoCausaDaDiferenca) {
    const struct {
        const char* caso;
        // Null keeps the base day as it is. The lambdas capture nothing, which is what lets them
        // be plain function pointers; all they need comes through the Dia.
        void (*dados)(Dia&);  // after the base day
        const char* bruto;
        const char* canc;
        const char* desc;
        // Compared as a whole and in order, so an extra reading fails the case as much as a
        // missing one. A total that agrees gets no reading beside those that differ.
        std::vector<std::string> leituras;
        // The CCFs of listed coupons that a reading points to. A coupon missing from the base
        // cannot appear here, since there is no row for it to mark.
        std::vector<std::int64_t> citados;
    } casos[] = {
        {"everything agrees", nullptr, "28.5", "0", "0.5", {"Todos os totais conferem em Arredondamento."}, {}},
        {"a document marked M counts as a cancelled one",
         [](Dia& d) {
             // The reduction's net is 35,50 less 7,00 less 0,50, or 28,00, just what the base
             // items give. So VB and Cancelamentos each lack 7,00 and Líquido gets no reading.
             d.Documento(4, "CF", 13, 4, "M");
             d.Item(4, "1", "7", "0", "0", "7", "N");
         },
         "35.5",
         "7",
         "0.5",
         {"VB: faltam 7,00 nos itens. O documento COO 13 (CCF 4), fora da seleção por estado M, soma 7,00: com ele, "
          "VB confere.",
          "Cancelamentos: faltam 7,00 nos itens. O documento COO 13 (CCF 4), fora da seleção por estado M, soma "
          "7,00: com ele, Cancelamentos confere."},
         {}},
        {"an invoice inside the range counts as a sale",
         [](Dia& d) {
             // Nothing is cancelled here, so the net of 35,00 also lacks 7,00 against the items'
             // 28,00, and the same document settles both totals. Having no CCF, it is named by COO
             // alone.
             d.Documento(4, "NF", 13, std::nullopt, "E");
             d.Item(4, "1", "7", "0", "0", "7", "N");
         },
         "35.5",
         "0",
         "0.5",
         {"VB: faltam 7,00 nos itens. O documento COO 13, fora da seleção por tipo NF, soma 7,00: com ele, VB "
          "confere.",
          "Líquido: faltam 7,00 nos itens. O documento COO 13, fora da seleção por tipo NF, soma 7,00: com ele, "
          "Líquido confere."},
         {}},
        {"a document without state adds only to gross sales",
         [](Dia& d) {
             // Same amounts as the invoice, but with a null state the 7,00 enters gross sales and
             // neither cancellations nor net. The document settles VB, and the 7,00 missing from
             // Líquido must be left without a cause.
             d.Documento(4, "CF", 13, 4, std::nullopt);
             d.Item(4, "1", "7", "0", "0", "7", "N");
         },
         "35.5",
         "0",
         "0.5",
         {"VB: faltam 7,00 nos itens. O documento COO 13 (CCF 4), fora da seleção por estado nulo, soma 7,00: com "
          "ele, VB confere.",
          "Líquido: faltam 7,00 nos itens. Nenhuma causa encontrada nos dados para 7,00: confronte com o arquivo da impressora."},
         {}},
        {"a missing coupon",
         [](Dia& d) { d.CcfDoDocumento(3, 4); },
         "37.5",
         "0",
         "0.5",
         {"VB: faltam 9,00 nos itens. O cupom CCF 3 não está na base.",
          "Líquido: faltam 9,00 nos itens. O cupom CCF 3 não está na base."},
         {}},
        {"a coupon without items",
         [](Dia& d) {
             // Coupon 5 has an item and coupon 4 has none. The items add up to 28,50 + 2,00 =
             // 30,50 against 36,50, so 6,00 is missing. Coupon 4 is in the base, so it can be
             // marked as cited, unlike the absent coupon of the case before.
             d.Documento(4, "CF", 13, 5, "E");
             d.Documento(5, "CF", 14, 4, "E");
             d.Item(4, "1", "2", "0", "0", "2", "N");
         },
         "36.5",
         "0",
         "0.5",
         {"VB: faltam 6,00 nos itens. O cupom CCF 4 não tem itens.",
          "Líquido: faltam 6,00 nos itens. O cupom CCF 4 não tem itens."},
         {4}},
        {"a unit value that disagrees with the stored subtotal",
         [](Dia& d) { d.fonte.Item(9).valUn = Moeda("3.4"); },
         "28.5",
         "0",
         "0.5",
         {"VB: sobram 0,40 nos itens. O item 9 do cupom CCF 3, contado pelo subtotal gravado (3,00 em vez de 3,40), "
          "soma -0,40: com ele, VB confere.",
          "Líquido: sobram 0,40 nos itens. O item 9 do cupom CCF 3, contado pelo subtotal gravado (3,00 em vez de "
          "3,40), soma -0,40: com ele, Líquido confere."},
         {3}},
        {"two causes that add up",
         [](Dia& d) {
             // The causes pull in opposite directions: the document adds 7,00 and the stored
             // subtotal takes 0,40 off, which gives the 6,60 missing from 28,90 to 35,50. The
             // cancelled document does not touch the net, so there only the 0,40 remains, 28,40
             // against 28,00.
             d.fonte.Item(9).valUn = Moeda("3.4");
             d.Documento(4, "CF", 13, 4, "M");
             d.Item(4, "1", "7", "0", "0", "7", "N");
         },
         "35.5",
         "7",
         "0.5",
         {"VB: faltam 6,60 nos itens. O documento COO 13 (CCF 4), fora da seleção por estado M, soma 7,00 e o item 9 "
          "do cupom CCF 3, contado pelo subtotal gravado (3,00 em vez de 3,40), soma -0,40: juntos somam 6,60, e com "
          "eles VB confere.",
          "Cancelamentos: faltam 7,00 nos itens. O documento COO 13 (CCF 4), fora da seleção por estado M, soma "
          "7,00: com ele, Cancelamentos confere.",
          "Líquido: sobram 0,40 nos itens. O item 9 do cupom CCF 3, contado pelo subtotal gravado (3,00 em vez de "
          "3,40), soma -0,40: com ele, Líquido confere."},
         {3}},
        {"the reduction was made by the other rule",
         [](Dia& d) { d.Item(1, "1", "0.335", "0", "0", "0.34", "N"); },
         "28.83",
         "0",
         "0.5",
         {"Todos os totais conferem em Truncamento: a impressora provavelmente trunca."},
         {}},
        {"one total agrees by the other rule",
         [](Dia& d) { d.Item(1, "1", "0.335", "0", "0", "0.34", "N"); },
         "28.83",
         "0",
         "0.49",
         {"VB: sobram 0,01 nos itens. Em Truncamento, VB confere (28,83).",
          "Descontos: sobram 0,01 nos itens. Nenhuma causa encontrada nos dados para 0,01: confronte com o arquivo da impressora."},
         {}},
        // The reduction has more discount than the items: a discount the items lack, whose row the
        // database cannot tell.
        {"a discount lost from the items",
         nullptr,
         "28.5",
         "0",
         "0.8",
         {"Descontos: faltam 0,30 nos itens. Um desconto de 0,30 que falta nos itens soma 0,30: com ele, Descontos confere.",
          "Líquido: sobram 0,30 nos itens. Um desconto de 0,30 que falta nos itens soma -0,30: com ele, Líquido confere.",
          "De que item é o desconto acima, os dados não dizem: confronte com o arquivo da impressora."},
         {}},
        // A document out of the selection and a discount too many in the items: together they make
        // every total agree, each amount named where it counts.
        {"a document out of the selection and a discount too many",
         [](Dia& d) {
             // The reduction's net is 35,50 less 0,30, or 35,20, against 28,00 in the items. The
             // 7,20 is the invoice's 7,00 plus 0,20 of discount too many: the discount counts as
             // -0,20 in Descontos and as +0,20 in Líquido.
             d.Documento(4, "NF", 13, std::nullopt, "E");
             d.Item(4, "1", "7", "0", "0", "7", "N");
         },
         "35.5",
         "0",
         "0.3",
         {"VB: faltam 7,00 nos itens. O documento COO 13, fora da seleção por tipo NF, soma 7,00: com ele, VB confere.",
          "Descontos: sobram 0,20 nos itens. Um desconto de 0,20 a mais nos itens soma -0,20: com ele, Descontos confere.",
          "Líquido: faltam 7,20 nos itens. O documento COO 13, fora da seleção por tipo NF, soma 7,00 e um desconto de "
          "0,20 a mais nos itens soma 0,20: juntos somam 7,20, e com eles Líquido confere.",
          "De que item é o desconto acima, os dados não dizem: confronte com o arquivo da impressora."},
         {}},
        {"no cause in the data",
         nullptr,
         "29.5",
         "0",
         "0.5",
         {"VB: faltam 1,00 nos itens. Nenhuma causa encontrada nos dados para 1,00: confronte com o arquivo da impressora.",
          "Líquido: faltam 1,00 nos itens. Nenhuma causa encontrada nos dados para 1,00: confronte com o arquivo da impressora."},
         {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        Dia dia;
        dia.DiaBase();
        // Runs after the base day, because several cases change item 9 or document 3, which must
        // already exist.
        if (c.dados) c.dados(dia);
        dia.Reducao(c.bruto, c.canc, c.desc, "0");
        const Detalhes d = dia.Explicar();
        EXPECT_EQ(LeiturasEmTexto(d), c.leituras);
        std::vector<std::int64_t> citados;
        for (const CupomDetalhado& cupom : d.cupons)
            if (cupom.citado) citados.push_back(cupom.ccf);
        EXPECT_EQ(citados, c.citados);
        ConferirComAVerificacao(d, dia.resultado);
    }
}

TEST(Detalhar, DocumentosForaDaSelecaoComMotivoSomaEQueTotalConferiria) {
    Dia dia;
    dia.DiaBase();
    // Documents 4, 5 and 9 are the ones to be listed. Document 6 has state C but is selected, 7
    // belongs to another printer, and 8 sits at COO 100, just past the range's end of 99. The
    // 1000,00 in each of the last two would be hard to miss in a sum.
    dia.Documento(4, "CF", 20, 40, "M");
    dia.Documento(5, "NF", 15, std::nullopt, std::nullopt);
    dia.Documento(6, "CF", 16, 4, "C");
    dia.Documento(7, "CF", 17, 7, "M", "BE02");
    dia.Documento(8, "CF", 100, 8, "M");
    dia.Documento(9, "NF", 18, std::nullopt, "E");
    dia.Item(4, "1", "7", "0.5", "0", "7.5", "N");
    dia.Item(4, "1", "1.005", "0", "0", "1.01", "S");
    dia.Item(5, "2", "1", "0", "0", "2", "N");
    dia.Item(6, "1", "4", "0", "0", "4", "N");
    dia.Item(7, "1", "1000", "0", "0", "1000", "N");
    dia.Item(8, "1", "1000", "0", "0", "1000", "N");
    // The reduction counts the NF invoice's empty sale nowhere and document 4's as cancelled.
    dia.Reducao("43", "12.5", "0.5", "0");
    const Detalhes d = dia.Explicar(Regra::Truncamento);
    ASSERT_EQ(d.fora.size(), 3u);
    // The list comes by COO (15, 18, 20), not in the order the documents were added, so the
    // positions are bound to names once here.
    const DocumentoFora &m = d.fora[2], &nf = d.fora[0], &vazio = d.fora[1];
    EXPECT_EQ(nf.coo, 15);
    EXPECT_EQ(MotivoDeFora(nf), "tipo NF; estado nulo");
    EXPECT_EQ(nf.itens, 1);
    // A Totais lists VB, cancellations, discounts, surcharges and net. The null state puts the
    // 2,00 in the first alone.
    EXPECT_EQ(nf.soma, (Totais{Centavos(200), {}, {}, {}, {}}));
    EXPECT_EQ(vazio.coo, 18);
    EXPECT_EQ(MotivoDeFora(vazio), "tipo NF");
    EXPECT_EQ(vazio.itens, 0);
    EXPECT_EQ(m.coo, 20);
    EXPECT_EQ(m.ccf, 40);
    EXPECT_EQ(m.estado, std::optional<std::string>("M"));
    EXPECT_EQ(MotivoDeFora(m), "estado M");
    EXPECT_EQ(m.itens, 2);
    // 7 + 0,50 and a cancelled 1,005 cut to 1,00, both counted as cancellations in a state other than E.
    EXPECT_EQ(m.soma, (Totais{Centavos(850), Centavos(850), {}, {}, {}}));
    // Coupon 6 ("C") is selected: cancellations differ by document 4's 8,50, gross sales by all three.
    EXPECT_EQ(d.Diferenca(kVB), Centavos(1050));
    EXPECT_EQ(d.Diferenca(kCanc), Centavos(850));
    // The 8,50 equals the cancellations' difference but not the 10,50 of gross sales, which takes
    // the 2,00 of COO 15 as well. That is why no document settles VB alone, while the sum of all
    // three does.
    EXPECT_EQ(m.conferiria, std::vector<Total>{kCanc});
    EXPECT_TRUE(nf.conferiria.empty());
    EXPECT_EQ(d.somaFora, (Totais{Centavos(1050), Centavos(850), {}, {}, {}}));
    EXPECT_EQ(d.foraConferiria, (std::vector<Total>{kVB, kCanc}));
    EXPECT_EQ(LeiturasEmTexto(d)[0],
              "VB: faltam 10,50 nos itens. Os 3 documentos fora da seleção juntos somam 10,50: com eles, VB confere.");
    EXPECT_EQ(LeiturasEmTexto(d)[1],
              "Cancelamentos: faltam 8,50 nos itens. O documento COO 20 (CCF 40), fora da seleção por "
              "estado M, soma 8,50: com ele, Cancelamentos confere.");
    ConferirComAVerificacao(d, dia.resultado);
}

TEST(Detalhar, CuponsFaltandoNasDuasPassagensComOQueAFaixaGuarda) {
    Dia dia;
    dia.Documento(1, "CF", 10, 1, "E");
    dia.Documento(2, "CF", 11, 2, "E");
    dia.Documento(3, "CF", 13, 4, "E");
    dia.Documento(4, "CF", 14, 6, "E");
    dia.Documento(5, "CF", 15, 5, "M");
    dia.Documento(6, "CF", 16, 8, "C");
    // Document 2 gets no item, so the items show coupons 1, 4, 6 and 8 while the documents
    // selected show 1, 2, 4, 6 and 8.
    for (int documento : {1, 3, 4, 6}) dia.Item(documento, "1", "1", "0", "0", "1", "N");
    dia.Reducao("10", "1", "0", "0");
    const Detalhes d = dia.Explicar();
    // Between coupons 1 and 4 the items' pass is expected to give 2 and not 3. Coupon 3 comes from
    // the coupons' pass alone, and the merged list below must hold both, each once, with the pass
    // that found it.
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
        // Only a coupon whose document exists outside the selection carries one, so the pointer is
        // tested before the reason is read; the others compare with an empty text.
        EXPECT_EQ(d.faltando[i].documento ? MotivoDeFora(*d.faltando[i].documento) : "", esperados[i].motivo);
    }
    // Four items of 1,00 against a gross of 10 leave 6,00 missing. No amount is known for these
    // coupons, so each is named with its own situation instead of a sum.
    EXPECT_EQ(LeiturasEmTexto(d)[0],
              "VB: faltam 6,00 nos itens. O cupom CCF 2 não tem itens; o cupom CCF 3 não está na base; o cupom CCF 5 "
              "está fora da seleção (estado M); o cupom CCF 7 não está na base.");
    ASSERT_EQ(d.cupons.size(), 5u);
    EXPECT_TRUE(d.cupons[1].citado);
    EXPECT_EQ(d.cupons[1].itens, 0);
    ConferirComAVerificacao(d, dia.resultado);
}

TEST(Detalhar, TextoEJsonTrazemAsSeisSecoes) {
    Dia dia;
    dia.DiaBase();
    // Three facts at once: coupon 3 is missing, item 9 disagrees with its subtotal, and an M
    // document is left out. The items give 28,90 against 37,50, so 8,60 is missing. The known
    // amounts, 7,00 and -0,40, do not reach it, so the reading names the coupon and the other two
    // facts appear only in their own sections.
    dia.CcfDoDocumento(3, 4);
    dia.fonte.Item(9).valUn = Moeda("3.4");
    dia.Documento(4, "CF", 13, 5, "M");
    dia.Item(4, "1", "7", "0", "0", "7", "N");
    dia.Reducao("37.5", "0", "0.5", "0");
    const Detalhes d = dia.Explicar();

    const std::string texto = DetalhesEmTexto(d);
    // Each piece starts with the line break before its heading and runs on into the lines under
    // it, so a heading with the wrong content below it does not match.
    for (const char* linha :
         {"Detalhes da verificação: BE01 em 13/01/2017, Arredondamento, CRZ 2, COO 10 a 99\n",
          "\nLeituras\n  VB: faltam 8,60 nos itens. O cupom CCF 3 não está na base.\n",
          "\nDocumentos da faixa fora da verificação\n  COO 13, CCF 5: fora por estado M; 1 item "
          "somaria VB 7,00, Cancelamentos 7,00, Descontos 0,00, Acréscimos 0,00, Líquido 0,00\n",
          "\nCupons faltando\n  Passagem dos itens: 3\n  Passagem dos cupons: 3\n  O cupom CCF 3 não está na base\n",
          "\nOutra regra: Truncamento\n  VB 28,90, Cancelamentos 0,00, Descontos 0,50, Acréscimos 0,00, Líquido "
          "28,40\n  Conferem: Cancelamentos, Descontos, Acréscimos\n",
          "\nItens com subtotal divergente\n  item 9, CCF 4, COO 12: gravado 3,00, calculado 3,40, diferença -0,40\n",
          "\nPor cupom\n  CCF;COO;estado;itens;VB;Cancelamentos;Descontos;Acréscimos;Líquido;citado\n"
          "  1;10;E;1;20,00;0,00;0,00;0,00;20,00;\n  2;11;E;1;5,50;0,00;0,50;0,00;5,00;\n"
          "  4;12;E;1;3,40;0,00;0,00;0,00;3,40;\n"})
        EXPECT_NE(texto.find(linha), std::string::npos) << linha << "\nin:\n" << texto;

    // Written out and parsed back, so the checks see what a reader of the text would get and not
    // the object in memory.
    const nlohmann::json o = nlohmann::json::parse(DetalhesEmJson(d).dump());
    EXPECT_EQ(o["serie"], "BE01");
    EXPECT_EQ(o["data"], "2017-01-13");
    EXPECT_EQ(o["leituras"].size(), d.leituras.size());
    EXPECT_EQ(o["leituras"][0], LeiturasEmTexto(d)[0]);
    EXPECT_EQ(o["documentos_fora"][0]["motivo"], "estado M");
    EXPECT_EQ(o["documentos_fora"][0]["soma"]["canc"].get<double>(), 7.0);
    EXPECT_EQ(o["faltando_passo_cupons"], nlohmann::json::array({3}));
    EXPECT_EQ(o["faltando"][0]["situacao"], "fora_da_base");
    EXPECT_EQ(o["outra_regra"]["regra"], "Truncamento");
    EXPECT_EQ(o["subtotais"][0]["id_item"], 9);
    EXPECT_EQ(o["cupons"].size(), 3u);
    EXPECT_EQ(o["cupons"][2]["ccf"], 4);
    EXPECT_FALSE(o["cupons"][2]["citado"].is_boolean() && o["cupons"][2]["citado"].get<bool>());
    // Money travels as the number nearest its exact decimal.
    EXPECT_NE(DetalhesEmJson(d).dump().find("\"diferencas\":{\"vb\":8.6,\"canc\":0.0,\"desc\":0.0"), std::string::npos);

    // The whole text is compared, line ends included. Fields are split by semicolons because the
    // amounts use the comma, and the last field stays empty for a coupon not cited.
    EXPECT_EQ(CuponsEmCsv(d), "ccf;coo;estado;itens;vb;canc;desc;acres;liquido;citado\r\n"
                              "1;10;E;1;20,00;0,00;0,00;0,00;20,00;\r\n"
                              "2;11;E;1;5,50;0,00;0,50;0,00;5,00;\r\n"
                              "4;12;E;1;3,40;0,00;0,00;0,00;3,40;\r\n");
}

// A source may give a document's items in any order: the details, each document's rows and the
// subtotals and prices named come by item all the same.
TEST(Detalhar, ItensDeUmDocumentoEmQualquerOrdem) {
    std::vector<std::string> textos;
    std::vector<std::vector<std::int64_t>> linhas;
    for (const bool deTras : {false, true}) {
        Dia dia;
        dia.DiaBase();
        // Document 1 holds items 1 and 10 to 14: two stored subtotals off their value, and product
        // 7's usual price 2,00 on three of its four rows.
        for (const char* sub : {"2", "2.5", "2.1", "2.1", "2"}) dia.Item(1, "1", "2", "0", "0", sub, "N");
        for (int id : {10, 11, 12, 13}) dia.fonte.Item(id).idProduto = 7;
        // Item 12 now costs 2,10 and agrees with its stored 2,10, so only items 11 (2,50) and 13
        // (2,10) differ from their 2,00. Item 12 is also the one row off product 7's usual price.
        dia.fonte.Item(12).valUn = Moeda("2.1");
        dia.Reducao("38.5", "0", "0.5", "0");
        dia.fonte.itensDeTrasParaFrente = deTras;
        if (deTras) {
            // The source does give them from the last to the first.
            CursorDeDocumentos& c = dia.fonte.AbrirDocumentos("BE01", {10, 99});
            ASSERT_TRUE(c.Proxima());
            EXPECT_EQ(c.IdItem(), IdItem{14});
        }
        const Detalhes d = dia.Explicar();
        // Without these counts the two runs could agree merely by both naming nothing.
        ASSERT_EQ(d.subtotais.size(), 2u);
        ASSERT_EQ(d.precos.size(), 1u);
        textos.push_back(DetalhesEmTexto(d));
        linhas.emplace_back();
        for (const LinhaDoDia& l : d.linhas) linhas.back().push_back(l.idItem);
    }
    // Documents come by COO and items by id inside each, so 10 to 14 stand before 5. The first run
    // is held to this list and the reversed run to the first.
    EXPECT_EQ(linhas[0], (std::vector<std::int64_t>{1, 10, 11, 12, 13, 14, 5, 9}));
    EXPECT_EQ(linhas[1], linhas[0]);
    EXPECT_EQ(textos[1], textos[0]);
}

TEST(Detalhar, ItensQueMudaramDepoisDaVerificacaoEDiaSemReducao) {
    Dia dia;
    dia.DiaBase();
    dia.Reducao("28.5", "0", "0.5", "0");
    // Called only to fill dia.resultado; the change below comes after it, so that result is
    // already out of date when ExplicarDia reads the source again.
    dia.Explicar();
    dia.fonte.Item(1).valUn = Moeda("11");
    const Detalhes d = ExplicarDia(dia.fonte, dia.resultado);
    EXPECT_TRUE(d.dadosMudaram);
    ASSERT_FALSE(d.leituras.empty());
    EXPECT_EQ(LeiturasEmTexto(d)[0], "Os itens mudaram desde o último Filtrar: estes detalhes são dos dados de agora.");
    // The difference is the reduction less the items: two units at 11 instead of 10 raise the
    // items to 30,50 against 28,50, hence -2,00. A surplus in the items is negative.
    EXPECT_EQ(d.Diferenca(kVB), Centavos(-200));

    // A Resultado that no verification has filled has no reduction to explain, and that must raise
    // Erro, not give empty details.
    Resultado semReducao;
    EXPECT_THROW(ExplicarDia(dia.fonte, semReducao), Erro);
}

}  // namespace
