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

// A privilege the account lacks, from the server's own texts: who, what and where, and the GRANT for
// the account that the server matched (CURRENT_USER()), not for the address in its text.
TEST(FalhaDePermissao, DizAContaOPrivilegioEOndeEOQuePedir) {
    const Destino destino{"h", 1, "loja", "caixa"};
    const char* const peca = "Peça ao administrador do banco de dados: ";
    const struct {
        unsigned codigo;
        std::string servidor;
        std::string conta;  // as CURRENT_USER() gives it; "" when it could not be asked
        std::string texto;
        std::string dica;
        TipoErro tipo;
    } casos[] = {
        {1142, "UPDATE command denied to user 'caixa'@'192.168.0.7' for table `loja`.`itens`", "caixa@%",
         "Sem permissão: o usuário 'caixa'@'%' não tem o privilégio UPDATE (alterar) na tabela itens do banco loja",
         std::string(peca) + "GRANT UPDATE ON `loja`.`itens` TO 'caixa'@'%'", TipoErro::Sql},
        {1142, "SELECT command denied to user 'caixa'@'10.0.0.2' for table `outra`.`totalizadores`", "caixa@10.0.0.%",
         "Sem permissão: o usuário 'caixa'@'10.0.0.%' não tem o privilégio SELECT (ler) na tabela totalizadores do "
         "banco outra",
         std::string(peca) + "GRANT SELECT ON `outra`.`totalizadores` TO 'caixa'@'10.0.0.%'", TipoErro::Sql},
        // Older servers name the table alone; the server writes names as they are, the GRANT quotes them.
        {1142, "DELETE command denied to user 'o'neil'@'localhost' for table 'it`ens'", "o'neil@localhost",
         "Sem permissão: o usuário 'o''neil'@'localhost' não tem o privilégio DELETE na tabela it`ens do banco loja",
         std::string(peca) + "GRANT DELETE ON `loja`.`it``ens` TO 'o''neil'@'localhost'", TipoErro::Sql},
        {1143, "UPDATE command denied to user 'caixa'@'127.0.0.1' for column 'valUn' in table 'itens'", "caixa@%",
         "Sem permissão: o usuário 'caixa'@'%' não tem o privilégio UPDATE (alterar) na coluna valUn da tabela itens "
         "do banco loja",
         std::string(peca) + "GRANT UPDATE (`valUn`) ON `loja`.`itens` TO 'caixa'@'%'", TipoErro::Sql},
        // The account unknown: the user of the text at any host.
        {1142, "SELECT command denied to user 'caixa'@'127.0.0.1' for table `loja`.`reducoes`", "",
         "Sem permissão: o usuário 'caixa'@'%' não tem o privilégio SELECT (ler) na tabela reducoes do banco loja",
         std::string(peca) + "GRANT SELECT ON `loja`.`reducoes` TO 'caixa'@'%'", TipoErro::Sql},
        // At sign-in the server names the account it matched; it ends the connection.
        {1044, "Access denied for user 'caixa'@'%' to database 'outro'", "",
         "Sem permissão: o usuário 'caixa'@'%' não tem acesso ao banco outro",
         "Confira Data Base. Se o banco é esse, peça ao administrador do banco de dados: GRANT SELECT ON `outro`.* TO "
         "'caixa'@'%' (e, para corrigir, GRANT UPDATE ON `outro`.`itens` TO 'caixa'@'%')",
         TipoErro::Conexao},
        {1227, "Access denied; you need (at least one of) the SUPER, CONNECTION ADMIN privilege(s) for this operation",
         "caixa@%",
         "Sem permissão: o usuário 'caixa'@'%' não tem o privilégio SUPER ou CONNECTION ADMIN que esta operação pede",
         std::string(peca) + "GRANT SUPER ON *.* TO 'caixa'@'%' (basta um destes: SUPER, CONNECTION ADMIN)",
         TipoErro::Sql},
        {1227, "Access denied; you need (at least one of) the PROCESS privilege(s) for this operation", "",
         "Sem permissão: o usuário 'caixa'@'%' não tem o privilégio PROCESS que esta operação pede",
         std::string(peca) + "GRANT PROCESS ON *.* TO 'caixa'@'%'", TipoErro::Sql},
        // A text of another server's wording still names the account and keeps the server's words.
        {1142, "Zugriff verweigert", "caixa@%",
         "Sem permissão: o usuário 'caixa'@'%' não tem um privilégio que esta operação pede (o servidor disse: Zugriff "
         "verweigert)",
         "Peça ao administrador do banco de dados o privilégio que o servidor diz faltar.", TipoErro::Sql},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.servidor);
        ASSERT_TRUE(FaltaDePermissao(c.codigo));
        try {
            FalhaDePermissao(c.codigo, c.servidor, c.conta, destino);
        } catch (const Erro& e) {
            EXPECT_EQ(e.Texto(), c.texto);
            EXPECT_EQ(e.Dica(), c.dica);
            EXPECT_EQ(DicaDoErro(e, "h", 1), c.dica);
            EXPECT_EQ(e.Codigo(), c.codigo);
            EXPECT_EQ(e.Tipo(), c.tipo);
        }
    }
    for (unsigned outro : {1045u, 1146u, 1064u, 2026u, 0u}) EXPECT_FALSE(FaltaDePermissao(outro)) << outro;
}

// A handshake that fails for another reason than the certificate (here a server that speaks only
// TLS 1.1, in the library's words) is not said to be the certificate's, whatever the mode.
TEST(FalhaDeTls, FalhaDoHandshakeNaoEhDoCertificado) {
    const Destino destino{"servidor.loja", 3306, "loja", "caixa"};
    for (const SegurancaDaConexao& s :
         {SegurancaDaConexao{ModoTls::SeHouver, ""}, SegurancaDaConexao{ModoTls::Exigir, "ca.pem"}}) {
        try {
            FalhaDeTls(2026, "TLS/SSL error: tlsv1 alert internal error", destino, s);
        } catch (const Erro& e) {
            EXPECT_EQ(e.Texto(),
                      "A conexão segura com o servidor servidor.loja:3306 falhou (tlsv1 alert internal error)");
            EXPECT_EQ(
                e.Dica(),
                "Confira com o administrador do banco de dados o TLS do servidor (a versão e as cifras que aceita).");
            EXPECT_EQ(e.Tipo(), TipoErro::Conexao);
        }
    }
}

}  // namespace
