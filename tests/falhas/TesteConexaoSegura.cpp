#include <optional>
#include <string>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <gtest/gtest.h>

#include "Caixas.h"
#include "CamposDaConexao.h"
#include "DiaEmPartes.h"
#include "Erro.h"
#include "Falhas.h"
#include "JanelaDeTeste.h"
#include "JanelaPeriodo.h"
#include "Processo.h"
#include "Separador.h"
#include "TZConnection.h"
#include "TZQuery.h"
#include "TabelasNoBanco.h"

// The encrypted connection against servers of the test's own: one that offers TLS with a
// certificate signed by the test's CA for 127.0.0.1, and one without TLS.

namespace {

// The server's own view of a connection's encryption: its session's cipher, "" when in clear.
std::string CifraNoServidor(TZConnection& c) {
    TZQuery q("q", c);
    q.SQL.Add("SELECT VARIABLE_VALUE AS v FROM information_schema.SESSION_STATUS WHERE VARIABLE_NAME = 'SSL_CIPHER'");
    q.Open();
    return q.FieldByName("v").Text();
}

// The connections the server took, and how many of them were encrypted.
struct Contas {
    long conexoes = 0, cifradas = 0;
};
Contas ContasDoServidor(Sessao& raiz) {
    Contas c;
    for (const std::string& l :
         raiz.Linhas("SHOW GLOBAL STATUS WHERE Variable_name IN ('Connections', 'Ssl_accepts')")) {
        const std::size_t barra = l.find('|');
        (l.substr(0, barra) == "Connections" ? c.conexoes : c.cifradas) = std::stol(l.substr(barra + 1));
    }
    return c;
}

// An account that the server lets in over TLS only, with every privilege on `banco`.
void CriarContaCifrada(ServidorProprio& servidor, const std::string& banco) {
    servidor.Raiz().Executar("CREATE USER 'cifrado'@'%' IDENTIFIED BY 'so-com-tls' REQUIRE SSL; GRANT ALL ON `" +
                             banco + "`.* TO 'cifrado'@'%'");
}

// Each mode against each server, straight on the connection: whether it connects, whether it is
// encrypted by the library's and by the server's account, and the window's words of each refusal.
TEST(ConexaoSegura, CadaModoContraCadaServidor) {
    const CertificadosDeTeste certificados;
    ServidorProprio comTls(certificados.DoServidor());
    ServidorProprio semTls;
    const std::string ca = certificados.Ca(), outra = certificados.OutraCa();
    const std::string tls = "127.0.0.1:" + std::to_string(comTls.Porta());
    const std::string claro = "127.0.0.1:" + std::to_string(semTls.Porta());
    const std::string semTlsDica =
        "Peça ao administrador do banco de dados que ative o TLS no servidor (ssl_cert e ssl_key); numa rede de "
        "confiança, \"Se houver\" conecta sem ele.";
    const std::string outraDica =
        "Confira com o administrador do banco de dados se esse arquivo é o certificado da CA que assinou o do servidor.";
    const struct {
        const char* nome;
        const ServidorProprio& servidor;
        ModoTls modo;
        std::string arquivoCa;
        std::string host;
        bool cifrada;
        std::string erro;  // "" when it connects
        std::string dica;
    } casos[] = {
        {"nao, com TLS", comTls, ModoTls::Nao, "", "127.0.0.1", false, "", ""},
        // The CA of another mode is not read under "Não".
        {"nao, arquivo que nao existe", comTls, ModoTls::Nao, "/nao/existe.pem", "127.0.0.1", false, "", ""},
        {"se houver, sem CA", comTls, ModoTls::SeHouver, "", "127.0.0.1", true, "", ""},
        {"se houver, com a CA", comTls, ModoTls::SeHouver, ca, "127.0.0.1", true, "", ""},
        // Without its name checked: only "Exigir" checks the name.
        {"se houver, com a CA, outro nome", comTls, ModoTls::SeHouver, ca, "localhost", true, "", ""},
        {"se houver, outra CA", comTls, ModoTls::SeHouver, outra, "127.0.0.1", false,
         "Conexão segura recusada: o certificado do servidor " + tls + " não foi confirmado pela CA de " + outra +
             " (self-signed certificate in certificate chain)",
         outraDica},
        {"exigir, com a CA", comTls, ModoTls::Exigir, ca, "127.0.0.1", true, "", ""},
        {"exigir, outra CA", comTls, ModoTls::Exigir, outra, "127.0.0.1", false,
         "Conexão segura recusada: o certificado do servidor " + tls + " não foi confirmado pela CA de " + outra +
             " (self-signed certificate in certificate chain)",
         outraDica},
        {"exigir, sem CA", comTls, ModoTls::Exigir, "", "127.0.0.1", false,
         "Conexão segura recusada: o certificado do servidor " + tls +
             " não foi confirmado por nenhuma autoridade certificadora do sistema (self-signed certificate in "
             "certificate chain)",
         "Informe em Conexão segura o arquivo da CA que assinou o certificado do servidor; peça-o ao administrador do "
         "banco de dados."},
        {"exigir, com a CA, outro nome", comTls, ModoTls::Exigir, ca, "localhost", false,
         "Conexão segura recusada: o certificado do servidor localhost:" + std::to_string(comTls.Porta()) +
             " não é para o nome \"localhost\" de Host Name",
         "Use em Host Name o nome ou o endereço que o certificado do servidor traz (o administrador do banco de dados "
         "sabe qual é)."},
        {"exigir, arquivo que nao existe", comTls, ModoTls::Exigir, "/nao/existe.pem", "127.0.0.1", false,
         "O arquivo da CA \"/nao/existe.pem\" não existe ou não pôde ser lido",
         "Confira o arquivo da CA em Conexão segura."},
        // "Se houver" would go on in clear without reading it: a file typed wrong is said at once.
        {"se houver, arquivo que nao existe", semTls, ModoTls::SeHouver, "/nao/existe.pem", "127.0.0.1", false,
         "O arquivo da CA \"/nao/existe.pem\" não existe ou não pôde ser lido",
         "Confira o arquivo da CA em Conexão segura."},
        {"nao, sem TLS", semTls, ModoTls::Nao, "", "127.0.0.1", false, "", ""},
        {"se houver, sem TLS", semTls, ModoTls::SeHouver, "", "127.0.0.1", false, "", ""},
        {"se houver, com CA, sem TLS", semTls, ModoTls::SeHouver, ca, "127.0.0.1", false, "", ""},
        {"exigir, com CA, sem TLS", semTls, ModoTls::Exigir, ca, "127.0.0.1", false,
         "Conexão segura recusada: o servidor " + claro + " não oferece TLS, e a Conexão segura está em \"Exigir\"",
         semTlsDica},
        {"exigir, sem CA, sem TLS", semTls, ModoTls::Exigir, "", "127.0.0.1", false,
         "Conexão segura recusada: o servidor " + claro + " não oferece TLS, e a Conexão segura está em \"Exigir\"",
         semTlsDica},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TZConnection conexao;
        conexao.dados = {{c.host, c.servidor.Porta(), "", Servidor().usuario}, Servidor().senha, {c.modo, c.arquivoCa}};
        try {
            conexao.Connect();
            EXPECT_EQ(c.erro, "") << "connected";
            EXPECT_EQ(!conexao.CifraTls().empty(), c.cifrada);
            EXPECT_EQ(CifraNoServidor(conexao), conexao.CifraTls());
        } catch (const Erro& e) {
            const MensagemDeErro m = MensagemDoErro(e, c.host, c.servidor.Porta(), kCamposDaConexao);
            EXPECT_EQ(m.texto, c.erro);
            EXPECT_EQ(m.dica, c.dica);
            // A refused connection is the settings' fault: a period ends with it, as with a wrong password.
            EXPECT_EQ(e.Tipo(), TipoErro::Conexao);
            EXPECT_FALSE(conexao.Connected());
        }
    }
}

// The window: "Conexão segura" chosen in its dialog reaches every connection it opens (the day's,
// the extra ones of a large day's details and correction, the period window's): all in clear under
// "Não", all encrypted under "Exigir", for an account that the server lets in over TLS only.
TEST(ConexaoSegura, JanelaUsaAMesmaEmCadaConexaoQueAbre) {
    SetDecimalSeparator(',');
    const CertificadosDeTeste certificados;
    ServidorProprio servidor(certificados.DoServidor());
    {
        BancoDeTeste modelo;
        modelo.CriarTabelas();
        FonteEmMemoria tabelas;
        CarregarDiaEmPartes(tabelas);
        CarregarTabelas(modelo, tabelas);
        servidor.CopiarBanco(modelo, "pdv");
    }
    CriarContaCifrada(servidor, "pdv");
    Sessao raiz = servidor.Raiz("pdv");
    TForm1 j;
    CaixasVistas caixas;
    ConectarProprio(j, servidor, "pdv");
    j.edtNumero->setText(kSerieEmPartes);

    std::optional<SegurancaDaConexao> resposta;
    std::vector<SegurancaDaConexao> perguntas;
    const EscolhaDeSeguranca anterior = TrocarEscolhaDeSeguranca([&](const SegurancaDaConexao& atual) {
        perguntas.push_back(atual);
        return resposta;
    });
    // "Filtrar", "Detalhes…" and "Corrigir" of a day of several parts, which read it on connections
    // of their own too, then the period window's list of printers and its check on worker threads:
    // the connections the server took meanwhile.
    const auto tudo = [&] {
        const Contas antes = ContasDoServidor(raiz);
        caixas.Limpar();
        j.Button1->click();
        EXPECT_TRUE(caixas.Todas().empty()) << Juntar(caixas.Textos());
        EXPECT_NE(j.edtLiquido->text(), "");
        EXPECT_EQ(CifraNoServidor(j.ZConnection1), j.ZConnection1.CifraTls());
        j.btnDetalhes->click();
        EXPECT_TRUE(caixas.Todas().empty()) << Juntar(caixas.Textos());
        j.Button2->click();
        EXPECT_TRUE(caixas.Erros().empty()) << Juntar(caixas.Textos());
        j.btnPeriodo->click();
        auto* periodo = j.findChild<JanelaPeriodo*>();
        EXPECT_NE(periodo, nullptr);
        if (!periodo) return Contas{};
        QSignalSpy lista(periodo, &JanelaPeriodo::impressorasAtualizadas);
        periodo->AtualizarImpressoras();
        EXPECT_TRUE(lista.wait(30000));
        QSignalSpy fim(periodo, &JanelaPeriodo::verificacaoTerminada);
        periodo->btnVerificar->click();
        EXPECT_TRUE(fim.wait(60000));
        EXPECT_EQ(periodo->lblErro->text(), "");
        EXPECT_GT(periodo->Modelo().rowCount(), 0);
        const Contas depois = ContasDoServidor(raiz);
        return Contas{depois.conexoes - antes.conexoes, depois.cifradas - antes.cifradas};
    };

    resposta = SegurancaDaConexao{ModoTls::Nao, ""};
    j.btnSeguranca->click();
    EXPECT_EQ(j.btnSeguranca->text(), QString::fromUtf8("TLS: Não…"));
    const Contas emClaro = tudo();
    // Filtrar before and after the correction, two extra connections each for the details, the
    // plan and the writes, one for the period window's list and two for its check.
    EXPECT_GE(emClaro.conexoes, 11);
    EXPECT_EQ(emClaro.cifradas, 0);
    EXPECT_EQ(raiz.Linhas("SELECT valUn FROM itens WHERE idItem = 2978"), (std::vector<std::string>{"1.5000"}));

    // Without TLS the account that follows is refused: what it does is encrypted or it fails.
    j.edtUsuarioDestino->setText("cifrado");
    j.edtSenhaDestino->setText("so-com-tls");
    caixas.Limpar();
    j.Button1->click();
    ASSERT_EQ(caixas.Erros().size(), 1u) << Juntar(caixas.Textos());
    EXPECT_TRUE(caixas.Erros()[0].startsWith("SQL Error: Access denied for user 'cifrado'")) << Juntar(caixas.Erros());

    // Cancelled, the dialog changes nothing.
    resposta.reset();
    j.btnSeguranca->click();
    EXPECT_EQ(j.Seguranca(), (SegurancaDaConexao{ModoTls::Nao, ""}));

    resposta = SegurancaDaConexao{ModoTls::Exigir, certificados.Ca()};
    j.btnSeguranca->click();
    ASSERT_EQ(perguntas.size(), 3u);
    EXPECT_EQ(perguntas[0], SegurancaDaConexao());
    EXPECT_EQ(perguntas[2], (SegurancaDaConexao{ModoTls::Nao, ""}));
    EXPECT_EQ(j.btnSeguranca->text(), QString::fromUtf8("TLS: Exigir…"));
    EXPECT_EQ(j.DadosDosCampos().seguranca, *resposta);
    // The day is corrected by now: "Corrigir" reads it in parts and says "Dados Ok".
    const Contas cifradas = tudo();
    EXPECT_NE(j.ZConnection1.CifraTls(), "");
    EXPECT_EQ(caixas.Mensagens(), QStringList({"Dados Ok"}));
    EXPECT_GE(cifradas.conexoes, 9);
    EXPECT_EQ(cifradas.cifradas, cifradas.conexoes);
    TrocarEscolhaDeSeguranca(anterior);
}

// The command line's --tls and --tls-ca reach its connections: the period's several, encrypted for an
// account that the server lets in over TLS only or both in clear under "nao", and each refusal in
// the window's words.
TEST(ConexaoSegura, LinhaDeComando) {
    const CertificadosDeTeste certificados;
    ServidorProprio servidor(certificados.DoServidor());
    servidor.CriarBanco("pdv");
    servidor.Raiz("pdv").Executar(kMovimento);
    CriarContaCifrada(servidor, "pdv");
    Sessao raiz = servidor.Raiz();
    const std::string porta = std::to_string(servidor.Porta());
    const std::vector<std::string> conexao{"--host", "127.0.0.1", "--porta", porta, "--banco", "pdv"};
    const Ambiente senha{{"VERIFICAECF_SENHA", "so-com-tls"}};
    const std::string servidorTexto = "127.0.0.1:" + porta;
    const struct {
        const char* nome;
        std::vector<std::string> tls;
        int status;
        std::string erro;
        bool emClaro = false;  // as the tests' account, which the server lets in without TLS
    } casos[] = {
        {"exigir com a CA", {"--tls", "exigir", "--tls-ca", certificados.Ca()}, 1, ""},
        {"se houver", {"--tls", "se-houver"}, 1, ""},
        {"o padrao, se houver", {}, 1, ""},
        {"exigir sem CA",
         {"--tls", "exigir"},
         2,
         "Conexão segura recusada: o certificado do servidor " + servidorTexto +
             " não foi confirmado por nenhuma autoridade certificadora do sistema (self-signed certificate in "
             "certificate chain)\nInforme em Conexão segura o arquivo da CA que assinou o certificado do servidor; "
             "peça-o ao administrador do banco de dados.\n"},
        {"exigir com outra CA",
         {"--tls", "exigir", "--tls-ca", certificados.OutraCa()},
         2,
         "Conexão segura recusada: o certificado do servidor " + servidorTexto + " não foi confirmado pela CA de " +
             certificados.OutraCa() +
             " (self-signed certificate in certificate chain)\nConfira com o administrador do banco de dados se esse "
             "arquivo é o certificado da CA que assinou o do servidor.\n"},
        {"nao", {"--tls", "nao"}, 2, ""},
        {"nao, em claro", {"--tls", "nao"}, 1, "", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        std::vector<std::string> args{"periodo", "--de", "2017-01-12", "--ate", "2017-01-13"};
        args.insert(args.end(), conexao.begin(), conexao.end());
        args.insert(args.end(), c.tls.begin(), c.tls.end());
        args.insert(args.end(), {"--usuario", c.emClaro ? Servidor().usuario : "cifrado"});
        const Contas antes = ContasDoServidor(raiz);
        const Execucao e =
            RodarPrograma(VERIFICAECF_CLI, args, c.emClaro ? Ambiente{{"VERIFICAECF_SENHA", Servidor().senha}} : senha);
        const Contas depois = ContasDoServidor(raiz);
        EXPECT_EQ(e.status, c.status) << e.err;
        if (std::string(c.nome) == "nao") {
            EXPECT_EQ(e.err.rfind("SQL Error: Access denied for user 'cifrado'", 0), 0u) << e.err;
        } else {
            EXPECT_EQ(e.err, c.erro);
        }
        if (c.status == 1) {
            // The period's connections, all encrypted or all in clear.
            const long conexoes = depois.conexoes - antes.conexoes;
            EXPECT_GE(conexoes, 2);
            EXPECT_EQ(depois.cifradas - antes.cifradas, c.emClaro ? 0 : conexoes);
            EXPECT_NE(e.out.find("BE01"), std::string::npos) << e.out;
        }
    }
}

}  // namespace
