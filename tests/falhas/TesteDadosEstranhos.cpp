#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "Falhas.h"
#include "JanelaDeTeste.h"
#include "Separador.h"

namespace {

// Data the point-of-sale system should not hold but may, on top of the day of kMovimento. Each
// gives what the rules give, or a clear error; the database is checked row by row afterwards.
TEST(DadosEstranhos, RegraOuErroClaroNuncaGravacaoErrada) {
    SetDecimalSeparator(',');
    const struct {
        const char* nome;
        const char* dados;
        QString erroFiltrar;  // "" when "Filtrar" completes
        QString erroCorrigir;
        std::vector<std::string> valUn;  // idItem|valUn of every item after "Corrigir"
        QStringList mensagens;           // of "Filtrar" alone; "Corrigir" repeats them in its own
        // "Corrigir" only shows its preview: it writes nothing, and says why.
        bool soPrevia = false;
    } casos[] = {
        // The server reads 'abc' as 0 in the sums; "Corrigir" reads the text as money and refuses it.
        {"texto em coluna numerica",
         "ALTER TABLE itens MODIFY valUn VARCHAR(20); UPDATE itens SET valUn = 'abc' WHERE idItem = 2;"
         "UPDATE totalizadores SET valor = 5 WHERE codTotalizador = 'Can-T'",
         "",
         "Could not convert variant of type (UString) into type (Currency)",
         {"1|5.0000", "2|abc", "3|4.0000"},
         {}},
        // A NULL coupon number reads as 0: the row after it is not tested for a gap.
        {"CCF nulo",
         "UPDATE movimentacao SET CCF = NULL WHERE idMovimentacao = 1;"
         "INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov) "
         "VALUES (3, 'CF', 'BE01', 12, 4, 'E');"
         "INSERT INTO itens (idItem, idMovimentacao, idProduto, qtde, valUn, valAcrecimo, valDesconto, subTotal, "
         "cancelado) VALUES (4, 3, 104, 1, 2, 0, 0, 2, 'N')",
         "",
         "",
         {"1|5.0000", "2|10.0000", "3|4.0000", "4|2.0000"},
         {"Os itens ou o Cupom CCF :3 Está faltando.", "CCF :3 Está faltando."},
         true},
        // A unit price of a row of quantity zero or below moves no total by the difference (the
        // seed's rule wrote 54 into the negative one): nothing is written, and the preview says why.
        {"qtde negativa e zero",
         "UPDATE itens SET qtde = -1 WHERE idItem = 2; UPDATE itens SET qtde = 0 WHERE idItem = 3",
         "",
         "",
         {"1|5.0000", "2|10.0000", "3|4.0000"},
         {},
         true},
        // -12 of net sales is more than item 2's price, but not more than its part: 10 - 12 / 2.
        {"diferenca negativa maior que o preco",
         "UPDATE totalizadores SET valor = 5 WHERE codTotalizador = 'Can-T'; UPDATE reducoes SET gt = 125.5 WHERE idReducao = 2",
         "",
         "",
         {"1|5.0000", "2|4.0000", "3|4.0000"},
         {}},
        // A new value of zero or less is never written: no row can take a difference of -27,5.
        {"diferenca negativa maior que as colunas",
         "UPDATE totalizadores SET valor = 5 WHERE codTotalizador = 'Can-T'; UPDATE reducoes SET gt = 110 WHERE idReducao = 2",
         "",
         "",
         {"1|5.0000", "2|10.0000", "3|4.0000"},
         {},
         true},
        // A NULL surcharge hides 1e300 from the totals; adding the difference to it overflows the money type.
        {"valor alem do Currency na linha corrigida",
         "ALTER TABLE itens MODIFY valUn DOUBLE; UPDATE itens SET valUn = 1e300, valAcrecimo = NULL WHERE idItem = 1",
         "",
         "Overflow while converting variant of type (Double) into type (Currency)",
         {"1|1e300", "2|10", "3|4"},
         {}},
        {"valor alem do Currency nos itens",
         "ALTER TABLE itens MODIFY valUn DOUBLE; UPDATE itens SET valUn = 1e300 WHERE idItem = 3",
         "TCalculo.Arredondamento: \rInvalid floating point operation.",
         "TCalculo.Arredondamento: \rInvalid floating point operation.",
         {"1|5", "2|10", "3|1e300"},
         {}},
        // Each item fits the money type; their sum does not.
        {"soma alem do Currency",
         "ALTER TABLE itens MODIFY valUn DECIMAL(20,4); UPDATE itens SET qtde = 1, valUn = 900000000000000 WHERE idItem > 1",
         "Invalid floating point operation.",
         "Invalid floating point operation.",
         {"1|5.0000", "2|900000000000000.0000", "3|900000000000000.0000"},
         {}},
        {"reducao alem do Currency",
         "ALTER TABLE reducoes MODIFY gt DECIMAL(30,2); UPDATE reducoes SET gt = 10000000000000100 WHERE idReducao = 2",
         "Overflow while converting variant of type (Double) into type (Currency)",
         "Overflow while converting variant of type (Double) into type (Currency)",
         {"1|5.0000", "2|10.0000", "3|4.0000"},
         {}},
        // The server's collation takes 'e' for "E"; the seed's rule compares exactly and would put the
        // cancellations into a valid item of that sale, which "Filtrar" counts as sold: no write moves
        // the cancellations, and nothing is written.
        {"stMov em minuscula",
         "UPDATE movimentacao SET stMov = 'e' WHERE idMovimentacao = 1; UPDATE itens SET cancelado = 'N' WHERE idItem = 1",
         "",
         "",
         {"1|5.0000", "2|10.0000", "3|4.0000"},
         {},
         true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        BancoDeTeste banco;
        banco.CriarTabelas();
        banco.Executar(kMovimento);
        banco.Executar(c.dados);
        TForm1 j;
        CaixasVistas caixas;
        Conectar(j, banco);
        j.edtNumero->setText("BE01");
        j.CheckBox1->setChecked(true);
        const std::vector<std::string> antes = ForaDoValUn(banco);

        j.Button1->click();
        EXPECT_EQ(caixas.Erros(), c.erroFiltrar.isEmpty() ? QStringList() : QStringList({c.erroFiltrar}));
        EXPECT_EQ(caixas.Mensagens(), c.mensagens);

        caixas.Limpar();
        j.Button2->click();
        EXPECT_EQ(caixas.Erros(), c.erroCorrigir.isEmpty() ? QStringList() : QStringList({c.erroCorrigir}));
        EXPECT_EQ(caixas.Mensagens(), c.soPrevia ? QStringList() : c.mensagens);
        EXPECT_EQ(caixas.Previas().size(), c.soPrevia ? 1u : caixas.Previas().size());
        EXPECT_EQ(banco.Linhas("SELECT idItem, valUn FROM itens ORDER BY idItem"), c.valUn);
        EXPECT_EQ(ForaDoValUn(banco), antes);
    }
}

}  // namespace
