#include <charconv>
#include <chrono>
#include <clocale>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "BancoDeTeste.h"
#include "ConsultasVendas.h"
#include "Erro.h"
#include "FonteMariaDB.h"
#include "TZConnection.h"
#include "TZQuery.h"

namespace {

class ParaFrente : public ::testing::Test {
protected:
    void SetUp() override {
        banco.CriarTabelas();
        conexao.dados = Servidor().Dados(banco.Nome());
        conexao.Connect();
        q.SoParaFrente(true);
    }

    static void Abrir(TZQuery& consulta, const std::string& sql) {
        consulta.SQL.Clear();
        consulta.SQL.Add(sql);
        consulta.Open();
    }

    // Every row of the query as its fields read it, columns joined by "|": NULL, the shortest text
    // of a double, or the text, each with the decimal's own text after "/".
    static std::vector<std::string> Ler(TZQuery& consulta, const std::vector<std::string>& colunas) {
        std::vector<std::string> linhas;
        for (consulta.First(); !consulta.Eof(); consulta.Next()) {
            std::string l;
            for (const std::string& c : colunas) {
                TZField& f = consulta.FieldByName(c);
                const Variant v = f.AsVariant();
                std::string valor = v.IsNull() ? "NULL" : f.Text();
                if (v.tipo() == Variant::Tipo::Double) {
                    char numero[32];
                    valor.assign(numero, std::to_chars(numero, numero + sizeof numero, v.Real()).ptr);
                }
                l += valor + "/" + std::string(f.TextoDecimal()) + "|";
            }
            linhas.push_back(std::move(l));
        }
        return linhas;
    }

    template <class F>
    static Erro ErroDe(F f) {
        try {
            f();
        } catch (const Erro& e) {
            return e;
        }
        return Erro("no error", TipoErro::Dados, 0);
    }

    BancoDeTeste banco;
    TZConnection conexao;
    TZQuery q{"ZQuery1", conexao};
    TZQuery outra{"ZQuery3", conexao};
};

// Rows with NULLs, exact decimals, texts far past the first buffer and a value longer than an
// earlier one of the same column: read as they arrive, they are what the stored read gives.
TEST_F(ParaFrente, LeOMesmoQueALeituraGuardada) {
    banco.Executar("CREATE TABLE variada (id INT PRIMARY KEY, dinheiro DECIMAL(15,4), nome VARCHAR(12), obs TEXT, "
                   "grande BIGINT, real_ DOUBLE);"
                   "INSERT INTO variada SELECT seq, IF(seq % 7 = 0, NULL, seq * 1.2345 - 500), "
                   "IF(seq % 5 = 0, NULL, CONCAT('é', seq)), "
                   "CASE WHEN seq % 11 = 0 THEN REPEAT(CONCAT('ç', seq), 40 + seq % 300) WHEN seq % 3 = 0 THEN NULL "
                   "ELSE CONCAT('x', seq) END, CAST(seq AS SIGNED) - 9000000000000000000, seq / 8 FROM seq_1_to_3000");
    const std::vector<std::string> colunas{"id", "dinheiro", "nome", "obs", "grande", "real_", "soma"};
    const std::string sql =
        "SELECT id, dinheiro, nome, obs, grande, real_, dinheiro * 3 AS soma FROM variada ORDER BY id";
    // Under a locale whose decimal separator is "," the library would misread decimals as doubles.
    const char* antes = std::setlocale(LC_NUMERIC, "pt_BR.UTF-8");
    TZQuery guardada{"ZQuery2", conexao};
    Abrir(guardada, sql);
    const std::vector<std::string> esperadas = Ler(guardada, colunas);
    guardada.Close();
    Abrir(q, sql);
    const std::vector<std::string> lidas = Ler(q, colunas);
    if (antes) std::setlocale(LC_NUMERIC, "C");
    ASSERT_EQ(esperadas.size(), 3000u);
    EXPECT_EQ(lidas, esperadas);
    EXPECT_EQ(esperadas[0], "1/|-498.7655/-498.7655|é1/|x1/|-8999999999999999999/|0.125/|-1496.2965/-1496.2965|");
    EXPECT_EQ(esperadas[6].substr(0, 18), "7/|NULL/|é7/|x7/|");
    std::string longo;
    for (int i = 0; i < 40 + 2200 % 300; ++i) longo += "ç2200";
    EXPECT_EQ(esperadas[2199],
              "2200/|2215.9/2215.9000|NULL/|" + longo + "/|-8999999999999997800/|275/|6647.7/6647.7000|");
}

// The moves a forward-only query allows and those it refuses, an empty result included.
TEST_F(ParaFrente, SoParaFrenteSemContagemNemVolta) {
    Abrir(q, "SELECT seq FROM seq_1_to_3");
    q.First();  // still on the first row: nothing to go back to
    EXPECT_EQ(q.FieldByName("seq").AsInteger(), 1);
    EXPECT_EQ(ErroDe([&] { q.RecordCount(); }).Texto(),
              "ZQuery1: a forward-only query does not know its number of rows");
    q.Next();
    EXPECT_EQ(q.FieldByName("seq").AsInteger(), 2);
    EXPECT_EQ(ErroDe([&] { q.First(); }).Texto(), "ZQuery1: a forward-only query cannot go back to its first row");
    q.Next();
    q.Next();
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.FieldByName("seq").AsInteger(), 3);  // the last row stays readable past it
    q.Close();
    q.Open();
    EXPECT_EQ(q.FieldByName("seq").AsInteger(), 1);

    Abrir(q, "SELECT seq FROM seq_1_to_1");
    q.Next();
    EXPECT_TRUE(q.Eof());
    q.First();  // a single row is still the first one
    EXPECT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("seq").AsInteger(), 1);

    Abrir(q, "SELECT idItem, valUn FROM itens");
    EXPECT_TRUE(q.Eof());
    q.First();
    EXPECT_TRUE(q.Eof());
    EXPECT_TRUE(q.FieldByName("valUn").AsVariant().IsNull());
    EXPECT_TRUE(q.FieldByName("valUn").TextoDecimal().empty());

    // Back to the stored read: counted and walked again.
    q.SoParaFrente(false);
    EXPECT_FALSE(q.Active());
    Abrir(q, "SELECT seq FROM seq_1_to_3");
    EXPECT_EQ(q.RecordCount(), 3);
    q.Next();
    q.First();
    EXPECT_EQ(q.FieldByName("seq").AsInteger(), 1);
}

// Whatever runs next on the connection while rows are still arriving, it runs, and the query whose
// rows were let go raises at its next move instead of ending early; closing it lets them go too.
TEST_F(ParaFrente, OutroComandoNaConexaoInterrompeALeitura) {
    const std::vector<std::pair<const char*, std::function<void()>>> seguintes{
        {"another query", [&] { Abrir(outra, "SELECT 7 AS n"); }},
        {"a statement", [&] { conexao.ExecSQL("SET @x = 1"); }},
        {"a write",
         [&] {
             outra.SQL.Clear();
             outra.SQL.Add("INSERT INTO movimentacao (tpNota) VALUES ('CF')");
             outra.ExecSQL();
         }},
        {"a transaction",
         [&] {
             conexao.StartTransaction();
             conexao.Commit();
         }},
        {"a rollback", [&] { conexao.Rollback(); }},
    };
    for (const auto& [nome, seguinte] : seguintes) {
        Abrir(q, "SELECT seq FROM seq_1_to_200000");
        q.Next();
        seguinte();
        Abrir(outra, "SELECT 42 AS n");
        EXPECT_EQ(outra.FieldByName("n").AsInteger(), 42) << nome;
        EXPECT_EQ(q.FieldByName("seq").AsInteger(), 2) << nome;  // the row read before stays readable
        const Erro e = ErroDe([&] { q.Next(); });
        EXPECT_EQ(e.Texto(), "ZQuery1: the rows still to come were let go when another statement ran on the connection")
            << nome;
        EXPECT_EQ(e.Tipo(), TipoErro::Sql) << nome;
        EXPECT_THROW(q.First(), Erro) << nome;
        q.Close();
    }

    // Closed after a few rows, and opened again: the connection is usable and the rows start over.
    Abrir(q, "SELECT seq FROM seq_1_to_200000");
    q.Next();
    q.Close();
    Abrir(outra, "SELECT 5 AS n");
    EXPECT_EQ(outra.FieldByName("n").AsInteger(), 5);
    Abrir(q, "SELECT seq FROM seq_1_to_200000");
    EXPECT_EQ(q.FieldByName("seq").AsInteger(), 1);
    // Opening another text on the same query while rows arrive starts that text.
    Abrir(q, "SELECT seq * 10 AS seq FROM seq_1_to_3");
    q.Next();
    EXPECT_EQ(q.FieldByName("seq").AsInteger(), 20);
}

// A query stopped by the server amid its rows raises what the same failure raises today at its
// opening, at the row where the rows stop, and at every move after: never a shorter result.
TEST_F(ParaFrente, ConsultaMortaNoMeioLevantaOErroDoServidor) {
    struct Caso {
        const char* comando;
        TipoErro tipo;
    };
    for (const Caso& caso : {Caso{"KILL QUERY ", TipoErro::Sql}, Caso{"KILL CONNECTION ", TipoErro::Conexao}}) {
        if (!conexao.Connected()) conexao.Connect();
        Abrir(outra, "SELECT CONNECTION_ID() AS id");
        const std::string id = outra.FieldByName("id").Text();
        outra.Close();
        // Far more rows than the sockets' buffers hold: the server is still sending when it is stopped.
        Abrir(q, "SELECT seq, REPEAT('x', 100) AS t FROM seq_1_to_5000000");
        banco.Executar(caso.comando + id);
        std::int64_t linhas = 1;
        const Erro e = ErroDe([&] {
            for (q.Next(); !q.Eof(); q.Next()) ++linhas;
        });
        EXPECT_LT(linhas, 5000000) << caso.comando;
        EXPECT_EQ(e.Tipo(), caso.tipo) << caso.comando << e.Texto();
        EXPECT_NE(e.Codigo(), 0u) << caso.comando << e.Texto();
        EXPECT_THROW(q.Next(), Erro) << caso.comando;
        q.Close();
        if (caso.tipo == TipoErro::Sql) {
            Abrir(outra, "SELECT 3 AS n");
            EXPECT_EQ(outra.FieldByName("n").AsInteger(), 3);
        } else {
            conexao.Disconnect();
        }
    }
}

// A pause between two rows, as a box of the window makes, longer than the server's usual wait for
// its client: the connection's own wait holds the rows; a session that waits less loses them and
// raises, never a shorter result.
TEST_F(ParaFrente, PausaEntreLinhasNaoPerdeAsLinhas) {
    banco.Executar("SET GLOBAL net_write_timeout = 1");
    struct Restaurar {
        BancoDeTeste& b;
        ~Restaurar() { b.Executar("SET GLOBAL net_write_timeout = DEFAULT"); }
    } restaurar{banco};
    conexao.Disconnect();
    conexao.Connect();
    for (const bool curta : {false, true}) {
        if (curta) conexao.ExecSQL("SET SESSION net_write_timeout = 1");
        Abrir(q, "SELECT seq, REPEAT('x', 100) AS t FROM seq_1_to_1000000");
        std::this_thread::sleep_for(std::chrono::seconds(3));
        std::int64_t linhas = 1;
        const Erro e = ErroDe([&] {
            for (q.Next(); !q.Eof(); q.Next()) ++linhas;
        });
        if (!curta) {
            EXPECT_EQ(linhas, 1000000);
            EXPECT_EQ(e.Texto(), "no error");
        } else {
            EXPECT_LT(linhas, 1000000);
            EXPECT_EQ(e.Tipo(), TipoErro::Conexao) << e.Texto();
        }
        q.Close();
    }
}

// The items' cursor reads its rows as they arrive: a read of the coupon list before its last row
// lets the rest go and invalidates the cursor, whose next row raises as a fault of the caller's,
// and after its last row the coupon list reads on the same connection.
TEST_F(ParaFrente, CursorDeItensInterrompidoLevantaNaProximaLinha) {
    banco.Executar(
        "INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov) VALUES "
        "(1, 'CF', 'A', 1, 1, 'E'), (2, 'CF', 'A', 2, 2, 'E');"
        "INSERT INTO itens (idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, subTotal, cancelado) VALUES "
        "(1, 1, 2, 0, 0, 2, 'N'), (2, 1, 3, 0, 0, 3, 'N')");
    TZQuery reducao{"ZQuery2", conexao};
    FonteMariaDB fonte(reducao, q, outra);
    CursorDeItens& itens = fonte.AbrirItens("A", {1, 2});
    ASSERT_TRUE(itens.Proxima());
    EXPECT_EQ(itens.Ccf(), 1);
    CursorDeCupons& cupons = fonte.AbrirCupons("A", {1, 2});
    EXPECT_THROW(itens.Proxima(), std::logic_error);
    ASSERT_TRUE(cupons.Proxima());

    CursorDeItens& denovo = fonte.AbrirItens("A", {1, 2});
    std::vector<std::int64_t> ccfs;
    while (denovo.Proxima()) ccfs.push_back(denovo.Ccf());
    EXPECT_EQ(ccfs, (std::vector<std::int64_t>{1, 2}));
    CursorDeCupons& depois = fonte.AbrirCupons("A", {1, 2});
    ccfs.clear();
    while (depois.Proxima()) ccfs.push_back(depois.Ccf());
    EXPECT_EQ(ccfs, (std::vector<std::int64_t>{1, 2}));
}

}  // namespace
