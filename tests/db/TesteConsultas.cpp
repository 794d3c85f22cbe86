/*
 * Runs the query layer against a real MariaDB server and checks what its connection, queries,
 * fields, parameters and cursors give back. The fixture makes the tables and fills in the
 * connection's settings but leaves it closed, so each test can put rows in through the database
 * helper or change a setting before it connects. Most checks follow one path: load a text into the
 * query, open it, then read the current row's fields by column name. The later tests take their
 * texts from the sales loaders and the cursor source instead, with results worked out by hand from
 * a few inserted rows.
 */
#include <clocale>
#include <functional>
#include <initializer_list>
#include <utility>

#include <gtest/gtest.h>

#include "BancoDeTeste.h"
#include "ConsultasVendas.h"
#include "FonteMariaDB.h"
#include "Erro.h"
#include "TZConnection.h"
#include "TZQuery.h"

namespace {

class Consultas : public ::testing::Test {
protected:
    void SetUp() override {
        banco.CriarTabelas();
        conexao.dados = Servidor().Dados(banco.Nome());
    }

    // Replaces whatever text the query held and opens it, with no Close first, so it also serves
    // to move an open query on to another text.
    void Abrir(TZQuery& consulta, const std::string& sql) {
        consulta.SQL.Clear();
        consulta.SQL.Add(sql);
        consulta.Open();
    }

    // Turns a raised Erro into its message so that a test can compare it in one line. Another kind
    // of exception passes through and fails the test, and a call that raises nothing gives "no
    // error", which matches none of the expected messages.
    template <class F>
    static std::string ErroDe(F f) {
        try {
            f();
        } catch (const Erro& e) {
            return e.what();
        }
        return "no error";
    }

    // The order of these three matters: members are destroyed from last to first, so the query
    // goes before the connection it was built on, and the connection before the test database.
    BancoDeTeste banco;
    TZConnection conexao;
    TZQuery q{"ZQuery1", conexao};
};

TEST_F(Consultas, ConectaEDesconectaFechandoAsConsultas) {
    conexao.Connect();
    EXPECT_TRUE(conexao.Connected());
    Abrir(q, "SELECT DATABASE() AS banco, CURRENT_USER() AS usuario, @@autocommit AS ac");
    EXPECT_EQ(q.FieldByName("banco").Text(), banco.Nome());
    // CURRENT_USER() gives user@host, and the host part depends on which account the server
    // matched, so only the start of the text is compared.
    EXPECT_EQ(q.FieldByName("usuario").Text().rfind(Servidor().usuario + "@", 0), 0u);
    EXPECT_EQ(q.FieldByName("ac").AsInteger(), 1);
    conexao.Disconnect();
    EXPECT_FALSE(conexao.Connected());
    EXPECT_FALSE(q.Active());
    // Disconnecting closed the query, so its columns are gone: the lookup raises instead of giving
    // the last value read.
    EXPECT_EQ(ErroDe([&] { q.FieldByName("banco"); }), "ZQuery1: Field 'banco' not found");
}

TEST_F(Consultas, FalhasDeConexaoDeixamTudoFechado) {
    TZConnection errada;
    errada.dados = Servidor().Dados("");
    errada.dados.senha = "errada";
    const std::string senha = ErroDe([&] { errada.Connect(); });
    EXPECT_EQ(senha.rfind("SQL Error: Access denied for user", 0), 0u) << senha;
    EXPECT_FALSE(errada.Connected());

    // The right password goes back first, so that the unknown database is the one thing left to
    // fail. The same connection object is used again after a refused attempt.
    errada.dados.senha = Servidor().senha;
    errada.dados.destino.banco = "nao_existe_esta_base";
    EXPECT_NE(ErroDe([&] { errada.Connect(); }).find("Unknown database 'nao_existe_esta_base'"), std::string::npos);

    // A port where nobody listens: the server's own port plus a fixed distance is free in practice,
    // so ask the kernel for one that was free a moment ago instead.
    errada.dados.destino.banco.clear();
    errada.dados.destino.host = "127.0.0.1";
    errada.dados.destino.porta = 1;
    const std::string porta = ErroDe([&] { errada.Connect(); });
    EXPECT_EQ(porta.rfind("SQL Error: Can't connect to server on '127.0.0.1'", 0), 0u) << porta;
    EXPECT_FALSE(errada.Connected());
}

TEST_F(Consultas, LocalhostUsaTcpNaPortaDada) {
    // On Unix the client library by default takes this name to mean a socket file and ignores the
    // port, which could reach another server of the same machine. @@port tells which server really
    // answered.
    conexao.dados.destino.host = "localhost";
    conexao.Connect();
    Abrir(q, "SELECT @@port AS porta");
    EXPECT_EQ(q.FieldByName("porta").AsInteger(), Servidor().porta);
}

TEST_F(Consultas, LeiturasDeCamposPorTipo) {
    conexao.Connect();
    // Under a locale whose decimal separator is "," the library would misread decimals as doubles.
    const char* antes = std::setlocale(LC_NUMERIC, "pt_BR.UTF-8");
    Abrir(q, "SELECT CAST(1234.5678 AS DECIMAL(12,4)) AS Dinheiro, NULL AS Nada, 'abc' AS Texto, "
             "CAST(7 AS DECIMAL(10,0)) AS DecimalInteiro, 2.5e0 AS Duplo, 42 AS Inteiro, "
             "CAST(-0.125 AS DECIMAL(6,3)) AS Meio, '12' AS TextoNumero, CAST(NULL AS DECIMAL(10,2)) AS DinheiroNulo");
    // Only the opening runs under the other locale; every field is read after this.
    if (antes) std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(q.RecordCount(), 1);
    // Count() is in ten-thousandths, so 1234.5678 is 12345678 with no digit lost.
    EXPECT_EQ(q.FieldByName("dinheiro").AsCurrency().Count(), 12345678);
    EXPECT_EQ(q.FieldByName("DINHEIRO").AsVariant().tipo(), Variant::Tipo::Double);
    EXPECT_EQ(q.FieldByName("Dinheiro").AsVariant().Real(), 1234.5678);
    // Conversion to an integer rounds: 1234.5678 gives 1235, where cutting the decimals off would
    // give 1234.
    EXPECT_EQ(q.FieldByName("Dinheiro").AsInteger(), 1235);
    EXPECT_TRUE(q.FieldByName("Nada").AsVariant().IsNull());
    EXPECT_EQ(q.FieldByName("Nada").AsInteger(), 0);
    EXPECT_EQ(q.FieldByName("Nada").AsCurrency().Count(), 0);
    EXPECT_EQ(q.FieldByName("Nada").Text(), "");
    EXPECT_EQ(q.FieldByName("DinheiroNulo").AsCurrency().Count(), 0);
    EXPECT_TRUE(q.FieldByName("DinheiroNulo").AsVariant().IsNull());
    EXPECT_EQ(q.FieldByName("Texto").AsVariant().Texto(), "abc");
    // Text is converted when it holds a number, as '12' below does; otherwise the read raises
    // instead of giving 0.
    EXPECT_EQ(ErroDe([&] { q.FieldByName("Texto").AsInteger(); }), "'abc' is not a valid integer value");
    EXPECT_EQ(q.FieldByName("TextoNumero").AsInteger(), 12);
    // A DECIMAL with no decimal places becomes an integer variant, while one with places, as
    // Dinheiro above, becomes a double.
    EXPECT_EQ(q.FieldByName("DecimalInteiro").AsVariant().tipo(), Variant::Tipo::Integer);
    EXPECT_EQ(q.FieldByName("Duplo").AsVariant().Real(), 2.5);
    EXPECT_EQ(q.FieldByName("Inteiro").AsVariant().Inteiro(), 42);
    EXPECT_EQ(q.FieldByName("Meio").AsInteger(), 0);
    // -0.125 times 10000: the sign and the third decimal are kept, though the same field read as
    // an integer is 0.
    EXPECT_EQ(q.FieldByName("Meio").AsCurrency().Count(), -1250);
    // The server's own text of a decimal, nothing for NULL or another kind of column.
    for (const auto& [campo, texto] :
         std::initializer_list<std::pair<const char*, const char*>>{{"Dinheiro", "1234.5678"},
                                                                    {"Meio", "-0.125"},
                                                                    {"DecimalInteiro", "7"},
                                                                    {"DinheiroNulo", ""},
                                                                    {"Nada", ""},
                                                                    {"Texto", ""},
                                                                    {"TextoNumero", ""},
                                                                    {"Duplo", ""},
                                                                    {"Inteiro", ""}})
        EXPECT_EQ(q.FieldByName(campo).TextoDecimal(), texto) << campo;
    EXPECT_EQ(ErroDe([&] { q.FieldByName("naoexiste"); }), "ZQuery1: Field 'naoexiste' not found");
}

// An open query with no rows still knows its columns, so each reads as NULL does, with numbers
// giving 0. This differs from a closed query or an unknown column, which raise.
TEST_F(Consultas, ResultadoVazioLeComoNulo) {
    conexao.Connect();
    Abrir(q, "SELECT idItem, valUn, cancelado FROM itens");
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.RecordCount(), 0);
    EXPECT_EQ(q.FieldByName("idItem").AsInteger(), 0);
    EXPECT_EQ(q.FieldByName("valUn").AsCurrency().Count(), 0);
    EXPECT_EQ(q.FieldByName("cancelado").Text(), "");
    EXPECT_TRUE(q.FieldByName("valUn").AsVariant().IsNull());
}

TEST_F(Consultas, PercorreLinhasNaOrdemDoServidor) {
    banco.Executar("INSERT INTO movimentacao (tpNota, CCF) VALUES ('CF', 5), ('CF', 3)");
    conexao.Connect();
    Abrir(q, "SELECT CCF FROM movimentacao ORDER BY CCF");
    EXPECT_EQ(q.RecordCount(), 2);
    std::vector<int> lidos;
    for (q.First(); !q.Eof(); q.Next()) lidos.push_back(q.FieldByName("ccf").AsInteger());
    EXPECT_EQ(lidos, (std::vector<int>{3, 5}));
    // A move past the end is allowed and stays at the end; First() can then go back, because the
    // rows are stored.
    q.Next();
    EXPECT_TRUE(q.Eof());
    q.First();
    EXPECT_EQ(q.FieldByName("CCF").AsInteger(), 3);
}

// The query keeps every field it hands out for its whole life: a field kept across Close and Open
// reads the new result by its column's name, and a closed query, or a text without that column,
// answers as FieldByName does. A field freed by Close would be a use after free under ASan.
TEST_F(Consultas, CampoGuardadoSegueAConsultaReaberta) {
    banco.Executar("INSERT INTO movimentacao (tpNota, CCF, stMov) VALUES ('CF', 5, 'E')");
    conexao.Connect();
    Abrir(q, "SELECT CCF, stMov FROM movimentacao");
    TZField& ccf = q.FieldByName("ccf");
    TZField& stMov = q.FieldByName("stMov");
    // The lookup ignores case and gives the same object each time, so the reference taken above
    // stays the one in use.
    EXPECT_EQ(&q.FieldByName("CCF"), &ccf);
    EXPECT_EQ(ccf.AsInteger(), 5);

    // The message carries the name as first asked for, 'ccf', even though the column is CCF and
    // was looked up that way later.
    const std::string semCcf = "ZQuery1: Field 'ccf' not found";
    const std::function<void()> leituras[] = {[&] { ccf.AsInteger(); }, [&] { ccf.AsCurrency(); },
                                              [&] { ccf.AsVariant(); }, [&] { ccf.AsDouble(); }, [&] { ccf.Text(); }};
    q.Close();
    EXPECT_EQ(ErroDe([&] { q.FieldByName("ccf"); }), semCcf);
    for (const auto& ler : leituras) EXPECT_EQ(ErroDe(ler), semCcf);

    // Reopened: the same text on changed rows, then a text with the columns in other places.
    banco.Executar("UPDATE movimentacao SET CCF = 6");
    q.Open();
    EXPECT_EQ(ccf.AsInteger(), 6);
    // CCF moves from first to third place. A field that remembered its position would now read
    // stMov's 'E', and one off by a place would read 7 instead of 6.
    Abrir(q, "SELECT stMov, CCF + 1 AS seguinte, CCF FROM movimentacao");
    EXPECT_EQ(ccf.AsDouble(), 6);
    EXPECT_EQ(stMov.Text(), "E");
    EXPECT_EQ(q.FieldByName("seguinte").AsInteger(), 7);

    // A text without the column, and a connection that closes the query under the field.
    Abrir(q, "SELECT stMov FROM movimentacao");
    for (const auto& ler : leituras) EXPECT_EQ(ErroDe(ler), semCcf);
    EXPECT_EQ(stMov.Text(), "E");
    conexao.Disconnect();
    EXPECT_EQ(ErroDe([&] { stMov.Text(); }), "ZQuery1: Field 'stMov' not found");
}

// A movement's status by a parameter left without a value.
void CarregarBuscaDeStatus(TZQuery& q) {
    q.SQL.Clear();
    q.SQL.Add("SELECT stMov FROM movimentacao WHERE idMovimentacao = :idMovimentacao");
}

TEST_F(Consultas, ParametroSemValorEDepoisComValor) {
    banco.Executar("INSERT INTO movimentacao (tpNota, stMov) VALUES ('CF', 'E'), ('CF', 'C')");
    conexao.Connect();
    CarregarBuscaDeStatus(q);
    // With no value set the opening succeeds and matches no row, as a comparison with NULL does.
    q.Open();
    EXPECT_EQ(q.RecordCount(), 0);
    EXPECT_EQ(q.FieldByName("stMov").Text(), "");
    // Parameter names ignore case too. The two rows inserted above have the ids 1 ('E') and 2
    // ('C').
    q.ParamByName("IDMOVIMENTACAO").Value = Variant(2);
    // The new value counts from the next opening, so the query is closed and opened again after
    // each change.
    q.Close();
    q.Open();
    EXPECT_EQ(q.FieldByName("stMov").Text(), "C");
    q.ParamByName("idMovimentacao").Value = Variant(std::int64_t{1});
    q.Close();
    q.Open();
    EXPECT_EQ(q.FieldByName("stMov").Text(), "E");
    EXPECT_EQ(ErroDe([&] { q.ParamByName("outro"); }), "ZQuery1: Parameter 'outro' not found");
    // A new text starts with no parameter values.
    CarregarBuscaDeStatus(q);
    // The text is the same as before, so a value of 1 left over would find the 'E' row; no rows
    // shows that it was dropped.
    q.Open();
    EXPECT_EQ(q.RecordCount(), 0);
}

TEST_F(Consultas, NumeroComAspasEPalavrasSqlEhSoUmValor) {
    const std::string estranho = "x' OR '1'='1\" -- ;\\";
    // The second row holds exactly the text of `estranho`: in SQL each quote is doubled, and the
    // four backslashes here reach the server as two, which it stores as one.
    banco.Executar("INSERT INTO movimentacao (tpNota, numFabricacao, numNF, CCF, stMov) VALUES "
                   "('CF', 'BE0000001', 1, 1, 'E'), ('CF', 'x'' OR ''1''=''1\" -- ;\\\\', 2, 2, 'E')");
    conexao.Connect();
    CarregarConsultaCupons(q, estranho, 0, 10);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("CCF").AsInteger(), 2);
    // Read as SQL this would match both rows; as a value it equals no stored number.
    CarregarConsultaCupons(q, "' OR 1=1 --", 0, 10);
    q.Open();
    EXPECT_EQ(q.RecordCount(), 0);
}

// The items' cursor gives each value's exact text with its number, and lets its stored rows go past the
// last row, so that they are not held while the coupon list is stored.
TEST_F(Consultas, CursorDeItensDaOTextoELiberaAsLinhasNoFim) {
    banco.Executar(
        "INSERT INTO movimentacao (tpNota, numFabricacao, numNF, CCF, stMov) VALUES ('CF', 'A', 1, 1, 'E');"
        "INSERT INTO itens (idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, subTotal, cancelado) VALUES "
        "(1, 1.5, 2.0049, 0, 0.25, 3, 'N')");
    conexao.Connect();
    // The fixture's q is passed as the items' query, so q.Active() below tells whether the cursor
    // still holds its rows.
    TZQuery reducao{"ZQuery2", conexao}, cupons{"ZQuery3", conexao};
    FonteMariaDB fonte(reducao, q, cupons);
    CursorDeItens& itens = fonte.AbrirItens("A", {1, 1});
    ASSERT_TRUE(itens.Proxima());
    // 1.5 × 2.0049 = 3.00735, padded to seven places; the row's subTotal of 3 plays no part. The
    // net value below takes off the discount of 0.25, giving 2.75735, and an item marked 'N'
    // counts 0 as cancelled.
    EXPECT_EQ(itens.Texto(kVB), "3.0073500");
    EXPECT_EQ(itens.Valor(kVB), 3.00735);
    EXPECT_EQ(itens.Texto(kLiquido), "2.7573500");
    EXPECT_EQ(itens.Texto(kCanc), "0.0000000");
    // The call that finds no more rows is the one that closes the query. Calling again just
    // answers false once more.
    EXPECT_FALSE(itens.Proxima());
    EXPECT_FALSE(q.Active());
    EXPECT_FALSE(itens.Proxima());
}

TEST_F(Consultas, ReducaoComFaixaDeCooETotais) {
    // For BE0001 on the 13th, the reduction before CRZ 3 is CRZ 2 with COO 180, so the range is
    // 181 to 250 - 1 = 249. Gross is 1500.55 - 1000 = 500.55, cancellations are 10.50 + 1.25 =
    // 11.75 and the discount is 3, so net is 500.55 - 11.75 - 3 = 485.80. The addition of 0.75 is
    // listed but not added to net, and the 'S' total enters none of the sums.
    banco.Executar(R"(
INSERT INTO reducoes (idReducao, idEcf, numFabricacao, dtMovimento, CRZ, COO, gt, gtInicial) VALUES
 (1, 7, 'BE0001', '2017-01-10', 1, 100, 1000, 0),
 (2, 7, 'BE0001', '2017-01-13', 3, 250, 1500.55, 1000),
 (3, 7, 'BE0001', '2017-01-11', 2, 180, 1200, 1000),
 (4, 8, 'BE0002', '2017-01-13', 1, 40, 300, 0),
 (5, 9, 'BE0003', '2017-01-13', 5, 90, 50, 0);
INSERT INTO totalizadores (idReducao, codTotalizador, valor) VALUES
 (2, 'Can-T', 10.50), (2, 'C', 1.25), (2, 'DT', 3), (2, 'AT', 0.75), (2, 'S', 99),
 (4, 'AT', 2), (5, 'D', 4))");
    conexao.Connect();
    struct Caso {
        const char* numero;
        const char* linha;
    } casos[] = {
        // The previous reduction is the one of the greatest lower CRZ, whatever its date.
        {"BE0001", "181|249|500.55|485.80|11.75|0.75|3"},
        // The printer's first reduction starts its range at 0; missing totalizers read as 0.
        {"BE0002", "0|39|300|300|0|2|0"},
        {"BE0003", "0|89|50|46|0|0|4"},
    };
    for (const Caso& c : casos) {
        CarregarConsultaReducao(q, c.numero, std::chrono::year_month_day{std::chrono::year(2017) / 1 / 13});
        q.Open();
        // Stops the test here, since fields of an empty result would read as zeros and hide the
        // real cause.
        ASSERT_EQ(q.RecordCount(), 1) << c.numero;
        std::string linha;
        for (const char* campo : {"cooInicial", "cooFinal"})
            linha += std::to_string(q.FieldByName(campo).AsInteger()) + "|";
        for (const char* campo : {"vendaBruta", "VendaLiquida", "cancelamentos", "acrescimos", "descontos"}) {
            const std::int64_t n = q.FieldByName(campo).AsCurrency().Count();
            // From ten-thousandths to two decimals: 5005500 gives 500 and a remainder of 5500,
            // which becomes "500.55". A whole amount is written without a point.
            linha += std::to_string(n / 10000) + (n % 10000 ? "." + std::to_string(n % 10000 / 100) : "") + "|";
        }
        linha.pop_back();
        EXPECT_EQ(linha, c.linha) << c.numero;
    }
    // The printer has reductions on the 11th and the 13th but none on the 12th: the date must
    // match exactly, and no neighbour is given in its place.
    CarregarConsultaReducao(q, "BE0001", std::chrono::year_month_day{std::chrono::year(2017) / 1 / 12});
    q.Open();
    EXPECT_EQ(q.RecordCount(), 0);
}

}  // namespace
