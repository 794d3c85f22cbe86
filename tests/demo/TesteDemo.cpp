#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "JanelaDeTeste.h"
#include "ManifestoDoDemo.h"
#include "Unit1.h"

// The demo database of scripts/run.sh, loaded into a test database, against the outcome of each
// seeded day that its generator's manifest records and README.md promises.

namespace {

const ManifestoDoDemo& M = Manifesto();
// README.md's table holds the seeded days before this one, its list those of the rest of the month.
const std::string kRestoDoMes = "2017-01-14";

QStringList Cinco(const char* texto) { return QStringList(5, texto); }

QStringList Lista(const std::vector<std::string>& textos) {
    QStringList l;
    for (const std::string& t : textos) l << QString::fromStdString(t);
    return l;
}

QDate DataDe(const std::string& iso) { return QDate::fromString(QString::fromStdString(iso), Qt::ISODate); }

int Iat(const std::string& regra) { return regra == "Arredondamento" ? 0 : 1; }

// One printer-day in one IAT mode, as "Filtrar" shows it with "Cupons Faltando" ticked.
struct Dia {
    std::string caso;
    std::string serie;
    QDate data;
    int iat;
    int cooInicial, cooFinal;
    QStringList ecf, calculados, cores, diferencas, mensagens;
};

// A day without a reduction: the zero state, grey, and the message that says no day was verified
// and why, as the database tells it.
Dia Zeros(const std::string& caso, const std::string& serie, QDate data, int iat, const QString& mensagem) {
    return {caso, serie, data, iat, 0, 0, Cinco("0"), Cinco("0"), Cinco("cinza"), Cinco("0"), {mensagem}};
}
// A day the store was closed, where the database dates its documents.
Dia Fechado(const std::string& caso, const std::string& serie, QDate data, int iat) {
    return Zeros(caso, serie, data, iat,
                 SemReducaoNemCupom(QString::fromStdString(serie), data.toString("dd/MM/yyyy")));
}

// What "Filtrar" says of a day whose coupons are in the database and its reduction is not.
QString ReducaoPerdida(const DiaDoDemo& d) {
    const std::string porque =
        "há " + std::to_string(d.cupons) +
        " cupons deste ECF neste dia e nenhuma Redução Z: a redução pode ter se perdido; confronte "
        "com o arquivo da impressora.";
    return SemReducao(QString::fromStdString(d.serie), QString::fromStdString(d.DataBrasileira()), porque.c_str());
}

// A seeded printer-day by one rule, as the generator's manifest has it.
Dia DoManifesto(const DiaDoDemo& d, const std::string& regra) {
    const FiltrarNoDemo& f = d.Por(regra);
    QStringList mensagens = Lista(d.mensagens);
    if (!d.reducaoNoBanco) mensagens << ReducaoPerdida(d);
    return {d.serie + " " + d.DataBrasileira() + " " + regra + " (" + d.caso + ")",
            d.serie,
            DataDe(d.data),
            Iat(regra),
            d.cooInicial,
            d.cooFinal,
            Lista(TextosDaJanela(f.ecf)),
            Lista(TextosDaJanela(f.itens)),
            Lista(f.cores),
            Lista(TextosDaJanela(f.diferencas)),
            mensagens};
}

// The seeded printer-days, each in the rules that make its point: those before the rest of the
// month (README.md's table), or those of it (its list).
std::vector<Dia> Semeados(bool doRestoDoMes) {
    std::vector<Dia> dias;
    for (const DiaDoDemo* d : M.Semeados())
        if ((d->data >= kRestoDoMes) == doRestoDoMes)
            for (const std::string& regra : d->regrasVistas) dias.push_back(DoManifesto(*d, regra));
    return dias;
}

const std::vector<Dia> kDias = Semeados(false);
const std::vector<Dia> kDiasDoMes = Semeados(true);
const DiaDoDemo& kDiferencas = M.DoCaso("diferencas_em_tudo");
const Dia kMisto = DoManifesto(kDiferencas, kDiferencas.regra);

class Demo : public ::testing::Test {
protected:
    void SetUp() override {
        Conectar(janela, banco);
        janela.CheckBox1->setChecked(true);
    }

    void CarregarDemo() { banco.CarregarDemo(); }

    void Filtrar(const std::string& serie, QDate data, int iat) {
        janela.edtNumero->setText(QString::fromStdString(serie));
        janela.DateTimePicker1->setDate(data);
        janela.rgIAT->SetItemIndex(iat);
        caixas.Limpar();
        janela.Button1->click();
    }

    void Corrigir() {
        caixas.Limpar();
        janela.Button2->click();
    }

    void Conferir(const Dia& d) {
        SCOPED_TRACE(d.caso);
        Filtrar(d.serie, d.data, d.iat);
        EXPECT_EQ(janela.CooInicial(), d.cooInicial);
        EXPECT_EQ(janela.CooFinal(), d.cooFinal);
        EXPECT_EQ(TextosEcf(janela), d.ecf);
        EXPECT_EQ(TextosCalculados(janela), d.calculados);
        EXPECT_EQ(Cores(janela), d.cores);
        EXPECT_EQ(TextosDiferencas(janela), d.diferencas);
        EXPECT_EQ(caixas.Textos(), d.mensagens);
    }

    // The three columns that "Corrigir" writes, of every item row.
    std::vector<std::string> Valores() {
        return banco.Linhas("SELECT idItem, cancelado, valUn, valDesconto, valAcrecimo FROM itens ORDER BY idItem");
    }

    BancoDeTeste banco;
    TForm1 janela;
    CaixasVistas caixas;
};

TEST_F(Demo, CadaDiaSemeadoMostraOQueOLeiaMePromete) {
    CarregarDemo();
    for (const Dia& d : kDias) Conferir(d);
}

TEST_F(Demo, CadaFalhaDoMesMostraSoASuaFalha) {
    CarregarDemo();
    for (const Dia& d : kDiasDoMes) Conferir(d);
}

// The three zeros that look alike, told apart: the lost reduction, the closed store, the typo; the
// status line keeps what the box said.
TEST_F(Demo, TresDiasSemReducaoDizemPorQue) {
    CarregarDemo();
    const DiaDoDemo& perdida = M.DoCaso("reducao_perdida");
    const auto& dr = M.impressoras.at(0);
    const Dia dias[] = {
        DoManifesto(perdida, perdida.regra), Fechado("a Sunday", dr.serie, DataDe(M.fechados.at(0)), Iat(dr.regra)),
        Zeros("a mistyped serial number", "XX123", QDate(2017, 1, 13), 0,
              QString::fromUtf8("Nenhuma Redução Z do ECF XX123 em 13/01/2017: não há ECF com este número "
                                "de fabricação na base: confira."))};
    for (const Dia& d : dias) {
        Conferir(d);
        EXPECT_EQ(QStringList(janela.lblSituacao->text()), d.mensagens);
        // Nothing to copy: no coupon was looked for without a reduction.
        EXPECT_EQ(janela.lblFaltando->text(), "");
    }
}

// From 14/01/2017 both printers sell every day but Sunday, when the store is closed; every day
// that is not one of kDiasDoMes agrees in the printer's mode, and a Sunday shows zeros.
TEST_F(Demo, DemaisDiasDoMesConferemNoModoDaImpressora) {
    CarregarDemo();
    const DiaDoDemo& perdida = M.DoCaso("reducao_perdida");
    // The demo's data by the documents' own dates, which only its full load keeps.
    if (!EsquemaMinimo()) {
        EXPECT_EQ(banco.Linhas("SELECT dtMovimento FROM movimentacao WHERE DAYOFWEEK(dtMovimento) = 1 "
                               "UNION ALL SELECT dtMovimento FROM reducoes WHERE DAYOFWEEK(dtMovimento) = 1"),
                  std::vector<std::string>{});
        // The one printer-day with sales and no reduction is the seeded one.
        EXPECT_EQ(banco.Linhas(R"(
SELECT DISTINCT m.numFabricacao, m.dtMovimento FROM movimentacao m
LEFT JOIN reducoes r ON r.numFabricacao = m.numFabricacao AND r.dtMovimento = m.dtMovimento
WHERE m.tpNota = 'CF' AND r.idReducao IS NULL)"),
                  std::vector<std::string>{perdida.serie + "|" + perdida.data});
    }

    int conferidos = 0, semeados = 0, abertos = 0;
    for (QDate dia = DataDe(kRestoDoMes); dia <= QDate(2017, 1, 31); dia = dia.addDays(1)) {
        const std::string iso = dia.toString(Qt::ISODate).toStdString();
        const bool fechado = std::find(M.fechados.begin(), M.fechados.end(), iso) != M.fechados.end();
        // The store is closed on Sundays, and only then.
        EXPECT_EQ(fechado, dia.dayOfWeek() == Qt::Sunday) << iso;
        if (!fechado) ++abertos;
        for (const auto& impressora : M.impressoras) {
            const int iat = Iat(impressora.regra);
            const std::string caso = impressora.serie + " " + dia.toString("dd/MM/yyyy").toStdString();
            if (fechado) {
                Conferir(Fechado(caso, impressora.serie, dia, iat));
                continue;
            }
            if (M.Dia(impressora.serie, iso).Semeado()) {
                ++semeados;
                continue;
            }
            SCOPED_TRACE(caso);
            Filtrar(impressora.serie, dia, iat);
            EXPECT_LT(janela.CooInicial(), janela.CooFinal());
            EXPECT_NE(TextosEcf(janela)[0], "0");
            EXPECT_EQ(TextosCalculados(janela), TextosEcf(janela));
            EXPECT_EQ(Cores(janela), Cinco("verde"));
            EXPECT_EQ(TextosDiferencas(janela), Cinco("0"));
            EXPECT_TRUE(caixas.Textos().isEmpty()) << caixas.Textos().join('\n').toStdString();
            ++conferidos;
        }
    }
    // Every working day of both printers, less the seeded ones, each in kDiasDoMes in the printer's mode.
    EXPECT_EQ(conferidos, 2 * abertos - semeados);
    EXPECT_EQ(semeados, static_cast<int>(std::count_if(kDiasDoMes.begin(), kDiasDoMes.end(), [](const Dia& d) {
                  return d.iat == Iat(M.Dia(d.serie, d.data.toString(Qt::ISODate).toStdString()).regra);
              })));
}

TEST_F(Demo, DiasSemFalhaConferemNoModoDaImpressora) {
    CarregarDemo();
    // The days of README.md's table; the rest of the month has a test of its own.
    const auto dias = banco.Linhas("SELECT numFabricacao, dtMovimento FROM reducoes WHERE dtMovimento < '" +
                                   kRestoDoMes + "' ORDER BY idReducao");
    ASSERT_EQ(dias.size(), static_cast<std::size_t>(std::count_if(M.dias.begin(), M.dias.end(), [](const DiaDoDemo& d) {
                  return d.data < kRestoDoMes && d.reducaoNoBanco;
              })));
    for (const std::string& linha : dias) {
        const QStringList campos = QString::fromStdString(linha).split('|');
        SCOPED_TRACE(linha);
        const DiaDoDemo& d = M.Dia(campos[0].toStdString(), campos[1].toStdString());
        if (!d.NaRegra().Confere()) continue;  // the faulty days, checked above
        Filtrar(d.serie, DataDe(d.data), Iat(d.regra));
        EXPECT_EQ(Cores(janela), Cinco("verde"));
        EXPECT_EQ(TextosCalculados(janela), TextosEcf(janela));
        EXPECT_NE(TextosEcf(janela)[0], "0");
        EXPECT_TRUE(caixas.Textos().isEmpty()) << caixas.Textos().join('\n').toStdString();
    }
}

TEST_F(Demo, CorrigirDeixaODiaDasDiferencasTodoVerde) {
    CarregarDemo();
    Filtrar(kMisto.serie, kMisto.data, kMisto.iat);
    const auto antes = Valores();

    Corrigir();
    EXPECT_TRUE(caixas.Textos().isEmpty()) << caixas.Textos().join('\n').toStdString();
    EXPECT_EQ(Cores(janela), Cinco("verde"));
    EXPECT_EQ(TextosEcf(janela), kMisto.ecf);
    EXPECT_EQ(TextosCalculados(janela), kMisto.ecf);
    EXPECT_EQ(TextosDiferencas(janela), Cinco("0"));

    // One column of one row per differing total, each moved by that total's whole difference.
    const auto depois = Valores();
    ASSERT_EQ(depois.size(), antes.size());
    const char* colunas[] = {"valUn", "valDesconto", "valAcrecimo"};
    QStringList mudancas;
    for (std::size_t k = 0; k < antes.size(); ++k) {
        const QStringList a = QString::fromStdString(antes[k]).split('|');
        const QStringList b = QString::fromStdString(depois[k]).split('|');
        for (int c = 0; c < 3; ++c)
            if (a[2 + c] != b[2 + c])
                mudancas << QString("%1 %2 %3")
                                .arg(colunas[c], a[1])
                                .arg(b[2 + c].toDouble() - a[2 + c].toDouble(), 0, 'f', 2);
    }
    mudancas.sort();
    // Each value the generator changed in the database, back to the printer's.
    QStringList semeadas;
    for (const AlteracaoNoDemo& a : kDiferencas.alteracoes)
        semeadas << QString("%1 %2 %3")
                        .arg(QString::fromStdString(a.coluna), a.cancelado ? "S" : "N",
                             QString::fromStdString(TextoEmDuasCasas(a.impressora - a.banco, '.')));
    semeadas.sort();
    EXPECT_EQ(mudancas, semeadas);
    // The plan makes the day agree: the seed's writes were not offered.
    ASSERT_EQ(caixas.Previas().size(), 1u);
    EXPECT_FALSE(caixas.Previas()[0].forcar);

    Corrigir();
    EXPECT_EQ(caixas.Textos(), QStringList({"Dados Ok"}));
    EXPECT_EQ(Valores(), depois);
}

// The day of the two lost coupons: the preview names them as the cause and offers no write of its
// own; only "Corrigir mesmo assim", shown once more with its warning, writes the seed's price.
TEST_F(Demo, CuponsPerdidosSoPorEscolhaExplicita) {
    CarregarDemo();
    const DiaDoDemo& d = M.DoCaso("cupons_faltando");
    const FiltrarNoDemo& f = d.NaRegra();
    Filtrar(d.serie, DataDe(d.data), Iat(d.regra));
    const auto antes = Valores();
    Corrigir();
    ASSERT_EQ(caixas.Previas().size(), 1u);
    const PreviaDaCorrecao& previa = caixas.Previas()[0];
    EXPECT_FALSE(previa.corrigir);
    EXPECT_TRUE(previa.forcar);
    const std::vector<int> ccfs = d.CcfsFaltando();
    ASSERT_EQ(ccfs.size(), 2u);
    const auto causa = [&](const char* total, std::int64_t diferenca) {
        return QString::fromUtf8("%1: %2 são dos cupons CCF %3 e %4, que faltam na base; a correção não recria cupons.")
            .arg(total, QString::fromStdString(TextoEmDuasCasas(diferenca)))
            .arg(ccfs[0])
            .arg(ccfs[1]);
    };
    EXPECT_EQ(previa.causas, QStringList({causa("VB", f.diferencas[0]), causa("Líquido", f.diferencas[4])}));
    EXPECT_EQ(previa.tabela.front(), QString::fromUtf8("Nada a gravar."));
    // Asked for a "Corrigir" it does not offer, the preview is cancelled: nothing written.
    EXPECT_EQ(Valores(), antes);

    // The whole difference into the first row that qualifies, item 538 at 29,90.
    const std::int64_t novo = 2990 + f.diferencas[0];
    caixas.ResponderMesmoAssim();
    Corrigir();
    ASSERT_EQ(caixas.Previas().size(), 2u);
    EXPECT_TRUE(caixas.Previas()[1].avisos.join('\n').contains(QString::fromUtf8("\"Corrigir mesmo assim\" grava")));
    EXPECT_FALSE(caixas.Previas()[1].forcar);
    EXPECT_TRUE(caixas.Previas()[1].tabela.join('\n').contains(
        QString::fromUtf8("29,9 → %1").arg(QString::fromStdString(TextoDaJanela(novo)))));
    EXPECT_EQ(banco.Valor("SELECT valUn FROM itens WHERE idItem = 538"), TextoEmDuasCasas(novo, '.') + "00");
}

// The day the reduction was made by truncation, checked by rounding: nothing is written, the preview
// says that the other rule agrees, and its button filters by it.
TEST_F(Demo, OutraRegraConfereMudaOIATEFiltra) {
    CarregarDemo();
    const DiaDoDemo& d = M.DoCaso("reducao_na_outra_regra");
    const QString outra = QString::fromStdString(d.regraDaReducao);
    Filtrar(d.serie, DataDe(d.data), Iat(d.regra));
    const auto antes = Valores();
    caixas.ResponderMudarRegra();
    Corrigir();
    ASSERT_EQ(caixas.Previas().size(), 1u);
    const PreviaDaCorrecao& previa = caixas.Previas()[0];
    EXPECT_EQ(previa.avisos.value(0),
              QString::fromUtf8("Nada a gravar: com %1 os totais conferem: mude o IAT e filtre de novo.").arg(outra));
    EXPECT_FALSE(previa.corrigir);
    EXPECT_TRUE(previa.forcar);
    EXPECT_EQ(previa.mudarRegra, QString::fromUtf8("Mudar o IAT para %1 e filtrar").arg(outra));
    EXPECT_EQ(previa.tabela.front(), QString::fromUtf8("Nada a gravar."));
    EXPECT_EQ(janela.rgIAT->ItemIndex(), Iat(d.regraDaReducao));
    EXPECT_EQ(Cores(janela), Cinco("verde"));
    EXPECT_EQ(Valores(), antes);

    // On purpose, the seed's write, its preview saying first what it leaves differing.
    Filtrar(d.serie, DataDe(d.data), Iat(d.regra));
    caixas.ResponderMesmoAssim();
    Corrigir();
    ASSERT_EQ(caixas.Previas().size(), 2u);
    EXPECT_EQ(caixas.Previas()[1].avisos.value(0),
              QString::fromUtf8("Depois desta correção continuam diferentes: VB em -0,13 e Líquido em -0,13."));
    EXPECT_TRUE(caixas.Previas()[1].tabela.join('\n').contains(QString::fromUtf8("39,9 → 39,73")));
    EXPECT_EQ(banco.Valor("SELECT valUn FROM itens WHERE idItem = 1690"), "39.7300");
    EXPECT_EQ(TextosDiferencas(janela), QStringList({"-0,13", "0", "0", "0", "-0,13"}));
}

// The day whose range in the database holds the day before's coupons too: no row can take so much
// less, and the preview says so, with nothing to choose but Cancelar.
TEST_F(Demo, NenhumItemPodeReceberADiferenca) {
    CarregarDemo();
    const DiaDoDemo& d = M.QueCobre(M.DoCaso("reducao_perdida").data);
    Filtrar(d.serie, DataDe(d.data), Iat(d.regra));
    const auto antes = Valores();
    Corrigir();
    ASSERT_EQ(caixas.Previas().size(), 1u);
    const PreviaDaCorrecao& previa = caixas.Previas()[0];
    EXPECT_EQ(previa.avisos,
              QStringList({QString::fromUtf8("Nada a gravar: nenhum item do dia pode receber a diferença de "
                                             "Cancelamentos (%1): o valor de cada um ficaria zero ou "
                                             "negativo.")
                               .arg(QString::fromStdString(TextoDaJanela(d.NaRegra().diferencas[1])))}));
    EXPECT_FALSE(previa.corrigir);
    EXPECT_FALSE(previa.forcar);
    EXPECT_TRUE(previa.mudarRegra.isEmpty());
    EXPECT_EQ(Valores(), antes);
}

// The loader that scripts/run.sh calls: it keeps a loaded database, and --reset loads it afresh.
TEST_F(Demo, CarregarGuardaAsCorrecoesEResetDesfaz) {
    auto carregar = [&](const std::string& opcao) {
        const std::string comando = std::string("'") + VERIFICAECF_SOURCE_DIR + "/demo/carregar.sh' '" +
                                    Servidor().socket + "' '" + banco.Nome() + "' " + opcao;
        ASSERT_EQ(std::system(comando.c_str()), 0) << comando;
    };
    auto filtrarMisto = [&] { Filtrar(kMisto.serie, kMisto.data, kMisto.iat); };

    carregar("");
    filtrarMisto();
    EXPECT_EQ(TextosDiferencas(janela), kMisto.diferencas);
    Corrigir();
    EXPECT_EQ(Cores(janela), Cinco("verde"));

    carregar("");
    filtrarMisto();
    EXPECT_EQ(Cores(janela), Cinco("verde"));

    carregar("--reset");
    filtrarMisto();
    EXPECT_EQ(Cores(janela), kMisto.cores);
    EXPECT_EQ(TextosDiferencas(janela), kMisto.diferencas);
}

// Every reduction is a printer's: its day opens where the previous one closed, its tax totalizers
// add up to its net sales, and its coupons lie inside its COO range, those of the day whose reduction
// never reached the database inside the range the database gives the next one.
TEST_F(Demo, ReducoesEncadeadasComoNumaImpressora) {
    CarregarDemo();
    EXPECT_EQ(banco.Linhas(R"(
SELECT r.numFabricacao, r.CRZ FROM reducoes r JOIN reducoes p ON p.idEcf = r.idEcf AND p.CRZ = r.CRZ - 1
WHERE r.gtInicial <> p.gt OR r.dtMovimento <= p.dtMovimento)"),
              std::vector<std::string>{});
    EXPECT_EQ(banco.Linhas(R"(
SELECT r.numFabricacao, r.CRZ FROM reducoes r
WHERE r.gt - r.gtInicial
      - (SELECT COALESCE(SUM(valor), 0) FROM totalizadores t
         WHERE t.idReducao = r.idReducao AND LEFT(t.codTotalizador, 1) IN ('C', 'D'))
   <> (SELECT SUM(valor) FROM totalizadores t
       WHERE t.idReducao = r.idReducao AND LEFT(t.codTotalizador, 1) NOT IN ('C', 'D', 'A')))"),
              std::vector<std::string>{});
    // The coupons by their own dates, which only the demo's full load keeps.
    if (EsquemaMinimo()) return;
    EXPECT_EQ(banco.Linhas(R"(
SELECT m.idMovimentacao FROM movimentacao m
LEFT JOIN reducoes r ON r.numFabricacao = m.numFabricacao
 AND r.dtMovimento = (SELECT MIN(n.dtMovimento) FROM reducoes n
                      WHERE n.numFabricacao = m.numFabricacao AND n.dtMovimento >= m.dtMovimento)
LEFT JOIN reducoes p ON p.idEcf = r.idEcf AND p.CRZ = r.CRZ - 1
WHERE m.tpNota = 'CF' AND (r.idReducao IS NULL OR m.numNF NOT BETWEEN COALESCE(p.COO + 1, 0) AND r.COO - 1))"),
              std::vector<std::string>{});
}

// The facts of a seeded day that the prose of its row or item in README.md tells, as texts: the
// coupons lost, the amounts and prices the database changed, the COO ranges and the CRZ of a lost
// reduction, the cancellations of the day of the cancelled coupon.
QStringList FatosDoTexto(const DiaDoDemo& d) {
    QStringList f;
    for (const CupomPerdidoNoDemo& c : d.cuponsPerdidos) f << QString("oupon %1 is lost with its items").arg(c.ccf);
    for (const ItemPerdidoNoDemo& i : d.itensPerdidos) f << QString("oupon %1 has lost its items").arg(i.ccf);
    for (const AlteracaoNoDemo& a : d.alteracoes) {
        f << QString::fromStdString(TextoEmDuasCasas(std::abs(a.impressora - a.banco)));
        if (a.coluna == "valUn") f << QString::fromStdString(TextoEmDuasCasas(a.impressora));
    }
    if (d.caso == "primeira_reducao" || !d.cobre.empty())
        f << QString("COO %1 to %2").arg(d.cooInicial).arg(d.cooFinal);
    for (const std::string& coberto : d.cobre)
        f << QDate::fromString(QString::fromStdString(coberto), Qt::ISODate).toString("dd/MM");
    // The lost day's coupons, after the reading that opens the day.
    if (!d.reducaoNoBanco)
        f << QString("CRZ %1").arg(d.crz)
          << QString("COO %1 to %2").arg(d.cooInicialNoArquivo + 1).arg(d.cooFinalNoArquivo);
    if (d.caso == "cupom_cancelado") f << QString::fromStdString(TextoDaJanela(d.NaRegra().ecf[1]));
    return f;
}

// The section on the demo database, in whichever file holds it: each row of its table and item of
// its list that names a printer-day is one of kDias and kDiasDoMes, in the same words and texts: the
// five verdicts, the five differences, the messages of the missing coupons and the seeded facts; and
// its closed days are the manifest's.
void ConferirSecaoDoDemo(const std::string& arquivo) {
    SCOPED_TRACE(arquivo);
    QStringList linhas;
    for (const std::string& l : LinhasDaSecao(arquivo, "The demo database")) linhas << QString::fromStdString(l);
    ASSERT_FALSE(linhas.isEmpty());
    const QMap<QString, QString> cor = {
        {"verde", "green"}, {"amarelo", "yellow"}, {"vermelho", "red"}, {"cinza", "grey"}};
    int linhasDeDias = 0;
    for (const QString& l : linhas)
        for (const auto& i : M.impressoras)
            if ((l.startsWith("|") || l.startsWith("- ")) &&
                l.contains(QString("`%1`").arg(QString::fromStdString(i.serie))))
                ++linhasDeDias;
    EXPECT_EQ(linhasDeDias, static_cast<int>(kDias.size() + kDiasDoMes.size()));
    struct Parte {
        const char* inicio;
        std::span<const Dia> dias;
    };
    for (const auto& [inicio, dias] : {Parte{"|", kDias}, Parte{"- ", kDiasDoMes}}) {
        for (const Dia& d : dias) {
            SCOPED_TRACE(d.caso);
            const QString modo = d.iat == 0 ? "Arredondamento" : "Truncamento";
            QStringList achadas;
            for (const QString& l : linhas)
                if (l.startsWith(inicio) && l.contains(QString("`%1`").arg(QString::fromStdString(d.serie))) &&
                    l.contains(d.data.toString("dd/MM/yyyy")) && l.contains(modo))
                    achadas << l;
            ASSERT_EQ(achadas.size(), 1);
            QStringList cores;
            for (const QString& c : d.cores) cores << cor.value(c);
            EXPECT_TRUE(achadas[0].contains("`" + cores.join(' ') + "`")) << achadas[0].toStdString();
            EXPECT_TRUE(achadas[0].contains("`" + d.diferencas.join(' ') + "`")) << achadas[0].toStdString();
            // The text tells the demo's full load: what a day without a reduction says there.
            for (const QString& m : d.mensagens)
                if (!EsquemaMinimo() || !m.startsWith(QString::fromUtf8("Nenhuma Redução Z"))) {
                    EXPECT_TRUE(achadas[0].contains(m)) << m.toStdString();
                }
            // The seeded facts, on the day's row in the printer's own rule.
            const DiaDoDemo& dia = M.Dia(d.serie, d.data.toString(Qt::ISODate).toStdString());
            if (d.iat != Iat(dia.regra)) continue;
            for (const QString& f : FatosDoTexto(dia))
                EXPECT_TRUE(achadas[0].contains(f)) << f.toStdString() << "\n" << achadas[0].toStdString();
        }
    }
    QStringList fechados;
    for (const std::string& f : M.fechados) fechados << DataDe(f).toString("dd/MM");
    EXPECT_TRUE(linhas.join('\n').contains("(" + fechados.join(", ") + ")")) << fechados.join(", ").toStdString();
}

TEST(DemoLeiaMe, TabelaDosDiasSemeadosBateComOPrograma) {
    const std::string arquivo = ArquivoComASecao("The demo database");
    ASSERT_FALSE(arquivo.empty()) << "no Markdown file of the project has the section \"The demo database\"";
    ConferirSecaoDoDemo(arquivo);
}

}  // namespace
