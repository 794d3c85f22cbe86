#pragma once

#include <optional>
#include <string>
#include <vector>

#include "FonteEmMemoria.h"
#include "FonteMariaDB.h"
#include "Mysql.h"

// The private server that scripts/test.sh starts for the tests. A test that needs it fails
// loudly when the environment does not name it; nothing is skipped.
struct ServidorDeTeste {
    std::string host;
    int porta = 0;
    std::string usuario;
    std::string senha;
    std::string socket;
    // The settings that reach database `banco` on it.
    DadosDeConexao Dados(const std::string& banco) const { return {{host, porta, banco, usuario}, senha, {}}; }
};
const ServidorDeTeste& Servidor();

// One or more statements separated by ";" on a connection opened with CLIENT_MULTI_STATEMENTS;
// raises with the server's text on failure.
void ExecutarSql(MYSQL* m, const std::string& sql);
// Every row of a query, its columns joined by "|", NULL written as "NULL".
std::vector<std::string> LinhasSql(MYSQL* m, const std::string& sql);

// A file of the project's source tree, whole, by its path from the tree's top.
std::string ArquivoDoProjeto(const std::string& relativo);
// The path of a file of the project's source tree, by its path from the tree's top.
std::string CaminhoNoProjeto(const std::string& relativo);

// A port of the loopback interface where nothing listens: bound and closed again, so that it stays
// free until someone else takes it. Raises when the kernel gives none.
int PortaSemServidor();

// An SQL condition on the documents of alias `m`: those of the printer's reduction of `dia`
// ("aaaa-mm-dd"), by the reduction's COO range, as the tables date them without a document's date.
std::string DoDia(const std::string& m, const std::string& serie, const std::string& dia);

// A database of its own for one test, created empty and dropped at the end.
class BancoDeTeste {
public:
    explicit BancoDeTeste(const std::string& sufixo = {});
    ~BancoDeTeste();
    BancoDeTeste(const BancoDeTeste&) = delete;
    BancoDeTeste& operator=(const BancoDeTeste&) = delete;

    const std::string& Nome() const { return nome_; }
    // Runs one or more statements separated by ";" as root of the test server.
    void Executar(const std::string& sql);
    // The first column of the first row, or nothing for NULL or an empty result.
    std::optional<std::string> Valor(const std::string& sql);
    // Every row, its columns joined by "|", NULL written as "NULL".
    std::vector<std::string> Linhas(const std::string& sql);
    // The four tables of a point-of-sale database, from the one schema of db/esquema.sql; in the
    // pass on a store's database (EsquemaMinimo()), without its optional columns.
    void CriarTabelas();
    // The demo's database (db/esquema.sql and demo/dados.sql) in place of any tables made before,
    // the same way.
    void CarregarDemo();

private:
    // The pass on a store's database drops the optional columns; the other gives them defaults, so
    // that the tests' rows name the promised columns alone.
    void ComoOPassoPede();
    mysql::Conexao conexao_;
    std::string nome_;
};

// An account of the test server that may have at most `conexoes` connections at once, as a store's
// reporting account often may, with every privilege on one test database, or one with only the
// privileges given on its tables (each as {"SELECT", "itens"}); dropped at the end.
class ContaLimitada {
public:
    ContaLimitada(BancoDeTeste& banco, int conexoes);
    ContaLimitada(BancoDeTeste& banco, const std::vector<std::pair<std::string, std::string>>& privilegios);
    ~ContaLimitada();
    ContaLimitada(const ContaLimitada&) = delete;
    ContaLimitada& operator=(const ContaLimitada&) = delete;

    const std::string& Usuario() const { return usuario_; }
    // The account as the server names it in a GRANT: 'user'@'%'.
    std::string Conta() const { return "'" + usuario_ + "'@'%'"; }
    static constexpr const char* kSenha = "limitada";
    DadosDeConexao Dados() const;
    // How many connections the account has open on the server, once it has `esperadas`, or
    // after waiting ten seconds for them to be as many.
    int Abertas(int esperadas);

private:
    BancoDeTeste& banco_;
    std::string usuario_;
};

// The sales source of the program on a connection of its own to the test server's database
// `banco`, connected when made, as the programs open theirs.
struct FonteDoBanco : FonteConectada {
    explicit FonteDoBanco(const BancoDeTeste& banco) : FonteConectada(Servidor().Dados(banco.Nome())) {}
};
