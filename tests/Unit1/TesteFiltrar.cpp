#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "JanelaDeTeste.h"

namespace {

// What "Filtrar" does with what only a server gives: its refusal of a password, a column of its own
// type. The rest of the window's reading runs on the in-memory tables (tests/janela).
class Filtrar : public JanelaComBanco {
protected:
    void SetUp() override {
        JanelaComBanco::SetUp();
        j.show();
        QApplication::setActiveWindow(&j);
    }

    // The printer's previous reduction (COO 9) and the day's one (COO 100): the range is 10 to 99.
    void Reducao(const std::string& bruto) {
        banco.Executar("INSERT INTO reducoes (idReducao, idEcf, numFabricacao, dtMovimento, CRZ, COO, gt, gtInicial) "
                       "VALUES (1, 1, 'BE01', '2017-01-12', 1, 9, 100, 0),"
                       " (2, 1, 'BE01', '2017-01-13', 2, 100, 100 + " +
                       bruto + ", 100)");
    }
};

// A Filtrar that ends in an error shows no totals: those of the run before are cleared as it starts.
TEST_F(Filtrar, ErroNoMeioDosItensDeixaOsTotaisVazios) {
    Reducao("10");
    banco.Executar("ALTER TABLE itens MODIFY valUn DOUBLE;"
                   "INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov) "
                   "VALUES (1, 'CF', 'BE01', 10, 1, 'E');"
                   "INSERT INTO itens (idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, cancelado) VALUES "
                   "(1, 1, 10, 0, 0, 'N')");
    j.Button1->click();
    ASSERT_EQ(TextosCalculados(j), QStringList({"10", "0", "0", "0", "10"}));
    banco.Executar("INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov) "
                   "VALUES (2, 'CF', 'BE01', 11, 2, 'E');"
                   "INSERT INTO itens (idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, cancelado) VALUES "
                   "(2, 1, 1e300, 0, 0, 'N')");
    const struct {
        int modo;
        const char* erro;
    } casos[] = {
        {0, "TCalculo.Arredondamento: \rInvalid floating point operation."},
        // Truncation keeps a value this large whole; it is the money conversion that refuses it.
        {1, "Overflow while converting variant of type (Double) into type (Currency)"},
    };
    for (const auto& c : casos) {
        caixas.Limpar();
        j.rgIAT->SetItemIndex(c.modo);
        j.Button1->click();
        EXPECT_EQ(caixas.Erros(), QStringList({c.erro}));
        const QStringList vazios({"", "", "", "", ""});
        EXPECT_EQ(TextosEcf(j), vazios);
        EXPECT_EQ(TextosCalculados(j), vazios);
        EXPECT_EQ(TextosDiferencas(j), vazios);
    }
    // The window stays usable: with the bad row gone the next run completes.
    banco.Executar("DELETE FROM itens WHERE idMovimentacao = 2");
    caixas.Limpar();
    j.Button1->click();
    EXPECT_TRUE(caixas.Todas().empty());
}

TEST_F(Filtrar, SenhaErradaMostraErroEAJanelaContinua) {
    Reducao("0");
    j.edtSenhaDestino->setText("errada");
    j.Button1->click();
    ASSERT_EQ(caixas.Erros().size(), 1);
    EXPECT_TRUE(caixas.Erros()[0].startsWith("SQL Error: Access denied for user")) << caixas.Erros()[0].toStdString();
    EXPECT_FALSE(j.ZConnection1.Connected());
    EXPECT_FALSE(j.ZQuery2.Active());
    Conectar(j, banco);
    caixas.Limpar();
    j.Button1->click();
    EXPECT_TRUE(caixas.Todas().empty());
    EXPECT_EQ(j.CooInicial(), 10);
}

}  // namespace
