#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "Falhas.h"
#include "JanelaDeTeste.h"
#include "DadosDeConexao.h"
#include "Separador.h"

using namespace std::string_literals;

namespace {

// A port outside 1 to 65535 names no TCP port: "Filtrar" must not reach the server on the
// port that the library makes of it (the number modulo 65536).
TEST(PortaForaDaFaixa, NuncaConectaEmOutraPorta) {
    SetDecimalSeparator(',');
    BancoDeTeste banco;
    banco.CriarTabelas();
    TForm1 j;
    CaixasVistas caixas;
    Conectar(j, banco);
    j.edtNumero->setText("BE01");
    const int p = Servidor().porta;
    for (const QString& t :
         {QString::number(p + 65536), QString::number(p - 65536), "$" + QString::number(p + 65536, 16)}) {
        SCOPED_TRACE(t.toStdString());
        j.lbledtiPorta->setText(t);
        caixas.Limpar();
        j.Button1->click();
        EXPECT_FALSE(j.ZConnection1.Connected());
        ASSERT_EQ(caixas.Erros().size(), 1);
        const QString porta = QString::number(PortaDoTexto(t.toStdString()));
        EXPECT_EQ(caixas.Erros()[0], "SQL Error: Port " + porta + " is outside the range of TCP ports (1 to 65535)\n" +
                                         "A Porta " + porta +
                                         QString::fromUtf8(" não existe: informe um número de 1 a 65535."));
    }
}

// A value read from the database goes whole into the error box, even past a NUL it holds.
TEST(MensagemComNul, ChegaInteiraNaCaixa) {
    SetDecimalSeparator(',');
    BancoDeTeste banco;
    banco.CriarTabelas();
    banco.Executar("ALTER TABLE movimentacao MODIFY CCF VARCHAR(10);"
                   "INSERT INTO reducoes (idReducao, idEcf, numFabricacao, dtMovimento, CRZ, COO, gt, gtInicial) "
                   "VALUES (1, 1, 'BE01', '2017-01-13', 1, 50, 10, 0);"
                   "INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov) VALUES "
                   "(1, 'CF', 'BE01', 1, CONCAT('1', CHAR(0), 'x'), 'E');"
                   "INSERT INTO itens (idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, cancelado) VALUES "
                   "(1, 1, 10, 0, 0, 'N')");
    TForm1 j;
    CaixasVistas caixas;
    Conectar(j, banco);
    j.edtNumero->setText("BE01");
    j.Button1->click();
    ASSERT_EQ(caixas.Erros().size(), 1);
    EXPECT_EQ(caixas.Erros()[0], QString::fromStdString("'1\0x' is not a valid integer value."s));
}

}  // namespace
