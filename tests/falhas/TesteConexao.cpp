#include <functional>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "Falhas.h"
#include "JanelaDeTeste.h"
#include "Separador.h"

namespace {

// The text the client library itself gives for a connect with these settings.
std::string ErroDaBiblioteca(const std::string& host, int porta, const std::string& usuario, const std::string& senha,
                             const std::string& banco) {
    mysql::Conexao m(mysql_init(nullptr));
    const unsigned tcp = MYSQL_PROTOCOL_TCP;
    mysql_optionsv(m.get(), MYSQL_OPT_PROTOCOL, &tcp);
    if (mysql_real_connect(m.get(), host.c_str(), usuario.c_str(), senha.c_str(),
                           banco.empty() ? nullptr : banco.c_str(), static_cast<unsigned>(porta), nullptr, 0))
        return "connected";
    return mysql_error(m.get());
}

// The error box's text: a full stop after a message that ends above it in the character codes,
// then the line that tells what to check.
QStringList CaixaDeErro(const std::string& mensagem, const std::string& dica) {
    // The full stop has code 46. "...during query" ends in y (121) and gets one; "Unknown database
    // 'x'" ends in a quote (39), and a text ending in ")" (41) gets none either. The cast keeps
    // UTF-8 bytes above 127 from turning negative where char is signed.
    const bool comPonto = !mensagem.empty() && static_cast<unsigned char>(mensagem.back()) > '.';
    // A list of one text, so comparing it with the recorded errors also proves that a single error
    // box appeared.
    return {QString::fromStdString(mensagem + (comPonto ? "." : "") + "\n" + dica)};
}

// The line under a table or column the database lacks.
const QString kDicaDeEsquema = QString::fromUtf8(
    "Falta uma tabela ou coluna: esse banco de dados não é um banco de ponto de venda da versão esperada. "
    "Confira Data Base.");

class Conexao : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected totals are written with a decimal comma, as in "40,5".
        SetDecimalSeparator(',');
        banco.CriarTabelas();
        banco.Executar(kMovimento);
        Conectar(j, banco);
        j.edtNumero->setText("BE01");
    }

    // Declared first and so destroyed last: the window that connects to this database goes away
    // before it.
    BancoDeTeste banco;
    TForm1 j;
    CaixasVistas caixas;
};

// Each bad setting makes "Filtrar" fail with the library's own text and a line that says which
// field to check; "Corrigir" after it writes nothing although the data differ; good settings
// bring the window back.
TEST_F(Conexao, ConfiguracaoRuimDaErroClaroENaoGrava) {
    const ServidorDeTeste& s = Servidor();
    const int semServidor = PortaSemServidor();
    const struct {
        const char* nome;
        std::function<void()> estragar;
        std::string host, usuario, senha, banco;
        int porta;
        const char* trecho;
        std::string dica;
    } casos[] = {
        {"servidor que nao escuta", [&] { j.lbledtiPorta->setText(QString::number(semServidor)); }, s.host, s.usuario,
         s.senha, banco.Nome(), semServidor, "Can't connect to server on '127.0.0.1'",
         "Não foi possível conectar a " + s.host + ":" + std::to_string(semServidor) +
             ". Confira Host Name e Porta e se o servidor está ligado."},
        {"senha errada", [&] { j.edtSenhaDestino->setText("errada"); }, s.host, s.usuario, "errada", banco.Nome(),
         s.porta, "Access denied for user", "O servidor recusou o usuário ou a senha. Confira Usuário e Senha."},
        {"usuario desconhecido", [&] { j.edtUsuarioDestino->setText("ninguem_aqui"); }, s.host, "ninguem_aqui", s.senha,
         banco.Nome(), s.porta, "Access denied for user 'ninguem_aqui'",
         "O servidor recusou o usuário ou a senha. Confira Usuário e Senha."},
        {"banco desconhecido", [&] { j.edtDBDestino->setText("nao_existe_este_banco"); }, s.host, s.usuario, s.senha,
         "nao_existe_este_banco", s.porta, "Unknown database 'nao_existe_este_banco'",
         "Esse banco de dados não existe no servidor " + s.host + ":" + std::to_string(s.porta) +
             ". Confira Data Base."},
        {"host desconhecido", [&] { j.edtHostNameDestino->setText("servidor.invalid"); }, "servidor.invalid", s.usuario,
         s.senha, banco.Nome(), s.porta, "Unknown server host 'servidor.invalid'",
         "O computador \"servidor.invalid\" não foi encontrado na rede. Confira Host Name."},
    };
    const std::vector<std::string> antes = Foto(banco);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Conectar(j, banco);
        caixas.Limpar();
        j.Button1->click();
        ASSERT_TRUE(caixas.Todas().empty()) << Juntar(caixas.Textos());
        ASSERT_EQ(TextosCalculados(j), kCalculadosDoMovimento);

        c.estragar();
        j.Button1->click();
        const std::string esperado = ErroDaBiblioteca(c.host, c.porta, c.usuario, c.senha, c.banco);
        ASSERT_NE(esperado.find(c.trecho), std::string::npos) << esperado;
        EXPECT_EQ(caixas.Erros(), CaixaDeErro("SQL Error: " + esperado, c.dica));
        EXPECT_FALSE(j.ZConnection1.Connected());
        EXPECT_EQ(j.CooInicial(), 0);
        EXPECT_EQ(j.CooFinal(), 0);
        // The failed "Filtrar" leaves no totals behind that it did not read.
        EXPECT_EQ(TextosEcf(j), QStringList({"", "", "", "", ""}));
        EXPECT_EQ(TextosCalculados(j), QStringList({"", "", "", "", ""}));

        // "Corrigir" has no reduction to work on, and its closing "Filtrar" fails the same way.
        caixas.Limpar();
        j.Button2->click();
        EXPECT_EQ(caixas.Erros(), CaixaDeErro("SQL Error: " + esperado, c.dica));
        EXPECT_TRUE(caixas.Mensagens().empty()) << Juntar(caixas.Mensagens());
        EXPECT_EQ(Foto(banco), antes);

        Conectar(j, banco);
        caixas.Limpar();
        j.Button1->click();
        EXPECT_TRUE(caixas.Todas().empty()) << Juntar(caixas.Textos());
        EXPECT_EQ(TextosEcf(j), kEcfDoMovimento);
        EXPECT_EQ(TextosCalculados(j), kCalculadosDoMovimento);
        EXPECT_EQ(j.CooFinal(), 99);
    }
}

// A table or column missing from the database: "SQL Error" with the server's text, at the
// query that needs it; nothing written; a sound database afterwards works in the same window.
TEST_F(Conexao, TabelaOuColunaFaltandoDaErroClaroENaoGrava) {
    const struct {
        const char* nome;
        const char* estragar;
        bool pelaCorrecao;  // "Filtrar" does not need it; only "Corrigir" does
        const char* trecho;
    } casos[] = {
        {"sem reducoes", "ALTER TABLE totalizadores DROP FOREIGN KEY totalizadores_reducao; DROP TABLE reducoes", false,
         "reducoes' doesn't exist"},
        {"sem totalizadores", "DROP TABLE totalizadores", false, "totalizadores' doesn't exist"},
        {"sem itens", "DROP TABLE itens", false, "itens' doesn't exist"},
        {"sem movimentacao", "ALTER TABLE itens DROP FOREIGN KEY itens_movimentacao; DROP TABLE movimentacao", false,
         "movimentacao' doesn't exist"},
        {"sem coluna COO", "ALTER TABLE reducoes DROP COLUMN COO", false, "Unknown column 'r1.COO'"},
        {"sem coluna CCF", "ALTER TABLE movimentacao DROP COLUMN CCF", false, "Unknown column 'm.CCF'"},
        {"sem coluna valDesconto", "ALTER TABLE itens CHANGE valDesconto valDesc DECIMAL(12,2)", false,
         "Unknown column 'i.valDesconto'"},
        // A plan reads no subtotal; the count of an item's equal rows in a table without a key does.
        {"sem coluna subTotal", "ALTER TABLE itens DROP COLUMN subTotal", true, "Unknown column 'subTotal'"},
        {"sem coluna idProduto", "ALTER TABLE itens DROP COLUMN idProduto", true, "Unknown column 'i.idProduto'"},
    };
    BancoDeTeste bom("_bom");
    bom.CriarTabelas();
    bom.Executar(kMovimento);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        BancoDeTeste quebrado("_q");
        quebrado.CriarTabelas();
        quebrado.Executar(kMovimento);
        quebrado.Executar(c.estragar);
        const std::vector<std::string> antes = Foto(bom);
        // The broken database's surviving tables, row by row.
        auto sobras = [&] {
            std::vector<std::string> r;
            for (const std::string& t : quebrado.Linhas("SHOW TABLES"))
                for (std::string& l : quebrado.Linhas("SELECT * FROM " + t + " ORDER BY 1")) r.push_back(t + ":" + l);
            return r;
        };
        const std::vector<std::string> sobrasAntes = sobras();

        Conectar(j, quebrado);
        caixas.Limpar();
        j.Button1->click();
        if (c.pelaCorrecao) {
            EXPECT_TRUE(caixas.Todas().empty()) << Juntar(caixas.Textos());
            EXPECT_EQ(TextosCalculados(j), kCalculadosDoMovimento);
        } else {
            ASSERT_EQ(caixas.Erros().size(), 1) << Juntar(caixas.Textos());
            EXPECT_TRUE(caixas.Erros()[0].startsWith("SQL Error: ")) << Juntar(caixas.Erros());
            EXPECT_TRUE(caixas.Erros()[0].contains(c.trecho)) << Juntar(caixas.Erros());
            EXPECT_TRUE(caixas.Erros()[0].endsWith("\n" + kDicaDeEsquema)) << Juntar(caixas.Erros());
        }

        caixas.Limpar();
        j.Button2->click();
        ASSERT_EQ(caixas.Erros().size(), 1) << Juntar(caixas.Textos());
        EXPECT_TRUE(caixas.Erros()[0].startsWith("SQL Error: ")) << Juntar(caixas.Erros());
        EXPECT_TRUE(caixas.Erros()[0].contains(c.trecho)) << Juntar(caixas.Erros());
        EXPECT_TRUE(caixas.Erros()[0].endsWith("\n" + kDicaDeEsquema)) << Juntar(caixas.Erros());
        EXPECT_EQ(sobras(), sobrasAntes);

        Conectar(j, bom);
        caixas.Limpar();
        j.Button1->click();
        EXPECT_TRUE(caixas.Todas().empty()) << Juntar(caixas.Textos());
        EXPECT_EQ(TextosEcf(j), kEcfDoMovimento);
        EXPECT_EQ(TextosCalculados(j), kCalculadosDoMovimento);
        EXPECT_EQ(Foto(bom), antes);
    }
}

}  // namespace
