#include <functional>

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include "CorrecaoDeTeste.h"
#include "DiaEmPartes.h"
#include "JanelaCorrecoes.h"
#include "JanelaDeTeste.h"
#include "Registro.h"
#include "TabelasNoBanco.h"

// What only the server shows of "Corrigir" and "Desfazer": its SQL errors and connections, a
// column of another type, a table without a primary key, another database, a wrong password; and
// a whole run of each on the MariaDB factory. The rest runs on the in-memory tables.
namespace {

class Corrigir : public CorrigirDeTeste<JanelaComBanco> {
protected:
    void Executar(const std::string& sql) override { banco.Executar(sql); }
    std::vector<std::string> Linhas() override {
        return banco.Linhas("SELECT idItem, valUn, valAcrecimo, valDesconto, subTotal FROM itens ORDER BY idItem");
    }
    void Diferencas(Currency canc, Currency desc, Currency acres, Currency liquido) override {
        DefinirDiferencas(banco, j, 1, canc, desc, acres, liquido);
    }
};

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
    const QString semReducao = SemReducaoNemCupom("BE01", "14/01/2017");
    EXPECT_EQ(caixas.Textos(), QStringList({semReducao, semReducao}));
    EXPECT_TRUE(caixas.Erros().empty()) << caixas.Textos().join("|").toStdString();

    // A Filtrar that stopped while adding the items leaves half totals: nothing is written either.
    j.DateTimePicker1->setDate(QDate(2017, 1, 13));
    banco.Executar("ALTER TABLE itens MODIFY valUn DOUBLE; INSERT INTO movimentacao "
                   "(idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov) VALUES "
                   "(3, 'CF', 'BE01', 3, 3, 'E'); INSERT INTO itens (idItem, idMovimentacao, qtde, valUn, "
                   "valAcrecimo, valDesconto, subTotal, cancelado) VALUES (4, 3, 1, 1e300, 0, 0, 0, 'N')");
    j.Button1->click();
    ASSERT_EQ(caixas.Erros().size(), 1);
    caixas.Limpar();
    j.Button2->click();
    EXPECT_EQ(caixas.Erros(), QStringList({"TCalculo.Arredondamento: \rInvalid floating point operation."}));
    EXPECT_EQ(
        banco.Linhas("SELECT idItem, valUn, valAcrecimo, valDesconto FROM itens WHERE idItem < 4 ORDER BY idItem"),
        (std::vector<std::string>{"1|10|0.00|0.00", "2|10|0.00|0.00", "3|10|1.00|1.00"}));
}

// A day of more COOs than one part of a read takes: the window plans, locks and writes it in parts,
// each on a connection of its own, and the final Filtrar shows every total agreeing.
TEST_F(JanelaComBanco, CorrigirUmDiaEmPartes) {
    FonteEmMemoria tabelas;
    CarregarDiaEmPartes(tabelas);
    CarregarTabelas(banco, tabelas);
    j.edtNumero->setText(kSerieEmPartes);
    j.DateTimePicker1->setDate(QDate(2017, 1, 13));
    j.Button1->click();
    ASSERT_TRUE(caixas.Todas().empty()) << caixas.Textos().join("|").toStdString();
    EXPECT_NE(Cores(j), QStringList({"verde", "verde", "verde", "verde", "verde"}));
    j.Button2->click();
    ASSERT_EQ(caixas.Confirmacoes().size(), 1);
    EXPECT_TRUE(caixas.Confirmacoes()[0].contains(QString::fromUtf8("Item 2978: 2,4 → 1,5")));
    ASSERT_EQ(caixas.Erros(), QStringList());
    EXPECT_EQ(banco.Linhas("SELECT valUn FROM itens WHERE idItem = 2978"), (std::vector<std::string>{"1.5000"}));
    EXPECT_EQ(Cores(j), QStringList({"verde", "verde", "verde", "verde", "verde"}));
    const std::vector<RegistroDeCorrecao> registros = ListarRegistros(PastaDeCorrecoes());
    ASSERT_EQ(registros.size(), 1u);
    EXPECT_EQ(registros.front().estado, EstadoDoRegistro::Aplicada);
}

// ---- The preview, the record and undoing ----

class CorrecaoSegura : public CorrecaoSeguraDe<Corrigir> {};

TEST_F(CorrecaoSegura, RegistroGravadoAntesEDesfazerRestauraExatamente) {
    Preparar();
    j.Button2->click();
    ASSERT_EQ(Linhas(), escrito_);
    std::vector<RegistroDeCorrecao> registros = ListarRegistros(PastaDeCorrecoes());
    ASSERT_FALSE(registros.empty());
    const RegistroDeCorrecao& r = registros.front();
    EXPECT_EQ(r.estado, EstadoDoRegistro::Aplicada);
    EXPECT_EQ(r.destino.banco, banco.Nome());
    EXPECT_EQ(r.plano.dia.serie, "BE01");
    ASSERT_EQ(r.plano.alteracoes.size(), 4u);
    EXPECT_TRUE(ScriptDeDesfazer(r.plano).find("UPDATE itens SET valUn = 8.00 WHERE idItem = 5 AND valUn = 8.40;") !=
                std::string::npos);

    j.AbrirCorrecoes();
    TJanelaCorrecoes* lista = j.JanelaDeCorrecoes();
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(Celula(lista->tabela, 0, "ID"), QString::fromStdString(r.id));
    EXPECT_EQ(Celula(lista->tabela, 0, "Tipo"), "normal");
    // The time as the window writes days: "16/12/2026 05:25".
    EXPECT_EQ(Celula(lista->tabela, 0, "Quando"),
              QString::fromStdString(r.quando.substr(8, 2) + "/" + r.quando.substr(5, 2) + "/" + r.quando.substr(0, 4) +
                                     " " + r.quando.substr(11, 5)));
    EXPECT_EQ(Celula(lista->tabela, 0, "Banco"), QString::fromStdString(banco.Nome()));
    EXPECT_EQ(Celula(lista->tabela, 0, "Alterações"), "4");
    EXPECT_EQ(Celula(lista->tabela, 0, "Selo"), "confere");
    EXPECT_TRUE(lista->alteracoes->toPlainText().contains(QString::fromUtf8("Item 5  CCF 1  COO 1  valUn  8 → 8,4")));
    caixas.Limpar();
    lista->btnDesfazer->click();
    EXPECT_EQ(caixas.Confirmacoes().size(), 1);
    EXPECT_EQ(caixas.Textos(),
              QStringList({QString::fromStdString("Correção " + r.id +
                                                  " desfeita: 4 valores de volta no ECF BE01 em 13/01/2017.")}));
    EXPECT_EQ(Linhas(), antes_);
    EXPECT_EQ(LerRegistro(PastaDeCorrecoes(), r.id).estado, EstadoDoRegistro::Desfeita);
    EXPECT_FALSE(lista->btnDesfazer->isEnabled());
    // Filtrar ran for the day of the correction.
    EXPECT_EQ(j.edtCan->text(), "7");
}

TEST_F(CorrecaoSegura, DesfazerRecusaLinhaMudadaOuOutroBanco) {
    Preparar();
    j.Button2->click();
    const std::string id = ListarRegistros(PastaDeCorrecoes()).front().id;
    banco.Executar("UPDATE itens SET valDesconto = 5 WHERE idItem = 3");
    caixas.Limpar();
    j.DesfazerCorrecao(id);
    ASSERT_EQ(caixas.Erros().size(), 1);
    EXPECT_TRUE(caixas.Erros()[0].contains(QString::fromUtf8("Nada foi desfeito")));
    EXPECT_TRUE(caixas.Erros()[0].contains(QString::fromUtf8("Item 3 (CCF 1, COO 1), desconto: não tem 1,2")));
    EXPECT_FALSE(caixas.Erros()[0].contains("Item 5"));
    std::vector<std::string> esperado = escrito_;
    esperado[2] = "3|10.3000|1.30|5.00|10.00";
    EXPECT_EQ(Linhas(), esperado);
    EXPECT_EQ(LerRegistro(PastaDeCorrecoes(), id).estado, EstadoDoRegistro::Aplicada);

    BancoDeTeste outro;
    outro.CriarTabelas();
    j.edtDBDestino->setText(QString::fromStdString(outro.Nome()));
    caixas.Limpar();
    j.DesfazerCorrecao(id);
    ASSERT_EQ(caixas.Erros().size(), 1);
    EXPECT_TRUE(caixas.Erros()[0].contains(QString::fromStdString("/" + banco.Nome() + ", não em ")))
        << caixas.Erros()[0].toStdString();
    // Refused before it asks, and before it connects to the other database.
    EXPECT_TRUE(caixas.Confirmacoes().empty()) << caixas.Confirmacoes().join("|").toStdString();
    EXPECT_EQ(j.ZConnection1.dados.destino.banco, banco.Nome());
    EXPECT_EQ(Linhas(), esperado);
}

TEST_F(CorrecaoSegura, TabelaSemChavePrimariaRecebeAsMesmasEscritas) {
    banco.Executar("ALTER TABLE itens MODIFY idItem INT NOT NULL, DROP PRIMARY KEY");
    Preparar();
    j.Button2->click();
    EXPECT_TRUE(caixas.Erros().empty()) << caixas.Erros().join("|").toStdString();
    EXPECT_EQ(Linhas(), escrito_);
}

// The status line says the last action on what the window shows: a correction until the next
// "Filtrar" or change of a field, an error instead of what came before it, the undoing of the
// correction until the next "Filtrar"; between them, what the totals on screen are.
TEST_F(CorrecaoSegura, SituacaoDizSoAUltimaAcao) {
    Preparar();
    const QString descricao = j.lblSituacao->text();
    ASSERT_TRUE(descricao.startsWith(QString::fromUtf8("ECF BE01 em 13/01/2017 (Arredondamento), CRZ 1, COO ")))
        << descricao.toStdString();
    ASSERT_TRUE(descricao.endsWith(QString::fromUtf8("5 totais diferem."))) << descricao.toStdString();
    j.Button2->click();
    const QString id = QString::fromStdString(ListarRegistros(PastaDeCorrecoes()).front().id);
    const QString aplicada = QString::fromUtf8("Correção aplicada; registro %1 (Correções… para desfazê-la).").arg(id);
    const QString corrigido =
        QString::fromUtf8("ECF BE01 em 13/01/2017 (Arredondamento), CRZ 1, COO 0 a 49: os cinco totais conferem.");
    const QString semReducao = SemReducaoNemCupom("BE01", "14/01/2017");
    const QString desfeita =
        QString::fromUtf8("Correção %1 desfeita: 4 valores de volta no ECF BE01 em 13/01/2017.").arg(id);
    const struct {
        const char* passo;
        std::function<void()> fazer;
        QString situacao;  // empty: an error's
    } passos[] = {
        {"after Corrigir", [] {}, aplicada},
        {"a field changed", [&] { j.CheckBox1->setChecked(true); }, corrigido},
        {"Filtrar again", [&] { j.Button1->click(); }, corrigido},
        {"another day",
         [&] {
             j.DateTimePicker1->setDate(QDate(2017, 1, 14));
             j.Button1->click();
         },
         semReducao},
        {"a wrong password",
         [&] {
             j.DateTimePicker1->setDate(QDate(2017, 1, 13));
             j.edtSenhaDestino->setText("errada");
             j.Button1->click();
         },
         {}},
        {"undone",
         [&] {
             Conectar(j, banco);
             j.DesfazerCorrecao(id.toStdString());
         },
         desfeita},
        {"Filtrar after it", [&] { j.Button1->click(); }, descricao},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.passo);
        p.fazer();
        if (p.situacao.isEmpty()) {
            EXPECT_TRUE(j.lblSituacao->text().startsWith(QString::fromUtf8("Erro: ")))
                << j.lblSituacao->text().toStdString();
            EXPECT_FALSE(j.lblSituacao->text().contains(QString::fromUtf8("Correção")))
                << j.lblSituacao->text().toStdString();
        } else {
            EXPECT_EQ(j.lblSituacao->text(), p.situacao);
        }
    }
}

}  // namespace
