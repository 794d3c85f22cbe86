#include "TZConnection.h"

#include <string_view>

#include <algorithm>

#include "ErroSql.h"
#include "TZQuery.h"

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
    mysql::Conexao m(mysql_init(nullptr));
    if (!m) FalhaSql(TipoErro::Conexao, "out of memory");
    // The port the user sees must be the port used, so "localhost" must not mean the socket.
    const unsigned protocolo = MYSQL_PROTOCOL_TCP;
    mysql_optionsv(m.get(), MYSQL_OPT_PROTOCOL, &protocolo);
    mysql_optionsv(m.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const unsigned espera = 10;
    mysql_optionsv(m.get(), MYSQL_OPT_CONNECT_TIMEOUT, &espera);
    if (!mysql_real_connect(m.get(), d.host.c_str(), d.usuario.c_str(), dados.senha.c_str(),
                            d.banco.empty() ? nullptr : d.banco.c_str(), static_cast<unsigned>(d.porta), nullptr,
                            CLIENT_FOUND_ROWS)) {
        FalhaSql(mysql_errno(m.get()), mysql_error(m.get()));
    }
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
}

void TZConnection::Falha() const {
    if (!conexao_) FalhaSql(TipoErro::Conexao, "not connected");
    FalhaSql(mysql_errno(conexao_.get()), mysql_error(conexao_.get()));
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
