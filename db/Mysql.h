/*
 * Ties each client handle to the library call that frees it, so a scope left early by an exception
 * still releases it; an empty owner makes no call.
 */
#pragma once

#include <memory>

#include <mysql.h>

// Move-only owners of the client library's handles.
namespace mysql {

struct FechaConexao {
    void operator()(MYSQL* m) const { mysql_close(m); }
};
struct FechaComando {
    void operator()(MYSQL_STMT* s) const { mysql_stmt_close(s); }
};
struct LiberaResultado {
    void operator()(MYSQL_RES* r) const { mysql_free_result(r); }
};

using Conexao = std::unique_ptr<MYSQL, FechaConexao>;
using Comando = std::unique_ptr<MYSQL_STMT, FechaComando>;
using Resultado = std::unique_ptr<MYSQL_RES, LiberaResultado>;

}  // namespace mysql
