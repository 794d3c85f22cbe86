// The words the text layer gives the facts no read of data reaches in the other tests: each kind of
// a record's defect, each step a plan's refusal stops at, each reason a confrontation does not add up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Confronto.h"
#include "TextosDaCorrecao.h"
#include "TextosDoConfronto.h"
#include "TextosDosRegistros.h"

namespace {

// Each kind of defect has its own sentence, compared whole, so a change of wording, quoting or
// accent in the text layer must be made here too.
TEST(Textos, DefeitosDeUmRegistro) {
    using Tipo = DefeitoDoRegistro::Tipo;
    struct Caso {
        // Carries the kind plus just the fields its sentence quotes; the rest stay at their
        // defaults.
        DefeitoDoRegistro defeito;
        const char* texto;
    };
    // Positional rows give the kind and then the field's name. Rows that skip a member name all of
    // theirs, since C++ does not let one initializer mix the two forms. The limits in a sentence
    // come from the row: minimo 0 and maximo 65535 read "de 0 a 65535".
    const Caso casos[] = {
        {{Tipo::NaoERegistro}, "não é um registro de correção"},
        {{Tipo::IdNaoConfere}, "registro alterado fora do programa: o id escrito nele não é o nome do arquivo"},
        {{.tipo = Tipo::NaoJson, .detalhe = "x"}, "registro ilegível: não é JSON válido (x)"},
        {{Tipo::NaoObjeto, "dia"}, "registro ilegível: esperava um objeto com \"dia\""},
        {{Tipo::FaltaCampo, "quando"}, "registro ilegível: falta \"quando\""},
        {{Tipo::NaoTexto, "serie"}, "registro ilegível: \"serie\" não é um texto"},
        {{.tipo = Tipo::NaoInteiro, .campo = "porta", .minimo = 0, .maximo = 65535},
         "registro ilegível: \"porta\" não é um número inteiro de 0 a 65535"},
        {{Tipo::NaoLista, "alteracoes"}, "registro ilegível: \"alteracoes\" não é uma lista"},
        {{Tipo::SemCincoTotais, "antes"}, "registro ilegível: \"antes\" não tem os cinco totais"},
        {{.tipo = Tipo::ForaDoAlcance, .valor = "1e99"}, "registro ilegível: valor fora do alcance: \"1e99\""},
        {{.tipo = Tipo::TipoSemArquivo, .valor = "pelo arquivo"},
         "registro ilegível: tipo \"pelo arquivo\" sem o arquivo da impressora"},
        {{.tipo = Tipo::TipoComArquivo, .valor = "normal"},
         "registro ilegível: tipo \"normal\" com o arquivo da impressora"},
    };
    // No trace names the row: a failure prints both texts, and these tell the cases apart.
    for (const Caso& c : casos) EXPECT_EQ(TextoDoDefeito(c.defeito), c.texto);
}

TEST(Textos, RecusasDeUmPlano) {
    using Passo = MotivoDaRecusa::Passo;
    struct Caso {
        RecusaDoPlano recusa;
        // The refusal alone does not settle the text: NenhumItem gives a general sentence with an
        // empty reason, and others when the step is NenhumQualifica or ValorNaoPositivo.
        MotivoDaRecusa motivo;
        const char* texto;
    };
    // Amounts are counts of ten-thousandths: 12500 reads 1,25, -2500 reads -0,25, and 5 reads
    // 0,0005, not rounded to the cent. A nonzero itensNulos adds a second sentence about the null
    // values.
    const Caso casos[] = {
        {RecusaDoPlano::Nenhuma, {}, ""},
        {RecusaDoPlano::OutraRegra, {}, "com Truncamento os totais conferem: mude o IAT e filtre de novo."},
        {RecusaDoPlano::NenhumItem, {}, "as gravações possíveis não fazem os cinco totais conferirem."},
        {RecusaDoPlano::VB,
         {Passo::VB, kVB, Currency::FromCount(12500), Currency::FromCount(7500)},
         "VB difere em 1,25, mas acertar os outros quatro totais o mudaria em 0,75: nenhuma gravação de preço unitário, "
         "desconto ou acréscimo faz os cinco conferirem."},
        {RecusaDoPlano::NenhumItem,
         {Passo::NenhumQualifica, kAcres, Currency::FromCount(2500)},
         "nenhum item vendido com acréscimo do dia pode receber a diferença de Acréscimos (0,25)."},
        {RecusaDoPlano::NenhumItem,
         {.passo = Passo::ValorNaoPositivo, .total = kCanc, .valor = Currency::FromCount(-2500), .itensNulos = 1},
         "nenhum item do dia pode receber a diferença de Cancelamentos (-0,25): o valor de cada um ficaria zero ou "
         "negativo. O dia tem 1 item com quantidade, preço unitário, desconto ou acréscimo nulo: \"Filtrar\" conta como "
         "zero os valores que dependem deles."},
        {RecusaDoPlano::PrecoInexato,
         {.passo = Passo::NaoCabe, .total = kDesc, .valor = Currency::FromCount(5), .casas = 2},
         "a diferença de Descontos (0,0005) não cabe no desconto de nenhum item, de 2 casas decimais."},
        {RecusaDoPlano::PrecoInexato,
         {Passo::NaoMoveExato, kLiquido, Currency::FromCount(100)},
         "a diferença de Líquido (0,01) não move nenhum item em exatamente 0,01 no Arredondamento: a regra leva o valor "
         "de cada um a outro centavo."},
    };
    for (const Caso& c : casos) {
        // A new plan for each row, so no reason carries over. What is not set keeps its default,
        // under which the texts take Arredondamento as the day's rule and Truncamento as the
        // other.
        PlanoDeCorrecao p;
        p.recusa = c.recusa;
        p.motivo = c.motivo;
        EXPECT_EQ(TextoDaRecusa(p), c.texto);
    }
}

TEST(Textos, PorQueOsAchadosNaoSomam) {
    // One day serves every check below; only its list of reasons changes between them.
    DiaConfrontado d;
    d.faixaBanco = {9, 19};
    d.faixaArquivo = {11, 19};
    d.regra = Regra::Truncamento;
    // The ranges already differ here, 9 to 19 against 11 to 19, yet the text is empty: it follows
    // the reasons listed and does not compare the ranges itself.
    EXPECT_EQ(TextoDeNaoSomar(d), "");
    // Two reasons are told in the list's order, joined by a semicolon; the first quotes both
    // ranges, the second the day's rule.
    d.naoSoma = {MotivoDeNaoSomar::OutraFaixa, MotivoDeNaoSomar::ItensDoArquivo};
    EXPECT_EQ(
        TextoDeNaoSomar(d),
        "a faixa de COO do banco (9 a 19) não é a do arquivo (11 a 19): \"Filtrar\" soma os documentos de outra "
        "faixa; os itens do arquivo, cada valor levado a centavos por Truncamento, não somam os totais da redução "
        "do arquivo");
    // The assignment replaces the earlier reasons, so the ranges, though still set, are no longer
    // told.
    d.naoSoma = {MotivoDeNaoSomar::SemReducaoNoBanco};
    EXPECT_EQ(TextoDeNaoSomar(d), "o banco não tem esta redução: \"Filtrar\" não mostra o dia");
    // The reason without a cause of its own gets a general sentence, not an empty text, which
    // stands for no reason at all.
    d.naoSoma = {MotivoDeNaoSomar::Outro};
    EXPECT_EQ(TextoDeNaoSomar(d), "os achados não somam a diferença de \"Filtrar\"");
}

}  // namespace
