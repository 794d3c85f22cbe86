#include "TextosDosErros.h"

#include <optional>

namespace {

// A refused encrypted connection in the words of its cause, naming the settings as the program
// does; nothing for any other cause.
std::optional<MensagemDeErro> RecusaDeTls(const Erro& erro, const NomesDosCampos& c) {
    const FatosDoErro& f = erro.Fatos();
    const std::string servidor = f.host + ":" + std::to_string(f.porta);
    const std::string recusada = "Conexão segura recusada: ";
    const std::string certificado = recusada + "o certificado do servidor " + servidor;
    const std::string porque = " (" + f.motivo + ")";
    switch (erro.Causa()) {
        case CausaDoErro::TlsNaoOferecido:
            return MensagemDeErro{recusada + "o servidor " + servidor + " não oferece TLS, e a " + c.seguranca +
                                      " está em \"" + c.exigir + "\"",
                                  "Peça ao administrador do banco de dados que ative o TLS no servidor (ssl_cert e "
                                  "ssl_key); numa rede de confiança, \"" +
                                      c.seHouver + "\" conecta sem ele."};
        case CausaDoErro::CertificadoDeOutroNome:
            return MensagemDeErro{certificado + " não é para o nome \"" + f.host + "\" de " + c.host,
                                  "Use em " + c.host +
                                      " o nome ou o endereço que o certificado do servidor traz (o "
                                      "administrador do banco de dados sabe qual é)."};
        case CausaDoErro::CertificadoSemAutoridade:
            return MensagemDeErro{
                certificado + " não foi confirmado por nenhuma autoridade certificadora do sistema" + porque,
                "Informe em " + c.seguranca +
                    " o arquivo da CA que assinou o certificado do servidor; peça-o ao "
                    "administrador do banco de dados."};
        case CausaDoErro::CertificadoSemACa:
            return MensagemDeErro{certificado + " não foi confirmado pela CA de " + f.arquivo + porque,
                                  "Confira com o administrador do banco de dados se esse arquivo é o certificado da "
                                  "CA que assinou o do servidor."};
        case CausaDoErro::TlsFalhou:
            return MensagemDeErro{"A conexão segura com o servidor " + servidor + " falhou" + porque,
                                  "Confira com o administrador do banco de dados o TLS do servidor (a versão e as "
                                  "cifras que aceita)."};
        case CausaDoErro::ArquivoDaCaIlegivel:
            return MensagemDeErro{"O arquivo da CA \"" + f.arquivo + "\" não existe ou não pôde ser lido",
                                  "Confira o arquivo da CA em " + c.seguranca + "."};
        case CausaDoErro::ConexaoEmClaro:
            return MensagemDeErro{recusada + "a conexão com " + servidor + " não é cifrada",
                                  "Peça ao administrador do banco de dados que ative o TLS no servidor."};
        default: return std::nullopt;
    }
}

// The GRANT the database layer found an account to lack, as what to ask for; "" without one.
std::string DicaDoPedido(const Erro& erro, const NomesDosCampos& c) {
    const std::string& pedido = erro.Fatos().pedido;
    if (pedido.empty()) return "";
    // At sign-in, the database may be the wrong one rather than the account's privilege.
    if (erro.Causa() == CausaDoErro::SemAcessoAoBanco)
        return "Confira " + c.banco + ". Se o banco é esse, peça ao administrador do banco de dados: " + pedido;
    return "Peça ao administrador do banco de dados: " + pedido;
}

std::string DicaDeConexao(const Erro& erro, const std::string& host, int porta, const NomesDosCampos& c) {
    const std::string endereco = host + ":" + std::to_string(porta);
    switch (erro.Causa()) {
        case CausaDoErro::Nenhuma:
            // The layer's own connection errors carry no number; only the port range is the user's to mend.
            if (erro.Codigo() == 0 && (porta < 0 || porta > 65535))
                return "A " + c.porta + " " + std::to_string(porta) + " não existe: informe um número de 1 a 65535.";
            return "";
        case CausaDoErro::SemResposta:
            return "Não foi possível conectar a " + endereco + ". Confira " + c.host + " e " + c.porta +
                   " e se o servidor está ligado.";
        case CausaDoErro::HostDesconhecido:
            return "O computador \"" + host + "\" não foi encontrado na rede. Confira " + c.host + ".";
        case CausaDoErro::Credenciais:
            return "O servidor recusou o usuário ou a senha. Confira " + c.usuario + " e " + c.senha + ".";
        case CausaDoErro::SemAcessoAoBanco:
            return "O usuário não tem permissão neste banco de dados. Confira " + c.usuario + " e " + c.banco + ".";
        case CausaDoErro::BancoInexistente:
            return "Esse banco de dados não existe no servidor " + endereco + ". Confira " + c.banco + ".";
        case CausaDoErro::LimiteDeConexoes:
            return "O servidor " + endereco +
                   " não aceita agora mais conexões ou consultas deste usuário: a conta "
                   "ou o servidor chegou ao seu limite (a mensagem diz qual). Feche outros programas e janelas "
                   "conectados com o mesmo usuário, ou peça ao administrador do banco um limite maior.";
        case CausaDoErro::ConexaoPerdida:
            return "A conexão com o servidor " + endereco +
                   " foi perdida. Confira a rede e se o servidor está ligado, e tente de novo.";
        case CausaDoErro::SemPrivilegio:
        case CausaDoErro::EsquemaDiferente:
        // Worded with the error's facts before.
        case CausaDoErro::TlsNaoOferecido:
        case CausaDoErro::CertificadoDeOutroNome:
        case CausaDoErro::CertificadoSemAutoridade:
        case CausaDoErro::CertificadoSemACa:
        case CausaDoErro::TlsFalhou:
        case CausaDoErro::ArquivoDaCaIlegivel:
        case CausaDoErro::ConexaoEmClaro: break;
    }
    return "";
}

}  // namespace

std::string DicaDoErro(const Erro& erro, const std::string& host, int porta, const NomesDosCampos& campos) {
    if (!erro.Dica().empty()) return erro.Dica();
    if (const std::optional<MensagemDeErro> tls = RecusaDeTls(erro, campos)) return tls->dica;
    if (std::string pedido = DicaDoPedido(erro, campos); !pedido.empty()) return pedido;
    switch (erro.Tipo()) {
        case TipoErro::Conexao:
        case TipoErro::Incerto: return DicaDeConexao(erro, host, porta, campos);
        case TipoErro::Sql:
            if (erro.Causa() == CausaDoErro::EsquemaDiferente)
                return "Falta uma tabela ou coluna: esse banco de dados não é um banco de ponto de venda da versão "
                       "esperada. Confira " +
                       campos.banco + ".";
            return "";
        case TipoErro::Dados:
        case TipoErro::LinhasOcupadas: break;
    }
    return "";
}

MensagemDeErro MensagemDoErro(const Erro& erro, const std::string& host, int porta, const NomesDosCampos& campos) {
    if (std::optional<MensagemDeErro> tls = RecusaDeTls(erro, campos)) return *std::move(tls);
    return {erro.Texto(), DicaDoErro(erro, host, porta, campos)};
}

MensagemDeErro MensagemDaExcecao(std::exception_ptr excecao, const std::string& host, int porta,
                                 const NomesDosCampos& campos) {
    try {
        std::rethrow_exception(excecao);
    } catch (const Erro& e) {
        return MensagemDoErro(e, host, porta, campos);
    } catch (const std::exception& e) {
        return {e.what(), ""};
    }
}
