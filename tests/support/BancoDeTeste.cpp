/*
 * Gives each test a database of its own, and accounts on it, on the server named by environment
 * variables. A BancoDeTeste connects as root through the server's Unix socket, creates its
 * database and drops it when destroyed; failed queries become exceptions through Falha. Tables
 * come from the shared schema and are then adjusted by ComoOPassoPede to the pass being run. A
 * ContaLimitada keeps a reference to its BancoDeTeste and creates, counts and drops its account
 * over that connection, so the database object must outlive the account.
 */
#include "BancoDeTeste.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Esquema.h"
#include "FonteEmMemoria.h"

namespace {

// An empty value counts as a missing one, so it stops here with the variable's name instead of
// failing later as a bad port or host.
std::string Variavel(const char* nome) {
    const char* v = std::getenv(nome);
    if (!v || !*v)
        throw std::runtime_error(std::string("the test server is not running: ") + nome +
                                 " is not set (run the tests through scripts/test.sh)");
    return v;
}

[[noreturn]] void Falha(MYSQL* m, const std::string& sql) {
    throw std::runtime_error("test server: " + std::string(mysql_error(m)) + " in: " + sql);
}

}  // namespace

// Read once, at the first call. If a variable is missing the exception leaves `s` unset, so the
// next call tries again and each test that needs the server fails with the same message.
const ServidorDeTeste& Servidor() {
    static const ServidorDeTeste s{Variavel("VERIFICAECF_TEST_HOST"), std::stoi(Variavel("VERIFICAECF_TEST_PORT")),
                                   Variavel("VERIFICAECF_TEST_USER"), Variavel("VERIFICAECF_TEST_PASSWORD"),
                                   Variavel("VERIFICAECF_TEST_SOCKET")};
    return s;
}

BancoDeTeste::BancoDeTeste(const std::string& sufixo) {
    const ServidorDeTeste& s = Servidor();
    static std::atomic<int> contador{0};
    const auto* teste = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test there is no test info, and the name falls back to "t".
    std::string base = teste ? std::string(teste->test_suite_name()) + "_" + teste->name() : "t";
    for (char& c : base)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    // Process id and counter make the name unique between parallel runs and within one; the test's
    // name only helps a reader, and is cut to 30 characters to stay within the server's 64 for an
    // identifier. The first database of test Suite.Nome in process 4242 is "t4242_0_Suite_Nome".
    // NomeDaConta relies on the first two parts. `sufixo` is added as given, so it must not hold a
    // backtick.
    nome_ = "t" + std::to_string(getpid()) + "_" + std::to_string(contador++) + "_" + base.substr(0, 30) + sufixo;
    conexao_.reset(mysql_init(nullptr));
    // Despite the variable's name, this selects the Unix socket, matching the null host and the
    // socket path given to mysql_real_connect.
    const unsigned tcp = MYSQL_PROTOCOL_SOCKET;
    mysql_optionsv(conexao_.get(), MYSQL_OPT_PROTOCOL, &tcp);
    mysql_optionsv(conexao_.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(conexao_.get(), nullptr, "root", "", nullptr, 0, s.socket.c_str(), CLIENT_MULTI_STATEMENTS))
        Falha(conexao_.get(), "connect");
    // Executar first tries a USE of this database, which does not exist yet; that error is
    // ignored, and the batch here creates and selects it.
    Executar("DROP DATABASE IF EXISTS `" + nome_ + "`; CREATE DATABASE `" + nome_ + "`; USE `" + nome_ + "`");
}

BancoDeTeste::~BancoDeTeste() {
    const std::string sql = "DROP DATABASE IF EXISTS `" + nome_ + "`";
    // Errors are dropped because a destructor must not throw; the ping skips the query when the
    // connection is gone.
    if (conexao_ && mysql_ping(conexao_.get()) == 0) mysql_real_query(conexao_.get(), sql.data(), sql.size());
}

void ExecutarSql(MYSQL* m, const std::string& sql) {
    if (mysql_real_query(m, sql.data(), sql.size())) Falha(m, sql);
    // Each statement of the batch has its own result, and all must be read before the connection
    // accepts another query.
    do {
        mysql::Resultado r(mysql_store_result(m));
        // No result is normal for a statement without rows; a field count above zero means there
        // was one and it could not be read.
        if (!r && mysql_field_count(m)) Falha(m, sql);
    } while (mysql_next_result(m) == 0);
    // mysql_next_result ends the loop both after the last statement and on a failing one; only the
    // error number tells them apart. The statements before the failing one have already run.
    if (mysql_errno(m)) Falha(m, sql);
}

// Takes a single statement that returns rows: one without a result set, such as an INSERT, raises
// after it has run, and the results of further statements would stay unread on the connection.
std::vector<std::string> LinhasSql(MYSQL* m, const std::string& sql) {
    if (mysql_real_query(m, sql.data(), sql.size())) Falha(m, sql);
    mysql::Resultado r(mysql_store_result(m));
    if (!r) Falha(m, sql);
    std::vector<std::string> linhas;
    const unsigned n = mysql_num_fields(r.get());
    while (MYSQL_ROW row = mysql_fetch_row(r.get())) {
        const unsigned long* tamanhos = mysql_fetch_lengths(r.get());
        std::string linha;
        for (unsigned i = 0; i < n; ++i) {
            if (i) linha += '|';
            linha += row[i] ? std::string(row[i], tamanhos[i]) : "NULL";
        }
        linhas.push_back(std::move(linha));
    }
    return linhas;
}

// Selects the database again before each batch, so that unqualified table names resolve here even
// after SQL that chose another. With the connection lost the USE is skipped and ExecutarSql raises
// the error. Linhas and Valor do not reselect; they use whatever database is current.
void BancoDeTeste::Executar(const std::string& sql) {
    MYSQL* m = conexao_.get();
    if (mysql_ping(m) == 0) {
        const std::string usar = "USE `" + nome_ + "`";
        mysql_real_query(m, usar.data(), usar.size());
    }
    ExecutarSql(m, sql);
}

std::vector<std::string> BancoDeTeste::Linhas(const std::string& sql) { return LinhasSql(conexao_.get(), sql); }

std::optional<std::string> BancoDeTeste::Valor(const std::string& sql) {
    MYSQL* m = conexao_.get();
    if (mysql_real_query(m, sql.data(), sql.size())) Falha(m, sql);
    mysql::Resultado r(mysql_store_result(m));
    if (!r) Falha(m, sql);
    MYSQL_ROW row = mysql_fetch_row(r.get());
    if (!row || !row[0]) return std::nullopt;
    return std::string(row[0], mysql_fetch_lengths(r.get())[0]);
}

// The range starts after the highest COO among the same printer's reductions of lower CRZ and ends
// before the day's own: with reductions at COO 9 and 100 it is 10 to 99. A first reduction at COO
// 50 has none before it, so COALESCE gives 0 to 49. A day without a reduction makes the upper
// bound NULL and matches nothing; two reductions on one day make the server refuse the subquery.
// `serie` and `dia` go in unescaped, so they must not contain quotes.
std::string DoDia(const std::string& m, const std::string& serie, const std::string& dia) {
    const std::string reducao = "r.numFabricacao = '" + serie + "' AND r.dtMovimento = '" + dia + "'";
    return "(" + m + ".numFabricacao = '" + serie + "' AND " + m +
           ".numNF BETWEEN (SELECT COALESCE(MAX(p.COO) + 1, 0) " +
           "FROM reducoes p JOIN reducoes r ON (p.idEcf = r.idEcf AND p.CRZ < r.CRZ) WHERE " + reducao +
           ") AND (SELECT r.COO - 1 FROM reducoes r WHERE " + reducao + "))";
}

void BancoDeTeste::CriarTabelas() {
    Executar(std::string(kEsquema));
    // Rows of the tests give only the columns their case is about; the point-of-sale system's
    // other NOT NULL columns take a default here.
    Executar("ALTER TABLE movimentacao ALTER numNF SET DEFAULT 0; ALTER TABLE itens ALTER idProduto SET DEFAULT 0");
    ComoOPassoPede();
}

void BancoDeTeste::CarregarDemo() {
    Executar("DROP TABLE IF EXISTS itens, movimentacao, totalizadores, reducoes");
    Executar(std::string(kEsquema) + ArquivoDoProjeto("demo/dados.sql"));
    // Only after the rows are in: the demo's INSERTs name columns that the minimal pass then
    // drops.
    ComoOPassoPede();
}

void BancoDeTeste::ComoOPassoPede() {
    if (EsquemaMinimo()) {
        Executar(std::string(kSemOpcionais));
        // The ALTERs below name columns that have just been dropped, so going on would raise.
        return;
    }
    Executar("ALTER TABLE reducoes ALTER dtEmissao SET DEFAULT '2017-01-01 00:00:00';"
             "ALTER TABLE movimentacao ALTER dtMovimento SET DEFAULT '2017-01-01',"
             " ALTER hrMovimento SET DEFAULT '00:00:00', ALTER valTotal SET DEFAULT 0;"
             "ALTER TABLE itens ALTER numItem SET DEFAULT 1");
}

int PortaSemServidor() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) throw std::runtime_error("no socket for a free port");
    // The zeroed port asks the kernel to pick a free one, which getsockname then reads back.
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tamanho = sizeof endereco;
    const bool livre = bind(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) == 0 &&
                       getsockname(s, reinterpret_cast<sockaddr*>(&endereco), &tamanho) == 0;
    // Closed before the check, so that the exception leaks no descriptor.
    close(s);
    if (!livre) throw std::runtime_error("no free port");
    return ntohs(endereco.sin_port);
}

std::string CaminhoNoProjeto(const std::string& relativo) {
    return std::string(VERIFICAECF_SOURCE_DIR) + "/" + relativo;
}

// Binary mode keeps the bytes and line ends as they are on disk. An empty file gives an empty
// string; only one that cannot be opened raises.
std::string ArquivoDoProjeto(const std::string& relativo) {
    std::ifstream f(CaminhoNoProjeto(relativo), std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + relativo);
    std::ostringstream t;
    t << f.rdbuf();
    return t.str();
}

namespace {

// A name of its own for each account, so that none meets the connections of one dropped before it.
std::string NomeDaConta(const BancoDeTeste& banco, int conexoes) {
    static std::atomic<int> contador{0};
    // Keeps the database name up to its second underscore: for "t4242_0_Suite_Nome", a limit of 2
    // and counter 3, the account is "c2_3_t4242_0".
    const std::string& nome = banco.Nome();
    return "c" + std::to_string(conexoes) + "_" + std::to_string(contador++) + "_" +
           nome.substr(0, nome.find('_', nome.find('_') + 1));
}

}  // namespace

ContaLimitada::ContaLimitada(BancoDeTeste& banco, int conexoes)
    : banco_(banco), usuario_(NomeDaConta(banco, conexoes)) {
    banco_.Executar("CREATE OR REPLACE USER '" + usuario_ + "'@'%' IDENTIFIED BY '" + kSenha +
                    "' WITH MAX_USER_CONNECTIONS " + std::to_string(conexoes) + "; GRANT ALL PRIVILEGES ON `" +
                    banco_.Nome() + "`.* TO '" + usuario_ + "'@'%'");
}

ContaLimitada::ContaLimitada(BancoDeTeste& banco, const std::vector<std::pair<std::string, std::string>>& privilegios)
    : banco_(banco), usuario_(NomeDaConta(banco, 0)) {
    // At any host, as an administrator makes them: the server's texts then name the client's address.
    std::string sql = "CREATE OR REPLACE USER '" + usuario_ + "'@'%' IDENTIFIED BY '" + kSenha + "'";
    // The pair {"SELECT", "itens"} adds a GRANT SELECT on that table alone. The tables must
    // already exist, since the server refuses a grant on a missing table unless it includes
    // CREATE. An empty list leaves an account that can log in but reads nothing of the database.
    for (const auto& [privilegio, tabela] : privilegios)
        sql += "; GRANT " + privilegio + " ON `" + banco_.Nome() + "`.`" + tabela + "` TO '" + usuario_ + "'@'%'";
    banco_.Executar(sql);
}

ContaLimitada::~ContaLimitada() {
    try {
        banco_.Executar("DROP USER IF EXISTS '" + usuario_ + "'@'%'");
    } catch (...) {
        // The server is gone: its accounts with it.
    }
}

DadosDeConexao ContaLimitada::Dados() const {
    const ServidorDeTeste& s = Servidor();
    return {{s.host, s.porta, banco_.Nome(), usuario_}, kSenha, {}};
}

int ContaLimitada::Abertas(int esperadas) {
    // A client closes its connection without waiting for the server, which lets it go a moment later.
    int abertas = 0;
    for (int i = 0; i < 1000; ++i) {
        // Asked over root's connection, which sees other accounts' processes. COUNT(*) always
        // returns a row, so the optional holds a value.
        abertas = std::stoi(*banco_.Valor("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = '" +
                                          usuario_ + "'"));
        if (abertas == esperadas) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // When the wait runs out the last count is returned, not raised, so the caller's assertion
    // shows the real number.
    return abertas;
}
