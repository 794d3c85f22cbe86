#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CorrecaoDeTeste.h"
#include "InsercoesEmMemoria.h"
#include "JanelaCorrecoes.h"
#include "JanelaDeTeste.h"
#include "Registro.h"
#include "RegistrosForjados.h"
#include "TextosDaCorrecao.h"

namespace {

// A column's value as the server reads it back: with the column's decimals, or NULL.
std::string Coluna(const std::optional<Currency>& valor, int casas) {
    if (!valor) return "NULL";
    const std::string d = Decimal(*valor);
    return d.substr(0, d.size() - 4 + casas);
}

class Corrigir : public CorrigirDeTeste<JanelaEmMemoria> {
protected:
    void SetUp() override {
        // The records name the fields' database: one of this test's own, as each has on the server.
        j.edtDBDestino->setText(QString::fromStdString(banco));
        CorrigirDeTeste::SetUp();
    }
    void Executar(const std::string& sql) override { Inserir(fonte, sql); }
    void Diferencas(Currency canc, Currency desc, Currency acres, Currency liquido) override {
        DefinirDiferencas(fonte, j, 1, canc, desc, acres, liquido);
    }

    // Filtrar, then a reduction that differs from what it computed by the amounts given, then Corrigir.
    void CorrigirDiferencas(Currency canc, Currency desc, Currency acres, Currency liquido) {
        j.Button1->click();
        Diferencas(canc, desc, acres, liquido);
        j.Button1->click();
        ASSERT_TRUE(caixas.Todas().empty()) << caixas.Textos().join("|").toStdString();
        j.Button2->click();
    }

    std::vector<std::string> Linhas() override {
        std::vector<LinhaItem> itens = fonte.itens;
        std::ranges::sort(itens, {}, &LinhaItem::idItem);
        std::vector<std::string> r;
        for (const LinhaItem& i : itens)
            r.push_back(std::to_string(i.idItem) + "|" + Coluna(i.valUn, 4) + "|" + Coluna(i.valAcrecimo, 2) + "|" +
                        Coluna(i.valDesconto, 2) + "|" + Coluna(i.subTotal, 2));
        return r;
    }

    const std::string banco =
        std::string("correcoes_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
};

TEST_F(Corrigir, CadaDiferencaNaPrimeiraLinhaQueConfere) {
    Cupom(1, "'E'");
    Cupom(2, "'C'");
    Itens("(1, 1, 3, 1, 0, 0, 3, 'N'), (2, 2, 0.5, 10, 0, 0, 5, 'N'), (3, 1, 1, 10, 1, 1, 10, 'N'),"
          "(4, 1, 2, 20, 2, 2, 40, 'N'), (5, 1, 0.25, 8, 0, 0, 2, 'S')");
    CorrigirDiferencas(Centavos(10), Centavos(20), Centavos(30), Centavos(40));
    EXPECT_TRUE(caixas.Todas().empty()) << caixas.Textos().join("|").toStdString();
    // Cancellations on item 5 (cancelled, smallest quantity), its price by 0,10 / 0,25; discounts,
    // surcharges and net sales on item 3 (quantity 1), its price by what the net sales' 0,40 leaves
    // after the surcharge's 0,30 and the discount's 0,20; subTotal is never touched.
    EXPECT_EQ(Linhas(), (std::vector<std::string>{"1|1.0000|0.00|0.00|3.00", "2|10.0000|0.00|0.00|5.00",
                                                  "3|10.3000|1.30|1.20|10.00", "4|20.0000|2.00|2.00|40.00",
                                                  "5|8.4000|0.00|0.00|2.00"}));
    // The final Filtrar shows every total agreeing.
    EXPECT_EQ(Cores(j), QStringList({"verde", "verde", "verde", "verde", "verde"}));
    EXPECT_EQ(j.edtCan->text(), "7,1");
}

// Which row qualifies for each correction is a rule of the core: tests/regras runs its table.

// A NULL discount never takes one. Its row's net sales are NULL, which "Filtrar" counts as 0, while
// its gross counts: the reduction's gross sales cannot agree with the other four, and the plan says
// so. "Corrigir mesmo assim" then writes the discount into item 2, the first that has one.
TEST_F(Corrigir, DescontoNuloNuncaQualifica) {
    Cupom(1, "'E'");
    Itens("(1, 1, 1, 5, 0, NULL, 5, 'N'), (2, 1, 2, 5, 0, 1, 10, 'N')");
    const auto antes = Linhas();
    CorrigirDiferencas(Currency(), Centavos(10), Currency(), Currency());
    ASSERT_EQ(caixas.Previas().size(), 1u);
    EXPECT_EQ(
        caixas.Previas()[0].avisos,
        QStringList({QString::fromUtf8("Nada a gravar: VB difere em -4,9, mas acertar os outros quatro totais o "
                                       "mudaria em 0,1: nenhuma gravação de preço unitário, desconto ou acréscimo "
                                       "faz os cinco conferirem. O dia tem 1 item com quantidade, preço unitário, "
                                       "desconto ou acréscimo nulo: \"Filtrar\" conta como zero os valores que "
                                       "dependem deles.")}));
    EXPECT_TRUE(caixas.Previas()[0].forcar);
    EXPECT_EQ(Linhas(), antes);

    caixas.Limpar();
    caixas.ResponderMesmoAssim();
    j.Button2->click();
    ASSERT_EQ(caixas.Previas().size(), 2u);
    EXPECT_EQ(Linhas(), (std::vector<std::string>{"1|5.0000|0.00|NULL|5.00", "2|5.0000|0.00|1.10|10.00"}));
}

TEST_F(Corrigir, NovoValorZeroOuNegativoNuncaEhGravado) {
    Cupom(1, "'E'");
    Itens("(1, 1, 1, 10, 0, 0, 10, 'N'), (2, 1, 2, 20, 0, 0, 40, 'N'), (3, 1, 3, 5, 0, 0, 15, 'N')");
    // Item 1 would become exactly 0: item 2 takes it, -10 over its quantity 2.
    CorrigirDiferencas(Currency(), Currency(), Currency(), Centavos(-1000));
    EXPECT_EQ(Linhas(), (std::vector<std::string>{"1|10.0000|0.00|0.00|10.00", "2|15.0000|0.00|0.00|40.00",
                                                  "3|5.0000|0.00|0.00|15.00"}));
    EXPECT_EQ(Cores(j), QStringList({"verde", "verde", "verde", "verde", "verde"}));
    // A difference larger than every row: nothing is written, and the preview says why.
    caixas.Limpar();
    CorrigirDiferencas(Currency(), Currency(), Currency(), Centavos(-100000));
    EXPECT_EQ(Linhas(), (std::vector<std::string>{"1|10.0000|0.00|0.00|10.00", "2|15.0000|0.00|0.00|40.00",
                                                  "3|5.0000|0.00|0.00|15.00"}));
    EXPECT_TRUE(caixas.Todas().empty());
    ASSERT_EQ(caixas.Previas().size(), 1u);
    EXPECT_EQ(caixas.Previas()[0].avisos,
              QStringList({QString::fromUtf8("Nada a gravar: nenhum item do dia pode receber a diferença de Líquido "
                                             "(-1000): o valor de cada um ficaria zero ou negativo.")}));
    EXPECT_FALSE(caixas.Previas()[0].corrigir);
    EXPECT_FALSE(caixas.Previas()[0].forcar);
}

TEST_F(Corrigir, QuantidadeDoisLevaMetadeDaDiferencaNoValorUnitario) {
    Cupom(1, "'E'");
    Itens("(1, 1, 2, 5, 0, 0, 10, 'N')");
    CorrigirDiferencas(Currency(), Currency(), Currency(), Centavos(10));
    EXPECT_EQ(Linhas(), (std::vector<std::string>{"1|5.0500|0.00|0.00|10.00"}));
    // The item's share of net sales rose by the difference itself.
    EXPECT_EQ(j.edtLiquido->text(), "10,1");
    EXPECT_EQ(j.lLiquido->text(), "0");
}

// A NULL unit value is no row to write: the plan passes it by for the next one, where the seed's
// rule ends in the conversion error (which is why it is not offered). Where no other row moves by
// the difference exactly, nothing is written and the preview says why.
TEST_F(Corrigir, ValorUnitarioNuloNaoRecebeADiferenca) {
    Cupom(1, "'E'");
    Itens("(1, 1, 1, 10, 0, 0, 10, 'S'), (2, 1, 2, NULL, 0, 0, 0, 'N'), (3, 1, 2, 1, 0, 0, 2, 'N')");
    CorrigirDiferencas(Centavos(10), Currency(), Currency(), Centavos(10));
    EXPECT_TRUE(caixas.Todas().empty()) << caixas.Textos().join("|").toStdString();
    EXPECT_EQ(Linhas(), (std::vector<std::string>{"1|10.1000|0.00|0.00|10.00", "2|NULL|0.00|0.00|0.00",
                                                  "3|1.0500|0.00|0.00|2.00"}));
    EXPECT_EQ(Cores(j), QStringList({"verde", "verde", "verde", "verde", "verde"}));

    fonte.Item(3).qtde = Moeda("3");
    caixas.Limpar();
    CorrigirDiferencas(Currency(), Currency(), Currency(), Centavos(10));
    ASSERT_EQ(caixas.Previas().size(), 1u);
    EXPECT_EQ(
        caixas.Previas()[0].avisos,
        QStringList({QString::fromUtf8("Nada a gravar: a diferença de Líquido (0,1) não cabe exatamente no preço "
                                       "unitário de nenhum item: dividida pela quantidade de cada um, não dá um "
                                       "preço de 4 casas decimais. O dia tem 1 item com quantidade, preço unitário, "
                                       "desconto ou acréscimo nulo: \"Filtrar\" conta como zero os valores que "
                                       "dependem deles.")}));
    EXPECT_FALSE(caixas.Previas()[0].forcar);
    EXPECT_EQ(Linhas(), (std::vector<std::string>{"1|10.1000|0.00|0.00|10.00", "2|NULL|0.00|0.00|0.00",
                                                  "3|1.0500|0.00|0.00|2.00"}));
}

TEST_F(Corrigir, DadosOkQuandoAsQuatroConcordamMesmoComVendaBrutaDiferente) {
    Cupom(1, "'E'");
    // An item neither valid nor cancelled counts in gross sales only.
    Itens("(1, 1, 1, 3, 0, 0, 3, 'X'), (2, 1, 1, 10, 0, 0, 10, 'N')");
    fonte.reducoes.at(0).gt = Moeda("10");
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
    DefinirDiferencas(fonte, j, 1, Centavos(10), Currency(), Currency(), Currency());
    j.Button1->click();
    // Typed after the check: the correction still belongs to the printer that was checked.
    j.edtNumero->setText("BE02");
    j.Button2->click();
    EXPECT_EQ(Linhas(), (std::vector<std::string>{"1|10.1000|0.00|0.00|10.00", "2|10.0000|0.00|0.00|10.00"}));
}

// ---- The preview, the record and undoing ----

class CorrecaoSegura : public CorrecaoSeguraDe<Corrigir> {};

TEST_F(CorrecaoSegura, PreviaMostraCadaEscritaEOsTotaisAntesEDepois) {
    Preparar();
    j.Button2->click();
    ASSERT_EQ(caixas.Confirmacoes().size(), 1);
    const QStringList linhas = caixas.Confirmacoes()[0].split('\n');
    EXPECT_EQ(linhas[0], QString::fromUtf8("Correção do ECF BE01 em 13/01/2017 (Arredondamento)"));
    auto tem = [&](const char* texto) {
        return std::any_of(linhas.begin(), linhas.end(),
                           [&](const QString& l) { return l.simplified() == QString::fromUtf8(texto); });
    };
    // The columns in words, not by their names in the table.
    EXPECT_TRUE(tem("5 1 1 preço unitário 8 → 8,4 Cancelamentos"));
    EXPECT_TRUE(tem("3 1 1 desconto 1 → 1,2 Descontos"));
    EXPECT_TRUE(tem("3 1 1 acréscimo 1 → 1,3 Acréscimos"));
    EXPECT_TRUE(tem("3 1 1 preço unitário 10 → 10,3 Líquido"));
    // Before: the window's totals; after: what the final Filtrar then shows.
    EXPECT_TRUE(tem("Cancelamentos 7,1 7 7,1"));
    EXPECT_TRUE(tem("Descontos 3,2 3 3,2"));
    EXPECT_FALSE(caixas.Confirmacoes()[0].contains("continua diferente"));
    EXPECT_EQ(Linhas(), escrito_);
    EXPECT_EQ(j.edtCan->text(), "7,1");
}

TEST_F(CorrecaoSegura, CancelarNaoGravaNemFiltra) {
    Preparar();
    caixas.Responder(false);
    j.edtVB->setText("marca");
    j.Button2->click();
    EXPECT_EQ(caixas.Confirmacoes().size(), 1);
    EXPECT_TRUE(caixas.Todas().empty()) << caixas.Textos().join("|").toStdString();
    EXPECT_EQ(Linhas(), antes_);
    EXPECT_EQ(j.edtVB->text(), "marca");
    EXPECT_TRUE(ListarRegistros(PastaDeCorrecoes()).empty() ||
                ListarRegistros(PastaDeCorrecoes()).front().plano.dia.serie != "BE01" ||
                ListarRegistros(PastaDeCorrecoes()).front().destino.banco != banco);
}

TEST_F(CorrecaoSegura, AvisosDaPrevia) {
    // The fields name another day, the table cannot roll back, and the other rule agrees.
    fonte.transacional = false;
    Preparar();
    j.DateTimePicker1->setDate(QDate(2017, 1, 14));
    caixas.Responder(false);
    j.Button2->click();
    ASSERT_EQ(caixas.Confirmacoes().size(), 1);
    const QString previa = caixas.Confirmacoes()[0];
    EXPECT_TRUE(
        previa.contains(QString::fromUtf8("Atenção: o número de fabricação, a data ou o IAT da janela mudaram")));
    EXPECT_TRUE(previa.contains(QString::fromUtf8("a tabela itens não tem transações")));
    EXPECT_FALSE(previa.contains("os totais conferem"));

    // A reduction made by truncation of items that only rounding brings to it.
    fonte.transacional = true;
    fonte.Item(1).qtde = Moeda("0.336");
    fonte.Item(1).valUn = Moeda("1");
    j.DateTimePicker1->setDate(QDate(2017, 1, 13));
    j.rgIAT->SetItemIndex(1);
    j.Button1->click();
    DefinirDiferencas(fonte, j, 1, Currency(), Currency(), Currency(), Currency());
    j.rgIAT->SetItemIndex(0);
    caixas.Limpar();
    j.Button1->click();
    j.Button2->click();
    ASSERT_EQ(caixas.Previas().size(), 1u);
    EXPECT_EQ(caixas.Previas()[0].avisos,
              QStringList({QString::fromUtf8(
                  "Nada a gravar: com Truncamento os totais conferem: mude o IAT e filtre de novo.")}));
    EXPECT_EQ(caixas.Previas()[0].mudarRegra, QString::fromUtf8("Mudar o IAT para Truncamento e filtrar"));
    EXPECT_FALSE(caixas.Previas()[0].corrigir);
}

// "Correções" lists an unreadable file of the folder by name, with why under the table, and offers
// no "Desfazer" for it; an altered record is listed by its id as "alterado", and its "Desfazer"
// asks first in a confirmation of its own that names it so.
TEST_F(CorrecaoSegura, CorrecoesListaArquivosIlegiveisEAlterados) {
    Preparar();
    j.Button2->click();
    const std::string id = ListarRegistros(PastaDeCorrecoes()).front().id;
    QFile registro(QString::fromStdString(PastaDeCorrecoes() + "/" + id + ".json"));
    ASSERT_TRUE(registro.open(QIODevice::ReadOnly));
    const QByteArray texto = registro.readAll();
    const struct {
        const char* arquivo;
        QByteArray conteudo;
        const char* listado;  // in the first column
        const char* coluna;
        const char* texto;  // under that column
        bool desfazer;
        const char* motivo;
    } casos[] = {
        {"29991231-235958.json", QByteArray(texto).replace("\"quando\": \"", "\"quando\": \"1"), "29991231-235958",
         "Selo", "alterado", true, "Registro alterado fora do programa ou de outra instalação:"},
        {"29991231-235959.json", texto.left(40), "29991231-235959.json", "Estado", "ilegível", false,
         "registro ilegível: não é JSON válido"},
    };
    for (const auto& c : casos) {
        QFile f(QString::fromStdString(PastaDeCorrecoes() + "/" + c.arquivo));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.conteudo);
    }
    j.AbrirCorrecoes();
    TJanelaCorrecoes* lista = j.JanelaDeCorrecoes();
    ASSERT_NE(lista, nullptr);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.arquivo);
        const auto achados = lista->tabela->findItems(QString::fromUtf8(c.listado), Qt::MatchExactly);
        ASSERT_EQ(achados.size(), 1);
        const int linha = achados[0]->row();
        EXPECT_EQ(achados[0]->column(), 0);
        EXPECT_EQ(Celula(lista->tabela, linha, c.coluna), QString::fromUtf8(c.texto));
        lista->tabela->selectRow(linha);
        EXPECT_EQ(lista->btnDesfazer->isEnabled(), c.desfazer);
        EXPECT_TRUE(lista->alteracoes->toPlainText().contains(QString::fromUtf8(c.motivo)))
            << lista->alteracoes->toPlainText().toStdString();
        if (c.desfazer) {
            caixas.Limpar();
            caixas.Responder(false);
            lista->btnDesfazer->click();
            EXPECT_EQ(caixas.TitulosDasConfirmacoes(), QStringList({QString::fromUtf8("Desfazer correção sem selo")}));
            ASSERT_EQ(caixas.Confirmacoes().size(), 1);
            const QString& pergunta = caixas.Confirmacoes()[0];
            EXPECT_TRUE(pergunta.contains(QString::fromUtf8(c.motivo))) << pergunta.toStdString();
            EXPECT_TRUE(pergunta.contains(QString::fromUtf8("Confira cada um na base antes de desfazê-la.")))
                << pergunta.toStdString();
            EXPECT_TRUE(caixas.Todas().empty()) << caixas.Textos().join("|").toStdString();
            EXPECT_EQ(Linhas(), escrito_);
        }
        QFile::remove(QString::fromStdString(PastaDeCorrecoes() + "/" + c.arquivo));
    }
    // The good record is still listed first, and can be undone.
    lista->Atualizar();
    lista->tabela->selectRow(0);
    EXPECT_EQ(Celula(lista->tabela, 0, "Estado"), "aplicada");
    EXPECT_TRUE(lista->btnDesfazer->isEnabled());
}

// A record sealed as earlier versions sealed it: "Correções" lists it "sem selo desta instalação",
// and its "Desfazer" asks in "Desfazer correção sem selo", the warning above every value; cancelled
// nothing is written, confirmed it is undone like any other.
TEST_F(CorrecaoSegura, DesfazerSemSeloPedeSuaPropriaConfirmacao) {
    Preparar();
    j.Button2->click();
    ASSERT_EQ(Linhas(), escrito_);
    const std::string id = ListarRegistros(PastaDeCorrecoes()).front().id;
    const std::string arquivo = PastaDeCorrecoes() + "/" + id + ".json";
    QFile f(QString::fromStdString(arquivo));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::string antigo = SeladoComoAntes(nlohmann::json::parse(f.readAll().toStdString()));
    f.close();
    std::ofstream(arquivo) << antigo;

    j.AbrirCorrecoes();
    TJanelaCorrecoes* lista = j.JanelaDeCorrecoes();
    ASSERT_NE(lista, nullptr);
    lista->tabela->selectRow(0);
    EXPECT_EQ(Celula(lista->tabela, 0, "ID"), QString::fromStdString(id));
    EXPECT_EQ(Celula(lista->tabela, 0, "Selo"), QString::fromUtf8("sem selo desta instalação"));
    EXPECT_EQ(Celula(lista->tabela, 0, "Tipo"), QString::fromUtf8("não registrado"));
    EXPECT_TRUE(lista->btnDesfazer->isEnabled());
    for (const bool confirma : {false, true}) {
        SCOPED_TRACE(confirma ? "confirmed" : "cancelled");
        caixas.Limpar();
        caixas.Responder(confirma);
        lista->btnDesfazer->click();
        EXPECT_EQ(caixas.TitulosDasConfirmacoes(), QStringList({QString::fromUtf8("Desfazer correção sem selo")}));
        ASSERT_EQ(caixas.Confirmacoes().size(), 1);
        const QStringList linhas = caixas.Confirmacoes()[0].split('\n');
        ASSERT_GE(linhas.size(), 4);
        EXPECT_EQ(linhas[0], QString::fromStdString("Desfazer a correção " + id + "?"));
        EXPECT_EQ(linhas[2], QString::fromUtf8("Registro sem selo desta instalação:"));
        EXPECT_TRUE(linhas[3].startsWith(QString::fromUtf8("selado por uma versão anterior do programa, sem chave")))
            << linhas[3].toStdString();
        EXPECT_TRUE(caixas.Confirmacoes()[0].contains(
            QString::fromUtf8("5                1       1  preço unitário           8,4 → 8")))
            << caixas.Confirmacoes()[0].toStdString();
        EXPECT_EQ(Linhas(), confirma ? antes_ : escrito_);
    }
    const RegistroDeCorrecao depois = LerRegistro(PastaDeCorrecoes(), id);
    EXPECT_EQ(depois.estado, EstadoDoRegistro::Desfeita);
    EXPECT_EQ(depois.selo, SeloDoRegistro::SemSeloDestaInstalacao);
    EXPECT_EQ(Celula(lista->tabela, 0, "Estado"), "desfeita");
    EXPECT_FALSE(lista->btnDesfazer->isEnabled());
}

TEST_F(CorrecaoSegura, LinhaMudadaDepoisDaPreviaDesfazTudo) {
    Preparar();
    // Another session changes item 3 while the user reads the preview.
    const Previa anterior = TrocarPrevia([&](const PreviaDaCorrecao&) {
        fonte.Item(3).valUn = Moeda("11");
        return RespostaDaPrevia::Corrigir;
    });
    j.Button2->click();
    TrocarPrevia(anterior);
    std::vector<std::string> esperado = antes_;
    esperado[2] = "3|11.0000|1.00|1.00|10.00";
    EXPECT_EQ(Linhas(), esperado);
    const RegistroDeCorrecao r = ListarRegistros(PastaDeCorrecoes()).front();
    EXPECT_EQ(r.estado, EstadoDoRegistro::NaoAplicada);
}

TEST_F(CorrecaoSegura, LinhaApagadaDepoisDaPreviaNaoGravaNada) {
    Preparar();
    QStringList erros;
    const Previa previaAnterior = TrocarPrevia([&](const PreviaDaCorrecao&) {
        std::erase_if(fonte.itens, [](const LinhaItem& i) { return i.idItem == 3; });
        return RespostaDaPrevia::Corrigir;
    });
    const Caixa anterior = TrocarCaixa([&](TipoCaixa tipo, const QString&, const QString& texto) {
        if (tipo == TipoCaixa::Erro) erros << texto;
        return true;
    });
    j.Button2->click();
    TrocarCaixa(anterior);
    TrocarPrevia(previaAnterior);
    // The rows the plan was read from are read again, locked, before the first write.
    EXPECT_EQ(erros, QStringList({QString::fromUtf8(kDadosMudaram)}));
    std::vector<std::string> precos;
    for (const std::string& l : Linhas()) precos.push_back(l.substr(0, l.find('|', l.find('|') + 1)));
    EXPECT_EQ(precos, (std::vector<std::string>{"1|1.0000", "2|10.0000", "4|20.0000", "5|8.0000"}));
}

TEST_F(CorrecaoSegura, PastaDeRegistrosSemEscritaNaoGravaNada) {
    Preparar();
    QTemporaryFile arquivo;
    ASSERT_TRUE(arquivo.open());
    const QByteArray dados = qgetenv("XDG_DATA_HOME");
    // A file where the folder should be: nothing can be created under it, not even as root.
    qputenv("XDG_DATA_HOME", arquivo.fileName().toLocal8Bit());
    j.Button2->click();
    qputenv("XDG_DATA_HOME", dados);
    ASSERT_EQ(caixas.Erros().size(), 1);
    EXPECT_TRUE(caixas.Erros()[0].startsWith(QString::fromUtf8("Não foi possível gravar o registro da correção ")))
        << caixas.Erros()[0].toStdString();
    EXPECT_EQ(Linhas(), antes_);
}

// After "Corrigir" the status line names the record; "Desfazer" shows what it will write back and
// asks first, writes nothing when cancelled, and says what it did.
TEST_F(CorrecaoSegura, DesfazerPerguntaAntesEDizOQueFez) {
    Preparar();
    j.Button2->click();
    ASSERT_EQ(Linhas(), escrito_);
    const QString id = QString::fromStdString(ListarRegistros(PastaDeCorrecoes()).front().id);
    EXPECT_EQ(j.lblSituacao->text(),
              QString::fromUtf8("Correção aplicada; registro %1 (Correções… para desfazê-la).").arg(id));

    QStringList titulos;
    const Caixa anterior = TrocarCaixa([&](TipoCaixa tipo, const QString& titulo, const QString&) {
        if (tipo == TipoCaixa::Confirmacao) titulos << titulo;
        return false;
    });
    j.DesfazerCorrecao(id.toStdString());
    TrocarCaixa(anterior);
    EXPECT_EQ(titulos, QStringList({QString::fromUtf8("Desfazer correção")}));
    EXPECT_EQ(Linhas(), escrito_);
    EXPECT_EQ(LerRegistro(PastaDeCorrecoes(), id.toStdString()).estado, EstadoDoRegistro::Aplicada);

    caixas.Limpar();
    caixas.Responder(false);
    j.DesfazerCorrecao(id.toStdString());
    ASSERT_EQ(caixas.Confirmacoes().size(), 1);
    EXPECT_TRUE(caixas.Todas().empty()) << caixas.Textos().join("|").toStdString();
    const QStringList linhas = caixas.Confirmacoes()[0].split('\n');
    ASSERT_GE(linhas.size(), 3);
    EXPECT_EQ(linhas[0], QString::fromUtf8("Desfazer a correção %1?").arg(id));
    EXPECT_TRUE(linhas[1].startsWith(QString::fromUtf8("ECF BE01 em 13/01/2017 (Arredondamento), corrigido em ")))
        << linhas[1].toStdString();
    EXPECT_TRUE(linhas[2].endsWith(QString::fromStdString("/" + banco + "."))) << linhas[2].toStdString();
    // Each row: its value now, then the value it gets back.
    QStringList escritas;
    for (const QString& l : linhas)
        if (l.contains(QString::fromUtf8("→"))) escritas << l.simplified();
    EXPECT_EQ(escritas,
              QStringList({QString::fromUtf8("Item CCF COO Coluna Agora → Volta a"),
                           QString::fromUtf8("5 1 1 preço unitário 8,4 → 8"),
                           QString::fromUtf8("3 1 1 desconto 1,2 → 1"), QString::fromUtf8("3 1 1 acréscimo 1,3 → 1"),
                           QString::fromUtf8("3 1 1 preço unitário 10,3 → 10")}));
    EXPECT_EQ(Linhas(), escrito_);

    caixas.Limpar();
    caixas.Responder(true);
    j.DesfazerCorrecao(id.toStdString());
    const QString feito =
        QString::fromUtf8("Correção %1 desfeita: 4 valores de volta no ECF BE01 em 13/01/2017.").arg(id);
    EXPECT_EQ(caixas.Mensagens(), QStringList({feito}));
    EXPECT_EQ(j.lblSituacao->text(), feito);
    EXPECT_EQ(Linhas(), antes_);
}

// "Correções" shows each column whole, the state included, and closes with Escape or "Fechar".
TEST_F(CorrecaoSegura, CorrecoesColunasInteirasFechaComEscape) {
    Preparar();
    j.Button2->click();
    j.AbrirCorrecoes();
    TJanelaCorrecoes* lista = j.JanelaDeCorrecoes();
    ASSERT_NE(lista, nullptr);
    QApplication::setActiveWindow(lista);
    ASSERT_TRUE(QTest::qWaitForWindowActive(lista));
    const QTableWidget* t = lista->tabela;
    ASSERT_GT(t->rowCount(), 0);
    EXPECT_EQ(Celula(t, 0, "Estado"), "aplicada");
    for (int c = 0; c < t->columnCount(); ++c) {
        SCOPED_TRACE(t->horizontalHeaderItem(c)->text().toStdString());
        EXPECT_GE(t->columnWidth(c), static_cast<const QAbstractItemView*>(t)->sizeHintForColumn(c));
        EXPECT_GT(t->columnWidth(c), t->fontMetrics().horizontalAdvance(t->item(0, c)->text()));
        EXPECT_GE(t->columnWidth(c), t->horizontalHeader()->sectionSizeHint(c));
    }
    // The window opens wide enough for the whole table, unless the screen is narrower.
    EXPECT_TRUE(t->horizontalHeader()->length() <= t->viewport()->width() ||
                lista->width() >= lista->screen()->availableGeometry().width())
        << t->horizontalHeader()->length() << " " << t->viewport()->width() << " " << lista->width();

    QTest::keyClick(lista->tabela, Qt::Key_Escape);
    EXPECT_FALSE(lista->isVisible());
    j.AbrirCorrecoes();
    EXPECT_TRUE(lista->isVisible());
    EXPECT_EQ(lista->btnFechar->text(), "Fechar");
    lista->btnFechar->click();
    EXPECT_FALSE(lista->isVisible());
}

}  // namespace

namespace {

// The preview as a person sees it: the warnings first, wrapped and in bold, however long; the table
// as wide as its longest line; "Corrigir mesmo assim" never the default button.
TEST(PreviaDaCorrecao, AvisosEmNegritoAcimaDaTabelaLargaOBastante) {
    const Previa padrao = TrocarPrevia({});
    TrocarPrevia(padrao);
    PreviaDaCorrecao p;
    p.titulo = "Correção do ECF BE01 em 13/01/2017 (Arredondamento)";
    p.avisos << QString::fromUtf8("Atenção: o número de fabricação, a data ou o IAT da janela mudaram desde o último "
                                  "\"Filtrar\"; a correção é a do ECF e dia acima.")
                    .repeated(3);
    p.causas << QString::fromUtf8("VB: 2 são do cupom CCF 5, que falta na base; a correção não recria cupons.");
    p.tabela << QString("Item").leftJustified(120, '.') << "1";
    p.forcar = true;
    bool visto = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialogo = QApplication::activeModalWidget();
        ASSERT_NE(dialogo, nullptr);
        dialogo->adjustSize();
        const QList<QLabel*> avisos = dialogo->findChildren<QLabel*>("aviso");
        ASSERT_EQ(avisos.size(), 1);
        EXPECT_TRUE(avisos[0]->wordWrap());
        EXPECT_TRUE(avisos[0]->font().bold());
        QPlainTextEdit* tabela = dialogo->findChild<QPlainTextEdit*>();
        ASSERT_NE(tabela, nullptr);
        // Above the table, and no wider than the dialog.
        EXPECT_LT(avisos[0]->geometry().top(), tabela->geometry().top());
        EXPECT_LE(avisos[0]->width(), dialogo->width());
        EXPECT_GE(tabela->minimumWidth(), tabela->fontMetrics().horizontalAdvance(p.tabela[0]));
        for (QPushButton* b : dialogo->findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8("Corrigir mesmo assim")) {
                EXPECT_FALSE(b->isDefault());
                EXPECT_FALSE(b->autoDefault());
                visto = true;
            }
        QTest::keyClick(dialogo, Qt::Key_Escape);
    });
    EXPECT_EQ(padrao(p), RespostaDaPrevia::Cancelar);
    EXPECT_TRUE(visto);
}

}  // namespace
