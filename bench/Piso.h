#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Mysql.h"
#include "TZQuery.h"

// What the end-to-end benchmarks share: the server they reach, the floor of the client library
// (queries run and fetched with Connector/C alone) and the numbers of their reports.

struct Servidor {
    std::string host = "127.0.0.1", usuario, senha;
    int porta = 0;
};

// Takes --host, --port, --user or --password into `s`; false for any other option.
bool LerOpcaoDoServidor(Servidor& s, const std::string& opcao, const std::string& valor);

[[noreturn]] void Falhar(const std::string& o_que);

// A connection made as the program's layer makes it: TCP, utf8mb4, auto-commit.
mysql::Conexao Conectar(const Servidor& s, const std::string& banco);

// Output buffers for one result row: integers as integers, everything else as text, as the
// layer binds them; nothing is converted.
struct Linha {
    struct Coluna {
        std::int64_t inteiro = 0;
        char texto[80];
        unsigned long comprimento = 0;
        my_bool nulo = 0, erro = 0;
    };
    std::vector<Coluna> colunas;
    std::vector<MYSQL_BIND> ligacoes;

    void Ligar(MYSQL_STMT* s);
};

// A query prepared, the serial number bound when it has a placeholder, run, stored, every row
// fetched into bound buffers; the rows it gave. `ultima` keeps the last row's columns.
std::int64_t BuscarTudo(MYSQL* m, const std::string& sql, const std::string& numero, Linha* ultima = nullptr);

// The text the server receives for a query of the program, "?" for each parameter.
std::string TextoDoServidor(TZQuery& q);

// Numbers in the reports never depend on the C runtime's locale, which the window sets.
std::string Fixo(double v, int casas);
