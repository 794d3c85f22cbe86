#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include "Caixas.h"
#include "Cores.h"
#include "FonteMariaDB.h"
#include "JanelaDeTeste.h"
#include "JanelaPeriodo.h"
#include "ManifestoDoDemo.h"
#include "Relatorio.h"
#include "Separador.h"
#include "TZConnection.h"
#include "TZQuery.h"
#include "Unit1.h"

// The period window on the demo database's January 2017, against the verification core run on
// the same data.

namespace {

const char* const DR = "DR0911BR000000275349";  // rounds
const char* const BE = "BE091310100011207412";  // truncates

// What the demo's generator seeded: the day of differences in all five totals, the day of the
// missing coupons, the lost reduction.
const ManifestoDoDemo& M = Manifesto();
const DiaDoDemo& kDr13 = M.DoCaso("diferencas_em_tudo");
const DiaDoDemo& kBe13 = M.DoCaso("cupons_faltando");
const DiaDoDemo& kPerdida = M.DoCaso("reducao_perdida");

QString Q(const std::string& t) { return QString::fromStdString(t); }
QStringList Textos(const std::vector<std::string>& t) {
    QStringList l;
    for (const std::string& x : t) l << Q(x);
    return l;
}
QString Ccfs(const DiaDoDemo& d) {
    QStringList l;
    for (int c : d.CcfsFaltando()) l << QString::number(c);
    return l.join(' ');
}
// The five differences as the calendar's tooltip writes them.
QString DiferencasDaDica(const DiaDoDemo& d) {
    const QStringList v = Textos(TextosEmDuasCasas(d.NaRegra().diferencas));
    return QString::fromUtf8("VB %1 · Canc. %2 · Desc. %3 · Acrés. %4 · Líquido %5").arg(v[0], v[1], v[2], v[3], v[4]);
}
// Cents as the workbook's number.
double Reais(std::int64_t centavos) { return static_cast<double>(centavos) / 100.0; }
QString ReducaoFaltando() { return QString::fromUtf8("redução faltando: CRZ %1 não está na base").arg(kPerdida.crz); }

std::string Arquivo(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + caminho);
    std::ostringstream t;
    t << f.rdbuf();
    return t.str();
}

// The standard output of a command.
std::string Saida(const std::string& comando) {
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(comando.c_str(), "r"), pclose);
    if (!p) throw std::runtime_error("cannot run " + comando);
    std::string t;
    char b[4096];
    while (std::size_t n = fread(b, 1, sizeof b, p.get())) t.append(b, n);
    return t;
}

// The calendar as letters per day: g green, r red, y yellow, . grey (no reduction), f the lighter
// grey of a closed day, - hatched (before the printer's first reduction in the period), _ no fill
// (not checked); a mark follows its letter. Under Automático a day
// that agrees by neither rule shows its printer's likely rule: BE's 20/01, which lost a discount,
// is red by Truncamento (by Arredondamento its items were above the reduction). BE's 27/01 has
// coupons but no reduction (it never reached the database), and so its 28/01 is yellow: the
// database's range of that reduction holds the coupons of both days. The Sundays are closed.
const std::map<QString, QString> kCalendario = {
    {DR, "--------ggggrgfgr*ggggfggggggfgg"},
    {BE, "---------gggr*gfggggrgfgggg.y*fgg"},
};

class Periodo : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecimalSeparator(',');
        banco.CarregarDemo();
        Conectar(principal, banco);
        principal.show();
        principal.btnPeriodo->click();
        janela = principal.findChild<JanelaPeriodo*>();
        ASSERT_NE(janela, nullptr);
        EsperarLista();
    }

    void EsperarLista() {
        QSignalSpy pronta(janela, &JanelaPeriodo::impressorasAtualizadas);
        ASSERT_TRUE(pronta.wait(30000));
    }

    // Runs "Verificar" and waits for the end, however it ends.
    void Verificar() {
        QSignalSpy fim(janela, &JanelaPeriodo::verificacaoTerminada);
        janela->btnVerificar->click();
        ASSERT_TRUE(fim.wait(120000));
        ASSERT_EQ(fim.count(), 1);
    }

    // The same period checked by the core, without the window.
    std::vector<DiaDoPeriodo> DoNucleo(ModoIat iat, bool cupons) {
        FonteDoBanco servidor(banco);
        FonteMariaDB& fonte = servidor.fonte;
        PedidoDePeriodo p{ParaDia(QDate(2017, 1, 1)), ParaDia(QDate(2017, 1, 31)), {}, iat, cupons};
        std::vector<DiaDoPeriodo> dias;
        VerificarPeriodo(fonte, p, [&](const DiaDoPeriodo& d, int, int) { dias.push_back(d); });
        return dias;
    }

    std::vector<std::string> Linhas(std::span<const DiaDoPeriodo> dias) {
        std::vector<std::string> l;
        for (const DiaDoPeriodo& d : dias) l.push_back(LinhaCsv(d));
        return l;
    }

    QString CalendarioEmLetras(int linha) {
        const ModeloCalendario& c = janela->Calendario();
        QString t;
        for (int col = 0; col < c.columnCount(); ++col) {
            const QModelIndex i = c.index(linha, col);
            const QColor cor = i.data(Qt::BackgroundRole).value<QColor>();
            const bool hachurado = i.data(Qt::BackgroundRole).value<QBrush>().style() == Qt::BDiagPattern;
            t += !i.data(Qt::BackgroundRole).isValid() ? "_"
                 : hachurado                           ? "-"
                 : cor == clGreen                      ? "g"
                 : cor == clRed                        ? "r"
                 : cor == clYellow                     ? "y"
                 : cor == clSemReducao                 ? "."
                 : cor == clFechado                    ? "f"
                                                       : "?";
            t += i.data().toString();
        }
        return t;
    }

    int LinhaDaTabela(const char* serie, QDate dia) {
        const auto& dias = janela->Modelo().Dias();
        for (std::size_t i = 0; i < dias.size(); ++i)
            if (dias[i].dia.serie == serie && ParaQDate(dias[i].dia.dia) == dia) return static_cast<int>(i);
        return -1;
    }

    BancoDeTeste banco;
    TForm1 principal;
    CaixasVistas caixas;
    JanelaPeriodo* janela = nullptr;
};

TEST_F(Periodo, BotaoAbreAJanelaComOMesEAsImpressoras) {
    EXPECT_EQ(principal.btnPeriodo->geometry(), QRect(430, 238, 121, 25));
    EXPECT_EQ(principal.btnPeriodo->text(), QString::fromUtf8("Período…"));
    // Tab goes from "Cupons Faltando", the last of the window's own controls, to the buttons of
    // the other windows: "Período…" after "Arquivo da impressora…".
    QApplication::setActiveWindow(&principal);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&principal));
    principal.CheckBox1->setFocus();
    QTest::keyClick(principal.CheckBox1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), principal.btnArquivo);
    QTest::keyClick(principal.btnArquivo, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), principal.btnPeriodo);

    EXPECT_EQ(janela->windowTitle(), QString::fromUtf8("Verificação do período"));
    EXPECT_TRUE(janela->isVisible());
    EXPECT_FALSE(janela->isModal());
    EXPECT_EQ(janela->edtDe->date(), QDate(2017, 1, 1));
    EXPECT_EQ(janela->edtAte->date(), QDate(2017, 1, 31));
    EXPECT_EQ(janela->rgIAT->ItemIndex(), 0);
    EXPECT_EQ(janela->rgIAT->Item(0)->text(), QString::fromUtf8("Automático"));
    ASSERT_EQ(janela->lstImpressoras->count(), 2);
    EXPECT_EQ(janela->lstImpressoras->item(0)->text(), BE);
    EXPECT_EQ(janela->lstImpressoras->item(1)->text(), DR);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(janela->lstImpressoras->item(i)->checkState(), Qt::Checked);

    // Only the rounding printer has a reduction on 09/01/2017; an unticked printer stays unticked.
    janela->lstImpressoras->item(1)->setCheckState(Qt::Unchecked);
    janela->edtAte->setDate(QDate(2017, 1, 9));
    EsperarLista();
    ASSERT_EQ(janela->lstImpressoras->count(), 1);
    EXPECT_EQ(janela->lstImpressoras->item(0)->text(), DR);
    EXPECT_EQ(janela->lstImpressoras->item(0)->checkState(), Qt::Unchecked);
    janela->edtAte->setDate(QDate(2017, 1, 31));
    EsperarLista();
    EXPECT_EQ(janela->lstImpressoras->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(janela->lstImpressoras->item(1)->checkState(), Qt::Unchecked);

    // Pressed again, the button brings the same window forward.
    principal.btnPeriodo->click();
    EXPECT_EQ(principal.findChildren<JanelaPeriodo*>().size(), 1);
}

// Every look the calendar gives a cell has its sample and meaning in the legend under it: the grey of
// BE's 27/01, which lost its reduction, is not the look of the days before a printer's first one.
TEST_F(Periodo, LegendaDeCadaAspectoDoCalendario) {
    janela->chkCupons->setChecked(true);
    Verificar();
    const ModeloCalendario& c = janela->Calendario();
    const auto aspecto = [](const QVariant& fundo) {
        if (!fundo.isValid()) return QString("sem cor");
        const QBrush b = fundo.value<QBrush>();
        return b.color().name() + (b.style() == Qt::SolidPattern ? "" : " hachurado");
    };
    QStringList naLegenda, marcas;
    for (const ItemDaLegenda& i : LegendaDoCalendario()) {
        naLegenda << aspecto(i.amostra.fundo.isValid() ? QVariant(i.amostra.Pincel()) : QVariant());
        if (!i.amostra.marca.isEmpty()) marcas << i.amostra.marca;
    }
    QStringList vistos;
    for (int l = 0; l < c.rowCount(); ++l)
        for (int d = 0; d < c.columnCount(); ++d) {
            const QModelIndex i = c.index(l, d);
            const QString a = aspecto(i.data(Qt::BackgroundRole));
            if (!vistos.contains(a)) vistos << a;
            if (!i.data().toString().isEmpty()) {
                EXPECT_TRUE(marcas.contains(i.data().toString())) << i.data().toString().toStdString();
            }
        }
    for (const QString& a : vistos) EXPECT_TRUE(naLegenda.contains(a)) << a.toStdString();
    EXPECT_NE(aspecto(c.index(0, 26).data(Qt::BackgroundRole)), aspecto(c.index(0, 0).data(Qt::BackgroundRole)));
    // Under the calendar, each with its name and, on its tooltip, the whole sentence.
    QStringList nomes;
    for (const QLabel* l : janela->wgtLegenda->findChildren<QLabel*>())
        if (!l->text().isEmpty()) nomes << l->text() + " | " + l->toolTip();
    QStringList esperados;
    for (const ItemDaLegenda& i : LegendaDoCalendario()) esperados << i.nome + " | " + i.texto;
    EXPECT_EQ(nomes, esperados);
}

TEST_F(Periodo, CalendarioETabelaSaoOsDiasDoNucleo) {
    janela->chkCupons->setChecked(true);
    Verificar();
    EXPECT_EQ(janela->lblErro->text(), "");
    EXPECT_TRUE(caixas.Textos().isEmpty()) << caixas.Textos().join('\n').toStdString();

    const std::vector<DiaDoPeriodo> nucleo = DoNucleo(ModoIat::Automatico, true);
    ASSERT_EQ(nucleo.size(), 45u);
    EXPECT_EQ(Linhas(janela->Modelo().Dias()), Linhas(nucleo));

    const ModeloCalendario& c = janela->Calendario();
    ASSERT_EQ(c.rowCount(), 2);
    ASSERT_EQ(c.columnCount(), 31);
    // Where the documents have no date, BE's lost reduction of 27/01 looks like a closed day; the gap
    // in its CRZ marks 28/01.
    for (int l = 0; l < 2; ++l) {
        QString esperado = kCalendario.at(c.Serie(l));
        if (EsquemaMinimo() && c.Serie(l) == BE) esperado.replace(".y*", "fy*");
        EXPECT_EQ(CalendarioEmLetras(l), esperado) << c.Serie(l).toStdString();
    }
    // The largest difference decides: on 13/01 the lost discount and surcharge (1,50) outweigh the rest.
    const QString dica = c.index(1, 12).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(dica.contains(DiferencasDaDica(kDr13))) << dica.toStdString();
    // The tooltip names the rule shown.
    EXPECT_TRUE(dica.contains(QString::fromUtf8("Regra: Arredondamento (auto: nenhuma; regra provável)")))
        << dica.toStdString();
    const QString be13 = c.index(0, 12).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(be13.contains("CCF faltando: " + Ccfs(kBe13)));
    EXPECT_TRUE(be13.contains(QString::fromUtf8("Regra: Truncamento (auto: nenhuma; regra provável)")))
        << be13.toStdString();
    EXPECT_TRUE(be13.contains(DiferencasDaDica(kBe13))) << be13.toStdString();
    EXPECT_TRUE(c.index(0, 14)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains(EsquemaMinimo() ? "Sem redução (fechado?)" : "Fechado"));
    // BE's 27/01 says how many coupons it has where the database dates them; the days before a
    // printer's first reduction say so.
    EXPECT_TRUE(c.index(0, 26)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains(EsquemaMinimo() ? QString::fromUtf8("Sem redução (fechado?)")
                                              : QString::fromUtf8(
                                                    "Sem redução: há %1 cupons deste ECF neste dia e nenhuma Redução Z")
                                                    .arg(kPerdida.cupons)));
    EXPECT_TRUE(c.index(0, 27).data(Qt::ToolTipRole).toString().contains(ReducaoFaltando()));
    EXPECT_EQ(c.index(0, 0).data(Qt::ToolTipRole).toString(),
              QString::fromUtf8("Antes da primeira ou depois da última Redução Z do ECF no período"));
    EXPECT_TRUE(c.index(1, 23).data(Qt::ToolTipRole).toString().contains("Truncamento (auto: Truncamento)"));

    // The table's texts of the day with differences in all five totals, and their colours.
    const int dr13 = LinhaDaTabela(DR, QDate(2017, 1, 13));
    ASSERT_GE(dr13, 0);
    const ModeloPeriodo& m = janela->Modelo();
    QStringList difs, cores;
    for (int k = 0; k < kTotais; ++k) {
        const QModelIndex i = m.index(dr13, cDiferenca + k);
        difs << i.data().toString();
        const QColor cor = i.data(Qt::BackgroundRole).value<QColor>();
        cores << (cor == clGreen ? "verde" : cor == clRed ? "vermelho" : cor == clYellow ? "amarelo" : cor.name());
    }
    EXPECT_EQ(difs, Textos(TextosEmDuasCasas(kDr13.NaRegra().diferencas)));
    EXPECT_EQ(cores, Textos(kDr13.NaRegra().cores));
    EXPECT_EQ(m.index(dr13, cCooInicial).data().toString(), QString::number(kDr13.cooInicial));
    EXPECT_EQ(m.index(dr13, cCooFinal).data().toString(), QString::number(kDr13.cooFinal));
    EXPECT_EQ(m.index(LinhaDaTabela(BE, QDate(2017, 1, 13)), cCcfFaltando).data().toString(), Ccfs(kBe13));
    EXPECT_EQ(m.index(LinhaDaTabela(BE, QDate(2017, 1, 27)), cSituacao).data().toString(),
              QString::fromUtf8(EsquemaMinimo() ? "sem redução (fechado?)" : "sem redução"));
    EXPECT_EQ(m.index(LinhaDaTabela(BE, QDate(2017, 1, 15)), cSituacao).data().toString(),
              QString::fromUtf8(EsquemaMinimo() ? "sem redução (fechado?)" : "fechado"));
    EXPECT_EQ(m.index(LinhaDaTabela(BE, QDate(2017, 1, 28)), cErro).data().toString(), ReducaoFaltando());
    const int linhaBe13 = LinhaDaTabela(BE, QDate(2017, 1, 13));
    EXPECT_EQ(m.index(linhaBe13, cRegra).data().toString(),
              QString::fromUtf8("Truncamento (auto: nenhuma; regra provável)"));
    EXPECT_EQ(m.index(linhaBe13, cDiferenca).data().toString(), Q(TextoEmDuasCasas(kBe13.NaRegra().diferencas[0])));

    EXPECT_TRUE(janela->lblResumo->text().startsWith(QString::fromUtf8(
        EsquemaMinimo() ? "Verificados: 45 · conferem: 33 · divergem: 5 · sem redução: 0 · fechados: 0 · com cupons "
                          "faltando: 2 · sem redução (fechado?): 7 · reduções faltando: 1 · tempo: "
                        : "Verificados: 45 · conferem: 33 · divergem: 5 · sem redução: 1 · fechados: 6 · com cupons "
                          "faltando: 2 · reduções faltando: 1 · tempo: ")))
        << janela->lblResumo->text().toStdString();
    EXPECT_EQ(janela->barProgresso->value(), 45);
    EXPECT_EQ(janela->barProgresso->maximum(), 45);
    EXPECT_TRUE(janela->btnVerificar->isEnabled());
    EXPECT_FALSE(janela->btnCancelar->isEnabled());
    EXPECT_TRUE(janela->btnExportar->isEnabled());
}

// A store's reporting account may have one or two connections at once: the window's run reads on
// those the server gives and shows the days the core finds, whatever "Conexões" asks for. The
// number asked for is kept for the next window.
TEST_F(Periodo, ContaDePoucasConexoesMostraOsMesmosDias) {
    EXPECT_EQ(janela->spnConexoes->value(), 0);
    EXPECT_EQ(janela->spnConexoes->text(), QString::fromUtf8("Automático"));
    EXPECT_EQ(janela->spnConexoes->maximum(), 64);
    const std::vector<std::string> nucleo = Linhas(DoNucleo(ModoIat::Automatico, false));
    ASSERT_EQ(nucleo.size(), 45u);
    ContaLimitada uma(banco, 1), duas(banco, 2);
    for (const ContaLimitada* conta : {&uma, &duas})
        for (const int conexoes : {0, 1, 8}) {
            SCOPED_TRACE(conta->Usuario() + ", " + std::to_string(conexoes));
            principal.edtUsuarioDestino->setText(QString::fromStdString(conta->Usuario()));
            principal.edtSenhaDestino->setText(ContaLimitada::kSenha);
            janela->spnConexoes->setValue(conexoes);
            Verificar();
            EXPECT_EQ(janela->lblErro->text(), "");
            EXPECT_EQ(Linhas(janela->Modelo().Dias()), nucleo);
        }
    EXPECT_EQ(uma.Abertas(0), 0);
    EXPECT_EQ(duas.Abertas(0), 0);
    {
        const JanelaPeriodo outra(principal);
        EXPECT_EQ(outra.spnConexoes->value(), 8);
    }
    janela->spnConexoes->setValue(0);
}

// A rule asked for, and a printer left out.
TEST_F(Periodo, RegraEImpressorasEscolhidas) {
    janela->rgIAT->SetItemIndex(2);
    janela->lstImpressoras->item(0)->setCheckState(Qt::Unchecked);
    Verificar();
    std::vector<DiaDoPeriodo> nucleo = DoNucleo(ModoIat::Truncamento, false);
    std::erase_if(nucleo, [](const DiaDoPeriodo& d) { return d.dia.serie == BE; });
    EXPECT_EQ(Linhas(janela->Modelo().Dias()), Linhas(nucleo));
    ASSERT_EQ(janela->Calendario().rowCount(), 1);
    EXPECT_EQ(janela->Calendario().Serie(0), DR);
}

TEST_F(Periodo, SoDivergenciasEOrdemPorValor) {
    janela->chkCupons->setChecked(true);
    Verificar();
    QAbstractItemModel* tabela = janela->tblDias->model();
    auto dias = [&] {
        QStringList t;
        for (int l = 0; l < tabela->rowCount(); ++l)
            t << tabela->index(l, cSerie).data().toString().left(2) + " " + tabela->index(l, cData).data().toString();
        return t;
    };
    EXPECT_EQ(tabela->rowCount(), 45);
    janela->chkSoDivergencias->setChecked(true);
    // A day with coupons but no reduction is one to look at; a closed day is not. Where the
    // documents have no date, 27/01 cannot be told from a closed day: the gap in BE's CRZ on 28/01 is.
    QStringList divergentes{"BE 13/01/2017", "BE 20/01/2017", "BE 27/01/2017",
                            "BE 28/01/2017", "DR 13/01/2017", "DR 17/01/2017"};
    if (EsquemaMinimo()) divergentes.removeAll("BE 27/01/2017");
    EXPECT_EQ(dias(), divergentes);
    // Money sorts as numbers: BE's 13/01 above DR's 17/01, its missing coupons worth more; a day without totals last.
    janela->tblDias->sortByColumn(cDiferenca, Qt::DescendingOrder);
    QStringList porValor{"BE 13/01/2017", "DR 17/01/2017", "DR 13/01/2017",
                         "BE 20/01/2017", "BE 28/01/2017", "BE 27/01/2017"};
    if (EsquemaMinimo()) porValor.removeAll("BE 27/01/2017");
    EXPECT_EQ(dias(), porValor);
    janela->chkSoDivergencias->setChecked(false);
    EXPECT_EQ(tabela->rowCount(), 45);
    janela->tblDias->sortByColumn(cData, Qt::AscendingOrder);
    EXPECT_EQ(dias().first(), "DR 09/01/2017");
}

TEST_F(Periodo, DuploCliqueAbreODiaNaJanelaPrincipal) {
    Verificar();
    janela->show();
    const std::vector<DiaDoPeriodo> nucleo = DoNucleo(ModoIat::Automatico, false);
    const struct {
        const char* serie;
        int linha;
        QDate dia;
        int iat;
    } casos[] = {
        {DR, 1, QDate(2017, 1, 13), 0},  // neither rule agrees: the printer's likely rule, Arredondamento
        {DR, 1, QDate(2017, 1, 24), 1},  // the reduction was made by truncation
        {BE, 0, QDate(2017, 1, 10), 1},
        {BE, 0, QDate(2017, 1, 20), 1},  // neither rule agrees: the printer's likely rule, Truncamento
        {BE, 0, QDate(2017, 1, 13), 1},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.dia.toString().toStdString());
        const QModelIndex i = janela->Calendario().index(caso.linha, caso.dia.day() - 1);
        janela->tblCalendario->scrollTo(i);
        QWidget* area = janela->tblCalendario->viewport();
        // The view takes a double click only on the cell a press selected.
        const QPoint ponto = janela->tblCalendario->visualRect(i).center();
        QTest::mouseClick(area, Qt::LeftButton, {}, ponto);
        QTest::mouseDClick(area, Qt::LeftButton, {}, ponto);
        EXPECT_EQ(principal.edtNumero->text(), caso.serie);
        EXPECT_EQ(principal.DateTimePicker1->date(), caso.dia);
        EXPECT_EQ(principal.rgIAT->ItemIndex(), caso.iat);
        const DiaDoPeriodo& d = nucleo.at(static_cast<std::size_t>(LinhaDaTabela(caso.serie, caso.dia)));
        EXPECT_EQ(principal.UltimaVerificacao().totaisReducao, d.resultado.totaisReducao);
        EXPECT_EQ(principal.UltimaVerificacao().totaisItens, d.resultado.totaisItens);
    }
    EXPECT_TRUE(caixas.Textos().isEmpty()) << caixas.Textos().join('\n').toStdString();
}

TEST_F(Periodo, CancelarGuardaOsDiasFeitos) {
    // Cancelled while the fifth day is shown: every day after it is listed as not checked.
    const QMetaObject::Connection cancelar =
        QObject::connect(&janela->Modelo(), &QAbstractItemModel::rowsInserted, janela, [this] {
            if (janela->Modelo().rowCount() == 5) janela->btnCancelar->click();
        });
    Verificar();
    QObject::disconnect(cancelar);
    const std::vector<DiaDoPeriodo> nucleo = DoNucleo(ModoIat::Automatico, false);
    const std::vector<DiaDoPeriodo>& dias = janela->Modelo().Dias();
    ASSERT_EQ(dias.size(), nucleo.size());
    EXPECT_EQ(Linhas(std::span(dias).first(5)), Linhas(std::span(nucleo).first(5)));
    for (std::size_t i = 5; i < dias.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dias[i].dia.serie, nucleo[i].dia.serie);
        EXPECT_EQ(TextoIso(dias[i].dia.dia), TextoIso(nucleo[i].dia.dia));
        EXPECT_EQ(janela->Modelo().index(static_cast<int>(i), cSituacao).data().toString(),
                  QString::fromUtf8("não verificado"));
        EXPECT_EQ(janela->Modelo().index(static_cast<int>(i), cDiferenca).data().toString(), "");
    }
    // In the calendar: no fill, and the tooltip says so; BE's 15th (its sixth day) was not checked.
    EXPECT_EQ(CalendarioEmLetras(0), "---------gggrg_________________");
    EXPECT_EQ(CalendarioEmLetras(1), "--------_______________________");
    EXPECT_TRUE(janela->Calendario()
                    .index(0, 14)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains(QString::fromUtf8("Não verificado")));
    // The summary counts only the days checked.
    EXPECT_EQ(janela->barProgresso->value(), 5);
    EXPECT_EQ(janela->barProgresso->maximum(), 45);
    EXPECT_TRUE(janela->lblResumo->text().startsWith(QString::fromUtf8(
        "Verificados: 5 · conferem: 4 · divergem: 1 · sem redução: 0 · fechados: 0 · com cupons faltando: 0 · "
        "não verificados: 40 · tempo: ")))
        << janela->lblResumo->text().toStdString();
    EXPECT_TRUE(janela->lblResumo->text().endsWith("(cancelada)"));
    EXPECT_TRUE(janela->btnVerificar->isEnabled());
    // Not a day to look at.
    janela->chkSoDivergencias->setChecked(true);
    EXPECT_EQ(janela->tblDias->model()->rowCount(), 1);
    janela->chkSoDivergencias->setChecked(false);

    // A new run after a cancelled one goes to the end.
    Verificar();
    EXPECT_EQ(janela->Modelo().rowCount(), 45);
    // Without "Cupons Faltando" only the reduction missing before 28/01 is marked.
    EXPECT_EQ(CalendarioEmLetras(0),
              EsquemaMinimo() ? "---------gggrgfggggrgfggggfy*fgg" : "---------gggrgfggggrgfgggg.y*fgg");
}

// "De" after "Até": the command line's words, and nothing to run until the dates are in order.
TEST_F(Periodo, DatasForaDeOrdem) {
    janela->edtDe->setDate(QDate(2017, 1, 31));
    janela->edtAte->setDate(QDate(2017, 1, 1));
    EXPECT_EQ(janela->lblErro->text(), QString::fromUtf8("De (31/01/2017) é depois de Até (01/01/2017)."));
    EXPECT_FALSE(janela->btnVerificar->isEnabled());
    // The printers' list is not read again for a period that does not exist.
    QTest::qWait(500);
    EXPECT_EQ(janela->lstImpressoras->count(), 2);
    janela->Verificar();
    EXPECT_EQ(janela->Modelo().rowCount(), 0);
    EXPECT_TRUE(janela->lblResumo->text().isEmpty());

    janela->edtAte->setDate(QDate(2017, 1, 31));
    EXPECT_TRUE(janela->btnVerificar->isEnabled());
    EsperarLista();
    EXPECT_EQ(janela->lblErro->text(), "");
    EXPECT_EQ(janela->lstImpressoras->count(), 2);
}

// The window's error line holds each error once, in the words of the main window's error box.
// An error that ends every printer-day alike is said once; a missing privilege with the number of
// printer-days it left unchecked.
TEST_F(Periodo, ErroApareceUmaVezNaJanela) {
    const ContaLimitada semTotais(banco, {{"SELECT", "reducoes"}, {"SELECT", "movimentacao"}, {"SELECT", "itens"}});
    const struct {
        const char* caso;
        std::function<void(TForm1&, BancoDeTeste&)> preparar;
        int dias;       // printer-days shown
        bool contados;  // the printer-days it ended counted under the text
    } casos[] = {
        {"connection refused", [](TForm1& j, BancoDeTeste&) { j.lbledtiPorta->setText("1"); }, 0, false},
        // Only the days with a reduction read the totals; the closed ones and those without a reduction do not.
        {"missing privilege",
         [&](TForm1& j, BancoDeTeste& b) {
             Conectar(j, b);
             j.edtUsuarioDestino->setText(QString::fromStdString(semTotais.Usuario()));
             j.edtSenhaDestino->setText(ContaLimitada::kSenha);
         },
         45, true},
        {"missing table",
         [](TForm1& j, BancoDeTeste& b) {
             Conectar(j, b);
             b.Executar("DROP TABLE itens");
         },
         45, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        caso.preparar(principal, banco);
        caixas.Limpar();
        principal.edtNumero->setText(DR);
        principal.Button1->click();
        ASSERT_EQ(caixas.Erros().size(), 1);
        const QString texto = caixas.Erros()[0];
        caixas.Limpar();

        Verificar();
        const auto& dias = janela->Modelo().Dias();
        const auto comErro =
            std::count_if(dias.begin(), dias.end(), [](const DiaDoPeriodo& d) { return d.erro.has_value(); });
        if (caso.contados) {
            EXPECT_GT(comErro, 1);
        }
        EXPECT_EQ(janela->lblErro->text(),
                  texto + (caso.contados
                               ? QString::fromUtf8("\n%1 impressora-dias não foram verificados por isso.").arg(comErro)
                               : QString()));
        EXPECT_TRUE(caixas.Textos().isEmpty());
        EXPECT_EQ(janela->Modelo().rowCount(), caso.dias);
        if (caso.dias) {
            EXPECT_EQ(janela->Calendario().index(1, 12).data().toString(), "!");
        }
    }
}

// ---- Reports ----

class Relatorios : public Periodo {
protected:
    void SetUp() override {
        Periodo::SetUp();
        janela->chkCupons->setChecked(true);
        Verificar();
        nucleo = DoNucleo(ModoIat::Automatico, true);
    }

    // Exports through the file dialog's seam, which answers `nome`.
    QString Exportar(const QString& nome) {
        const QString caminho = pasta.filePath(nome);
        EscolhaDeArquivo anterior = TrocarEscolhaDeArquivo([&](const QString&, const QString&, const QString& filtro) {
            EXPECT_EQ(filtro, "CSV (*.csv);;PDF (*.pdf);;Excel (*.xlsx);;JSON (*.json)");
            return caminho;
        });
        janela->btnExportar->click();
        TrocarEscolhaDeArquivo(std::move(anterior));
        EXPECT_EQ(janela->lblErro->text(), "");
        // The window says where the report went (a name without an extension gets ".csv").
        EXPECT_TRUE(janela->lblArquivo->text().startsWith(QString::fromUtf8("Relatório salvo em ") + caminho))
            << janela->lblArquivo->text().toStdString();
        return caminho;
    }

    QTemporaryDir pasta;
    std::vector<DiaDoPeriodo> nucleo;
};

TEST_F(Relatorios, CsvTemAsColunasDaLinhaDeComando) {
    // A name without an extension is a CSV.
    const QString caminho = Exportar("janeiro") + ".csv";
    std::string esperado = CabecalhoCsv();
    for (const std::string& l : Linhas(nucleo)) esperado += l;
    EXPECT_EQ(Arquivo(caminho.toStdString()), esperado);

    const QStringList linhas = QString::fromStdString(Arquivo(caminho.toStdString())).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(linhas.size(), 46);
    // Fields split at ';' outside quotes; the rule under Automático may hold one.
    const auto separar = [](const QString& l) {
        QStringList campos{""};
        bool aspas = false;
        for (const QChar c : l) {
            if (c == '"') aspas = !aspas;
            else if (c == ';' && !aspas) campos << "";
            else campos.back() += c;
        }
        return campos;
    };
    const QStringList cabecalho = separar(linhas[0]);
    for (const QString& l : linhas.mid(1)) {
        const QStringList campos = separar(l);
        ASSERT_EQ(campos.size(), cabecalho.size()) << l.toStdString();
        if (campos[0] != DR || campos[1] != "2017-01-13") continue;
        auto campo = [&](const char* nome) { return campos[cabecalho.indexOf(nome)]; };
        EXPECT_EQ(campo("vb_dif"), Q(TextoEmDuasCasas(kDr13.NaRegra().diferencas[0])));
        EXPECT_EQ(campo("canc_dif"), Q(TextoEmDuasCasas(kDr13.NaRegra().diferencas[1])));
        EXPECT_EQ(campo("liquido_veredito"), "maior");
        EXPECT_EQ(campo("situacao"), "diverge");
        EXPECT_EQ(campo("regra"), "Arredondamento (auto: nenhuma; regra provável)");
    }
    // The truncating printer's day that agrees by neither rule, by Truncamento.
    std::string be13 = kBe13.serie + ";" + kBe13.data + ";" + std::to_string(kBe13.crz) + ";" +
                       std::to_string(kBe13.cooInicial) + ";" + std::to_string(kBe13.cooFinal) +
                       ";\"Truncamento (auto: nenhuma; regra provável)\";";
    for (const CincoTotais* t : {&kBe13.NaRegra().ecf, &kBe13.NaRegra().itens})
        for (const std::string& v : TextosEmDuasCasas(*t)) be13 += v + ";";
    EXPECT_NE(Arquivo(caminho.toStdString()).find(be13 + TextoEmDuasCasas(kBe13.NaRegra().diferencas[0]) + ";"),
              std::string::npos)
        << be13;
}

// The text of a PDF as lines, ligatures undone and blanks squeezed; pages end in a form feed.
QString TextoDoPdf(const QString& caminho) {
    QString texto = QString::fromStdString(Saida("pdftotext -layout '" + caminho.toStdString() + "' -"));
    return texto.replace(QString::fromUtf8("ﬁ"), "fi").replace(QString::fromUtf8("ﬂ"), "fl");
}

TEST_F(Relatorios, PdfTemOResumoECadaDia) {
    const QString caminho = Exportar("janeiro.pdf");
    const QString texto = TextoDoPdf(caminho);
    QStringList linhas;
    for (const QString& l : texto.split('\n')) linhas << l.simplified();
    const QString todo = linhas.join('\n');

    EXPECT_TRUE(todo.contains(QString::fromUtf8("Verificação do período")));
    EXPECT_TRUE(
        todo.contains(QString("Servidor: %1:%2").arg(QString::fromStdString(Servidor().host)).arg(Servidor().porta)));
    EXPECT_TRUE(todo.contains(QString("Banco: %1").arg(QString::fromStdString(banco.Nome()))));
    EXPECT_TRUE(todo.contains(QString::fromUtf8("Período: 01/01/2017 a 31/01/2017")));
    EXPECT_TRUE(todo.contains(QString::fromUtf8(
        EsquemaMinimo()
            ? "Verificados: 45 · conferem: 33 · divergem: 5 · sem redução: 0 · fechados: 0 · com cupons faltando: 2"
            : "Verificados: 45 · conferem: 33 · divergem: 5 · sem redução: 1 · fechados: 6 · com cupons faltando: 2")));
    // The legend, over as many lines as it takes, whole to its last item.
    EXPECT_TRUE(linhas.join(' ').contains(
        QString::fromUtf8("· *: cupons faltando, ou reduções que faltam na sequência de CRZ · !: erro")))
        << "the legend is cut\n"
        << todo.toStdString();
    if (!Servidor().senha.empty()) {
        EXPECT_FALSE(todo.contains(QString::fromStdString(Servidor().senha)));
    }
    const int paginas = static_cast<int>(texto.count('\f'));
    ASSERT_GE(paginas, 2);
    for (int n = 1; n <= paginas; ++n)
        EXPECT_TRUE(todo.contains(QString::fromUtf8("Página %1 de %2").arg(n).arg(paginas)));

    // Every printer-day is a line that starts with its serial number and date and holds its
    // differences and situation in the table's order; a day that agrees by neither rule names the
    // rule shown.
    for (const DiaDoPeriodo& d : nucleo) {
        const QString inicio = QString::fromStdString(d.dia.serie + " " + TextoBrasileiro(d.dia.dia));
        QStringList celulas;
        for (int k = 0; k < kTotais; ++k) celulas << TextoDaCelula(d, cDiferenca + k);
        celulas << TextoDaCelula(d, cSituacao);
        celulas.removeAll("");
        const auto linha =
            std::find_if(linhas.begin(), linhas.end(), [&](const QString& l) { return l.startsWith(inicio); });
        ASSERT_NE(linha, linhas.end()) << inicio.toStdString();
        // A situation of two words may go on to the row's second line, where nothing else wraps.
        const QString comASeguinte = *linha + (linha + 1 != linhas.end() ? " " + *(linha + 1) : QString());
        EXPECT_TRUE(linha->contains(celulas.join(' ')) ||
                    (celulas.size() == 1 && comASeguinte.contains(celulas.front())))
            << linha->toStdString();
        if (d.regraProvavel) {
            EXPECT_TRUE(linha->contains(QString::fromUtf8("(auto: nenhuma; regra provável)"))) << linha->toStdString();
        }
    }
    const auto be13 = std::find_if(linhas.begin(), linhas.end(),
                                   [](const QString& l) { return l.startsWith(QString(BE) + " 13/01/2017"); });
    ASSERT_NE(be13, linhas.end());
    EXPECT_TRUE(be13->contains(QString::fromUtf8("Truncamento (auto: nenhuma; regra provável) ") +
                               Textos(TextosEmDuasCasas(kBe13.NaRegra().diferencas)).join(' ') + " diverge " +
                               Ccfs(kBe13)))
        << be13->toStdString();
}

// A word of `pdftotext -bbox` with its page and box, in points.
struct Palavra {
    int pagina;
    QRectF caixa;
    QString texto;
};

std::vector<Palavra> PalavrasDoPdf(const QString& caminho) {
    std::vector<Palavra> palavras;
    QXmlStreamReader x(QString::fromStdString(Saida("pdftotext -bbox '" + caminho.toStdString() + "' -")));
    int pagina = 0;
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement) continue;
        if (x.name() == u"page") ++pagina;
        if (x.name() != u"word") continue;
        const auto a = x.attributes();
        const QPointF de(a.value("xMin").toDouble(), a.value("yMin").toDouble());
        const QPointF ate(a.value("xMax").toDouble(), a.value("yMax").toDouble());
        palavras.push_back({pagina, QRectF(de, ate), x.readElementText()});
    }
    return palavras;
}

// Body text of at least 8 pt, no word on another, and the table's header on every page.
void PdfLegivel(const std::vector<Palavra>& palavras) {
    ASSERT_GT(palavras.size(), 500u);
    const auto menor = std::min_element(palavras.begin(), palavras.end(), [](const Palavra& a, const Palavra& b) {
        return a.caixa.height() < b.caixa.height();
    });
    EXPECT_GE(menor->caixa.height(), 8.0) << menor->texto.toStdString();
    // Boxes of words on neighbouring lines may touch; one that overlaps another by more is a fault.
    for (std::size_t i = 0; i < palavras.size(); ++i)
        for (std::size_t j = i + 1; j < palavras.size() && palavras[j].pagina == palavras[i].pagina; ++j) {
            const QRectF comum = palavras[i].caixa.intersected(palavras[j].caixa);
            EXPECT_FALSE(comum.width() > 0.2 && comum.height() > 0.2)
                << palavras[i].texto.toStdString() << " / " << palavras[j].texto.toStdString() << " on page "
                << palavras[i].pagina;
        }
    const int paginas = palavras.back().pagina;
    ASSERT_GE(paginas, 2);
    for (int n = 1; n <= paginas; ++n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(std::any_of(palavras.begin(), palavras.end(), [n](const Palavra& p) {
            return p.pagina == n && p.texto == QString::fromUtf8("Série");
        }));
    }
}

// Read by where each word is drawn: body text of at least 8 pt, no word on another (a column never
// runs into the next, nor a day of the calendar), and the table's header on every page it goes on
// to. The month, and three months, whose calendar takes more days than fit across a page.
TEST_F(Relatorios, PdfLegivelPelasPosicoes) {
    for (const QDate de : {QDate(2017, 1, 1), QDate(2016, 12, 1)}) {
        SCOPED_TRACE(de.toString().toStdString());
        if (de != janela->edtDe->date()) {
            janela->edtDe->setDate(de);
            janela->edtAte->setDate(QDate(2017, 2, 28));
            Verificar();
        }
        PdfLegivel(PalavrasDoPdf(Exportar("periodo.pdf")));
    }
}

// An .xlsx is a zip: its sheet, shared texts and styles are read back as XML.
class Planilha {
public:
    explicit Planilha(const QString& arquivo) {
        const std::string a = "'" + arquivo.toStdString() + "' ";
        LerTextos(Saida("unzip -p " + a + "xl/sharedStrings.xml"));
        LerEstilos(Saida("unzip -p " + a + "xl/styles.xml"));
        folha = QString::fromStdString(Saida("unzip -p " + a + "xl/worksheets/sheet1.xml"));
        QXmlStreamReader x(folha);
        QString ref;
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement()) continue;
            if (x.name() == u"c") {
                ref = x.attributes().value("r").toString();
                celulas[ref].estilo = x.attributes().value("s").toInt();
                celulas[ref].texto = x.attributes().value("t") == u"s";
            } else if (x.name() == u"v") {
                const QString v = x.readElementText();
                celulas[ref].valor = celulas[ref].texto ? textos.value(v.toInt()) : v;
            }
        }
    }

    struct Celula {
        QString valor;
        bool texto = false;
        int estilo = 0;
    };
    QString Formato(const Celula& c) const { return formatos.value(xfs.value(c.estilo).first); }
    QString Preenchimento(const Celula& c) const { return fills.value(xfs.value(c.estilo).second); }

    QString folha;
    std::map<QString, Celula> celulas;

private:
    void LerTextos(const std::string& xml) {
        QXmlStreamReader x(QString::fromStdString(xml));
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"t") textos << x.readElementText();
    }
    void LerEstilos(const std::string& xml) {
        QXmlStreamReader x(QString::fromStdString(xml));
        bool emXfs = false, emFills = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isEndElement() && x.name() == u"cellXfs") emXfs = false;
            if (x.isEndElement() && x.name() == u"fills") emFills = false;
            if (!x.isStartElement()) continue;
            const auto a = x.attributes();
            if (x.name() == u"numFmt") formatos[a.value("numFmtId").toInt()] = a.value("formatCode").toString();
            if (x.name() == u"cellXfs") emXfs = true;
            if (x.name() == u"fills") emFills = true;
            if (x.name() == u"fill" && emFills) fills << QString();
            if (x.name() == u"fgColor" && emFills) fills.back() = a.value("rgb").toString();
            if (x.name() == u"xf" && emXfs) xfs << std::pair(a.value("numFmtId").toInt(), a.value("fillId").toInt());
        }
    }
    QStringList textos;
    QMap<int, QString> formatos;
    QStringList fills;
    QList<std::pair<int, int>> xfs;
};

TEST_F(Relatorios, XlsxTemNumerosDatasEPreenchimentos) {
    const QString caminho = Exportar("janeiro.xlsx");
    const Planilha p(caminho);
    EXPECT_TRUE(p.folha.contains(R"(<pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/>)"))
        << p.folha.left(2000).toStdString();
    EXPECT_EQ(p.celulas.at("A1").valor, QString::fromUtf8("Série"));
    EXPECT_EQ(p.celulas.at("Q1").valor, "Dif. VB");
    EXPECT_EQ(p.celulas.count("A46"), 1u);
    EXPECT_EQ(p.celulas.count("A47"), 0u);

    const int dr13 = LinhaDaTabela(DR, QDate(2017, 1, 13));
    const QString l = QString::number(dr13 + 2);
    auto celula = [&](const char* coluna) { return p.celulas.at(coluna + l); };
    EXPECT_EQ(celula("A").valor, DR);
    // 13/01/2017 as the spreadsheet's day number (days since 30/12/1899), shown as a date.
    EXPECT_FALSE(celula("B").texto);
    EXPECT_EQ(celula("B").valor.toDouble(), 42748);
    EXPECT_EQ(p.Formato(celula("B")), "dd/mm/yyyy");
    EXPECT_EQ(celula("C").valor, QString::number(nucleo[static_cast<std::size_t>(dr13)].resultado.reducao->crz));
    EXPECT_EQ(celula("D").valor, QString::number(kDr13.cooInicial));
    // The differences filled red where the items add up to less, the window's dark yellow where to more.
    const FiltrarNoDemo& f = kDr13.NaRegra();
    const auto fundo = [](std::int64_t d) { return d > 0 ? "FFC00000" : d < 0 ? "FF8A6D00" : "FF008000"; };
    const struct {
        const char* coluna;
        double valor;
        const char* preenchimento;
    } totais[] = {
        {"G", Reais(f.ecf[0]), ""},
        {"L", Reais(f.itens[0]), ""},
        {"Q", Reais(f.diferencas[0]), fundo(f.diferencas[0])},
        {"R", Reais(f.diferencas[1]), fundo(f.diferencas[1])},
        {"S", Reais(f.diferencas[2]), fundo(f.diferencas[2])},
        {"T", Reais(f.diferencas[3]), fundo(f.diferencas[3])},
        {"U", Reais(f.diferencas[4]), fundo(f.diferencas[4])},
    };
    for (const auto& t : totais) {
        SCOPED_TRACE(t.coluna);
        EXPECT_FALSE(celula(t.coluna).texto);
        EXPECT_EQ(celula(t.coluna).valor.toDouble(), t.valor);
        EXPECT_EQ(p.Formato(celula(t.coluna)), "0.00");
        EXPECT_EQ(p.Preenchimento(celula(t.coluna)), t.preenchimento);
    }
    EXPECT_EQ(celula("W").valor, "diverge");
    // The truncating printer's day that agrees by neither rule, by Truncamento.
    const QString be13 = QString::number(LinhaDaTabela(BE, QDate(2017, 1, 13)) + 2);
    EXPECT_EQ(p.celulas.at("F" + be13).valor, QString::fromUtf8("Truncamento (auto: nenhuma; regra provável)"));
    EXPECT_EQ(p.celulas.at("Q" + be13).valor.toDouble(), Reais(kBe13.NaRegra().diferencas[0]));
    EXPECT_EQ(p.celulas.at("L" + be13).valor.toDouble(), Reais(kBe13.NaRegra().itens[0]));
    EXPECT_EQ(p.celulas.at("W" + QString::number(LinhaDaTabela(BE, QDate(2017, 1, 15)) + 2)).valor,
              QString::fromUtf8(EsquemaMinimo() ? "sem redução (fechado?)" : "fechado"));
    // An agreeing day's differences are zero on green.
    const QString l10 = QString::number(LinhaDaTabela(DR, QDate(2017, 1, 10)) + 2);
    EXPECT_EQ(p.celulas.at("Q" + l10).valor.toDouble(), 0);
    EXPECT_EQ(p.Preenchimento(p.celulas.at("Q" + l10)), "FF008000");
}

// The JSON of the command line's "periodo"; with the truncating printer's file confronted, every
// report carries the column "Arquivo": the day's whole confrontation, reduction, coupons and items.
TEST_F(Relatorios, JsonEAColunaArquivoEmCadaRelatorio) {
    const auto json = [&](const char* nome) {
        std::ifstream f(Exportar(nome).toStdString());
        return nlohmann::ordered_json::parse(f);
    };
    const nlohmann::ordered_json sem = json("janeiro.json");
    ASSERT_EQ(sem.at("dias").size(), nucleo.size());
    for (std::size_t i = 0; i < nucleo.size(); ++i) EXPECT_EQ(sem.at("dias")[i], JsonDoDia(nucleo[i]));
    ResumoDoPeriodo contagem;
    for (const DiaDoPeriodo& d : nucleo) contagem.Contar(d);
    EXPECT_EQ(sem.at("resumo"), JsonDoResumo(contagem));

    {
        const QString caminho = pasta.filePath("BE.txt");
        std::ofstream(caminho.toStdString(), std::ios::binary)
            << ArquivoDoProjeto(std::string("demo/") + BE + "_201701.txt");
        EscolhaDeArquivoParaAbrir anterior =
            TrocarEscolhaDeArquivoParaAbrir([&](const QString&, const QString&, const QString&) { return caminho; });
        QSignalSpy carregado(janela, &JanelaPeriodo::arquivoCarregado);
        janela->btnArquivo->click();
        ASSERT_TRUE(carregado.wait(60000));
        TrocarEscolhaDeArquivoParaAbrir(std::move(anterior));
    }
    // BE's 13/01: "diverge" beside the file's two coupons the database lost, one of them whole.
    const int be13 = LinhaDaTabela(BE, QDate(2017, 1, 13)), dr13 = LinhaDaTabela(DR, QDate(2017, 1, 13));
    const QString esperado = QString::fromUtf8("difere: 1 cupom falta no banco, 3 itens faltam no banco");
    EXPECT_EQ(janela->Modelo().index(be13, cArquivo).data().toString(), esperado);
    const std::map<int, QString> arquivo = {
        {be13, esperado},
        {LinhaDaTabela(BE, QDate(2017, 1, 20)), QString::fromUtf8("difere: 1 desconto de item")},
        {LinhaDaTabela(BE, QDate(2017, 1, 27)), QString::fromUtf8("falta no banco")},
        {LinhaDaTabela(BE, QDate(2017, 1, 28)), "confere"},
        {dr13, ""},
    };

    const QString csv = QString::fromStdString(Arquivo(Exportar("com-arquivo.csv").toStdString()));
    const QStringList linhas = csv.split("\r\n", Qt::SkipEmptyParts);
    EXPECT_TRUE(linhas.at(0).endsWith(";situacao;erro;reducoes_faltando;arquivo")) << linhas.at(0).toStdString();
    for (const auto& [linha, texto] : arquivo) {
        EXPECT_TRUE(linhas.at(linha + 1).endsWith(";" + texto)) << linhas.at(linha + 1).toStdString();
        EXPECT_TRUE(linhas.at(linha + 1).startsWith(
            QString::fromStdString(LinhaCsv(nucleo[static_cast<std::size_t>(linha)])).chopped(2)));
    }

    const nlohmann::ordered_json com = json("com-arquivo.json");
    for (const auto& [linha, texto] : arquivo) {
        const auto& dia = com.at("dias").at(static_cast<std::size_t>(linha));
        EXPECT_EQ(dia.at("arquivo"),
                  texto.isEmpty() ? nlohmann::ordered_json() : nlohmann::ordered_json(texto.toStdString()));
    }

    const Planilha p(Exportar("com-arquivo.xlsx"));
    EXPECT_EQ(p.celulas.at("Y1").valor, "Arquivo");
    for (const auto& [linha, texto] : arquivo) {
        const QString y = "Y" + QString::number(linha + 2);
        EXPECT_EQ(p.celulas.count(y) ? p.celulas.at(y).valor : QString(), texto) << y.toStdString();
    }

    const QString pdf =
        QString::fromStdString(Saida("pdftotext '" + Exportar("com-arquivo.pdf").toStdString() + "' -")).simplified();
    for (const char* t : {"Arquivo", "1 cupom falta no banco, 3 itens faltam no banco", "1 desconto de item"})
        EXPECT_TRUE(pdf.contains(QString::fromUtf8(t))) << t << "\n" << pdf.toStdString();
}

TEST_F(Relatorios, ArquivoQueNaoSePodeGravarMostraOErro) {
    const QString caminho = pasta.filePath("nao/existe.csv");
    EscolhaDeArquivo anterior =
        TrocarEscolhaDeArquivo([&](const QString&, const QString&, const QString&) { return caminho; });
    janela->btnExportar->click();
    TrocarEscolhaDeArquivo(std::move(anterior));
    EXPECT_TRUE(janela->lblErro->text().startsWith(QString::fromUtf8("Não foi possível gravar ") + caminho))
        << janela->lblErro->text().toStdString();
    EXPECT_EQ(janela->lblArquivo->text(), "");
    EXPECT_TRUE(caixas.Textos().isEmpty());
}

}  // namespace
