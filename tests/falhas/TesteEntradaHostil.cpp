#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "Falhas.h"
#include "JanelaDeTeste.h"
#include "DadosDeConexao.h"
#include "Separador.h"

namespace {

// Serial numbers a user may type or paste. Each is also stored as another printer's number, so
// each is a decoy for the others: near-copies differ by a blank, a letter's case, an accent, a
// NUL, an emoji or one character of length.
const std::vector<std::string> kNumeros = {
    "BE01",
    "BE'01",
    "BE\"01",
    "BE\\01",
    "BE\\'01",
    "' OR 1=1 --",
    "x' OR '1'='1",
    "BE01'; DROP TABLE itens; --",
    "%",
    "BE%",
    "_",
    "B_01",
    std::string("BE\0"
                "01",
                5),
    "BE",
    ":numFabricacao",
    "?",
    std::string(999, '9') + "Z",
    std::string(999, '9'),
    "\xF0\x9F\x98\x80"
    "BE01",  // U+1F600
    "\xF0\x9F\x99\x82"
    "BE01",                       // U+1F642
    "\xC3\x87\xC3\x83O\xC3\xA9",  // "ÇÃOé"
    "CAOe",
    " BE01 ",
    "BE01 ",
    " BE01",
    "be01",
    "",
    "BE01\r\n",
    "BE01\t",
};

std::string Hexa(const std::string& s) {
    static const char* digitos = "0123456789ABCDEF";
    std::string r;
    for (unsigned char c : s) {
        r += digitos[c >> 4];
        r += digitos[c & 15];
    }
    return r;
}

// The value as the server reads it, without any quoting that the test itself could get wrong.
std::string Constante(const std::string& s) { return "CONVERT(X'" + Hexa(s) + "' USING utf8mb4)"; }

// Number i gets a reduction of its own on day i (gross 1000 × (i + 1), no totalizers, COO range
// 0 to 99) and one coupon with one item worth i + 1 (CCF 10 × (i + 1), so a coupon of another
// number in its list would show a gap).
void Povoar(BancoDeTeste& banco, const char* tipoDoNumero) {
    banco.CriarTabelas();
    // Numbers this long are past the longest key: the keys on them go.
    banco.Executar(std::string("ALTER TABLE reducoes DROP KEY numero_dia, MODIFY numFabricacao ") + tipoDoNumero +
                   "; ALTER TABLE movimentacao DROP KEY ecf_coo, MODIFY numFabricacao " + tipoDoNumero);
    for (std::size_t i = 0; i < kNumeros.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        banco.Executar("INSERT INTO reducoes (idReducao, idEcf, numFabricacao, dtMovimento, CRZ, COO, gt, gtInicial) "
                       "VALUES (" +
                       n + ", " + n + ", " + Constante(kNumeros[i]) + ", DATE('2017-01-01') + INTERVAL " +
                       std::to_string(i) + " DAY, 1, 100, " + n + "000, 0);" +
                       "INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov) "
                       "VALUES (" +
                       n + ", 'CF', " + Constante(kNumeros[i]) + ", 10, " + n +
                       "0, 'E');"
                       "INSERT INTO itens (idItem, idMovimentacao, idProduto, qtde, valUn, valAcrecimo, valDesconto, "
                       "subTotal, cancelado) VALUES (" +
                       n + ", " + n + ", 1, 1, " + n + ", 0, 0, " + n + ", 'N')");
    }
}

// The number the window looks up: the blanks around what is typed are no part of it.
std::string Procurado(std::size_t i) {
    return QString::fromUtf8(kNumeros[i].data(), static_cast<qsizetype>(kNumeros[i].size())).trimmed().toStdString();
}

// How the message of a day without a reduction begins: the number looked up and the day; what
// follows tells whether the database knows the number.
QString SemReducao(std::size_t i) {
    return QString::fromUtf8("Nenhuma Redução Z do ECF %1 em %2: ")
        .arg(QString::fromStdString(Procurado(i)),
             QDate(2017, 1, 1).addDays(static_cast<qint64>(i)).toString("dd/MM/yyyy"));
}

// The one message of a day without a reduction of the number looked up.
::testing::AssertionResult SoSemReducao(const QStringList& textos, std::size_t i) {
    if (textos.size() == 1 && textos.front().startsWith(SemReducao(i))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << textos.join("|").toStdString();
}

void Digitar(TForm1& j, std::size_t i) {
    j.edtNumero->setText(QString::fromUtf8(kNumeros[i].data(), static_cast<qsizetype>(kNumeros[i].size())));
    j.DateTimePicker1->setDate(QDate(2017, 1, 1).addDays(static_cast<qint64>(i)));
}

class EntradaHostil : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecimalSeparator(',');
        Conectar(j, banco);
    }

    BancoDeTeste banco;
    TForm1 j;
    CaixasVistas caixas;
};

// With a binary, no-pad collation on the serial number columns the server's comparison is exact
// equality, so "only the rows with exactly that value" can be checked: every number finds its
// own reduction and item and nothing else, in "Filtrar" (both coupon passes included) and in
// "Corrigir", which writes only that number's item. A number typed with blanks around it is
// looked up without them, and so finds no reduction on its decoy's day and writes nothing.
TEST_F(EntradaHostil, NumeroDeSerieSoEncontraSeusProprios) {
    Povoar(banco, "VARCHAR(1100) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin");
    j.CheckBox1->setChecked(true);
    const std::vector<std::string> fixo = ForaDoValUn(banco);
    std::vector<std::string> valUn;
    for (std::size_t i = 0; i < kNumeros.size(); ++i)
        valUn.push_back(std::to_string(i + 1) + "|" + std::to_string(i + 1) + ".0000");

    for (std::size_t i = 0; i < kNumeros.size(); ++i) {
        SCOPED_TRACE("numero " + std::to_string(i) + ": " + kNumeros[i].substr(0, 40));
        Digitar(j, i);
        ASSERT_EQ(j.edtNumero->text().toStdString(), kNumeros[i]);
        caixas.Limpar();
        j.Button1->click();
        if (kNumeros[i].empty()) {
            // No serial number is no printer: the user is asked for one, and nothing is looked up.
            EXPECT_EQ(caixas.Textos(), QStringList({kInformeONumero})) << Juntar(caixas.Textos());
            continue;
        }
        if (Procurado(i) != kNumeros[i]) {
            EXPECT_TRUE(SoSemReducao(caixas.Textos(), i));
            j.Button2->click();
            EXPECT_EQ(banco.Linhas("SELECT idItem, valUn FROM itens ORDER BY idItem"), valUn);
            continue;
        }
        EXPECT_TRUE(caixas.Todas().empty()) << Juntar(caixas.Textos());
        EXPECT_EQ(j.CooFinal(), 99);
        EXPECT_EQ(j.edtVBECF->text(), QString::number(1000 * (i + 1)));
        EXPECT_EQ(TextosCalculados(j), QStringList({QString::number(i + 1), "0", "0", "0", QString::number(i + 1)}));

        // Net sales differ by 999 × (i + 1): the one item of this number takes it.
        j.Button2->click();
        EXPECT_TRUE(caixas.Todas().empty()) << Juntar(caixas.Textos());
        valUn[i] = std::to_string(i + 1) + "|" + std::to_string(1000 * (i + 1)) + ".0000";
        EXPECT_EQ(banco.Linhas("SELECT idItem, valUn FROM itens ORDER BY idItem"), valUn);
        EXPECT_EQ(ForaDoValUn(banco), fixo);
        EXPECT_EQ(j.edtVB->text(), QString::number(1000 * (i + 1)));
    }
}

// Under the default collation (utf8mb4_general_ci, PAD SPACE) the server itself takes 'BE01 '
// for 'BE01', 'be01' for 'BE01', 'Ç' for 'C' and any emoji for any other: that is the database's
// rule. The typed value, without the blanks around it, still never changes the query: no error,
// and exactly the items of the numbers that the server's own comparison with that value as a
// constant selects.
TEST_F(EntradaHostil, NumeroDeSerieNaCollationPadraoSegueOServidor) {
    Povoar(banco, "VARCHAR(1100)");
    int comVizinhos = 0;
    for (std::size_t i = 0; i < kNumeros.size(); ++i) {
        SCOPED_TRACE("numero " + std::to_string(i) + ": " + kNumeros[i].substr(0, 40));
        const std::vector<std::string> iguais =
            banco.Linhas("SELECT idMovimentacao FROM movimentacao WHERE numFabricacao = " + Constante(Procurado(i)));
        const bool temReducao =
            !banco
                 .Linhas("SELECT idReducao FROM reducoes WHERE numFabricacao = " + Constante(Procurado(i)) +
                         " AND dtMovimento = DATE('2017-01-01') + INTERVAL " + std::to_string(i) + " DAY")
                 .empty();
        long long soma = 0;
        for (const std::string& id : iguais) soma += std::stoll(id);
        comVizinhos += iguais.size() > 1;

        Digitar(j, i);
        caixas.Limpar();
        j.Button1->click();
        if (kNumeros[i].empty()) {
            EXPECT_EQ(caixas.Textos(), QStringList({kInformeONumero})) << Juntar(caixas.Textos());
            continue;
        }
        if (!temReducao) {
            EXPECT_TRUE(SoSemReducao(caixas.Textos(), i));
            continue;
        }
        EXPECT_TRUE(caixas.Todas().empty()) << Juntar(caixas.Textos());
        EXPECT_EQ(j.edtVBECF->text(), QString::number(1000 * (i + 1)));
        EXPECT_EQ(j.edtVB->text(), QString::number(soma));
    }
    // The collation does join some of the numbers, or this test would show nothing.
    EXPECT_GE(comVizinhos, 8);
}

// What the port field may hold when "Filtrar" runs: the texts that name the test server's port
// reach it; every other one means 3306, shown here against a host that does not resolve, so
// that no server on 3306 is ever contacted.
TEST_F(EntradaHostil, TextoDaPortaNumaConexaoDeVerdade) {
    banco.CriarTabelas();
    j.edtNumero->setText("BE01");
    const int p = Servidor().porta;
    const QString d = QString::number(p);
    const QString hexa = QString::number(p, 16);
    const QString textos[] = {d,
                              "  " + d,
                              "+" + d,
                              "000" + d,
                              "$" + hexa,
                              "$" + hexa.toUpper(),
                              "0x" + hexa,
                              "0X" + hexa.toUpper(),
                              "$0000" + hexa};
    for (const QString& t : textos) {
        SCOPED_TRACE(t.toStdString());
        j.lbledtiPorta->setText(t);
        caixas.Limpar();
        j.Button1->click();
        // Connected and queried: the empty database has no reduction for the printer.
        EXPECT_EQ(caixas.Textos(),
                  QStringList({QString::fromUtf8("Nenhuma Redução Z do ECF BE01 em 13/01/2017: não há "
                                                 "ECF com este número de fabricação na base: confira.")}));
        EXPECT_TRUE(j.ZConnection1.Connected());
        EXPECT_EQ(j.ZConnection1.dados.destino.porta, p);
    }

    j.edtHostNameDestino->setText("servidor.invalid");
    const QString padrao[] = {"",
                              "   ",
                              "0",
                              "-0",
                              d + " ",
                              d + "\t",
                              "33a06",
                              "3306x",
                              "x3306",
                              "1.5",
                              "+-1",
                              "4294967296",
                              "99999999999",
                              "$100000000",
                              "0x",
                              "$",
                              "0x1G",
                              "\xEF\xBC\x93\xEF\xBC\x93",
                              "\xD9\xA3\xD9\xA3\xD9\xA0\xD9\xA6"};
    for (const QString& t : padrao) {
        SCOPED_TRACE(t.toStdString());
        EXPECT_EQ(PortaDoTexto(t.toStdString()), 3306);
        j.lbledtiPorta->setText(t);
        caixas.Limpar();
        j.Button1->click();
        EXPECT_EQ(j.ZConnection1.dados.destino.porta, 3306);
        ASSERT_EQ(caixas.Erros().size(), 1);
        EXPECT_TRUE(caixas.Erros()[0].startsWith("SQL Error: Unknown server host 'servidor.invalid'"))
            << Juntar(caixas.Erros());
        EXPECT_FALSE(j.ZConnection1.Connected());
    }
}

// Letters pasted into the port field are refused as a whole; the field keeps its digits.
TEST_F(EntradaHostil, LetrasColadasNaPortaSaoRecusadas) {
    for (const char* colado : {"33a06", "$C", "0x1F", " 3306", "-1", "\xF0\x9F\x98\x80"}) {
        SCOPED_TRACE(colado);
        j.lbledtiPorta->setText("3306");
        j.lbledtiPorta->selectAll();
        QApplication::clipboard()->setText(QString::fromUtf8(colado));
        j.lbledtiPorta->paste();
        EXPECT_EQ(j.lbledtiPorta->text(), "3306");
    }
    QApplication::clipboard()->setText("13306");
    j.lbledtiPorta->selectAll();
    j.lbledtiPorta->paste();
    EXPECT_EQ(j.lbledtiPorta->text(), "13306");
}

}  // namespace
