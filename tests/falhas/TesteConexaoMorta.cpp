#include <atomic>
#include <chrono>
#include <thread>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "Falhas.h"
#include "JanelaDeTeste.h"
#include "Registro.h"
#include "Separador.h"

namespace {

// What a second session saw and did while "Corrigir" ran.
struct Vigia {
    std::string comandoMorto;  // the statement the window's connection waited in
    std::vector<std::string> itensNaHora;
    std::string erro;
};

// The connection of the window is killed from a second session in the middle of "Corrigir": that
// session holds a lock on item 2, so the first write (item 1) is done and the second one waits on
// the lock until the kill, whatever the speed of the machine. The correction is one transaction:
// the write of item 1 goes with it, and the record of the correction says it was not applied.
TEST(ConexaoMorta, KillNoMeioDaCorrecaoNaoGravaNada) {
    SetDecimalSeparator(',');
    const struct {
        const char* nome;
        const char* antesDoKill;  // run by a third session while the window waits, or ""
        const char* erro;         // the one error box
    } casos[] = {
        // The closing "Filtrar" reconnects and works: the kill's own error is the one shown (the
        // library reports the closed socket, or the server its kill, as the race between them goes).
        {"Filtrar final funciona", "",
         "^SQL Error: (Lost connection to server during query|Connection was killed)\\.\n"
         "A conexão com o servidor 127\\.0\\.0\\.1:[0-9]+ foi perdida\\. Confira a rede e se o servidor está ligado, e tente de "
         "novo\\.$"},
        // The closing "Filtrar" fails too: its error takes the place of the kill's.
        {"Filtrar final falha", "RENAME TABLE totalizadores TO totalizadores_fora",
         "^SQL Error: Table '[^']*\\.totalizadores' doesn't exist\\.\n"
         "Falta uma tabela ou coluna: esse banco de dados não é um banco de ponto de venda da versão esperada\\. "
         "Confira Data Base\\.$"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        BancoDeTeste banco;
        banco.CriarTabelas();
        banco.Executar(kMovimento);
        TForm1 j;
        CaixasVistas caixas;
        Conectar(j, banco);
        j.edtNumero->setText("BE01");
        j.Button1->click();
        ASSERT_TRUE(caixas.Todas().empty()) << Juntar(caixas.Textos());
        ASSERT_EQ(TextosCalculados(j), kCalculadosDoMovimento);
        const std::vector<std::string> antes = Foto(banco);
        const unsigned long idJanela = mysql_thread_id(j.ZConnection1.Handle());

        const ServidorDeTeste& s = Servidor();
        Sessao trava("", 0, "root", "", s.socket, banco.Nome());
        Sessao terceira("", 0, "root", "", s.socket, banco.Nome());
        trava.Executar("START TRANSACTION; SELECT idItem FROM itens WHERE idItem = 2 FOR UPDATE");
        std::atomic<bool> fim{false};
        Vigia vigia;
        std::thread segunda([&] {
            try {
                const std::string id = std::to_string(idJanela);
                while (!fim) {
                    const auto espera = terceira.Linhas(
                        "SELECT p.INFO FROM information_schema.INNODB_TRX t JOIN information_schema.PROCESSLIST p "
                        "ON p.ID = t.trx_mysql_thread_id WHERE t.trx_state = 'LOCK WAIT' AND p.ID = " + id);
                    if (espera.empty()) {
                        // The server refreshes its transaction table only when nobody read it for 0.1 s.
                        std::this_thread::sleep_for(std::chrono::milliseconds(150));
                        continue;
                    }
                    vigia.comandoMorto = espera[0];
                    vigia.itensNaHora = terceira.Linhas("SELECT idItem, valUn FROM itens ORDER BY idItem");
                    if (*c.antesDoKill) terceira.Executar(c.antesDoKill);
                    trava.Executar("KILL CONNECTION " + id + "; ROLLBACK");
                    return;
                }
            } catch (const std::exception& e) {
                vigia.erro = e.what();
            }
        });
        caixas.Limpar();
        j.Button2->click();
        fim = true;
        segunda.join();

        ASSERT_EQ(vigia.erro, "");
        // The window waited in the write of item 2's valUn; item 1's, not yet committed, was not
        // seen by another session.
        EXPECT_EQ(vigia.comandoMorto.rfind("UPDATE itens SET valUn = ? WHERE idItem = ? AND valUn = ?", 0), 0u)
            << vigia.comandoMorto;
        EXPECT_EQ(vigia.itensNaHora, (std::vector<std::string>{"1|5.0000", "2|10.0000", "3|4.0000"}));

        ASSERT_EQ(caixas.Erros().size(), 1) << Juntar(caixas.Textos());
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.erro)).match(caixas.Erros()[0]).hasMatch())
            << Juntar(caixas.Erros());
        EXPECT_TRUE(caixas.Mensagens().empty()) << Juntar(caixas.Mensagens());

        // Row by row: nothing of the correction is in the database.
        if (*c.antesDoKill) banco.Executar("RENAME TABLE totalizadores_fora TO totalizadores");
        EXPECT_EQ(Foto(banco), antes);
        const std::vector<RegistroDeCorrecao> registros = ListarRegistros(PastaDeCorrecoes());
        ASSERT_FALSE(registros.empty());
        EXPECT_EQ(registros.front().estado, EstadoDoRegistro::NaoAplicada);
        EXPECT_EQ(registros.front().plano.alteracoes.size(), 2u);

        // The window works again, and a new correction does the whole job.
        caixas.Limpar();
        j.Button1->click();
        EXPECT_TRUE(caixas.Todas().empty()) << Juntar(caixas.Textos());
        EXPECT_EQ(TextosCalculados(j), kCalculadosDoMovimento);
        j.Button2->click();
        EXPECT_TRUE(caixas.Todas().empty()) << Juntar(caixas.Textos());
        EXPECT_EQ(banco.Linhas("SELECT idItem, valUn FROM itens ORDER BY idItem"),
                  (std::vector<std::string>{"1|6.0000", "2|12.0000", "3|4.0000"}));
    }
}

}  // namespace
