#include "TZConnection.h"

#include <algorithm>
#include <fstream>
#include <string_view>

#include <errmsg.h>

#include "ErroSql.h"
#include "TZQuery.h"

namespace {

// The library's TLS options for the mode. Connector/C 3.3's MYSQL_OPT_SSL_ENFORCE, despite its name,
// asks for TLS when the server offers it and goes on unencrypted when it does not; a CA file makes it
// verify the certificate's chain too. Only MYSQL_OPT_SSL_VERIFY_SERVER_CERT refuses a server without
// TLS, and it also checks the certificate's name against the host.
void PedirTls(MYSQL* m, const SegurancaDaConexao& s) {
    if (s.modo == ModoTls::Nao) return;
    const my_bool sim = 1;
    if (!s.arquivoCa.empty()) mysql_optionsv(m, MYSQL_OPT_SSL_CA, s.arquivoCa.c_str());
    mysql_optionsv(m, s.TlsObrigatorio() ? MYSQL_OPT_SSL_VERIFY_SERVER_CERT : MYSQL_OPT_SSL_ENFORCE, &sim);
}

}  // namespace

TZConnection::~TZConnection() {
    Disconnect();
    for (TZQuery* q : consultas_) q->connection_ = nullptr;
}

void TZConnection::Connect() {
    if (conexao_) return;
    // The library keeps only the low 16 bits of a port: 104771 would reach the server on 39235.
    const Destino& d = dados.destino;
    if (d.porta < 0 || d.porta > 65535)
        FalhaSql(TipoErro::Conexao,
                 "Port " + std::to_string(d.porta) + " is outside the range of TCP ports (1 to 65535)");
    const SegurancaDaConexao& seguranca = dados.seguranca;
    // With a server without TLS, the library would go on unencrypted where TLS is optional, the file unread.
    if (seguranca.modo != ModoTls::Nao && !seguranca.arquivoCa.empty() && !std::ifstream(seguranca.arquivoCa))
        FalhaDeTls(CausaDoErro::ArquivoDaCaIlegivel,
                   "The CA file \"" + seguranca.arquivoCa + "\" does not exist or cannot be read", d, seguranca);
    mysql::Conexao m(mysql_init(nullptr));
    if (!m) FalhaSql(TipoErro::Conexao, "out of memory");
    PedirTls(m.get(), seguranca);
    // The port the user sees must be the port used, so "localhost" must not mean the socket.
    const unsigned protocolo = MYSQL_PROTOCOL_TCP;
    mysql_optionsv(m.get(), MYSQL_OPT_PROTOCOL, &protocolo);
    mysql_optionsv(m.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const unsigned espera = 10;
    mysql_optionsv(m.get(), MYSQL_OPT_CONNECT_TIMEOUT, &espera);
    if (!mysql_real_connect(m.get(), d.host.c_str(), d.usuario.c_str(), dados.senha.c_str(),
                            d.banco.empty() ? nullptr : d.banco.c_str(), static_cast<unsigned>(d.porta), nullptr,
                            CLIENT_FOUND_ROWS)) {
        const unsigned codigo = mysql_errno(m.get());
        if (codigo == CR_SSL_CONNECTION_ERROR) FalhaDeTls(codigo, mysql_error(m.get()), d, seguranca);
        if (codigo == 1044) FalhaDePermissao(codigo, mysql_error(m.get()), "", d);
        FalhaSql(codigo, mysql_error(m.get()));
    }
    // What a mode that requires TLS promises is the program's to keep, whatever the library makes of its options.
    if (seguranca.TlsObrigatorio() && !mysql_get_ssl_cipher(m.get()))
        FalhaDeTls(CausaDoErro::ConexaoEmClaro,
                   "The connection to " + d.host + ":" + std::to_string(d.porta) + " is not encrypted", d, seguranca);
    // Every posted change is committed by itself unless a transaction is started. An UPDATE
    // reports the rows it matched (CLIENT_FOUND_ROWS), so a write of an unchanged value counts.
    if (mysql_autocommit(m.get(), 1)) FalhaSql(mysql_errno(m.get()), mysql_error(m.get()));
    // A forward-only read leaves the server waiting while the window shows a box between two rows:
    // past its usual minute of waiting it would end the query under a person still reading the box.
    static constexpr std::string_view kEsperaDaEscrita = "SET SESSION net_write_timeout = 28800";
    if (mysql_real_query(m.get(), kEsperaDaEscrita.data(), kEsperaDaEscrita.size()))
        FalhaSql(mysql_errno(m.get()), mysql_error(m.get()));
    conexao_ = std::move(m);
    ++sessao_;
}

void TZConnection::ExecSQL(const std::string& sql) {
    if (!conexao_) Falha();
    Liberar(nullptr);
    if (mysql_real_query(conexao_.get(), sql.data(), sql.size())) Falha();
}

void TZConnection::StartTransaction() { ExecSQL("START TRANSACTION"); }

void TZConnection::Commit() { ExecSQL("COMMIT"); }

void TZConnection::Rollback() noexcept {
    if (!conexao_) return;
    Liberar(nullptr);
    mysql_real_query(conexao_.get(), "ROLLBACK", 8);
}

void TZConnection::Disconnect() {
    for (TZQuery* q : consultas_) q->Close();
    conexao_.reset();
    conta_.clear();
}

std::string TZConnection::CifraTls() const {
    const char* cifra = conexao_ ? mysql_get_ssl_cipher(conexao_.get()) : nullptr;
    return cifra ? cifra : "";
}

void TZConnection::Falha() {
    if (!conexao_) FalhaSql(TipoErro::Conexao, "not connected");
    Falhar(mysql_errno(conexao_.get()), mysql_error(conexao_.get()));
}

void TZConnection::Falhar(unsigned codigo, const std::string& texto) {
    if (!FaltaDePermissao(codigo)) FalhaSql(codigo, texto);
    // Asked only while no rows are arriving, which a statement here would let go.
    if (conta_.empty() && conexao_ && !chegando_ &&
        mysql_real_query(conexao_.get(), "SELECT CURRENT_USER()", 21) == 0) {
        mysql::Resultado r(mysql_store_result(conexao_.get()));
        if (MYSQL_ROW linha = r ? mysql_fetch_row(r.get()) : nullptr; linha && linha[0]) conta_ = linha[0];
    }
    FalhaDePermissao(codigo, texto, conta_, dados.destino);
}

void TZConnection::Registrar(TZQuery* q) { consultas_.push_back(q); }

void TZConnection::Esquecer(TZQuery* q) {
    std::erase(consultas_, q);
    if (chegando_ == q) chegando_ = nullptr;
}

void TZConnection::Liberar(const TZQuery* quem) noexcept {
    if (!chegando_ || chegando_ == quem) return;
    TZQuery* q = chegando_;
    chegando_ = nullptr;
    q->Interromper();
}
