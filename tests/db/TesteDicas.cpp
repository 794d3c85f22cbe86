#include <gtest/gtest.h>

#include "Dicas.h"
#include "ErroSql.h"

namespace {

// The line under each error a technician meets, from the error's kind and number alone: the
// texts here are the server's and library's own, so a hint never depends on their wording.
TEST(DicaDoErro, CadaFalhaComumDizOQueConferir) {
    const std::string conectar =
        "Não foi possível conectar a servidor.loja:3307. Confira Host Name e Porta e se o servidor está ligado.";
    const std::string perdida =
        "A conexão com o servidor servidor.loja:3307 foi perdida. Confira a rede e se o servidor está ligado, e tente "
        "de novo.";
    const std::string esquema =
        "Falta uma tabela ou coluna: esse banco de dados não é um banco de ponto de venda da versão esperada. Confira "
        "Data Base.";
    const std::string limite =
        "O servidor servidor.loja:3307 não aceita agora mais conexões ou consultas deste usuário: a conta ou o "
        "servidor chegou ao seu limite (a mensagem diz qual). Feche outros programas e janelas conectados com o "
        "mesmo usuário, ou peça ao administrador do banco um limite maior.";
    const struct {
        TipoErro tipo;
        unsigned codigo;
        int porta;
        std::string dica;
    } casos[] = {
        {TipoErro::Conexao, 2002, 3307, conectar},
        {TipoErro::Conexao, 2003, 3307, conectar},
        {TipoErro::Conexao, 2005, 3307, "O computador \"servidor.loja\" não foi encontrado na rede. Confira Host Name."},
        {TipoErro::Conexao, 1045, 3307, "O servidor recusou o usuário ou a senha. Confira Usuário e Senha."},
        {TipoErro::Conexao, 1044, 3307, "O usuário não tem permissão neste banco de dados. Confira Usuário e Data Base."},
        {TipoErro::Conexao, 1049, 3307, "Esse banco de dados não existe no servidor servidor.loja:3307. Confira Data Base."},
        {TipoErro::Conexao, 2006, 3307, perdida},
        {TipoErro::Conexao, 2013, 3307, perdida},
        {TipoErro::Conexao, 1927, 3307, perdida},
        {TipoErro::Conexao, 1053, 3307, perdida},
        {TipoErro::Conexao, 4031, 3307, perdida},
        {TipoErro::Conexao, 1040, 3307, limite},
        {TipoErro::Conexao, 1203, 3307, limite},
        {TipoErro::Conexao, 1226, 3307, limite},
        // A confirmation whose outcome is not known lost its connection alike.
        {TipoErro::Incerto, 2013, 3307, perdida},
        {TipoErro::Conexao, 0, 70000, "A Porta 70000 não existe: informe um número de 1 a 65535."},
        {TipoErro::Conexao, 0, -1, "A Porta -1 não existe: informe um número de 1 a 65535."},
        {TipoErro::Sql, 1146, 3307, esquema},
        {TipoErro::Sql, 1054, 3307, esquema},
        // Nothing the user can mend in the settings: no line.
        {TipoErro::Conexao, 0, 3307, ""},     // "not connected", "out of memory"
        {TipoErro::Conexao, 0, 65535, ""},
        {TipoErro::Conexao, 2026, 3307, ""},  // TLS
        {TipoErro::Sql, 1064, 3307, ""},      // syntax
        {TipoErro::Sql, 1213, 3307, ""},      // deadlock
        {TipoErro::Dados, 0, 70000, ""},
        {TipoErro::Dados, 1146, 3307, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.codigo) + " porta " + std::to_string(c.porta));
        EXPECT_EQ(DicaDoErro(Erro("SQL Error: x", c.tipo, c.codigo), "servidor.loja", c.porta), c.dica);
    }
}

// The kind that the database layer gives each number leads to the same line.
TEST(DicaDoErro, PelosErrosDaCamadaDeBanco) {
    auto dica = [](unsigned codigo) {
        try {
            FalhaSql(codigo, "texto do servidor");
        } catch (const Erro& e) {
            return DicaDoErro(e, "h", 1);
        }
        return std::string("nothing raised");
    };
    EXPECT_EQ(dica(1045), "O servidor recusou o usuário ou a senha. Confira Usuário e Senha.");
    EXPECT_EQ(dica(2003), "Não foi possível conectar a h:1. Confira Host Name e Porta e se o servidor está ligado.");
    EXPECT_EQ(dica(1146).rfind("Falta uma tabela ou coluna", 0), 0u);
    EXPECT_EQ(dica(1064), "");
    // The server's and the account's limits of connections are met when connecting.
    for (unsigned limite : {1040u, 1203u, 1226u}) EXPECT_EQ(dica(limite).rfind("O servidor h:1 não aceita agora mais", 0), 0u);
}

}  // namespace
