#include <atomic>
#include <thread>

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "BancoDeTeste.h"
#include "Correcao.h"
#include "Erro.h"
#include "Falhas.h"
#include "FonteMariaDB.h"
#include "JanelaDeTeste.h"
#include "Registro.h"
#include "Separador.h"
#include "Verificacao.h"
#include "TextosDaCorrecao.h"

// A writer that does not take the printer-day's named lock (an older version, another tool, the
// point of sale itself) against "Corrigir": the correction locks the rows its plan depends on and
// reads them again inside its writing transaction, before its first write. kMovimento's plan
// writes valUn of items 1 (5 → 6) and 2 (10 → 11).

namespace {

// The two rows the plan writes.
const std::vector<std::string> kAntes{"1|5.0000", "2|10.0000"};
const std::vector<std::string> kCorrigidos{"1|6.0000", "2|11.0000"};

// Changes of the day that the plan depends on, none of them to a row the plan writes.
const MudancaDoDia kMudancas[] = {
    {"an item the plan does not write", "UPDATE itens SET valUn = 4.5 WHERE idItem = 3", "4.5000",
     "SELECT valUn FROM itens WHERE idItem = 3"},
    {"a document's state", "UPDATE movimentacao SET stMov = 'C' WHERE idMovimentacao = 2", "C",
     "SELECT stMov FROM movimentacao WHERE idMovimentacao = 2"},
    {"an item added to a document of the day",
     "INSERT INTO itens (idItem, idMovimentacao, idProduto, qtde, valUn, valAcrecimo, valDesconto, subTotal, cancelado) "
     "VALUES (4, 2, 104, 1, 2, 0, 0, 2, 'N')",
     "1", "SELECT COUNT(*) FROM itens WHERE idItem = 4"},
    {"a document added to the range",
     "INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov) "
     "VALUES (3, 'CF', 'BE01', 12, 3, 'E')",
     "1", "SELECT COUNT(*) FROM movimentacao WHERE idMovimentacao = 3"},
    {"a totalizer of the reduction",
     "UPDATE totalizadores SET valor = 7 WHERE idReducao = 2 AND codTotalizador = 'Can-T'", "7.00",
     "SELECT valor FROM totalizadores WHERE idReducao = 2 AND codTotalizador = 'Can-T'"},
    {"the reduction's grand total", "UPDATE reducoes SET gt = 141.5 WHERE idReducao = 2", "141.50",
     "SELECT gt FROM reducoes WHERE idReducao = 2"},
};

// kMovimento in a database of its own, and the plan of its correction on a connection of its own.
struct Preparado {
    BancoDeTeste banco;
    FonteDoBanco real{Criar(banco)};
    RegistroDeCorrecao registro;
    Destino destino;

    Preparado() {
        registro.plano =
            PlanejarCorrecao(real.fonte, Verificar(real.fonte, Pedido{{"BE01", std::chrono::year(2017) / 1 / 13}}));
        const ServidorDeTeste& s = Servidor();
        destino = {s.host, s.porta, banco.Nome(), s.usuario};
    }
    static const BancoDeTeste& Criar(BancoDeTeste& b) {
        b.CriarTabelas();
        b.Executar(kMovimento);
        return b;
    }
    unsigned long Id() { return mysql_thread_id(real.conexao.Handle()); }
    std::vector<std::string> Itens() {
        return banco.Linhas("SELECT idItem, valUn FROM itens WHERE idItem <= 2 ORDER BY idItem");
    }
};

Sessao Raiz(const BancoDeTeste& banco) { return Sessao("", 0, "root", "", Servidor().socket, banco.Nome()); }

// Between the check and the writes: a writer that tries to change a row of the day waits until
// the correction commits, so that the writes land on the rows exactly as checked.
TEST(LinhasTravadas, EscritorEsperaOCommitDaCorrecao) {
    for (const MudancaDoDia& m : kMudancas) {
        SCOPED_TRACE(m.nome);
        Preparado p;
        ASSERT_EQ(p.registro.plano.alteracoes.size(), 2u);
        Sessao escritor = Raiz(p.banco);
        Sessao vigia = Raiz(p.banco);
        EscritaEmEspera escrita(escritor, vigia);
        FonteInterceptada fonte(p.real.fonte);
        fonte.depoisDeTravar = [&] { escrita.Iniciar(m.sql); };
        EXPECT_EQ(AplicarComRegistro(fonte, PastaDeCorrecoes(), p.destino, p.registro), "");
        EXPECT_EQ(escrita.Terminar(), "");
        EXPECT_EQ(p.registro.estado, EstadoDoRegistro::Aplicada);
        EXPECT_EQ(p.Itens(), kCorrigidos);
        EXPECT_EQ(p.banco.Valor(m.leitura), m.depois);
    }
}

// While the correction holds the day's rows, rows of other days and printers stay free: a writer
// of them does not wait.
TEST(LinhasTravadas, OutrosDiasNaoEsperam) {
    const char* const escritas[] = {
        "UPDATE movimentacao SET stMov = 'C' WHERE idMovimentacao = 3",
        "UPDATE itens SET valUn = 3 WHERE idItem = 4",
        "INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov) "
        "VALUES (5, 'CF', 'BE01', 151, 4, 'E')",
        "UPDATE itens SET valUn = 8 WHERE idItem = 5",
        "UPDATE totalizadores SET valor = 1 WHERE idReducao = 1",
    };
    for (const char* sql : escritas) {
        SCOPED_TRACE(sql);
        BancoDeTeste banco;
        banco.CriarTabelas();
        banco.Executar(kMovimento);
        // The next day's first coupon, and a coupon of another printer with the same COO.
        banco.Executar(
            "INSERT INTO totalizadores (idReducao, codTotalizador, valor) VALUES (1, 'Can-T', 0);"
            "INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov) VALUES "
            "(3, 'CF', 'BE01', 150, 3, 'E'), (4, 'CF', 'BE02', 10, 1, 'E');"
            "INSERT INTO itens (idItem, idMovimentacao, idProduto, qtde, valUn, valAcrecimo, valDesconto, subTotal, "
            "cancelado) VALUES (4, 3, 101, 1, 5, 0, 0, 5, 'N'), (5, 4, 101, 1, 5, 0, 0, 5, 'N')");
        FonteDoBanco real(banco);
        RegistroDeCorrecao registro;
        registro.plano =
            PlanejarCorrecao(real.fonte, Verificar(real.fonte, Pedido{{"BE01", std::chrono::year(2017) / 1 / 13}}));
        ASSERT_EQ(registro.plano.alteracoes.size(), 2u);
        Sessao escritor = Raiz(banco);
        escritor.Executar("SET SESSION innodb_lock_wait_timeout = 1");
        std::string erro = "not run";
        FonteInterceptada fonte(real.fonte);
        fonte.depoisDeTravar = [&] {
            try {
                escritor.Executar(sql);
                erro.clear();
            } catch (const std::exception& e) {
                erro = e.what();
            }
        };
        const ServidorDeTeste& s = Servidor();
        EXPECT_EQ(AplicarComRegistro(fonte, PastaDeCorrecoes(), {s.host, s.porta, banco.Nome(), s.usuario}, registro),
                  "");
        EXPECT_EQ(erro, "");
        EXPECT_EQ(banco.Linhas("SELECT idItem, valUn FROM itens WHERE idItem <= 2 ORDER BY idItem"), kCorrigidos);
    }
}

// A change made and committed between the plan and the writing transaction: nothing is written.
TEST(LinhasTravadas, MudancaConfirmadaDepoisDoPlanoNaoGravaNada) {
    for (const MudancaDoDia& m : kMudancas) {
        SCOPED_TRACE(m.nome);
        Preparado p;
        p.banco.Executar(m.sql);
        const std::vector<std::string> antes = Foto(p.banco);
        EXPECT_EQ(DesfechoDe([&] {
                      return AplicarComRegistro(p.real.fonte, PastaDeCorrecoes(), p.destino, p.registro);
                  }),
                  kDadosMudaram);
        EXPECT_EQ(p.registro.estado, EstadoDoRegistro::NaoAplicada);
        EXPECT_EQ(Foto(p.banco), antes);
    }
}

// A writer holds a change of the day, not yet committed, when the correction locks the rows: the
// correction waits for it, then reads what it committed and writes nothing; where it rolls back,
// the correction goes on with the rows as planned.
TEST(LinhasTravadas, MudancaPendenteEsperadaEDepoisRecusada) {
    for (const bool confirma : {true, false}) {
        for (const MudancaDoDia& m : kMudancas) {
            SCOPED_TRACE(std::string(m.nome) + (confirma ? ", committed" : ", rolled back"));
            Preparado p;
            Sessao escritor = Raiz(p.banco);
            Sessao olhos = Raiz(p.banco);
            const std::string antes = p.banco.Valor(m.leitura).value_or("NULL");
            escritor.Executar(std::string("START TRANSACTION; ") + m.sql);
            std::atomic<bool> fim{false};
            bool esperou = false;
            std::string erro;
            std::thread vigia([&] {
                try {
                    esperou = EsperarTravaDeLinha(olhos, p.Id(), [&] { return fim.load(); });
                    escritor.Executar(confirma ? "COMMIT" : "ROLLBACK");
                } catch (const std::exception& e) {
                    erro = e.what();
                }
            });
            std::string texto = "aplicada";
            try {
                EXPECT_EQ(AplicarComRegistro(p.real.fonte, PastaDeCorrecoes(), p.destino, p.registro), "");
            } catch (const Erro& e) {
                texto = e.Texto();
            }
            fim = true;
            vigia.join();
            EXPECT_TRUE(esperou) << "the correction did not wait for the uncommitted change";
            EXPECT_EQ(erro, "");
            EXPECT_EQ(texto, confirma ? kDadosMudaram : "aplicada");
            EXPECT_EQ(p.registro.estado, confirma ? EstadoDoRegistro::NaoAplicada : EstadoDoRegistro::Aplicada);
            EXPECT_EQ(p.Itens(), confirma ? kAntes : kCorrigidos);
            EXPECT_EQ(p.banco.Valor(m.leitura), confirma ? m.depois : antes);
        }
    }
}

// A writer that keeps its change uncommitted past the server's lock wait: the correction says so,
// in the program's words, and writes nothing; the same in the window, as its error box.
TEST(LinhasTravadas, EsperaAlemDoLimiteDizQueNadaFoiGravado) {
    for (const MudancaDoDia& m : kMudancas) {
        SCOPED_TRACE(m.nome);
        Preparado p;
        Sessao escritor = Raiz(p.banco);
        const std::vector<std::string> antes = Foto(p.banco);
        escritor.Executar(std::string("START TRANSACTION; ") + m.sql);
        p.real.conexao.ExecSQL("SET SESSION innodb_lock_wait_timeout = 1");
        try {
            EXPECT_EQ(AplicarComRegistro(p.real.fonte, PastaDeCorrecoes(), p.destino, p.registro), "");
            ADD_FAILURE() << "applied past a row locked by another transaction";
        } catch (const Erro& e) {
            EXPECT_EQ(e.Texto(), kLinhasOcupadas);
            EXPECT_EQ(e.Tipo(), TipoErro::LinhasOcupadas);
        }
        EXPECT_EQ(p.registro.estado, EstadoDoRegistro::NaoAplicada);
        escritor.Executar("ROLLBACK");
        EXPECT_EQ(Foto(p.banco), antes);
    }

    SetDecimalSeparator(',');
    BancoDeTeste banco;
    banco.CriarTabelas();
    banco.Executar(kMovimento);
    TForm1 j;
    CaixasVistas caixas;
    Conectar(j, banco);
    j.edtNumero->setText("BE01");
    j.Button1->click();
    ASSERT_TRUE(caixas.Todas().empty()) << Juntar(caixas.Textos());
    const std::vector<std::string> antes = Foto(banco);
    Sessao escritor = Raiz(banco);
    escritor.Executar(std::string("START TRANSACTION; ") + kMudancas[0].sql);
    j.ZConnection1.ExecSQL("SET SESSION innodb_lock_wait_timeout = 1");
    caixas.Limpar();
    j.Button2->click();
    EXPECT_EQ(caixas.Erros(), QStringList({QString::fromUtf8(kLinhasOcupadas)}));
    escritor.Executar("ROLLBACK");
    EXPECT_EQ(Foto(banco), antes);
    EXPECT_EQ(ListarRegistros(PastaDeCorrecoes()).front().estado, EstadoDoRegistro::NaoAplicada);
}

}  // namespace
