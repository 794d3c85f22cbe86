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

// The connection of the window is killed from a second session in the middle of "Corrigir": a
// trigger of the test makes the write of item 2 wait for a named lock that session holds, so the
// first write (item 1) is done and the second one waits until the kill, whatever the speed of the
// machine, and no row the correction locks before its writes is held by the test. The correction
// is one transaction: the write of item 1 goes with it, and the record of the correction says it
// was not applied.
TEST(ConexaoMorta, KillNoMeioDaCorrecaoNaoGravaNada) {
    SetDecimalSeparator(',');
    const struct {
        const char* nome;
        const char* antesDoKill;  // run by a fourth session before the kill, or ""
        const char* erro;         // the one error box
    } casos[] = {
        // The closing "Filtrar" reconnects and works: the kill's own error is the one shown (the
        // library reports the closed socket, or the server its kill, as the race between them goes).
        {"Filtrar final funciona", "",
         "^SQL Error: (Lost connection to server during query|Connection was killed)\\.\n"
         "A conexão com o servidor 127\\.0\\.0\\.1:[0-9]+ foi perdida\\. Confira a rede e se o servidor está ligado, e tente de "
         "novo\\.$"},
        // The closing "Filtrar" fails too: its error takes the place of the kill's. The rename waits
        // for the tables the correction's transaction read; queued before the kill, it goes ahead of
        // the closing "Filtrar"'s read of the table.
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
        const std::string nomeDaTrava = "verificaecf-teste-item-2-" + banco.Nome();
        const std::string espera = "SET @espera = GET_LOCK('" + nomeDaTrava + "', 60)";
        banco.Executar("CREATE TRIGGER espera_item_2 BEFORE UPDATE ON itens FOR EACH ROW IF NEW.idItem = 2 THEN " +
                       espera + "; END IF");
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
        Sessao quarta("", 0, "root", "", s.socket, banco.Nome());
        const std::string idQuarta = quarta.Linhas("SELECT CONNECTION_ID()").at(0);
        ASSERT_EQ(trava.Linhas("SELECT GET_LOCK('" + nomeDaTrava + "', 0)"), std::vector<std::string>{"1"});
        std::atomic<bool> fim{false};
        Vigia vigia;
        std::thread renomeia;
        std::string erroDaQuarta;
        std::thread segunda([&] {
            try {
                const std::string id = std::to_string(idJanela);
                while (!fim) {
                    const auto esperando = terceira.Linhas(
                        "SELECT INFO FROM information_schema.PROCESSLIST WHERE STATE = 'User lock' AND ID = " + id);
                    if (esperando.empty()) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                        continue;
                    }
                    vigia.comandoMorto = esperando[0];
                    vigia.itensNaHora = terceira.Linhas("SELECT idItem, valUn FROM itens ORDER BY idItem");
                    if (*c.antesDoKill) {
                        renomeia = std::thread([&] {
                            try {
                                quarta.Executar(c.antesDoKill);
                            } catch (const std::exception& e) {
                                erroDaQuarta = e.what();
                            }
                        });
                        while (terceira
                                   .Linhas("SELECT 1 FROM information_schema.PROCESSLIST WHERE ID = " + idQuarta +
                                           " AND STATE = 'Waiting for table metadata lock'")
                                   .empty())
                            std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    }
                    trava.Executar("KILL CONNECTION " + id + "; DO RELEASE_LOCK('" + nomeDaTrava + "')");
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
        if (renomeia.joinable()) renomeia.join();

        ASSERT_EQ(vigia.erro, "");
        EXPECT_EQ(erroDaQuarta, "");
        // The window waited in the trigger of item 2's write; item 1's, not yet committed, was not
        // seen by another session.
        EXPECT_EQ(vigia.comandoMorto, espera);
        EXPECT_EQ(vigia.itensNaHora, (std::vector<std::string>{"1|5.0000", "2|10.0000", "3|4.0000"}));

        ASSERT_EQ(caixas.Erros().size(), 1) << Juntar(caixas.Textos());
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.erro)).match(caixas.Erros()[0]).hasMatch())
            << Juntar(caixas.Erros());
        EXPECT_TRUE(caixas.Mensagens().empty()) << Juntar(caixas.Mensagens());

        // Row by row: nothing of the correction is in the database.
        if (*c.antesDoKill) banco.Executar("RENAME TABLE totalizadores_fora TO totalizadores");
        banco.Executar("DROP TRIGGER espera_item_2");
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
                  (std::vector<std::string>{"1|6.0000", "2|11.0000", "3|4.0000"}));
    }
}

}  // namespace
