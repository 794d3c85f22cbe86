#include "ErroSql.h"

namespace {

TipoErro TipoDoCodigo(unsigned codigo) {
    switch (codigo) {
        case 1044:  // access denied to the database
        case 1045:  // access denied for the user
        case 1049:  // unknown database
        case 1040:  // too many connections on the server
        case 1203:  // the account has as many connections as max_user_connections lets it
        case 1226:  // the account reached one of its own limits: connections at once, or an hour
        case 1053:  // server shutdown in progress
        case 1927:  // connection killed
        case 4031:  // disconnected by the server for inactivity
            return TipoErro::Conexao;
        default:
            // The client library's own numbers (2000 to 2999) are all about reaching the server.
            return codigo >= 2000 && codigo < 3000 ? TipoErro::Conexao : TipoErro::Sql;
    }
}

}  // namespace

void FalhaSql(unsigned codigo, const std::string& texto) {
    throw Erro(kSqlError + texto, TipoDoCodigo(codigo), codigo);
}

void FalhaSql(TipoErro tipo, const std::string& texto) { throw Erro(kSqlError + texto, tipo); }
