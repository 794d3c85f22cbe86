#include <string>
#include <vector>

#include <QDate>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <gtest/gtest.h>

#include "ConfrontoDeTeste.h"
#include "JanelaConfronto.h"
#include "ModeloConfronto.h"
#include "Unit1.h"

// The window "Confronto com o arquivo da impressora" on the demo database of the server: an
// account of one connection, and the correction from the printer's file written on it.

namespace {

class Confronto : public ConfrontoDeTeste<JanelaComBanco> {
protected:
    void CarregarODemo() override { banco.CarregarDemo(); }
};

// An account of one connection confronts the file on it, with the same findings as an account of
// as many as the window asks for.
TEST_F(Confronto, UmaContaDeUmaConexaoConfrontaOMesmo) {
    JanelaConfronto* janela = Abrir();
    ASSERT_NE(janela, nullptr);
    const QString arquivo = Demo(DR);
    const auto confrontado = [&] {
        Escolher(*janela, arquivo);
        EXPECT_EQ(janela->lblErro->text(), "");
        return QStringList() << Linhas(janela->tblReducoes) << Linhas(janela->tblCupons) << Linhas(janela->tblItens)
                             << janela->lblResumo->text();
    };
    janela->spnConexoes->setValue(8);
    const QStringList referencia = confrontado();
    ASSERT_EQ(Linhas(janela->tblReducoes).size(), 20);
    ASSERT_FALSE(Linhas(janela->tblItens).isEmpty());
    ContaLimitada uma(banco, 1);
    j.edtUsuarioDestino->setText(QString::fromStdString(uma.Usuario()));
    j.edtSenhaDestino->setText(ContaLimitada::kSenha);
    for (const int conexoes : {0, 1, 8}) {
        SCOPED_TRACE(conexoes);
        janela->spnConexoes->setValue(conexoes);
        EXPECT_EQ(confrontado(), referencia);
    }
    EXPECT_EQ(uma.Abertas(0), 0);
    janela->spnConexoes->setValue(0);
}

TEST_F(Confronto, CorrigirPeloArquivoGravaOsValoresDoArquivoPelaPreviaDeCorrigir) {
    JanelaConfronto* janela = Abrir();
    ASSERT_NE(janela, nullptr);
    const QString caminho = Demo(DR);
    Escolher(*janela, caminho);
    EXPECT_FALSE(janela->btnCorrigir->isEnabled());
    janela->tblReducoes->selectRow(4);
    ASSERT_TRUE(janela->btnCorrigir->isEnabled());
    const auto valores = [&] {
        return banco.Linhas("SELECT idItem, valUn, valDesconto, valAcrecimo, cancelado FROM itens ORDER BY idItem");
    };
    const std::vector<std::string> antes = valores();

    // "Cancelar" in the preview writes nothing.
    caixas.Responder(false);
    janela->btnCorrigir->click();
    ASSERT_EQ(caixas.Previas().size(), 1u);
    EXPECT_EQ(valores(), antes);

    caixas.Limpar();
    caixas.Responder(true);
    QSignalSpy fim(janela, &JanelaConfronto::confrontoTerminado);
    janela->btnCorrigir->click();
    ASSERT_EQ(caixas.Previas().size(), 1u);
    const PreviaDaCorrecao& p = caixas.Previas()[0];
    EXPECT_EQ(p.titulo,
              QString::fromUtf8("Correção do ECF DR0911BR000000275349 em 13/01/2017 (Arredondamento) pelo arquivo ") +
                  QDir::toNativeSeparators(caminho));
    const QString tabela = p.tabela.join('\n');
    for (const char* escrita : {"478             97     107  acréscimo                0,5 → 2           Acréscimos",
                                "479             98     108  desconto                 0,5 → 2           Descontos",
                                "480             98     108  preço unitário          4,69 → 3,79        Líquido",
                                "516            113     123  preço unitário          4,14 → 3,79        Cancelamentos"})
        EXPECT_TRUE(tabela.contains(QString::fromUtf8(escrita))) << escrita << "\n" << tabela.toStdString();
    EXPECT_EQ(caixas.Erros(), QStringList());
    // Exactly the four values the demo's generator changed, and nothing else.
    const std::vector<std::string> depois = valores();
    ASSERT_EQ(depois.size(), antes.size());
    QStringList mudou;
    for (std::size_t i = 0; i < antes.size(); ++i)
        if (antes[i] != depois[i]) mudou << QString::fromStdString(antes[i] + " -> " + depois[i]);
    EXPECT_EQ(mudou, QStringList({"478|3.7900|0.00|0.50|N -> 478|3.7900|0.00|2.00|N",
                                  "479|2.9900|0.50|0.00|N -> 479|2.9900|2.00|0.00|N",
                                  "480|4.6900|0.00|0.00|N -> 480|3.7900|0.00|0.00|N",
                                  "516|4.1400|0.00|0.00|S -> 516|3.7900|0.00|0.00|S"}));
    // The main window shows the day, all five totals agreeing, and the correction's record.
    EXPECT_EQ(j.edtNumero->text(), DR);
    EXPECT_EQ(j.DateTimePicker1->date(), QDate(2017, 1, 13));
    EXPECT_EQ(Cores(j), QStringList(5, "verde"));
    EXPECT_TRUE(j.lblSituacao->text().startsWith(QString::fromUtf8("Correção aplicada; registro ")))
        << j.lblSituacao->text().toStdString();
    // Confronted again: no item differs; on 13/01 the two coupons' stored totals remain, which move
    // no total, and 17/01 keeps its lost coupon, which is not created.
    ASSERT_TRUE(fim.wait(60000));
    EXPECT_EQ(Linhas(janela->tblItens), QStringList());
    // Without the coupons' stored totals only the lost coupon remains.
    if (EsquemaMinimo()) {
        EXPECT_EQ(Coluna(janela->tblCupons, aAchado), QStringList({"cupom falta no banco"}));
        EXPECT_EQ(EmDestaque(janela->tblCupons), QList<bool>({true}));
        return;
    }
    EXPECT_EQ(Coluna(janela->tblCupons, aAchado),
              QStringList({QString::fromUtf8("total guardado do cupom"), QString::fromUtf8("total guardado do cupom"),
                           "cupom falta no banco"}));
    EXPECT_EQ(Coluna(janela->tblCupons, aCrz), QStringList({"5", "5", "8"}));
    EXPECT_EQ(EmDestaque(janela->tblCupons), QList<bool>({false, false, true}));
}

}  // namespace
