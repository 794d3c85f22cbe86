#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "BancoDeTeste.h"
#include "Correcao.h"
#include "DiaDeCorrecao.h"
#include "DiaEmPartes.h"
#include "Erro.h"
#include "Falhas.h"
#include "FonteMariaDB.h"
#include "Registro.h"
#include "TabelasNoBanco.h"
#include "Verificacao.h"
#include "TextosDaCorrecao.h"

// A large day's correction locks the day's rows in three parts at once, each part in a
// transaction of its own on a connection of its own, held until the writes are committed; the
// writing transaction locks its part and the documents it writes, which the other parts leave out.
// The day is DiaEmPartes's: its plan writes item 2978 (COO 1500, in the second part) back to its
// product's usual price, 2,40 → 1,50.

namespace {

const std::vector<std::string> kAntes{"2978|2.4000"};
const std::vector<std::string> kCorrigido{"2978|1.5000"};

// Changes of the day that the plan depends on, in each part, none of them to the row it writes.
const MudancaDoDia kMudancas[] = {
    {"an item of the first part", "UPDATE itens SET valUn = 9 WHERE idItem = 5", "9.0000",
     "SELECT valUn FROM itens WHERE idItem = 5"},
    {"the state of the document the plan writes", "UPDATE movimentacao SET stMov = 'C' WHERE idMovimentacao = 1500",
     "C", "SELECT stMov FROM movimentacao WHERE idMovimentacao = 1500"},
    {"an item of the second part, beside the document written",
     "UPDATE itens SET valDesconto = 0.5 WHERE idMovimentacao = 1501", "0.50",
     "SELECT MAX(valDesconto) FROM itens WHERE idMovimentacao = 1501"},
    {"a document's state in the second part", "UPDATE movimentacao SET stMov = 'C' WHERE idMovimentacao = 2000", "C",
     "SELECT stMov FROM movimentacao WHERE idMovimentacao = 2000"},
    {"an item added to a document of the third part",
     "INSERT INTO itens (idItem, idMovimentacao, idProduto, qtde, valUn, valAcrecimo, valDesconto, cancelado) "
     "VALUES (90000, 3200, 101, 1, 2, 0, 0, 'N')",
     "1", "SELECT COUNT(*) FROM itens WHERE idItem = 90000"},
    {"a document added to the third part's range",
     "INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov) "
     "VALUES (90000, 'CF', 'PT01', 2343, 2334, 'E')",
     "1", "SELECT COUNT(*) FROM movimentacao WHERE idMovimentacao = 90000"},
    {"a document moved from the third part to the first",
     "UPDATE movimentacao SET numNF = 20 WHERE idMovimentacao = 3300", "20",
     "SELECT numNF FROM movimentacao WHERE idMovimentacao = 3300"},
};

// DiaEmPartes in a database of its own, the plan of its correction, and the three sources of the
// correction: the writing one, taken over by the test, and two on connections of their own.
struct Preparado {
    BancoDeTeste banco;
    FonteDoBanco real{Criar(banco)};
    FonteDoBanco segunda{banco}, terceira{banco};
    FonteInterceptada fonte{real.fonte};
    RegistroDeCorrecao registro;
    Destino destino;

    Preparado() {
        Pedido p;
        p.dia = {kSerieEmPartes, kDiaEmPartes};
        const Resultado r = Verificar(real.fonte, p);
        registro.plano = PlanejarCorrecao(Fontes(), r);
        const ServidorDeTeste& s = Servidor();
        destino = {s.host, s.porta, banco.Nome(), s.usuario};
    }
    static const BancoDeTeste& Criar(BancoDeTeste& b) {
        b.CriarTabelas();
        FonteEmMemoria tabelas;
        CarregarDiaEmPartes(tabelas);
        CarregarTabelas(b, tabelas);
        return b;
    }
    std::vector<FonteDeVendas*> Fontes() { return {&fonte, &segunda.fonte, &terceira.fonte}; }
    std::string Aplicar() { return AplicarComRegistro(Fontes(), PastaDeCorrecoes(), destino, registro); }
    std::vector<std::string> Item() { return banco.Linhas("SELECT idItem, valUn FROM itens WHERE idItem = 2978"); }
};

Sessao Raiz(const BancoDeTeste& banco) { return Sessao("", 0, "root", "", Servidor().socket, banco.Nome()); }

TEST(TravaEmPartes, PlanoEscreveNaSegundaParte) {
    Preparado p;
    ASSERT_EQ(FontesUteis(p.registro.plano.faixa), 3u);
    EXPECT_EQ(Escritas(p.registro.plano.alteracoes), (std::vector<std::string>{"2978:valUn:2.40->1.50"}));
    EXPECT_EQ(p.Aplicar(), "");
    EXPECT_EQ(p.fonte.partesTravadas, 1);
    EXPECT_EQ(p.registro.estado, EstadoDoRegistro::Aplicada);
    EXPECT_EQ(p.Item(), kCorrigido);
    Pedido pedido;
    pedido.dia = {kSerieEmPartes, kDiaEmPartes};
    EXPECT_TRUE(Verificar(p.real.fonte, pedido).TodosIguais());
}

// Between the locks and the writes: a writer of a row of any part waits until the correction
// commits, and then its change lands on the corrected day.
TEST(TravaEmPartes, EscritorDeCadaParteEsperaOCommit) {
    for (const MudancaDoDia& m : kMudancas) {
        SCOPED_TRACE(m.nome);
        Preparado p;
        Sessao escritor = Raiz(p.banco);
        Sessao vigia = Raiz(p.banco);
        EscritaEmEspera escrita(escritor, vigia);
        p.fonte.antesDeGravar = [&] { escrita.Iniciar(m.sql); };
        EXPECT_EQ(p.Aplicar(), "");
        EXPECT_EQ(p.fonte.partesTravadas, 1);
        EXPECT_EQ(escrita.Terminar(), "");
        EXPECT_EQ(p.registro.estado, EstadoDoRegistro::Aplicada);
        EXPECT_EQ(p.Item(), kCorrigido);
        EXPECT_EQ(p.banco.Valor(m.leitura), m.depois);
    }
}

// A change committed between the plan and the writing transaction, in any part: nothing is
// written, and no part's transaction keeps a lock after it.
TEST(TravaEmPartes, MudancaConfirmadaEmQualquerParteNaoGravaNada) {
    for (const MudancaDoDia& m : kMudancas) {
        SCOPED_TRACE(m.nome);
        Preparado p;
        p.banco.Executar(m.sql);
        const std::vector<std::string> antes = Foto(p.banco);
        EXPECT_EQ(DesfechoDe([&] { return p.Aplicar(); }), kDadosMudaram);
        EXPECT_EQ(p.registro.estado, EstadoDoRegistro::NaoAplicada);
        EXPECT_EQ(Foto(p.banco), antes);
        Sessao escritor = Raiz(p.banco);
        escritor.Executar(
            "SET SESSION innodb_lock_wait_timeout = 1; UPDATE itens SET valUn = 3 WHERE idItem IN (5, 2978, 6000)");
    }
}

// A writer keeps a change of the third part uncommitted past the lock wait of the connection that
// locks that part: the correction says so in the program's words, writes nothing and lets every
// part go; where the writer lets it go in time, the correction waits for it and goes on.
TEST(TravaEmPartes, MudancaPendenteNumaParte) {
    for (const bool desiste : {false, true}) {
        SCOPED_TRACE(desiste ? "past the lock wait" : "let go in time");
        Preparado p;
        Sessao escritor = Raiz(p.banco);
        Sessao olhos = Raiz(p.banco);
        const std::vector<std::string> antes = Foto(p.banco);
        escritor.Executar("START TRANSACTION; UPDATE itens SET valUn = 9 WHERE idMovimentacao = 3200");
        p.terceira.conexao.ExecSQL(std::string("SET SESSION innodb_lock_wait_timeout = ") + (desiste ? "1" : "30"));
        std::atomic<bool> fim{false};
        std::thread vigia([&] {
            if (EsperarTravaDeLinha(olhos, mysql_thread_id(p.terceira.conexao.Handle()), [&] { return fim.load(); }) &&
                !desiste)
                escritor.Executar("ROLLBACK");
        });
        std::string desfecho = "aplicada";
        try {
            EXPECT_EQ(p.Aplicar(), "");
        } catch (const Erro& e) {
            desfecho = e.Texto();
            EXPECT_EQ(e.Tipo(), TipoErro::LinhasOcupadas);
        }
        fim = true;
        vigia.join();
        EXPECT_EQ(desfecho, desiste ? kLinhasOcupadas : "aplicada");
        EXPECT_EQ(p.Item(), desiste ? kAntes : kCorrigido);
        if (desiste) {
            EXPECT_EQ(p.registro.estado, EstadoDoRegistro::NaoAplicada);
            escritor.Executar("ROLLBACK");
            EXPECT_EQ(Foto(p.banco), antes);
        }
    }
}

// Without the index of the documents by printer, type and COO a lock of one part could take rows
// of another: the correction locks the day in one transaction, as on one connection.
TEST(TravaEmPartes, SemOsIndicesNumaTransacaoSo) {
    Preparado p;
    p.banco.Executar("ALTER TABLE movimentacao DROP KEY ecf_coo");
    EXPECT_FALSE(p.real.fonte.TravaEmPartes());
    EXPECT_EQ(p.Aplicar(), "");
    EXPECT_EQ(p.fonte.partesTravadas, 0);
    EXPECT_EQ(p.Item(), kCorrigido);
}

}  // namespace
