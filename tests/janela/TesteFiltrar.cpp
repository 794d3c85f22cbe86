#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include "InsercoesEmMemoria.h"
#include "JanelaDeTeste.h"
#include "Separador.h"

namespace {

class Filtrar : public JanelaEmMemoria {
protected:
    void SetUp() override {
        JanelaEmMemoria::SetUp();
        j.show();
        QApplication::setActiveWindow(&j);
    }

    // The printer's previous reduction (COO 9) and the day's one (COO 100): the range is 10 to 99.
    void Reducao(const std::string& bruto, const std::string& totalizadores) {
        using namespace std::chrono;
        fonte.reducoes = {{1, 1, "BE01", 2017y / 1 / 12, 1, 9, Moeda("100"), Currency()},
                          {2, 1, "BE01", 2017y / 1 / 13, 2, 100, Moeda("100") + Moeda(bruto), Moeda("100")}};
        if (!totalizadores.empty())
            Inserir(fonte, "INSERT INTO totalizadores (idReducao, codTotalizador, valor) VALUES " + totalizadores);
    }

    // A day of 100,00 with 12,50 cancelled by the printer, and one coupon of 100,05 without
    // cancellations in the database: three totals differ.
    void UmCupomQueNaoConfere() {
        Reducao("100", "(2, 'Can-T', 12.50)");
        Inserir(fonte, "INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov) "
                       "VALUES (1, 'CF', 'BE01', 10, 1, 'E');"
                       "INSERT INTO itens (idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, cancelado) VALUES "
                       "(1, 1, 100.05, 0, 0, 'N')");
    }
    // The day of 6,00 in coupons CCF 10, 11 and 14, of one item each: 1, 2 and 3.
    void TresCupons() {
        Reducao("6", "");
        Inserir(fonte, "INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov) VALUES "
                       "(1, 'CF', 'BE01', 10, 10, 'E'), (2, 'CF', 'BE01', 11, 11, 'E'), (3, 'CF', 'BE01', 12, 14, 'E');"
                       "INSERT INTO itens (idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, cancelado) VALUES "
                       "(1, 1, 1, 0, 0, 'N'), (2, 1, 2, 0, 0, 'N'), (3, 1, 3, 0, 0, 'N')");
    }
};

TEST_F(Filtrar, ValoresDosItensPorEstadoDoDocumentoEDoItem) {
    Reducao("44", "(2, 'Can-T', 12), (2, 'DT', 0.8), (2, 'AT', 1)");
    Inserir(fonte, R"(
INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov) VALUES
 (1, 'CF', 'BE01', 10, 1, 'E'), (2, 'CF', 'BE01', 11, 2, 'C'), (3, 'CF', 'BE01', 12, 3, 'E'),
 (4, 'CF', 'BE01', 13, 4, 'M'), (5, 'CF', 'BE01', 14, 5, NULL), (6, 'CF', 'BE02', 15, 6, 'E'),
 (7, 'CF', 'BE01', 100, 7, 'E'), (8, 'NF', 'BE01', 16, 8, 'E'), (9, 'CF', 'BE01', 9, 9, 'E');
INSERT INTO itens (idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, cancelado) VALUES
 (1, 2, 10, 1, 0.5, 'N'), (1, 1, 5, 0, 0, 'S'), (1, 1, 3, 0, 0, 'X'), (1, 1, 2, 0, 0, NULL),
 (2, 1, 7, 0, 1, 'N'),
 (3, 1, 4, NULL, 0.3, 'N'), (3, 1, 6, 0, NULL, 'N'), (3, NULL, 9, 0, 0, 'N'),
 (4, 1, 1000, 0, 0, 'N'), (5, 1, 1000, 0, 0, 'N'), (6, 1, 1000, 0, 0, 'N'),
 (7, 1, 1000, 0, 0, 'N'), (8, 1, 1000, 0, 0, 'N'), (9, 1, 1000, 0, 0, 'N'))");
    j.Button1->click();
    EXPECT_TRUE(caixas.Todas().empty()) << caixas.Textos().join("|").toStdString();
    EXPECT_EQ(j.CooInicial(), 10);
    EXPECT_EQ(j.CooFinal(), 99);
    EXPECT_EQ(TextosEcf(j), QStringList({"44", "12", "0,8", "1", "31,2"}));
    EXPECT_EQ(TextosCalculados(j), QStringList({"44", "12", "0,8", "1", "20,5"}));
    EXPECT_EQ(Cores(j), QStringList({"verde", "verde", "verde", "verde", "vermelho"}));
    EXPECT_EQ(TextosDiferencas(j), QStringList({"0", "0", "0", "0", "10,7"}));
    EXPECT_EQ(j.focusWidget(), j.DateTimePicker1);
}

TEST_F(Filtrar, CadaValorVaiADuasCasasNoModoDaImpressora) {
    Reducao("17.02", "");
    Inserir(fonte, "INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov) "
                   "VALUES (1, 'CF', 'BE01', 10, 1, 'E');"
                   "INSERT INTO itens (idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, cancelado) VALUES "
                   "(1, 1, 0.333, 0, 0, 'N'), (1, 1, 0.333, 0, 0, 'N'), (1, 1, 0.333, 0, 0, 'N'),"
                   "(1, 1, 12.349, 0, 0, 'N'), (1, 3, 0.3333, 0, 0, 'N'), (1, 1, 2.675, 0, 0, 'N')");
    const struct {
        int modo;
        const char* bruto;
        const char* cor;
        const char* diferenca;
    } casos[] = {
        // 0.33 x 3 + 12.35 + 1.00 + 2.68 against 0.33 x 3 + 12.34 + 0.99 + 2.67.
        {0, "17,02", "verde", "0"},
        {1, "16,99", "vermelho", "0,03"},
    };
    for (const auto& c : casos) {
        j.rgIAT->SetItemIndex(c.modo);
        j.Button1->click();
        EXPECT_EQ(j.edtVB->text(), c.bruto);
        EXPECT_EQ(Cor(j.edtVB), c.cor);
        EXPECT_EQ(j.lVB->text(), c.diferenca);
    }
    EXPECT_TRUE(caixas.Todas().empty());
}

TEST_F(Filtrar, CoresEDiferencasEZerosQueGuardamOsTotais) {
    UmCupomQueNaoConfere();
    j.Button1->click();
    EXPECT_EQ(TextosEcf(j), QStringList({"100", "12,5", "0", "0", "87,5"}));
    EXPECT_EQ(TextosCalculados(j), QStringList({"100,05", "0", "0", "0", "100,05"}));
    EXPECT_EQ(Cores(j), QStringList({"amarelo", "vermelho", "verde", "verde", "amarelo"}));
    EXPECT_EQ(TextosDiferencas(j), QStringList({"-0,05", "12,5", "0", "0", "-12,55"}));
    // A longer difference text grows to the left; the right edge stays under its field.
    EXPECT_EQ(j.lLiquido->geometry().right() + 1, 680);
    EXPECT_GT(j.lLiquido->width(), 25);

    // No reduction on the next day: the window shows zeros in grey, the totals of the last run stay,
    // and a message says that those zeros check nothing.
    j.DateTimePicker1->setDate(QDate(2017, 1, 14));
    j.Button1->click();
    const QString semReducao = SemReducaoNemCupom("BE01", "14/01/2017");
    EXPECT_EQ(caixas.Mensagens(), QStringList({semReducao}));
    EXPECT_TRUE(caixas.Erros().empty());
    const QStringList zeros({"0", "0", "0", "0", "0"});
    EXPECT_EQ(TextosEcf(j), zeros);
    EXPECT_EQ(TextosCalculados(j), zeros);
    EXPECT_EQ(TextosDiferencas(j), zeros);
    EXPECT_EQ(Cores(j), QStringList({"cinza", "cinza", "cinza", "cinza", "cinza"}));
    EXPECT_EQ(j.lblSituacao->text(), semReducao);
    EXPECT_EQ(j.VB(), Currency::FromCount(1000500));
    EXPECT_EQ(j.CooInicial(), 0);
    EXPECT_EQ(j.CooFinal(), 0);
    EXPECT_EQ(j.focusWidget(), j.DateTimePicker1);
}

// The window's message for each pass; which numbers the passes name is a rule of the core, whose
// table tests/regras runs.
TEST_F(Filtrar, CuponsFaltandoNasDuasPassagens) {
    Reducao("0", "");
    const struct {
        const char* nome;
        const char* cupons;  // CCF of each coupon; a "-" after it: the coupon has no items
        bool marcada;
        QStringList mensagens;
    } casos[] = {
        {"lacuna de dois", "10 11 14", true, {"Os itens ou o Cupom CCF :12 Está faltando.", "CCF :12 Está faltando."}},
        {"caixa desmarcada", "10 11 14", false, {}},
        {"cupom sem itens", "10 11- 12", true, {"Os itens ou o Cupom CCF :11 Está faltando."}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        fonte.itens.clear();
        fonte.movimentacao.clear();
        int nf = 10;
        for (const QString& cupom : QString(c.cupons).split(' ')) {
            const bool semItens = cupom.endsWith('-');
            const int id = fonte.AdicionarDocumento({.tpNota = "CF",
                                                     .numFabricacao = "BE01",
                                                     .numNF = nf++,
                                                     .CCF = QString(cupom).remove('-').toLongLong(),
                                                     .stMov = "E"});
            if (!semItens) {
                fonte.AdicionarItem(id, Moeda("1"), Moeda("1"));
                fonte.AdicionarItem(id, Moeda("2"), Moeda("1"));
            }
        }
        j.CheckBox1->setChecked(c.marcada);
        caixas.Limpar();
        j.Button1->click();
        QStringList esperadas;
        for (const QString& m : c.mensagens) esperadas << m;
        EXPECT_EQ(caixas.Mensagens(), esperadas);
        EXPECT_TRUE(caixas.Erros().empty()) << caixas.Erros().join("|").toStdString();
        for (const auto& v : caixas.Todas()) EXPECT_EQ(v.titulo, TituloDoPrograma());
    }
}

TEST_F(Filtrar, PrimeiraPassagemAntesDaTelaSegundaDepois) {
    TresCupons();
    j.CheckBox1->setChecked(true);
    QStringList vistos;
    Caixa anterior = TrocarCaixa([&](TipoCaixa, const QString&, const QString& texto) {
        vistos << texto + " / " + j.edtVB->text();
        return true;
    });
    j.Button1->click();
    TrocarCaixa(std::move(anterior));
    EXPECT_EQ(vistos, QStringList({"Os itens ou o Cupom CCF :12 Está faltando. / ", "CCF :12 Está faltando. / 6"}));
}

// The colours are a verdict on the printer, day and rule they were computed from: once the window
// names another, every total and difference turns grey until the next "Filtrar", and back to its
// verdict when the window names the same again.
TEST_F(Filtrar, TotaisDeOutraEntradaFicamCinza) {
    UmCupomQueNaoConfere();
    j.Button1->click();
    const QStringList vereditos({"amarelo", "vermelho", "verde", "verde", "amarelo"});
    ASSERT_EQ(Cores(j), vereditos);
    const QStringList ecf = TextosEcf(j), calculados = TextosCalculados(j), diferencas = TextosDiferencas(j);
    const QString preto = j.palette().color(QPalette::Text).name();
    auto coresEcf = [&] {
        QStringList l;
        for (const QLineEdit* c : {j.edtVBECF, j.edtCanECF, j.edtDescECF, j.edtAcresECF, j.edtLiquidoECF}) l << Cor(c);
        return l;
    };
    auto coresDiferencas = [&] {
        QStringList l;
        for (const QLabel* d : {j.lVB, j.lCanc, j.lDesc, j.lAcres, j.lLiquido})
            l << (d->palette().color(QPalette::WindowText) == QColor(0x76, 0x76, 0x76) ? "cinza" : "normal");
        return l;
    };
    const QStringList cinza({"cinza", "cinza", "cinza", "cinza", "cinza"});
    const QString aviso = QString::fromUtf8("Em cinza, os totais de BE01 em 13/01/2017 (Arredondamento): pressione "
                                            "Filtrar para os da janela.");
    const QString descricao =
        QString::fromUtf8("ECF BE01 em 13/01/2017 (Arredondamento), CRZ 2, COO 10 a 99: 3 totais diferem.");
    ASSERT_EQ(j.lblSituacao->text(), descricao);
    const struct {
        const char* nome;
        std::function<void()> mudar, voltar;
    } casos[] = {
        {"número", [&] { j.edtNumero->setText("BE02"); }, [&] { j.edtNumero->setText("BE01"); }},
        {"número digitado", [&] { QTest::keyClick(j.edtNumero, Qt::Key_Backspace); },
         [&] { QTest::keyClicks(j.edtNumero, "1"); }},
        {"data", [&] { j.DateTimePicker1->setDate(QDate(2017, 1, 14)); },
         [&] { j.DateTimePicker1->setDate(QDate(2017, 1, 13)); }},
        {"IAT", [&] { j.rgIAT->Item(1)->click(); }, [&] { j.rgIAT->Item(0)->click(); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        c.mudar();
        EXPECT_EQ(Cores(j), cinza);
        EXPECT_EQ(coresEcf(), cinza);
        EXPECT_EQ(coresDiferencas(), cinza);
        EXPECT_EQ(j.lblSituacao->text(), aviso);
        // Grey, not gone: the numbers stay to be read.
        EXPECT_EQ(TextosEcf(j) + TextosCalculados(j) + TextosDiferencas(j), ecf + calculados + diferencas);
        c.voltar();
        EXPECT_EQ(Cores(j), vereditos);
        EXPECT_EQ(coresEcf(), QStringList({preto, preto, preto, preto, preto}));
        EXPECT_EQ(coresDiferencas(), QStringList({"normal", "normal", "normal", "normal", "normal"}));
        EXPECT_EQ(j.lblSituacao->text(), descricao);
    }
    // Blanks around the same serial number name the same printer.
    j.edtNumero->setText(" BE01  ");
    EXPECT_EQ(Cores(j), vereditos);

    // Another day: grey until its "Filtrar", which shows its own zeros, grey as every day without a
    // reduction.
    j.DateTimePicker1->setDate(QDate(2017, 1, 14));
    ASSERT_EQ(Cores(j), cinza);
    j.Button1->click();
    EXPECT_EQ(Cores(j), cinza);
    EXPECT_EQ(coresEcf(), cinza);
    j.DateTimePicker1->setDate(QDate(2017, 1, 13));
    j.Button1->click();
    EXPECT_EQ(Cores(j), vereditos);
}

// While "Filtrar" reads, and while its messages wait for OK, no total of the run before is on screen.
TEST_F(Filtrar, TotaisAnterioresSomemAntesDaLeitura) {
    TresCupons();
    j.Button1->click();
    ASSERT_EQ(TextosEcf(j), QStringList({"6", "0", "0", "0", "6"}));
    j.CheckBox1->setChecked(true);
    QStringList vistos;
    Caixa anterior = TrocarCaixa([&](TipoCaixa, const QString&, const QString&) {
        vistos << (TextosEcf(j) + TextosCalculados(j) + TextosDiferencas(j)).join(' ').trimmed();
        return true;
    });
    j.Button1->click();
    TrocarCaixa(std::move(anterior));
    // The first message comes while the items are added, the second once the totals are complete.
    EXPECT_EQ(vistos, QStringList({"", "6 0 0 0 6 6 0 0 0 6 0 0 0 0 0"}));
}

// The serial number is taken without the blanks around it: pasted from a report or a label, it
// still names the printer; blanks alone are no serial number.
TEST_F(Filtrar, NumeroSemEspacosEmVolta) {
    Reducao("0", "");
    for (const char* numero : {" BE01", "BE01 ", "  BE01\t "}) {
        SCOPED_TRACE(numero);
        j.edtNumero->setText(numero);
        caixas.Limpar();
        j.Button1->click();
        EXPECT_TRUE(caixas.Todas().empty()) << caixas.Textos().join("|").toStdString();
        EXPECT_EQ(j.CooFinal(), 99);
        EXPECT_TRUE(j.btnDetalhes->isEnabled());
    }
    j.edtNumero->setText("   ");
    j.lbledtiPorta->setText("1");
    caixas.Limpar();
    j.Button1->click();
    EXPECT_EQ(caixas.Textos(), QStringList({kInformeONumero}));
}

}  // namespace
