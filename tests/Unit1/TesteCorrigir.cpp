#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "JanelaDeTeste.h"
#include "Separador.h"

namespace {

// The printer's first reduction: COO 50, so the day's coupons are those numbered 0 to 49.
class Corrigir : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecimalSeparator(',');
        banco.CriarTabelas();
        Conectar(j, banco);
        j.edtNumero->setText("BE01");
        banco.Executar("INSERT INTO reducoes VALUES (1, 1, 'BE01', '2017-01-13', 1, 50, 0, 0)");
    }

    void Cupom(int id, const std::string& stMov, const std::string& numero = "BE01", int numNF = -1) {
        banco.Executar("INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov) VALUES (" +
                       std::to_string(id) + ", 'CF', '" + numero + "', " + std::to_string(numNF < 0 ? id : numNF) +
                       ", " + std::to_string(id) + ", " + stMov + ")");
    }

    // Items as "(idItem, idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, subTotal, cancelado)".
    void Itens(const std::string& valores) {
        banco.Executar("INSERT INTO itens (idItem, idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, subTotal, "
                       "cancelado) VALUES " + valores);
    }

    // Filtrar, then a reduction that differs from what it computed by the amounts given, then Corrigir.
    void CorrigirDiferencas(Currency canc, Currency desc, Currency acres, Currency liquido) {
        j.Button1->click();
        DefinirDiferencas(banco, j, 1, canc, desc, acres, liquido);
        j.Button1->click();
        ASSERT_TRUE(caixas.Todas().empty()) << caixas.Textos().join("|").toStdString();
        j.Button2->click();
    }

    std::vector<std::string> Linhas() {
        return banco.Linhas("SELECT idItem, valUn, valAcrecimo, valDesconto, subTotal FROM itens ORDER BY idItem");
    }

    BancoDeTeste banco;
    TForm1 j;
    CaixasVistas caixas;
};

TEST_F(Corrigir, CadaDiferencaVaiInteiraParaAPrimeiraLinhaQueQualificaPorQuantidade) {
    Cupom(1, "'E'");
    Cupom(2, "'C'");
    Itens("(1, 1, 3, 1, 0, 0, 3, 'N'), (2, 2, 0.5, 10, 0, 0, 5, 'N'), (3, 1, 1, 10, 1, 1, 10, 'N'),"
          "(4, 1, 2, 20, 2, 2, 40, 'N'), (5, 1, 0.25, 8, 0, 0, 2, 'S')");
    CorrigirDiferencas(Centavos(10), Centavos(20), Centavos(30), Centavos(40));
    EXPECT_TRUE(caixas.Todas().empty()) << caixas.Textos().join("|").toStdString();
    // Cancellations land on item 5 (cancelled, smallest quantity); discounts, surcharges and net
    // sales all on item 3, the first valid item of a completed sale; subTotal is never touched.
    EXPECT_EQ(Linhas(), (std::vector<std::string>{"1|1.0000|0.00|0.00|3.00", "2|10.0000|0.00|0.00|5.00",
                                                  "3|10.4000|1.30|1.20|10.00", "4|20.0000|2.00|2.00|40.00",
                                                  "5|8.1000|0.00|0.00|2.00"}));
    // The final Filtrar shows the rows as written: 0.25 x 8.10 = 2.025, a half that goes to the even 2.02.
    EXPECT_EQ(j.edtCan->text(), "7,02");
}

struct Qualificacao {
    const char* nome;
    int correcao;            // 0 cancellations, 1 discounts, 2 surcharges, 3 net sales
    const char* cancelado;   // SQL literal
    const char* stMov;       // SQL literal
    const char* desconto;    // valDesconto and valAcrecimo of the item, SQL literal
    bool escrita;
};

class CorrigirQualificacao : public Corrigir, public ::testing::WithParamInterface<Qualificacao> {};

TEST_P(CorrigirQualificacao, LinhaRecebeOuNao) {
    const Qualificacao& q = GetParam();
    Cupom(1, q.stMov);
    Itens(std::string("(1, 1, 1, 5, ") + q.desconto + ", " + q.desconto + ", 5, " + q.cancelado + ")");
    const std::string antes = Linhas().at(0);
    Currency d[4] = {};
    d[q.correcao] = Centavos(10);
    CorrigirDiferencas(d[0], d[1], d[2], d[3]);
    EXPECT_TRUE(caixas.Erros().empty()) << caixas.Erros().join("|").toStdString();
    const char* escrito[] = {"1|5.1000|1.00|1.00|5.00", "1|5.0000|1.00|1.10|5.00", "1|5.0000|1.10|1.00|5.00",
                             "1|5.1000|1.00|1.00|5.00"};
    EXPECT_EQ(Linhas().at(0), q.escrita ? std::string(escrito[q.correcao]) : antes);
}

INSTANTIATE_TEST_SUITE_P(
    Regras, CorrigirQualificacao,
    ::testing::Values(
        Qualificacao{"cancelado_S", 0, "'S'", "'E'", "1", true},
        Qualificacao{"valido_em_venda", 0, "'N'", "'E'", "1", false},
        Qualificacao{"valido_em_cupom_cancelado", 0, "'N'", "'C'", "1", true},
        // Neither S nor N: no lookup happened yet in the run, and an empty status is not "E".
        Qualificacao{"nulo_sem_consulta", 0, "NULL", "'E'", "1", true},
        Qualificacao{"outro_texto_sem_consulta", 0, "'x'", "'E'", "1", true},
        Qualificacao{"desconto_valido", 1, "'N'", "'E'", "1", true},
        Qualificacao{"desconto_zero", 1, "'N'", "'E'", "0", false},
        Qualificacao{"desconto_cancelado", 1, "'S'", "'E'", "1", false},
        Qualificacao{"desconto_cupom_cancelado", 1, "'N'", "'C'", "1", false},
        Qualificacao{"desconto_minusculo", 1, "'n'", "'E'", "1", false},
        Qualificacao{"desconto_nulo_no_item", 1, "NULL", "'E'", "1", false},
        Qualificacao{"acrescimo_valido", 2, "'N'", "'E'", "1", true},
        Qualificacao{"acrescimo_cupom_cancelado", 2, "'N'", "'C'", "1", false},
        Qualificacao{"liquido_valido", 3, "'N'", "'E'", "1", true},
        Qualificacao{"liquido_cancelado", 3, "'S'", "'E'", "1", false},
        Qualificacao{"liquido_cupom_cancelado", 3, "'N'", "'C'", "1", false},
        Qualificacao{"liquido_outro_texto", 3, "'x'", "'E'", "1", false}),
    [](const ::testing::TestParamInfo<Qualificacao>& i) { return std::string(i.param.nome); });

TEST_F(Corrigir, DescontoNuloNuncaQualifica) {
    Cupom(1, "'E'");
    Itens("(1, 1, 1, 5, 0, NULL, 5, 'N'), (2, 1, 2, 5, 0, 1, 10, 'N')");
    CorrigirDiferencas(Currency(), Centavos(10), Currency(), Currency());
    EXPECT_EQ(Linhas(), (std::vector<std::string>{"1|5.0000|0.00|NULL|5.00", "2|5.0000|0.00|1.10|10.00"}));
}

TEST_F(Corrigir, NovoValorZeroOuNegativoNuncaEhGravado) {
    Cupom(1, "'E'");
    Itens("(1, 1, 1, 10, 0, 0, 10, 'N'), (2, 1, 2, 20, 0, 0, 40, 'N'), (3, 1, 3, 5, 0, 0, 15, 'N')");
    // Item 1 would become exactly 0 and item 3 negative: the first row above zero takes it.
    CorrigirDiferencas(Currency(), Currency(), Currency(), Centavos(-1000));
    EXPECT_EQ(Linhas(), (std::vector<std::string>{"1|10.0000|0.00|0.00|10.00", "2|10.0000|0.00|0.00|40.00",
                                                  "3|5.0000|0.00|0.00|15.00"}));
    // A difference larger than every column: nothing is written at all.
    caixas.Limpar();
    CorrigirDiferencas(Currency(), Currency(), Currency(), Centavos(-100000));
    EXPECT_EQ(Linhas(), (std::vector<std::string>{"1|10.0000|0.00|0.00|10.00", "2|10.0000|0.00|0.00|40.00",
                                                  "3|5.0000|0.00|0.00|15.00"}));
    EXPECT_TRUE(caixas.Todas().empty());
}

TEST_F(Corrigir, QuantidadeDoisLevaADiferencaNoValorUnitario) {
    Cupom(1, "'E'");
    Itens("(1, 1, 2, 5, 0, 0, 10, 'N')");
    CorrigirDiferencas(Currency(), Currency(), Currency(), Centavos(10));
    EXPECT_EQ(Linhas(), (std::vector<std::string>{"1|5.1000|0.00|0.00|10.00"}));
    // The item's share of net sales rose by twice the difference.
    EXPECT_EQ(j.edtLiquido->text(), "10,2");
    EXPECT_EQ(j.lLiquido->text(), "-0,1");
}

// The whole correction is planned before anything is written: a NULL unit value met on the way
// ends it with nothing written, not even the cancellation planned before it.
TEST_F(Corrigir, ValorUnitarioNuloTerminaComErroSemGravarNada) {
    Cupom(1, "'E'");
    Itens("(1, 1, 1, 10, 0, 0, 10, 'S'), (2, 1, 2, NULL, 0, 0, 0, 'N'), (3, 1, 3, 1, 0, 0, 3, 'N')");
    CorrigirDiferencas(Centavos(10), Currency(), Currency(), Centavos(10));
    EXPECT_EQ(caixas.Erros(), QStringList({"Could not convert variant of type (Null) into type (Currency)"}));
    EXPECT_TRUE(caixas.Confirmacoes().empty());
    EXPECT_EQ(Linhas(), (std::vector<std::string>{"1|10.0000|0.00|0.00|10.00", "2|NULL|0.00|0.00|0.00",
                                                  "3|1.0000|0.00|0.00|3.00"}));
    // Filtrar ran before the error was shown, on the unchanged rows.
    EXPECT_EQ(j.edtCan->text(), "10");
}

TEST_F(Corrigir, AntesDeQualquerFiltrar) {
    Cupom(1, "'E'");
    Itens("(1, 1, 1, 10, 0, 0, 10, 'S')");
    j.Button2->click();
    EXPECT_EQ(caixas.Erros(), QStringList({"ZQuery2: Field 'cancelamentos' not found."}));
    EXPECT_EQ(j.edtVB->text(), "10");
    EXPECT_EQ(Linhas(), (std::vector<std::string>{"1|10.0000|0.00|0.00|10.00"}));

    // When the closing Filtrar fails too, its error is the one shown.
    TForm1 outra;
    outra.edtNumero->setText("BE01");
    outra.lbledtiPorta->setText("1");
    outra.edtHostNameDestino->setText("127.0.0.1");
    caixas.Limpar();
    outra.Button2->click();
    ASSERT_EQ(caixas.Erros().size(), 1);
    EXPECT_TRUE(caixas.Erros()[0].startsWith("SQL Error: Can't connect")) << caixas.Erros()[0].toStdString();
}

TEST_F(Corrigir, DadosOkQuandoAsQuatroConcordamMesmoComVendaBrutaDiferente) {
    Cupom(1, "'E'");
    // An item neither valid nor cancelled counts in gross sales only.
    Itens("(1, 1, 1, 3, 0, 0, 3, 'X'), (2, 1, 1, 10, 0, 0, 10, 'N')");
    banco.Executar("UPDATE reducoes SET gt = 10");
    j.Button1->click();
    ASSERT_EQ(Cor(j.edtVB), "amarelo");
    j.Button2->click();
    EXPECT_EQ(caixas.Textos(), QStringList({"Dados Ok"}));
    EXPECT_EQ(Linhas(), (std::vector<std::string>{"1|3.0000|0.00|0.00|3.00", "2|10.0000|0.00|0.00|10.00"}));
}

TEST_F(Corrigir, DuasVezesSeguidas) {
    Cupom(1, "'E'");
    Itens("(1, 1, 1, 10, 0, 0, 10, 'S'), (2, 1, 2, 10, 0, 0, 20, 'N')");
    CorrigirDiferencas(Centavos(25), Currency(), Currency(), Currency());
    EXPECT_EQ(Cores(j), QStringList({"verde", "verde", "verde", "verde", "verde"}));
    j.Button2->click();
    EXPECT_EQ(caixas.Textos(), QStringList({"Dados Ok"}));
    EXPECT_EQ(Linhas().at(0), "1|10.2500|0.00|0.00|10.00");
}

TEST_F(Corrigir, UsaONumeroDeSerieDoUltimoFiltrar) {
    Cupom(1, "'E'");
    Cupom(2, "'E'", "BE02", 1);
    Itens("(1, 1, 1, 10, 0, 0, 10, 'S'), (2, 2, 1, 10, 0, 0, 10, 'S')");
    j.Button1->click();
    DefinirDiferencas(banco, j, 1, Centavos(10), Currency(), Currency(), Currency());
    j.Button1->click();
    // Typed after the check: the correction still belongs to the printer that was checked.
    j.edtNumero->setText("BE02");
    j.Button2->click();
    EXPECT_EQ(Linhas(), (std::vector<std::string>{"1|10.1000|0.00|0.00|10.00", "2|10.0000|0.00|0.00|10.00"}));
}

TEST_F(Corrigir, NadaEscritoSemUmaVerificacaoCompleta) {
    Cupom(1, "'E'");
    Cupom(2, "'E'", "BE01", 0);
    Itens("(1, 1, 1, 10, 0, 0, 10, 'S'), (2, 2, 1, 10, 0, 0, 10, 'S'), (3, 2, 2, 10, 1, 1, 20, 'N')");
    j.Button1->click();
    DefinirDiferencas(banco, j, 1, Centavos(10), Centavos(10), Centavos(10), Centavos(10));
    j.Button1->click();
    const auto antes = Linhas();

    // A day without a reduction: its zeros against the totals of the day before must write nothing.
    j.DateTimePicker1->setDate(QDate(2017, 1, 14));
    j.Button1->click();
    j.Button2->click();
    EXPECT_EQ(Linhas(), antes);
    // Each "Filtrar" (the closing one of "Corrigir" too) says that the zeros are no check.
    const QString semReducao = QString::fromUtf8("Nenhuma Redução Z do ECF BE01 em 14/01/2017.");
    EXPECT_EQ(caixas.Textos(), QStringList({semReducao, semReducao}));
    EXPECT_TRUE(caixas.Erros().empty()) << caixas.Textos().join("|").toStdString();

    // A Filtrar that stopped while adding the items leaves half totals: nothing is written either.
    j.DateTimePicker1->setDate(QDate(2017, 1, 13));
    banco.Executar("ALTER TABLE itens MODIFY valUn DOUBLE; INSERT INTO movimentacao VALUES "
                   "(3, 'CF', 'BE01', '2017-01-13', 3, 3, 'E'); INSERT INTO itens (idItem, idMovimentacao, qtde, valUn, "
                   "valAcrecimo, valDesconto, subTotal, cancelado) VALUES (4, 3, 1, 1e300, 0, 0, 0, 'N')");
    j.Button1->click();
    ASSERT_EQ(caixas.Erros().size(), 1);
    caixas.Limpar();
    j.Button2->click();
    EXPECT_EQ(caixas.Erros(), QStringList({"TCalculo.Arredondamento: \rInvalid floating point operation."}));
    EXPECT_EQ(banco.Linhas("SELECT idItem, valUn, valAcrecimo, valDesconto FROM itens WHERE idItem < 4 ORDER BY idItem"),
              (std::vector<std::string>{"1|10|0.00|0.00", "2|10|0.00|0.00", "3|10|1.00|1.00"}));
}

}  // namespace
