#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "Falhas.h"
#include "JanelaDeTeste.h"
#include "Separador.h"

namespace {

// Each test starts and stops a server of its own: the shared test server serves other tests in
// parallel and must neither stop nor change its global mode.
class ServidorSo : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecimalSeparator(',');
        servidor.CriarBanco("pdv");
        servidor.Raiz("pdv").Executar(kMovimento);
        ConectarProprio(j, servidor, "pdv");
        j.edtNumero->setText("BE01");
    }

    ServidorProprio servidor;
    TForm1 j;
    CaixasVistas caixas;
};

// The server goes away between "Filtrar" and "Corrigir": a clear error, nothing written, and
// the window works again once the server is back.
TEST_F(ServidorSo, ParadoEntreFiltrarECorrigir) {
    j.Button1->click();
    ASSERT_TRUE(caixas.Todas().empty()) << Juntar(caixas.Textos());
    ASSERT_EQ(TextosCalculados(j), kCalculadosDoMovimento);
    const std::vector<std::string> antes = [&] {
        Sessao raiz = servidor.Raiz("pdv");
        return Foto(raiz);
    }();

    servidor.Parar();
    j.Button2->click();
    // "Corrigir" loses its connection at its first query; the closing "Filtrar" cannot connect,
    // and its error is the one shown.
    ASSERT_EQ(caixas.Erros().size(), 1) << Juntar(caixas.Textos());
    EXPECT_TRUE(caixas.Erros()[0].startsWith("SQL Error: Can't connect to server on '127.0.0.1'"))
        << Juntar(caixas.Erros());
    EXPECT_TRUE(caixas.Mensagens().empty()) << Juntar(caixas.Mensagens());
    // The failed "Filtrar" leaves no totals behind that it did not read.
    EXPECT_EQ(TextosCalculados(j), QStringList({"", "", "", "", ""}));

    servidor.Iniciar();
    Sessao raiz = servidor.Raiz("pdv");
    EXPECT_EQ(Foto(raiz), antes);

    caixas.Limpar();
    j.Button1->click();
    EXPECT_TRUE(caixas.Todas().empty()) << Juntar(caixas.Textos());
    EXPECT_EQ(TextosEcf(j), kEcfDoMovimento);
    EXPECT_EQ(TextosCalculados(j), kCalculadosDoMovimento);
    j.Button2->click();
    EXPECT_TRUE(caixas.Todas().empty()) << Juntar(caixas.Textos());
    EXPECT_EQ(raiz.Linhas("SELECT idItem, valUn FROM itens ORDER BY idItem"),
              (std::vector<std::string>{"1|6.0000", "2|11.0000", "3|4.0000"}));
}

// The queries' constants are single-quoted, so a server in ANSI_QUOTES mode (double quotes mark
// names there) checks and corrects the day exactly as one in the default mode.
TEST_F(ServidorSo, AspasAnsiVerificaECorrigeComoNoModoPadrao) {
    servidor.Raiz().Executar("SET GLOBAL sql_mode = CONCAT(@@GLOBAL.sql_mode, ',ANSI_QUOTES')");
    Sessao raiz = servidor.Raiz("pdv");

    j.Button1->click();
    EXPECT_TRUE(caixas.Todas().empty()) << Juntar(caixas.Textos());
    EXPECT_EQ(TextosEcf(j), kEcfDoMovimento);
    EXPECT_EQ(TextosCalculados(j), kCalculadosDoMovimento);

    j.Button2->click();
    EXPECT_TRUE(caixas.Todas().empty()) << Juntar(caixas.Textos());
    EXPECT_EQ(raiz.Linhas("SELECT idItem, valUn FROM itens ORDER BY idItem"),
              (std::vector<std::string>{"1|6.0000", "2|11.0000", "3|4.0000"}));
}

}  // namespace
