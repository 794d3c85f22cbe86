#include <functional>

#include <gtest/gtest.h>

#include "TextosDosErros.h"
#include "ErroSql.h"

namespace {

const NomesDosCampos kCampos{"Host Name", "Porta",          "Usuário", "Senha",
                             "Data Base", "Conexão segura", "Exigir",  "Se houver"};
// Another program's names of the same settings.
const NomesDosCampos kOutros{"--host",  "--porta", "--usuario", "--senha-arquivo",
                             "--banco", "--tls",   "exigir",    "se-houver"};

// The error the database layer raises for the server's or library's number `codigo`, or for its
// own error of kind `tipo` when the number is 0.
Erro DaCamada(unsigned codigo, TipoErro tipo = TipoErro::Conexao) {
    try {
        if (codigo) FalhaSql(codigo, "texto do servidor");
        FalhaSql(tipo, "texto da camada");
    } catch (const Erro& e) {
        return e;
    }
    return Erro("nothing raised");
}

// The line under each error a technician meets, from the error's kind and the cause the database
// layer found in its number: the texts here are the server's and library's own, so a hint never
// depends on their wording. The settings are named as the program passes their names.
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
    const Erro perdidaNaConfirmacao = DaCamada(2013);
    const struct {
        const char* caso;
        Erro erro;
        int porta;
        std::string dica;
    } casos[] = {
        {"2002", DaCamada(2002), 3307, conectar},
        {"2003", DaCamada(2003), 3307, conectar},
        {"2005", DaCamada(2005), 3307, "O computador \"servidor.loja\" não foi encontrado na rede. Confira Host Name."},
        {"1045", DaCamada(1045), 3307, "O servidor recusou o usuário ou a senha. Confira Usuário e Senha."},
        {"1044", DaCamada(1044), 3307,
         "O usuário não tem permissão neste banco de dados. Confira Usuário e Data Base."},
        {"1049", DaCamada(1049), 3307,
         "Esse banco de dados não existe no servidor servidor.loja:3307. Confira Data Base."},
        {"2006", DaCamada(2006), 3307, perdida},
        {"2013", DaCamada(2013), 3307, perdida},
        {"1927", DaCamada(1927), 3307, perdida},
        {"1053", DaCamada(1053), 3307, perdida},
        {"4031", DaCamada(4031), 3307, perdida},
        {"1040", DaCamada(1040), 3307, limite},
        {"1203", DaCamada(1203), 3307, limite},
        {"1226", DaCamada(1226), 3307, limite},
        // A confirmation whose outcome is not known lost its connection alike.
        {"2013 confirming",
         Erro(perdidaNaConfirmacao.Texto(), TipoErro::Incerto, perdidaNaConfirmacao.Codigo(), {},
              perdidaNaConfirmacao.Causa()),
         3307, perdida},
        {"port 70000", DaCamada(0), 70000, "A Porta 70000 não existe: informe um número de 1 a 65535."},
        {"port -1", DaCamada(0), -1, "A Porta -1 não existe: informe um número de 1 a 65535."},
        {"1146", DaCamada(1146), 3307, esquema},
        {"1054", DaCamada(1054), 3307, esquema},
        // Nothing the user can mend in the settings: no line.
        {"not connected", DaCamada(0), 3307, ""},
        {"not connected, last port", DaCamada(0), 65535, ""},
        {"TLS", DaCamada(2026), 3307, ""},
        {"syntax", DaCamada(1064), 3307, ""},
        {"deadlock", DaCamada(1213), 3307, ""},
        {"the program's own, port 70000", Erro("x"), 70000, ""},
        {"the program's own, with a number", Erro("x", TipoErro::Dados, 1146), 3307, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(DicaDoErro(c.erro, "servidor.loja", c.porta, kCampos), c.dica);
    }
    // The names are the program's: another program's captions in the same lines.
    EXPECT_EQ(DicaDoErro(DaCamada(2003), "h", 1, kOutros),
              "Não foi possível conectar a h:1. Confira --host e --porta e se o servidor está ligado.");
    EXPECT_EQ(DicaDoErro(DaCamada(1045), "h", 1, kOutros),
              "O servidor recusou o usuário ou a senha. Confira --usuario e --senha-arquivo.");
    const std::string esquemaComOutros = DicaDoErro(DaCamada(1146), "h", 1, kOutros);
    ASSERT_GT(esquemaComOutros.size(), 16u);
    EXPECT_EQ(esquemaComOutros.substr(esquemaComOutros.size() - 16), "Confira --banco.");
}

// The kind that the database layer gives each number leads to the same line.
TEST(DicaDoErro, PelosErrosDaCamadaDeBanco) {
    auto dica = [](unsigned codigo) {
        try {
            FalhaSql(codigo, "texto do servidor");
        } catch (const Erro& e) {
            return DicaDoErro(e, "h", 1, kCampos);
        }
        return std::string("nothing raised");
    };
    EXPECT_EQ(dica(1045), "O servidor recusou o usuário ou a senha. Confira Usuário e Senha.");
    EXPECT_EQ(dica(2003), "Não foi possível conectar a h:1. Confira Host Name e Porta e se o servidor está ligado.");
    EXPECT_EQ(dica(1146).rfind("Falta uma tabela ou coluna", 0), 0u);
    EXPECT_EQ(dica(1064), "");
    // The server's and the account's limits of connections are met when connecting.
    for (unsigned limite : {1040u, 1203u, 1226u})
        EXPECT_EQ(dica(limite).rfind("O servidor h:1 não aceita agora mais", 0), 0u);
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
            EXPECT_EQ(MensagemDoErro(e, "h", 1, kCampos).texto, c.texto);
            EXPECT_EQ(MensagemDoErro(e, "h", 1, kCampos).dica, c.dica);
            EXPECT_EQ(DicaDoErro(e, "h", 1, kCampos), c.dica);
            EXPECT_TRUE(e.FaltaDePermissao());
            EXPECT_EQ(e.Codigo(), c.codigo);
            EXPECT_EQ(e.Tipo(), c.tipo);
        }
    }
    for (unsigned outro : {1045u, 1146u, 1064u, 2026u, 0u}) EXPECT_FALSE(FaltaDePermissao(outro)) << outro;
    // The database to check at sign-in is named as the program names it.
    try {
        FalhaDePermissao(1044, "Access denied for user 'caixa'@'%' to database 'outro'", "", destino);
    } catch (const Erro& e) {
        EXPECT_EQ(DicaDoErro(e, "h", 1, kOutros),
                  "Confira --banco. Se o banco é esse, peça ao administrador do banco de dados: GRANT SELECT ON "
                  "`outro`.* TO 'caixa'@'%' (e, para corrigir, GRANT UPDATE ON `outro`.`itens` TO 'caixa'@'%')");
    }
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
            const MensagemDeErro m = MensagemDoErro(e, "servidor.loja", 3306, kCampos);
            EXPECT_EQ(m.texto,
                      "A conexão segura com o servidor servidor.loja:3306 falhou (tlsv1 alert internal error)");
            EXPECT_EQ(
                m.dica,
                "Confira com o administrador do banco de dados o TLS do servidor (a versão e as cifras que aceita).");
            EXPECT_EQ(e.Tipo(), TipoErro::Conexao);
        }
    }
}

// Each refusal of an encrypted connection that the database layer finds, in the library's words or
// its own, as the program words it: the window's captions of the settings, or another program's in
// the same sentences. The layer's own text names none of them.
TEST(FalhaDeTls, CadaCausaComOsNomesDoPrograma) {
    const Destino destino{"servidor.loja", 3306, "loja", "caixa"};
    const SegurancaDaConexao exigir{ModoTls::Exigir, ""}, comCa{ModoTls::Exigir, "/srv/ca.pem"};
    const std::string recusado = "Conexão segura recusada: o certificado do servidor servidor.loja:3306 ";
    const std::string semTls =
        "Peça ao administrador do banco de dados que ative o TLS no servidor (ssl_cert e ssl_key); numa rede de "
        "confiança, ";
    const std::string outraCa =
        "Confira com o administrador do banco de dados se esse arquivo é o certificado da CA que assinou o do servidor.";
    const std::string handshake =
        "Confira com o administrador do banco de dados o TLS do servidor (a versão e as cifras que aceita).";
    const std::string cadeia = " (self-signed certificate in certificate chain)";
    const struct {
        const char* caso;
        std::function<void()> falhar;
        CausaDoErro causa;
        MensagemDeErro janela, outro;
    } casos[] = {
        {"server without TLS",
         [&] { FalhaDeTls(2026, "SSL is required, but the server does not support it", destino, exigir); },
         CausaDoErro::TlsNaoOferecido,
         {"Conexão segura recusada: o servidor servidor.loja:3306 não oferece TLS, e a Conexão segura está em "
          "\"Exigir\"",
          semTls + "\"Se houver\" conecta sem ele."},
         {"Conexão segura recusada: o servidor servidor.loja:3306 não oferece TLS, e a --tls está em \"exigir\"",
          semTls + "\"se-houver\" conecta sem ele."}},
        {"another host's certificate",
         [&] { FalhaDeTls(2026, "TLS/SSL error: Validation of SSL server certificate failed", destino, comCa); },
         CausaDoErro::CertificadoDeOutroNome,
         {recusado + "não é para o nome \"servidor.loja\" de Host Name",
          "Use em Host Name o nome ou o endereço que o certificado do servidor traz (o administrador do banco de dados "
          "sabe qual é)."},
         {recusado + "não é para o nome \"servidor.loja\" de --host",
          "Use em --host o nome ou o endereço que o certificado do servidor traz (o administrador do banco de dados "
          "sabe qual é)."}},
        {"no authority of the system",
         [&] { FalhaDeTls(2026, "TLS/SSL error: self-signed certificate in certificate chain", destino, exigir); },
         CausaDoErro::CertificadoSemAutoridade,
         {recusado + "não foi confirmado por nenhuma autoridade certificadora do sistema" + cadeia,
          "Informe em Conexão segura o arquivo da CA que assinou o certificado do servidor; peça-o ao administrador "
          "do banco de dados."},
         {recusado + "não foi confirmado por nenhuma autoridade certificadora do sistema" + cadeia,
          "Informe em --tls o arquivo da CA que assinou o certificado do servidor; peça-o ao administrador do banco "
          "de dados."}},
        {"the CA file's",
         [&] { FalhaDeTls(2026, "TLS/SSL error: self-signed certificate in certificate chain", destino, comCa); },
         CausaDoErro::CertificadoSemACa,
         {recusado + "não foi confirmado pela CA de /srv/ca.pem" + cadeia, outraCa},
         {recusado + "não foi confirmado pela CA de /srv/ca.pem" + cadeia, outraCa}},
        {"the handshake's",
         [&] { FalhaDeTls(2026, "TLS/SSL error: tlsv1 alert internal error", destino, comCa); },
         CausaDoErro::TlsFalhou,
         {"A conexão segura com o servidor servidor.loja:3306 falhou (tlsv1 alert internal error)", handshake},
         {"A conexão segura com o servidor servidor.loja:3306 falhou (tlsv1 alert internal error)", handshake}},
        {"unreadable CA file",
         [&] { FalhaDeTls(CausaDoErro::ArquivoDaCaIlegivel, "the CA file cannot be read", destino, comCa); },
         CausaDoErro::ArquivoDaCaIlegivel,
         {"O arquivo da CA \"/srv/ca.pem\" não existe ou não pôde ser lido",
          "Confira o arquivo da CA em Conexão segura."},
         {"O arquivo da CA \"/srv/ca.pem\" não existe ou não pôde ser lido", "Confira o arquivo da CA em --tls."}},
        {"in clear",
         [&] { FalhaDeTls(CausaDoErro::ConexaoEmClaro, "the connection is not encrypted", destino, exigir); },
         CausaDoErro::ConexaoEmClaro,
         {"Conexão segura recusada: a conexão com servidor.loja:3306 não é cifrada",
          "Peça ao administrador do banco de dados que ative o TLS no servidor."},
         {"Conexão segura recusada: a conexão com servidor.loja:3306 não é cifrada",
          "Peça ao administrador do banco de dados que ative o TLS no servidor."}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        try {
            c.falhar();
            ADD_FAILURE() << "nothing raised";
        } catch (const Erro& e) {
            EXPECT_EQ(e.Causa(), c.causa);
            EXPECT_EQ(e.Tipo(), TipoErro::Conexao);
            for (const char* nome : {"Host Name", "Conexão segura", "Exigir", "Se houver"})
                EXPECT_EQ(e.Texto().find(nome), std::string::npos) << e.Texto();
            // Whatever host and port a caller passes, the refusal names the server that refused.
            const MensagemDeErro janela = MensagemDoErro(e, "outro", 1, kCampos),
                                 outro = MensagemDoErro(e, "", 0, kOutros);
            EXPECT_EQ(janela.texto, c.janela.texto);
            EXPECT_EQ(janela.dica, c.janela.dica);
            EXPECT_EQ(DicaDoErro(e, "outro", 1, kCampos), c.janela.dica);
            EXPECT_EQ(outro.texto, c.outro.texto);
            EXPECT_EQ(outro.dica, c.outro.dica);
        }
    }
}

}  // namespace
