#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ConfrontoDeTeste.h"
#include "Cores.h"
#include "DemoEmMemoria.h"
#include "ExecucaoConfronto.h"
#include "JanelaConfronto.h"
#include "JanelaCorrecoes.h"
#include "JanelaDetalhes.h"
#include "JanelaPeriodo.h"
#include "JanelaSobreABase.h"
#include "ModeloConfronto.h"
#include "ModeloPeriodo.h"
#include "Unit1.h"

// The window "Confronto com o arquivo da impressora" and the period's column "Arquivo" on the demo
// database in memory and the demo printers' files, each file chosen through the open dialog's seam.
// Every run of the windows' workers reads the one in-memory source, which takes one thread at a
// time: each test waits for a run to end before the main thread reads the tables or starts another.

namespace {

class Confronto : public ConfrontoDeTeste<JanelaEmMemoria> {
protected:
    void CarregarODemo() override { CarregarDemo(fonte); }

    // The documents of a printer with this COO, to change a column.
    std::vector<LinhaMovimentacao*> Documentos(const char* serie, int coo) {
        std::vector<LinhaMovimentacao*> r;
        for (LinhaMovimentacao& m : fonte.movimentacao)
            if (m.numFabricacao == serie && m.numNF == coo) r.push_back(&m);
        EXPECT_FALSE(r.empty()) << serie << " COO " << coo;
        return r;
    }

    // The period window, opened with the printers' list it reads on a worker of its own read.
    JanelaPeriodo* AbrirPeriodo() {
        j.btnPeriodo->click();
        auto* periodo = j.findChild<JanelaPeriodo*>();
        EXPECT_NE(periodo, nullptr);
        if (!periodo) return nullptr;
        QSignalSpy lista(periodo, &JanelaPeriodo::impressorasAtualizadas);
        EXPECT_TRUE(lista.wait(60000));
        return periodo;
    }
};

// Clicks a column's header, as a user sorts a table.
void Ordenar(QTableView* t, int coluna) {
    QHeaderView* h = t->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(coluna) + h->sectionSize(coluna) / 2, h->height() / 2));
}

// Clicks a row of a table, as a user selects it.
void Clicar(QTableView* t, int linha) {
    const QModelIndex i = t->model()->index(linha, 0);
    ASSERT_TRUE(i.isValid());
    t->scrollTo(i);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(i).center());
}

// Escape closes every window the main one opens, and never the main window itself.
TEST_F(Confronto, EscapeFechaCadaJanelaMenosAPrincipal) {
    j.edtNumero->setText("DR0911BR000000275349");
    j.Button1->click();
    ASSERT_TRUE(caixas.Todas().empty()) << caixas.Textos().join("|").toStdString();
    const struct {
        const char* nome;
        std::function<QWidget*()> abrir;
    } janelas[] = {
        {"Arquivo da impressora", [&]() -> QWidget* { return Abrir(); }},
        // The printers' list read before "Detalhes" and "Sobre a base" read the tables again.
        {"Período", [&]() -> QWidget* { return AbrirPeriodo(); }},
        {"Correções",
         [&]() -> QWidget* {
             j.btnCorrecoes->click();
             return j.JanelaDeCorrecoes();
         }},
        {"Detalhes",
         [&]() -> QWidget* {
             j.btnDetalhes->click();
             return j.findChild<JanelaDetalhes*>();
         }},
        {"Sobre a base",
         [&]() -> QWidget* {
             j.btnSobreABase->click();
             return j.findChild<JanelaSobreABase*>();
         }},
    };
    for (const auto& c : janelas) {
        SCOPED_TRACE(c.nome);
        QWidget* w = c.abrir();
        ASSERT_NE(w, nullptr);
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        ASSERT_TRUE(w->isVisible());
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible());
    }
    QApplication::setActiveWindow(&j);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&j));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &j, Qt::Key_Escape);
    EXPECT_TRUE(j.isVisible());
}

TEST_F(Confronto, OArquivoEscolhidoTrazAImpressoraEOPeriodoEOsTresNiveis) {
    // A coupon's CCF changed in the database: a finding that moves no total, never highlighted.
    for (LinhaMovimentacao* m : Documentos(DR, 110)) m->CCF = 9999;
    JanelaConfronto* janela = Abrir();
    ASSERT_NE(janela, nullptr);
    EXPECT_EQ(janela->windowTitle(), "Confronto com o arquivo da impressora");
    Escolher(*janela, Demo(DR));
    EXPECT_EQ(janela->lblErro->text(), "");
    EXPECT_EQ(janela->edtSerie->text(), DR);
    // The file's first and last days of movement, and nothing outside them.
    EXPECT_EQ(janela->edtDe->date(), QDate(2017, 1, 9));
    EXPECT_EQ(janela->edtAte->date(), QDate(2017, 1, 31));
    EXPECT_EQ(janela->edtDe->minimumDate(), QDate(2017, 1, 9));
    EXPECT_EQ(janela->edtAte->maximumDate(), QDate(2017, 1, 31));

    const QStringList reducoes = Linhas(janela->tblReducoes);
    ASSERT_EQ(reducoes.size(), 20);
    // Five findings: the four items and the CCF; "Filtrar"'s difference, which they add up to.
    EXPECT_EQ(
        reducoes[4],
        "5 | 13/01/2017 | difere | 106 a 125 | 106 a 125 | Arredondamento | 5 | 0,25 | -0,35 | 1,50 | 1,50 | -0,90 |  | ");
    EXPECT_EQ(reducoes.filter("| difere |").size(), 2);
    // The stored totals of the two coupons whose items differ, after the day's coupon findings, in
    // grey; a database without them has none.
    QStringList cuponsEsperados{
        "5 | 13/01/2017 | total guardado do cupom | 107 | 97 |  | 5,79 | 4,29 | 0,00 | 0,00 | 0,00 | 0,00 | 0,00",
        "5 | 13/01/2017 | total guardado do cupom | 108 | 98 |  | 19,14 | 21,54 | 0,00 | 0,00 | 0,00 | 0,00 | 0,00",
        QString::fromUtf8(
            "5 | 13/01/2017 | CCF do cupom | 110 | 100 |  | 100 | 9999 | 0,00 | 0,00 | 0,00 | 0,00 | 0,00"),
        "8 | 17/01/2017 | cupom falta no banco | 185 | 169 |  | 7,08 |  | 7,08 | 0,00 | 0,00 | 0,00 | 7,08"};
    QList<bool> destaques{false, false, false, true}, cinzas{true, true, false, false};
    if (EsquemaMinimo()) {
        cuponsEsperados.remove(0, 2);
        destaques.remove(0, 2);
        cinzas.remove(0, 2);
    }
    EXPECT_EQ(Linhas(janela->tblCupons), cuponsEsperados);
    EXPECT_EQ(EmDestaque(janela->tblCupons), destaques);
    QList<bool> cinza;
    for (int r = 0; r < janela->tblCupons->model()->rowCount(); ++r)
        cinza << (janela->tblCupons->model()->index(r, aAchado).data(Qt::ForegroundRole).value<QColor>() ==
                  QColor(0x70, 0x70, 0x70));
    EXPECT_EQ(cinza, cinzas);
    EXPECT_EQ(Linhas(janela->tblItens), kItens13);
    EXPECT_EQ(EmDestaque(janela->tblItens), QList<bool>({true, true, true, true}));
    // What a database without the items' numbers and the coupons' totals leaves out is said under it.
    const QString semColunas =
        EsquemaMinimo()
            ? QString::fromUtf8("\nSem itens.numItem: o confronto emparelha os itens do arquivo da impressora "
                                "com os da base pela ordem (idItem), não pelo número do item.\nSem "
                                "movimentacao.valTotal: o confronto não compara o total guardado de cada cupom.")
            : QString();
    EXPECT_EQ(janela->lblResumo->text(),
              EsquemaMinimo()
                  ? QString::fromUtf8("20 reduções confrontadas: 18 conferem, 2 com diferenças; 6 achados.") +
                        semColunas
                  : QString::fromUtf8("20 reduções confrontadas: 18 conferem, 2 com diferenças; 6 achados; 2 "
                                      "totais guardados de cupons à parte, em cinza nos cupons (não movem os "
                                      "cinco totais)."));

    // Some of the file's days, confronted again; a day outside the file cannot be chosen.
    janela->edtDe->setDate(QDate(2017, 1, 1));
    EXPECT_EQ(janela->edtDe->date(), QDate(2017, 1, 9));
    janela->edtDe->setDate(QDate(2017, 1, 13));
    janela->edtAte->setDate(QDate(2017, 1, 14));
    QSignalSpy fim(janela, &JanelaConfronto::confrontoTerminado);
    janela->btnConfrontar->click();
    ASSERT_TRUE(fim.wait(60000));
    EXPECT_EQ(Coluna(janela->tblReducoes, rCrz), QStringList({"5", "6"}));
    EXPECT_EQ(Linhas(janela->tblItens), kItens13);
    EXPECT_EQ(Linhas(janela->tblCupons).size(), EsquemaMinimo() ? 1 : 3);
    EXPECT_TRUE(janela->lblResumo->text().startsWith(
        QString::fromUtf8(EsquemaMinimo() ? "2 reduções confrontadas: 1 confere, 1 com diferenças; 5 achados."
                                          : "2 reduções confrontadas: 1 confere, 1 com diferenças; 5 achados; 2 ")));
}

// A reduction selected shows its coupons and items alone, a coupon its items alone, in the order
// a user clicks them; "Mostrar todos" shows every one again with nothing selected.
TEST_F(Confronto, UmaReducaoOuUmCupomSelecionadoMostraSoOsSeus) {
    // Two coupons of 13/01 with a CCF changed: coupon findings of CRZ 5, one of them with items that
    // differ; among them by COO, the stored totals of 107 and 108.
    for (const int coo : {108, 110})
        for (LinhaMovimentacao* m : Documentos(DR, coo))
            if (m->CCF) *m->CCF += 9000;
    JanelaConfronto* janela = Abrir();
    ASSERT_NE(janela, nullptr);
    Escolher(*janela, Demo(DR));
    const QStringList cupons = Coluna(janela->tblCupons, aCoo);
    ASSERT_EQ(cupons,
              EsquemaMinimo() ? QStringList({"108", "110", "185"}) : QStringList({"107", "108", "108", "110", "185"}));
    ASSERT_EQ(Linhas(janela->tblItens), kItens13);
    EXPECT_FALSE(janela->btnTodos->isEnabled());
    const int crz5 = static_cast<int>(Coluna(janela->tblReducoes, rCrz).indexOf("5"));
    const int crz8 = static_cast<int>(Coluna(janela->tblReducoes, rCrz).indexOf("8"));
    const int crz1 = static_cast<int>(Coluna(janela->tblReducoes, rCrz).indexOf("1"));
    // The coupons by their COO: a database without stored totals lists fewer rows.
    const int cupom108 = static_cast<int>(cupons.indexOf("108"));
    const QStringList de5 = EsquemaMinimo() ? QStringList({"108", "110"}) : QStringList({"107", "108", "108", "110"});
    const struct {
        const char* caso;
        QTableView* tabela;
        std::function<int()> linha;
        QStringList cupons;
        QStringList itens;
        const char *tituloCupons, *tituloItens;
    } passos[] = {
        {"the reduction with a missing coupon and no item",
         janela->tblReducoes,
         [&] { return crz8; },
         {"185"},
         {},
         "Cupons da CRZ 8 (17/01/2017)",
         "Itens da CRZ 8 (17/01/2017)"},
        {"the reduction with both", janela->tblReducoes, [&] { return crz5; }, de5, kItens13,
         "Cupons da CRZ 5 (13/01/2017)", "Itens da CRZ 5 (13/01/2017)"},
        {"a coupon with two items",
         janela->tblCupons,
         [&] { return static_cast<int>(de5.indexOf("108")); },
         de5,
         {kItens13[1], kItens13[2]},
         "Cupons da CRZ 5 (13/01/2017)",
         "Itens do cupom COO 108 (CRZ 5)"},
        {"a coupon without items",
         janela->tblCupons,
         [&] { return static_cast<int>(de5.lastIndexOf("110")); },
         de5,
         {},
         "Cupons da CRZ 5 (13/01/2017)",
         "Itens do cupom COO 110 (CRZ 5)"},
        {"another reduction, after a coupon",
         janela->tblReducoes,
         [&] { return crz8; },
         {"185"},
         {},
         "Cupons da CRZ 8 (17/01/2017)",
         "Itens da CRZ 8 (17/01/2017)"},
        {"a reduction that agrees",
         janela->tblReducoes,
         [&] { return crz1; },
         {},
         {},
         "Cupons da CRZ 1 (09/01/2017)",
         "Itens da CRZ 1 (09/01/2017)"},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.caso);
        Clicar(p.tabela, p.linha());
        EXPECT_EQ(Coluna(janela->tblCupons, aCoo), p.cupons);
        EXPECT_EQ(Linhas(janela->tblItens), p.itens);
        EXPECT_EQ(janela->lblCupons->text(), QString::fromUtf8(p.tituloCupons));
        EXPECT_EQ(janela->lblItens->text(), QString::fromUtf8(p.tituloItens));
        EXPECT_TRUE(janela->btnTodos->isEnabled());
    }

    // Every one again; a coupon selected then, without a reduction, shows its items alone.
    janela->btnTodos->click();
    EXPECT_EQ(Coluna(janela->tblCupons, aCoo), cupons);
    EXPECT_EQ(Linhas(janela->tblItens), kItens13);
    EXPECT_EQ(janela->lblCupons->text(), "Cupons");
    EXPECT_EQ(janela->lblItens->text(), "Itens");
    EXPECT_FALSE(janela->tblReducoes->currentIndex().isValid());
    EXPECT_FALSE(janela->btnTodos->isEnabled());
    EXPECT_FALSE(janela->btnCorrigir->isEnabled());
    Clicar(janela->tblCupons, cupom108);
    EXPECT_EQ(Coluna(janela->tblCupons, aCoo), cupons);
    EXPECT_EQ(Linhas(janela->tblItens), QStringList({kItens13[1], kItens13[2]}));
    EXPECT_TRUE(janela->btnTodos->isEnabled());
    janela->btnTodos->click();
    EXPECT_EQ(Linhas(janela->tblItens), kItens13);
}

TEST_F(Confronto, AsTabelasOrdenamNumerosEDinheiroPeloValor) {
    JanelaConfronto* janela = Abrir();
    ASSERT_NE(janela, nullptr);
    Escolher(*janela, Demo(DR));
    Ordenar(janela->tblReducoes, rCrz);
    Ordenar(janela->tblReducoes, rCrz);
    EXPECT_EQ(Coluna(janela->tblReducoes, rCrz).mid(0, 4), QStringList({"20", "19", "18", "17"}));
    Ordenar(janela->tblReducoes, rAchados);
    Ordenar(janela->tblReducoes, rAchados);
    EXPECT_EQ(Coluna(janela->tblReducoes, rCrz).mid(0, 2), QStringList({"5", "8"}));
    // As text "-0,90" would come before "-1,50".
    Ordenar(janela->tblItens, aEfeito + static_cast<int>(kLiquido));
    EXPECT_EQ(Coluna(janela->tblItens, aEfeito + static_cast<int>(kLiquido)),
              QStringList({"-1,50", "-0,90", "0,00", "1,50"}));
    Ordenar(janela->tblItens, aAchado);
    EXPECT_EQ(Coluna(janela->tblItens, aAchado),
              QStringList({QString::fromUtf8("acréscimo"), "desconto", QString::fromUtf8("valor unitário"),
                           QString::fromUtf8("valor unitário")}));
}

TEST_F(Confronto, ExportaOsAchadosEmCsvComoAsOutrasPlanilhas) {
    JanelaConfronto* janela = Abrir();
    ASSERT_NE(janela, nullptr);
    EXPECT_FALSE(janela->btnExportar->isEnabled());
    Escolher(*janela, Demo(DR));
    ASSERT_TRUE(janela->btnExportar->isEnabled());
    QStringList pedidos;
    const QString destino = pasta.filePath("achados");
    EscolhaDeArquivo anterior =
        TrocarEscolhaDeArquivo([&](const QString& titulo, const QString& sugestao, const QString& filtro) {
            pedidos << titulo + " | " + QFileInfo(sugestao).fileName() + " | " + filtro;
            return destino;
        });
    janela->btnExportar->click();
    TrocarEscolhaDeArquivo(std::move(anterior));
    EXPECT_EQ(pedidos,
              QStringList{"Exportar CSV | confronto_DR0911BR000000275349_2017-01-09_2017-01-31.csv | CSV (*.csv)"});
    QFile f(destino + ".csv");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto id = [&](int coo, int item) {
        const LinhaMovimentacao* cupom = Documentos(DR, coo).at(0);
        std::vector<int> ids;
        for (const LinhaItem& i : fonte.itens)
            if (i.idMovimentacao == cupom->idMovimentacao) ids.push_back(i.idItem);
        std::sort(ids.begin(), ids.end());
        return std::to_string(ids.at(static_cast<std::size_t>(item - 1)));
    };
    const std::string esperado =
        "serie;crz;data;nivel;achado;total;coo;ccf;item;arquivo;banco;vb;canc;desc;acres;liquido;id_item\r\n"
        "DR0911BR000000275349;5;2017-01-13;item;acréscimo;;107;97;1;2,00;0,50;1,50;0,00;0,00;1,50;1,50;" +
        id(107, 1) +
        "\r\n"
        "DR0911BR000000275349;5;2017-01-13;item;desconto;;108;98;1;2,00;0,50;0,00;0,00;1,50;0,00;-1,50;" +
        id(108, 1) +
        "\r\n"
        "DR0911BR000000275349;5;2017-01-13;item;valor unitário;;108;98;2;3,79;4,69;-0,90;0,00;0,00;0,00;-0,90;" +
        id(108, 2) +
        "\r\n"
        "DR0911BR000000275349;5;2017-01-13;item;valor unitário;;123;113;1;3,79;4,14;-0,35;-0,35;0,00;0,00;0,00;" +
        id(123, 1) + "\r\n" +
        std::string(
            EsquemaMinimo()
                ? ""
                : "DR0911BR000000275349;5;2017-01-13;cupom;total guardado do cupom;;107;97;;5,79;4,29;0,00;0,00;0,00;0,00;0,00;\r\n"
                  "DR0911BR000000275349;5;2017-01-13;cupom;total guardado do cupom;;108;98;;19,14;21,54;0,00;0,00;0,00;0,00;0,00;\r\n") +
        "DR0911BR000000275349;8;2017-01-17;cupom;cupom falta no banco;;185;169;;7,08;;7,08;0,00;0,00;0,00;7,08;\r\n";
    EXPECT_EQ(f.readAll().toStdString(), esperado);
    EXPECT_TRUE(janela->lblResumo->text().endsWith(TextoDoArquivoSalvo(destino + ".csv")));
}

TEST_F(Confronto, CancelarDuranteALeituraParaDeLerENaoConfrontaNada) {
    // The read is held after its first block, as a slow disk would hold it, so that "Cancelar"
    // comes in the middle of it; a read that stops takes no block after it.
    const QString caminho = Demo(DR);
    const auto tamanho = static_cast<std::int64_t>(QFileInfo(caminho).size());
    ASSERT_GT(tamanho, 400000);
    std::atomic<std::int64_t> lidos{0};
    // The read let go and the seam put back on every way out of the test.
    struct Segurar {
        std::promise<void> cancelou;
        std::shared_future<void> seguir = cancelou.get_future().share();
        bool solto = false;
        AoLerUmBloco antes;
        void Soltar() {
            if (!solto) cancelou.set_value();
            solto = true;
        }
        ~Segurar() {
            Soltar();
            TrocarAoLerUmBloco(std::move(antes));
        }
    } segurar;
    segurar.antes = TrocarAoLerUmBloco([&](std::int64_t feitos, std::int64_t) {
        lidos = feitos;
        segurar.seguir.wait();
    });
    JanelaConfronto* janela = Abrir();
    ASSERT_NE(janela, nullptr);
    {
        ArquivoEscolhido escolha(caminho);
        QSignalSpy fim(janela, &JanelaConfronto::confrontoTerminado);
        janela->btnArquivo->click();
        for (int i = 0; i < 3000 && !janela->barProgresso->format().startsWith("Lendo o arquivo"); ++i)
            QTest::qWait(10);
        EXPECT_TRUE(janela->barProgresso->format().startsWith("Lendo o arquivo"));
        EXPECT_TRUE(janela->btnCancelar->isEnabled());
        EXPECT_FALSE(janela->btnArquivo->isEnabled());
        janela->btnCancelar->click();
        segurar.Soltar();
        ASSERT_TRUE(fim.wait(60000));
    }
    EXPECT_GT(lidos, 0);
    EXPECT_LT(lidos, tamanho);
    EXPECT_EQ(janela->lblResumo->text(), QString::fromUtf8("Cancelado: nada foi confrontado."));
    EXPECT_EQ(janela->lblErro->text(), "");
    EXPECT_EQ(janela->edtSerie->text(), "");
    EXPECT_EQ(janela->tblReducoes->model()->rowCount(), 0);
    EXPECT_FALSE(janela->btnCancelar->isEnabled());
    EXPECT_FALSE(janela->btnExportar->isEnabled());
    Escolher(*janela, Demo(DR));
    EXPECT_EQ(janela->tblReducoes->model()->rowCount(), 20);
    EXPECT_EQ(Linhas(janela->tblItens), kItens13);
}

TEST_F(Confronto, UmArquivoComDefeitoDizOndeENaoMostraNada) {
    // The demo file's identification and first reduction, with a letter in the reduction's CRZ.
    const std::string texto = ArquivoDoProjeto(std::string("demo/") + DR + "_201701.txt");
    std::string linhas = texto.substr(0, texto.find('\n', texto.find('\n') + 1) + 1);
    const std::size_t e12 = linhas.find("\nE12") + 1;
    linhas[e12 + 46] = 'X';
    const QString ruim = pasta.filePath("ruim.txt");
    std::ofstream(ruim.toStdString(), std::ios::binary) << linhas;
    JanelaConfronto* janela = Abrir();
    ASSERT_NE(janela, nullptr);
    Escolher(*janela, ruim);
    EXPECT_TRUE(janela->lblErro->text().startsWith("ruim.txt, linha 2, registro E12, campo"))
        << janela->lblErro->text().toStdString();
    EXPECT_TRUE(janela->lblErro->text().contains(QString::fromUtf8("não é número")));
    EXPECT_EQ(janela->edtSerie->text(), "");
    EXPECT_EQ(janela->tblReducoes->model()->rowCount(), 0);
    EXPECT_FALSE(janela->btnConfrontar->isEnabled());
    EXPECT_FALSE(janela->btnExportar->isEnabled());
    EXPECT_TRUE(caixas.Todas().empty());
}

// Only a regular file is read: a pipe, a device and a folder are refused at once by what they are,
// in the window of the confrontation and in the period's, never waited on (an alarm ends the
// test if one is).
TEST_F(Confronto, SoUmArquivoComumELido) {
    const QString fifo = pasta.filePath("lento.txt");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QDir(pasta.path()).mkdir("pasta.txt"));
    const struct {
        QString caminho;
        const char* mensagem;
    } casos[] = {
        {fifo, "lento.txt: não é um arquivo comum, é um pipe (FIFO)"},
        {"/dev/zero", "zero: não é um arquivo comum, é um dispositivo."},
        {pasta.filePath("pasta.txt"), "pasta.txt: não é um arquivo comum, é uma pasta."},
    };
    JanelaConfronto* janela = Abrir();
    ASSERT_NE(janela, nullptr);
    alarm(120);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caminho.toStdString());
        Escolher(*janela, c.caminho);
        EXPECT_EQ(janela->lblErro->text(), QString::fromUtf8(c.mensagem));
        EXPECT_EQ(janela->tblReducoes->model()->rowCount(), 0);
    }
    // Its file read only once its printers' list is read.
    JanelaPeriodo* periodo = AbrirPeriodo();
    ASSERT_NE(periodo, nullptr);
    ArquivoEscolhido escolha(fifo);
    QSignalSpy falhou(periodo, &JanelaPeriodo::arquivoCarregado);
    periodo->btnArquivo->click();
    ASSERT_TRUE(falhou.wait(60000));
    EXPECT_EQ(periodo->lblErro->text(), QString::fromUtf8("lento.txt: não é um arquivo comum, é um pipe (FIFO)"));
    alarm(0);
    EXPECT_TRUE(caixas.Todas().empty());
}

TEST_F(Confronto, AColunaArquivoDoPeriodoMarcaODiaInteiroQueDifere) {
    // BE's reduction of 14/01 lost from the database, and 1,00 more of discount in its reduction of 20/01.
    const auto reducao = [&](int crz) {
        const auto r = std::find_if(fonte.reducoes.begin(), fonte.reducoes.end(),
                                    [&](const LinhaReducao& l) { return l.numFabricacao == BE && l.CRZ == crz; });
        if (r == fonte.reducoes.end()) throw std::out_of_range("no reduction CRZ " + std::to_string(crz));
        return r->idReducao;
    };
    const int perdida = reducao(416), doDesconto = reducao(421);
    std::erase_if(fonte.totalizadores, [&](const LinhaTotalizador& t) { return t.idReducao == perdida; });
    std::erase_if(fonte.reducoes, [&](const LinhaReducao& r) { return r.idReducao == perdida; });
    for (LinhaTotalizador& t : fonte.totalizadores)
        if (t.idReducao == doDesconto && t.codTotalizador == "DT") t.valor = t.valor + Moeda("1");
    // Verified only once its printers' list is read.
    JanelaPeriodo* periodo = AbrirPeriodo();
    ASSERT_NE(periodo, nullptr);
    {
        QSignalSpy fim(periodo, &JanelaPeriodo::verificacaoTerminada);
        periodo->btnVerificar->click();
        ASSERT_TRUE(fim.wait(60000));
    }
    EXPECT_TRUE(periodo->tblDias->isColumnHidden(cArquivo));
    ArquivoEscolhido escolha(Demo(BE));
    QSignalSpy carregado(periodo, &JanelaPeriodo::arquivoCarregado);
    periodo->btnArquivo->click();
    ASSERT_TRUE(carregado.wait(60000));
    EXPECT_EQ(periodo->lblErro->text(), "");
    EXPECT_FALSE(periodo->tblDias->isColumnHidden(cArquivo));
    EXPECT_EQ(periodo->tblDias->model()->headerData(cArquivo, Qt::Horizontal).toString(), "Arquivo");
    QStringList marcados, conferem, semArquivo;
    const QAbstractItemModel* m = periodo->tblDias->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        const QString dia = m->index(r, cSerie).data().toString() + " " + m->index(r, cData).data().toString();
        const QModelIndex a = m->index(r, cArquivo);
        if (a.data().toString().isEmpty()) semArquivo << dia;
        else if (a.data().toString() == "confere") conferem << dia;
        else
            marcados << dia + " " + a.data().toString() + " (" + m->index(r, cSituacao).data().toString() + ") " +
                            a.data(Qt::ToolTipRole).toString() +
                            (a.data(Qt::ForegroundRole).value<QColor>() == clRed ? " vermelho" : "");
    }
    // Each day's whole confrontation, its findings one a line in the hint, the stored totals apart.
    const QString semReducao = QString::fromUtf8(EsquemaMinimo() ? "sem redução (fechado?)" : "sem redução");
    EXPECT_EQ(
        marcados,
        QStringList({QString::fromUtf8(
                         "BE091310100011207412 13/01/2017 difere: 1 cupom falta no banco, 3 itens faltam no banco "
                         "(diverge) CRZ 415: cupom COO 23946: falta no banco\n"
                         "cupom COO 23954 item 1: falta no banco\n"
                         "cupom COO 23954 item 2: falta no banco\n"
                         "cupom COO 23954 item 3: falta no banco") +
                         QString::fromUtf8(EsquemaMinimo() ? " vermelho"
                                                           : "\nà parte: cupom COO 23954: total guardado do cupom "
                                                             "48,71 no arquivo, 0,00 no banco vermelho"),
                     QString::fromUtf8(
                         "BE091310100011207412 14/01/2017 falta no banco (%1) CRZ 416: redução falta no banco vermelho")
                         .arg(semReducao),
                     QString::fromUtf8(
                         "BE091310100011207412 20/01/2017 difere: 2 totais da redução, 1 desconto de item (diverge) "
                         "CRZ 421: total da redução (Desc.) 5,89 no arquivo, 6,89 no banco\n"
                         "total da redução (Líquido) 1072,55 no arquivo, 1071,55 no banco\n"
                         "cupom COO 24085 item 4: desconto 0,23 no arquivo, 0,00 no banco") +
                         QString::fromUtf8(EsquemaMinimo() ? " vermelho"
                                                           : "\nà parte: cupom COO 24085: total guardado do cupom "
                                                             "33,01 no arquivo, 33,24 no banco vermelho"),
                     // The demo's own: the reduction the store made that never reached the database.
                     QString::fromUtf8(
                         "BE091310100011207412 27/01/2017 falta no banco (%1) CRZ 427: redução falta no banco vermelho")
                         .arg(semReducao)}));
    EXPECT_EQ(conferem.size(), 15);
    // Every DR day, and BE's closed Sundays.
    EXPECT_EQ(semArquivo.filter(DR).size(), 23);
    EXPECT_EQ(semArquivo.filter(BE), QStringList({"BE091310100011207412 15/01/2017", "BE091310100011207412 22/01/2017",
                                                  "BE091310100011207412 29/01/2017"}));
}

}  // namespace
