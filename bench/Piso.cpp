/*
 * Gives the benchmarks a bare Connector/C path to the server, to set against the program's own
 * query layer. A connection from Conectar goes to BuscarTudo, which prepares and runs one
 * statement and lets Linha bind the buffers that each fetch overwrites. TextoDoServidor turns a
 * program query into text that BuscarTudo can prepare. Failures of the connection or a statement
 * are raised through Falhar as std::runtime_error.
 */
#include "Piso.h"

#include <charconv>
#include <stdexcept>

#include "Parametros.h"

bool LerOpcaoDoServidor(Servidor& s, const std::string& opcao, const std::string& valor) {
    if (opcao == "--host") s.host = valor;
    else if (opcao == "--port") s.porta = std::stoi(valor);
    else if (opcao == "--user") s.usuario = valor;
    else if (opcao == "--password") s.senha = valor;
    else return false;
    return true;
}

void Falhar(const std::string& o_que) { throw std::runtime_error(o_que); }

mysql::Conexao Conectar(const Servidor& s, const std::string& banco) {
    mysql::Conexao m(mysql_init(nullptr));
    // Options count only if set before mysql_real_connect. Without the TCP protocol, the host
    // "localhost" would go through the Unix socket.
    const unsigned protocolo = MYSQL_PROTOCOL_TCP, espera = 10;
    mysql_optionsv(m.get(), MYSQL_OPT_PROTOCOL, &protocolo);
    mysql_optionsv(m.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_optionsv(m.get(), MYSQL_OPT_CONNECT_TIMEOUT, &espera);
    if (!mysql_real_connect(m.get(), s.host.c_str(), s.usuario.c_str(), s.senha.c_str(), banco.c_str(),
                            static_cast<unsigned>(s.porta), nullptr, 0))
        Falhar(std::string("connect: ") + mysql_error(m.get()));
    if (mysql_autocommit(m.get(), 1)) Falhar(mysql_error(m.get()));
    return m;
}

// Call after the statement is prepared and before the first fetch. The bindings hold addresses
// inside `colunas`, so it must not be resized while rows are being fetched.
void Linha::Ligar(MYSQL_STMT* s) {
    mysql::Resultado meta(mysql_stmt_result_metadata(s));
    const unsigned n = mysql_num_fields(meta.get());
    const MYSQL_FIELD* f = mysql_fetch_fields(meta.get());
    colunas.assign(n, {});
    ligacoes.assign(n, MYSQL_BIND{});
    for (unsigned i = 0; i < n; ++i) {
        MYSQL_BIND& b = ligacoes[i];
        Coluna& c = colunas[i];
        b.is_null = &c.nulo;
        b.error = &c.erro;
        b.length = &c.comprimento;
        if (f[i].type == MYSQL_TYPE_LONG || f[i].type == MYSQL_TYPE_LONGLONG || f[i].type == MYSQL_TYPE_TINY ||
            f[i].type == MYSQL_TYPE_SHORT || f[i].type == MYSQL_TYPE_INT24) {
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &c.inteiro;
        } else {
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = c.texto;
            b.buffer_length = sizeof c.texto;
        }
    }
    if (mysql_stmt_bind_result(s, ligacoes.data())) Falhar(mysql_stmt_error(s));
}

std::int64_t BuscarTudo(MYSQL* m, const std::string& sql, const std::string& numero, Linha* ultima) {
    mysql::Comando s(mysql_stmt_init(m));
    if (mysql_stmt_prepare(s.get(), sql.data(), sql.size())) Falhar(mysql_stmt_error(s.get()));
    MYSQL_BIND p{};
    // At most one placeholder is allowed: the library reads one MYSQL_BIND per placeholder, and
    // `p` is the only one.
    if (mysql_stmt_param_count(s.get()) > 0) {
        p.buffer_type = MYSQL_TYPE_STRING;
        p.buffer = const_cast<char*>(numero.data());
        p.buffer_length = numero.size();
        if (mysql_stmt_bind_param(s.get(), &p)) Falhar(mysql_stmt_error(s.get()));
    }
    // Storing brings the whole result to the client, so the fetch loop below reads from memory.
    if (mysql_stmt_execute(s.get()) || mysql_stmt_store_result(s.get())) Falhar(mysql_stmt_error(s.get()));
    Linha local;
    Linha& l = ultima ? *ultima : local;
    l.Ligar(s.get());
    std::int64_t linhas = 0;
    int r;
    while ((r = mysql_stmt_fetch(s.get())) == 0) ++linhas;
    // MYSQL_DATA_TRUNCATED also ends the loop and lands here, so a text over 80 bytes is not
    // counted as a good row.
    if (r != MYSQL_NO_DATA) Falhar(std::string("fetch: ") + mysql_stmt_error(s.get()));
    return linhas;
}

std::string TextoDoServidor(TZQuery& q) { return AnalisarParametros(q.SQL.Text()).sql; }

// std::to_chars writes no terminator, so `r.ptr` marks the end: 2.5 with 2 places gives "2.50".
std::string Fixo(double v, int casas) {
    char t[64];
    const auto r = std::to_chars(t, t + sizeof t, v, std::chars_format::fixed, casas);
    return std::string(t, r.ptr);
}
