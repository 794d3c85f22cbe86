/*
 * Gives the fault tests their tools: extra client sessions, a writer held back by row locks, and a
 * private MariaDB server with optional TLS certificates. Shell work is quoted by Palavra and run
 * by Saida, which turns a failing exit status into an exception, while SQL goes through a Sessao.
 * A private server owns its folder and is reached as root over the socket in it, or over TCP with
 * the shared server's test user. For a blocked write, the test locks rows, calls Iniciar, releases
 * the locks and then calls Terminar.
 */
#include "Falhas.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include <QLineEdit>

#include "BancoDeTeste.h"
#include "Erro.h"
#include "Unit1.h"

namespace {

// A text as one single-quoted shell word.
std::string Palavra(const std::string& s) {
    std::string r = "'";
    // Nothing can be escaped inside single quotes, so each quote closes the word, adds an escaped
    // quote and reopens it: a'b becomes 'a'\''b'.
    for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

std::string Saida(const std::string& comando) {
    FILE* p = popen(comando.c_str(), "r");
    if (!p) throw std::runtime_error("cannot run: " + comando);
    std::string r;
    char bloco[256];
    while (std::fgets(bloco, sizeof bloco, p)) r += bloco;
    // The output read so far goes into the exception. Only standard output comes through the pipe,
    // so callers that want error text there add 2>&1.
    if (pclose(p) != 0) throw std::runtime_error("failed: " + comando + "\n" + r);
    return r;
}

}  // namespace

Sessao::Sessao(const std::string& host, int porta, const std::string& usuario, const std::string& senha,
               const std::string& socket, const std::string& banco) {
    conexao_.reset(mysql_init(nullptr));
    // The protocol is set explicitly because the client library otherwise takes the host
    // "localhost" to mean the socket.
    const unsigned protocolo = host.empty() ? MYSQL_PROTOCOL_SOCKET : MYSQL_PROTOCOL_TCP;
    mysql_optionsv(conexao_.get(), MYSQL_OPT_PROTOCOL, &protocolo);
    mysql_optionsv(conexao_.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(conexao_.get(), host.empty() ? nullptr : host.c_str(), usuario.c_str(), senha.c_str(),
                            banco.empty() ? nullptr : banco.c_str(), static_cast<unsigned>(porta),
                            host.empty() ? socket.c_str() : nullptr, CLIENT_MULTI_STATEMENTS))
        throw std::runtime_error("session: " + std::string(mysql_error(conexao_.get())));
}

void Sessao::Executar(const std::string& sql) { ExecutarSql(conexao_.get(), sql); }

std::vector<std::string> Sessao::Linhas(const std::string& sql) { return LinhasSql(conexao_.get(), sql); }

// The stop condition is tested before each query, so a statement that ends without being seen
// waiting gives false instead of an endless loop.
bool EsperarTravaDeLinha(Sessao& vigia, unsigned long id, const std::function<bool()>& desistir) {
    while (!desistir()) {
        if (!vigia
                 .Linhas("SELECT 1 FROM information_schema.INNODB_TRX WHERE trx_state = 'LOCK WAIT' AND "
                         "trx_mysql_thread_id = " +
                         std::to_string(id))
                 .empty())
            return true;
        // The server refreshes its transaction table only when nobody read it for 0.1 s.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    return false;
}

std::string DesfechoDe(const std::function<std::string()>& aplicar) {
    try {
        const std::string registro = aplicar();
        return registro.empty() ? "aplicada" : "aplicada; " + registro;
    } catch (const Erro& e) {
        return e.Texto();
    }
}

// The connection id is read here, before the thread exists, because the writer's connection is
// busy once its statement runs.
EscritaEmEspera::EscritaEmEspera(Sessao& escritor, Sessao& vigia)
    : escritor_(escritor), vigia_(vigia), id_(std::stoul(escritor.Linhas("SELECT CONNECTION_ID()").at(0))) {}

EscritaEmEspera::~EscritaEmEspera() {
    // Destroying a joinable std::thread ends the program. The join lasts until the statement ends,
    // so locks that block it must be released first.
    if (fio_.joinable()) fio_.join();
}

void EscritaEmEspera::Iniciar(const std::string& sql) {
    fio_ = std::thread([this, sql] {
        try {
            escritor_.Executar(sql);
        } catch (const std::exception& e) {
            erro_ = e.what();
        }
        // Set after a failure too, or the wait in Iniciar would go on polling for a statement that
        // has already ended.
        terminou_ = true;
    });
    esperou_ = EsperarTravaDeLinha(vigia_, id_, [this] { return terminou_.load(); });
}

std::string EscritaEmEspera::Terminar() {
    // The thread writes erro_ without a lock; only this join makes it ready to read.
    if (fio_.joinable()) fio_.join();
    if (!esperou_) return "the writer was not held back by the locks" + (erro_.empty() ? "" : ": " + erro_);
    return erro_;
}

namespace {

std::string PastaTemporaria() {
    // A writable array, since mkdtemp replaces the six X characters in place.
    char modelo[] = "/tmp/verificaecf-falhas.XXXXXX";
    if (!mkdtemp(modelo)) throw std::runtime_error("no temporary folder for a server of its own");
    return modelo;
}

}  // namespace

ServidorProprio::ServidorProprio(std::vector<std::string> opcoes)
    : pasta_(PastaTemporaria()), opcoes_(std::move(opcoes)) {
    // The port was free a moment ago; another server may take it first, so try a few.
    for (int tentativa = 0; !ligado_; ++tentativa) {
        porta_ = std::stoi(Saida("bash -c " + Palavra(". \"$0\"/scripts/mariadb-private.sh && mariadb_free_port") +
                                 " " + Palavra(VERIFICAECF_SOURCE_DIR)));
        try {
            Iniciar();
        } catch (const std::exception&) {
            // Attempts 0 and 1 are dropped and a new port is picked; the third failure reaches the
            // caller.
            if (tentativa == 2) throw;
        }
    }
    const ServidorDeTeste& s = Servidor();
    Raiz().Executar("CREATE USER '" + s.usuario + "'@'127.0.0.1' IDENTIFIED BY '" + s.senha +
                    "'; GRANT ALL ON *.* TO '" + s.usuario + "'@'127.0.0.1'");
}

ServidorProprio::~ServidorProprio() {
    try {
        Parar();
    } catch (const std::exception&) {
    }
    std::error_code ignorado;
    std::filesystem::remove_all(pasta_, ignorado);
}

void ServidorProprio::Script(const std::string& comandos) const {
    // The outer shell sees the commands as one quoted word, so the inner bash expands $0 as the
    // source folder, $1 as the server's folder and $2 as the port.
    Saida("bash -c " + Palavra(". \"$0\"/scripts/mariadb-private.sh && " + comandos) + " " +
          Palavra(VERIFICAECF_SOURCE_DIR) + " " + Palavra(pasta_) + " " + std::to_string(porta_) + " 2>&1");
}

void ServidorProprio::Iniciar() {
    std::string opcoes;
    for (const std::string& o : opcoes_) opcoes += " " + Palavra(o);
    Script("mariadb_start \"$1\" \"$2\"" + opcoes);
    // Reached only when the script succeeded, so a failed start leaves the flag false and the
    // constructor's loop goes on.
    ligado_ = true;
}

void ServidorProprio::Parar() {
    // Lets the destructor run after a test has already stopped the server.
    if (!ligado_) return;
    Script("mariadb_stop \"$1\"");
    ligado_ = false;
}

Sessao ServidorProprio::Raiz(const std::string& banco) const {
    return Sessao("", 0, "root", "", pasta_ + "/mysqld.sock", banco);
}

void ServidorProprio::CriarBanco(const std::string& nome) {
    Raiz().Executar("CREATE DATABASE `" + nome + "`");
    // The table definitions are copied from the shared server, so both kinds of test see one schema.
    BancoDeTeste modelo("_modelo");
    modelo.CriarTabelas();
    Sessao destino = Raiz(nome);
    // Tables that others refer to come first: totalizadores has a foreign key to reducoes, and
    // itens to movimentacao.
    for (const char* tabela : {"reducoes", "totalizadores", "movimentacao", "itens"}) {
        const std::vector<std::string> linha = modelo.Linhas(std::string("SHOW CREATE TABLE ") + tabela);
        // The row reads "itens|CREATE TABLE ...", so the text after the first bar, here from
        // position 6, is the statement.
        destino.Executar(linha.at(0).substr(linha.at(0).find('|') + 1));
    }
}

CertificadosDeTeste::CertificadosDeTeste() : pasta_(PastaTemporaria()) {
    Saida("bash " + Palavra(std::string(VERIFICAECF_SOURCE_DIR) + "/tests/falhas/certificados.sh") + " " +
          Palavra(pasta_) + " 2>&1");
}

CertificadosDeTeste::~CertificadosDeTeste() {
    std::error_code ignorado;
    std::filesystem::remove_all(pasta_, ignorado);
}

// These are paths into the temporary folder, so this object must outlive every start of a server
// that uses them.
std::vector<std::string> CertificadosDeTeste::DoServidor() const {
    return {"--ssl-ca=" + Ca(), "--ssl-cert=" + pasta_ + "/servidor.pem", "--ssl-key=" + pasta_ + "/servidor.key"};
}

void ServidorProprio::CopiarBanco(const BancoDeTeste& origem, const std::string& nome) {
    // A dump of a single named database holds no CREATE DATABASE, so the target must exist before
    // the load.
    Raiz().Executar("CREATE DATABASE `" + nome + "`");
    Saida("mariadb-dump --no-defaults -S " + Palavra(Servidor().socket) + " -uroot " + Palavra(origem.Nome()) +
          " | mariadb --no-defaults -S " + Palavra(pasta_ + "/mysqld.sock") + " -uroot " + Palavra(nome));
}

void ConectarProprio(TForm1& j, const ServidorProprio& s, const std::string& banco) {
    j.edtHostNameDestino->setText("127.0.0.1");
    j.lbledtiPorta->setText(QString::number(s.Porta()));
    j.edtUsuarioDestino->setText(QString::fromStdString(Servidor().usuario));
    j.edtSenhaDestino->setText(QString::fromStdString(Servidor().senha));
    j.edtDBDestino->setText(QString::fromStdString(banco));
}

std::string Juntar(const QStringList& textos) { return textos.join(" | ").toStdString(); }
