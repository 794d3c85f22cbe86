#pragma once

#include <string>
#include <vector>

#include "DadosDeConexao.h"
#include "Mysql.h"

class TZQuery;

// The one connection to the point-of-sale database. It never connects by itself.
class TZConnection {
public:
    TZConnection() = default;
    TZConnection(const TZConnection&) = delete;
    TZConnection& operator=(const TZConnection&) = delete;
    ~TZConnection();

    DadosDeConexao dados;

    // Opens with the current settings over TCP, encrypted as `dados.seguranca` asks; raises
    // "SQL Error: ..." (or the program's words for TLS) and stays closed on failure.
    void Connect();
    // Closes every query on the connection, then the connection.
    void Disconnect();
    bool Connected() const { return static_cast<bool>(conexao_); }
    // Changes at every connect: what is learnt of a connected database is kept for one value.
    unsigned Sessao() const { return sessao_; }

    // Runs a statement that returns no rows.
    void ExecSQL(const std::string& sql);
    // The writes between these two are committed together; Rollback never raises, so that it
    // can follow any error, a lost connection included (the server then rolls back itself).
    void StartTransaction();
    void Commit();
    void Rollback() noexcept;

    MYSQL* Handle() const { return conexao_.get(); }
    // The cipher of an encrypted connection, "" when it is not encrypted or not open.
    std::string CifraTls() const;
    // Raises "SQL Error: ..." with the library's text for the connection.
    [[noreturn]] void Falha();
    // Raises the server's error `codigo`; an account's missing privilege is said with the account
    // that the server matched, asked of it once per connection.
    [[noreturn]] void Falhar(unsigned codigo, const std::string& texto);

private:
    friend class TZQuery;
    void Registrar(TZQuery* q);
    void Esquecer(TZQuery* q);
    // Before any statement: the server sends nothing else while a forward-only query's rows are
    // still arriving, so such a query of another owner lets them go and raises at its next move.
    void Liberar(const TZQuery* quem) noexcept;

    mysql::Conexao conexao_;
    std::vector<TZQuery*> consultas_;
    // The forward-only query whose rows are still arriving, if any.
    TZQuery* chegando_ = nullptr;
    unsigned sessao_ = 0;
    std::string conta_;
};
