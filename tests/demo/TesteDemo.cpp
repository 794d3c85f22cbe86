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
#include "Unit1.h"

// The demo database of scripts/run.sh, loaded into a test database, against the outcome of each
// seeded day that README.md promises.

namespace {

const char* const DR = "DR0911BR000000275349";  // rounds
const char* const BE = "BE091310100011207412";  // truncates

std::string Arquivo(const std::string& relativo) { return ArquivoDoProjeto(relativo); }

QStringList Cinco(const char* texto) { return QStringList(5, texto); }

// One printer-day in one IAT mode, as "Filtrar" shows it with "Cupons Faltando" ticked.
struct Dia {
    const char* caso;
    const char* serie;
    QDate data;
    int iat;
    int cooInicial, cooFinal;
    QStringList ecf, calculados, cores, diferencas, mensagens;
};

// A day whose computed totals agree with the reduction.
Dia Confere(const char* caso, const char* serie, QDate data, int iat, int cooInicial, int cooFinal,
            const QStringList& totais) {
    return {caso, serie, data, iat, cooInicial, cooFinal, totais, totais, Cinco("verde"), Cinco("0"), {}};
}

const Dia kDias[] = {
    Confere("first reduction", DR, QDate(2017, 1, 9), 0, 0, 27, {"927,68", "25,36", "6,59", "2,84", "895,73"}),
    Confere("everything agrees", DR, QDate(2017, 1, 10), 0, 29, 55, {"835,77", "62,34", "5,93", "1,05", "767,5"}),
    Confere("by weight, rounded", DR, QDate(2017, 1, 11), 0, 57, 77, {"855,07", "19,11", "0,6", "0,25", "835,36"}),
    {"by weight, truncated", DR, QDate(2017, 1, 11), 1, 57, 77,
     {"855,07", "19,11", "0,6", "0,25", "835,36"}, {"854,94", "19,1", "0,6", "0,25", "835,24"},
     {"vermelho", "vermelho", "verde", "verde", "vermelho"}, {"0,13", "0,01", "0", "0", "0,12"}, {}},
    Confere("cancelled coupon and items", DR, QDate(2017, 1, 12), 0, 79, 104, {"978,7", "84,6", "5,65", "0", "888,45"}),
    {"differences in all five totals", DR, QDate(2017, 1, 13), 0, 106, 125,
     {"522,44", "3,79", "7,79", "2", "510,86"}, {"522,19", "4,14", "6,29", "0,5", "511,76"},
     {"vermelho", "amarelo", "vermelho", "vermelho", "amarelo"}, {"0,25", "-0,35", "1,5", "1,5", "-0,9"}, {}},
    {"missing coupons", BE, QDate(2017, 1, 13), 1, 23939, 23958,
     {"996,17", "28,45", "1,67", "0,1", "966,05"}, {"826,65", "28,45", "1,67", "0,1", "796,53"},
     {"vermelho", "verde", "verde", "verde", "vermelho"}, {"169,52", "0", "0", "0", "169,52"},
     {"Os itens ou o Cupom CCF :21612 Está faltando.", "Os itens ou o Cupom CCF :21620 Está faltando.",
      "CCF :21612 Está faltando."}},
};
const Dia& kMisto = kDias[5];

// A printer-day that "Filtrar" finds no reduction for: every total and difference 0.
// A day without a reduction: the zero state, grey, and the message that says no day was verified
// and why, as the database tells it.
Dia Zeros(const char* caso, const char* serie, QDate data, int iat, const QString& mensagem) {
    return {caso, serie, data, iat, 0, 0, Cinco("0"), Cinco("0"), Cinco("cinza"), Cinco("0"), {mensagem}};
}
// A day the store was closed, where the database dates its documents.
Dia Fechado(const char* caso, const char* serie, QDate data, int iat) {
    return Zeros(caso, serie, data, iat, SemReducaoNemCupom(serie, data.toString("dd/MM/yyyy")));
}

// The seeded faults of the rest of the month, from 14/01/2017, one kind each, and the days they touch.
const Dia kDiasDoMes[] = {
    {"lost coupon", DR, QDate(2017, 1, 17), 0, 173, 196,
     {"1016,21", "58,08", "3,18", "1,09", "954,95"}, {"1009,13", "58,08", "3,18", "1,09", "947,87"},
     {"vermelho", "verde", "verde", "verde", "vermelho"}, {"7,08", "0", "0", "0", "7,08"},
     {"Os itens ou o Cupom CCF :169 Está faltando.", "CCF :169 Está faltando."}},
    {"lost discount", BE, QDate(2017, 1, 20), 1, 24081, 24105,
     {"1124,6", "46,16", "5,89", "0,38", "1072,55"}, {"1124,6", "46,16", "5,66", "0,38", "1072,78"},
     {"verde", "verde", "vermelho", "verde", "amarelo"}, {"0", "0", "0,23", "0", "-0,23"}, {}},
    {"reduction by truncation, rounded", DR, QDate(2017, 1, 24), 0, 321, 347,
     {"1014,2", "11,27", "1,62", "1,68", "1001,31"}, {"1014,37", "11,27", "1,62", "1,68", "1001,48"},
     {"amarelo", "verde", "verde", "verde", "amarelo"}, {"-0,17", "0", "0", "0", "-0,17"}, {}},
    Confere("reduction by truncation, truncated", DR, QDate(2017, 1, 24), 1, 321, 347,
            {"1014,2", "11,27", "1,62", "1,68", "1001,31"}),
    Zeros("the printer's reduction never reached the database", BE, QDate(2017, 1, 27), 1,
          SemReducao(BE, "27/01/2017",
                     "há 20 cupons deste ECF neste dia e nenhuma Redução Z: a redução pode ter se perdido; confronte com "
                     "o arquivo da impressora.")),
    // The database's range of the next reduction starts after the last one it holds, 26/01's: it
    // adds the coupons of 27/01 to a reduction of 28/01 alone.
    {"the next reduction, its range in the database holding 27/01's coupons too", BE, QDate(2017, 1, 28), 1, 24223,
     24265, {"1130,65", "6,29", "1,34", "0,41", "1123,02"}, {"2235,99", "111,99", "3,49", "1", "2120,51"},
     Cinco("amarelo"), {"-1105,34", "-105,7", "-2,15", "-0,59", "-997,49"}, {}},
};

class Demo : public ::testing::Test {
protected:
    void SetUp() override {
        Conectar(janela, banco);
        janela.CheckBox1->setChecked(true);
    }

    void CarregarDemo() { banco.CarregarDemo(); }

    void Filtrar(const char* serie, QDate data, int iat) {
        janela.edtNumero->setText(serie);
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
    const Dia dias[] = {kDiasDoMes[4], Fechado("a Sunday", DR, QDate(2017, 1, 15), 0),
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
                  std::vector<std::string>{std::string(BE) + "|2017-01-27"});
    }

    int conferidos = 0;
    for (QDate dia(2017, 1, 14); dia <= QDate(2017, 1, 31); dia = dia.addDays(1))
        for (const char* serie : {DR, BE}) {
            const int iat = std::string_view(serie) == BE ? 1 : 0;
            const std::string caso = std::string(serie) + " " + dia.toString("dd/MM/yyyy").toStdString();
            bool semeado = false;
            for (const Dia& d : kDiasDoMes)
                semeado = semeado || (std::string_view(d.serie) == serie && d.data == dia && d.iat == iat);
            if (semeado) continue;
            if (dia.dayOfWeek() == Qt::Sunday) {
                Conferir(Fechado(caso.c_str(), serie, dia, iat));
                continue;
            }
            SCOPED_TRACE(caso);
            Filtrar(serie, dia, iat);
            EXPECT_LT(janela.CooInicial(), janela.CooFinal());
            EXPECT_NE(TextosEcf(janela)[0], "0");
            EXPECT_EQ(TextosCalculados(janela), TextosEcf(janela));
            EXPECT_EQ(Cores(janela), Cinco("verde"));
            EXPECT_EQ(TextosDiferencas(janela), Cinco("0"));
            EXPECT_TRUE(caixas.Textos().isEmpty()) << caixas.Textos().join('\n').toStdString();
            ++conferidos;
        }
    // 15 working days from 14/01, less the five of kDiasDoMes in the printer's mode.
    EXPECT_EQ(conferidos, 2 * 15 - 5);
}

TEST_F(Demo, DiasSemFalhaConferemNoModoDaImpressora) {
    CarregarDemo();
    // The days of README.md's table; the rest of the month has a test of its own.
    const auto dias = banco.Linhas(
        "SELECT numFabricacao, dtMovimento FROM reducoes WHERE dtMovimento <= '2017-01-13' ORDER BY idReducao");
    ASSERT_EQ(dias.size(), 9u);
    for (const std::string& linha : dias) {
        const QStringList campos = QString::fromStdString(linha).split('|');
        SCOPED_TRACE(linha);
        if (campos[1] == "2017-01-13") continue;  // the two faulty days, checked above
        const QByteArray serie = campos[0].toUtf8();
        Filtrar(serie.constData(), QDate::fromString(campos[1], Qt::ISODate), campos[0].startsWith("BE") ? 1 : 0);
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
                mudancas << QString("%1 %2 %3").arg(colunas[c], a[1]).arg(b[2 + c].toDouble() - a[2 + c].toDouble(), 0, 'f', 2);
    }
    mudancas.sort();
    EXPECT_EQ(mudancas, QStringList({"valAcrecimo N 1.50", "valDesconto N 1.50", "valUn N -0.90", "valUn S -0.35"}));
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
    Filtrar(BE, QDate(2017, 1, 13), 1);
    const auto antes = Valores();
    Corrigir();
    ASSERT_EQ(caixas.Previas().size(), 1u);
    const PreviaDaCorrecao& previa = caixas.Previas()[0];
    EXPECT_FALSE(previa.corrigir);
    EXPECT_TRUE(previa.forcar);
    EXPECT_EQ(previa.causas,
              QStringList({QString::fromUtf8("VB: 169,52 são dos cupons CCF 21612 e 21620, que faltam na base; a correção "
                                             "não recria cupons."),
                           QString::fromUtf8("Líquido: 169,52 são dos cupons CCF 21612 e 21620, que faltam na base; a "
                                             "correção não recria cupons.")}));
    EXPECT_EQ(previa.tabela.front(), QString::fromUtf8("Nada a gravar."));
    // Asked for a "Corrigir" it does not offer, the preview is cancelled: nothing written.
    EXPECT_EQ(Valores(), antes);

    caixas.ResponderMesmoAssim();
    Corrigir();
    ASSERT_EQ(caixas.Previas().size(), 2u);
    EXPECT_TRUE(caixas.Previas()[1].avisos.join('\n').contains(QString::fromUtf8("\"Corrigir mesmo assim\" grava")));
    EXPECT_FALSE(caixas.Previas()[1].forcar);
    EXPECT_TRUE(caixas.Previas()[1].tabela.join('\n').contains(QString::fromUtf8("29,9 → 199,42")));
    EXPECT_EQ(banco.Valor("SELECT valUn FROM itens WHERE idItem = 538"), "199.4200");
}

// The day the reduction was made by truncation, checked by rounding: nothing is written, the preview
// says that the other rule agrees, and its button filters by it.
TEST_F(Demo, OutraRegraConfereMudaOIATEFiltra) {
    CarregarDemo();
    Filtrar(DR, QDate(2017, 1, 24), 0);
    const auto antes = Valores();
    caixas.ResponderMudarRegra();
    Corrigir();
    ASSERT_EQ(caixas.Previas().size(), 1u);
    const PreviaDaCorrecao& previa = caixas.Previas()[0];
    EXPECT_EQ(previa.avisos.value(0),
              QString::fromUtf8("Nada a gravar: com Truncamento os totais conferem: mude o IAT e filtre de novo."));
    EXPECT_FALSE(previa.corrigir);
    EXPECT_TRUE(previa.forcar);
    EXPECT_EQ(previa.mudarRegra, QString::fromUtf8("Mudar o IAT para Truncamento e filtrar"));
    EXPECT_EQ(previa.tabela.front(), QString::fromUtf8("Nada a gravar."));
    EXPECT_EQ(janela.rgIAT->ItemIndex(), 1);
    EXPECT_EQ(Cores(janela), Cinco("verde"));
    EXPECT_EQ(Valores(), antes);

    // On purpose, the seed's write, its preview saying first what it leaves differing.
    Filtrar(DR, QDate(2017, 1, 24), 0);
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
    Filtrar(BE, QDate(2017, 1, 28), 1);
    const auto antes = Valores();
    Corrigir();
    ASSERT_EQ(caixas.Previas().size(), 1u);
    const PreviaDaCorrecao& previa = caixas.Previas()[0];
    EXPECT_EQ(previa.avisos, QStringList({QString::fromUtf8("Nada a gravar: nenhum item do dia pode receber a diferença de "
                                                            "Cancelamentos (-105,7): o valor de cada um ficaria zero ou "
                                                            "negativo.")}));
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

// README.md's table of seeded days states, for each row of kDias, the five verdicts and the five
// differences in the same words and texts, and the messages of the missing coupons; so does its list
// of the rest of the month's faults for each of kDiasDoMes.
TEST(DemoLeiaMe, TabelaDosDiasSemeadosBateComOPrograma) {
    const QStringList linhas = QString::fromStdString(Arquivo("README.md")).split('\n');
    const QMap<QString, QString> cor = {{"verde", "green"}, {"amarelo", "yellow"}, {"vermelho", "red"}, {"cinza", "grey"}};
    struct Secao {
        const char* inicio;
        std::span<const Dia> dias;
    };
    for (const auto& [inicio, dias] : {Secao{"|", kDias}, Secao{"- ", kDiasDoMes}}) {
        for (const Dia& d : dias) {
            SCOPED_TRACE(d.caso);
            const QString modo = d.iat == 0 ? "Arredondamento" : "Truncamento";
            QStringList achadas;
            for (const QString& l : linhas)
                if (l.startsWith(inicio) && l.contains(QString("`%1`").arg(d.serie)) &&
                    l.contains(d.data.toString("dd/MM/yyyy")) && l.contains(modo))
                    achadas << l;
            ASSERT_EQ(achadas.size(), 1);
            QStringList cores;
            for (const QString& c : d.cores) cores << cor.value(c);
            EXPECT_TRUE(achadas[0].contains("`" + cores.join(' ') + "`")) << achadas[0].toStdString();
            EXPECT_TRUE(achadas[0].contains("`" + d.diferencas.join(' ') + "`")) << achadas[0].toStdString();
            // README.md tells the demo's full load: what a day without a reduction says there.
            for (const QString& m : d.mensagens)
                if (!EsquemaMinimo() || !m.startsWith(QString::fromUtf8("Nenhuma Redução Z"))) {
                    EXPECT_TRUE(achadas[0].contains(m)) << m.toStdString();
                }
        }
    }
}

}  // namespace
