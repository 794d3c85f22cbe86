#include "Dicas.h"

namespace {

std::string DicaDeConexao(unsigned codigo, const std::string& host, int porta) {
    const std::string endereco = host + ":" + std::to_string(porta);
    switch (codigo) {
        case 0:
            // The layer's own connection errors carry no number; only the port range is the user's to mend.
            if (porta < 0 || porta > 65535)
                return "A Porta " + std::to_string(porta) + " não existe: informe um número de 1 a 65535.";
            return "";
        case 2002:  // no socket or server at the address
        case 2003:  // nothing answers on the port, or the connect timeout ran out
            return "Não foi possível conectar a " + endereco +
                   ". Confira Host Name e Porta e se o servidor está ligado.";
        case 2005:
            return "O computador \"" + host + "\" não foi encontrado na rede. Confira Host Name.";
        case 1045:
            return "O servidor recusou o usuário ou a senha. Confira Usuário e Senha.";
        case 1044:
            return "O usuário não tem permissão neste banco de dados. Confira Usuário e Data Base.";
        case 1049:
            return "Esse banco de dados não existe no servidor " + endereco + ". Confira Data Base.";
        case 1040:  // too many connections on the server
        case 1203:  // the account's connections at once
        case 1226:  // one of the account's own limits
            return "O servidor " + endereco + " não aceita agora mais conexões ou consultas deste usuário: a conta "
                   "ou o servidor chegou ao seu limite (a mensagem diz qual). Feche outros programas e janelas "
                   "conectados com o mesmo usuário, ou peça ao administrador do banco um limite maior.";
        case 1053:  // server shutting down
        case 1927:  // connection killed
        case 2006:  // server gone away
        case 2013:  // connection lost during a query
        case 4031:  // disconnected for inactivity
            return "A conexão com o servidor " + endereco +
                   " foi perdida. Confira a rede e se o servidor está ligado, e tente de novo.";
        default:
            return "";
    }
}

}  // namespace

bool FaltaDePermissao(unsigned codigo) {
    switch (codigo) {
        case 1044:  // on a database
        case 1142:  // on a table
        case 1143:  // on a column
        case 1227:  // on the server: a global privilege
            return true;
        default: return false;
    }
}

std::string DicaDoErro(const Erro& erro, const std::string& host, int porta) {
    if (!erro.Dica().empty()) return erro.Dica();
    switch (erro.Tipo()) {
        case TipoErro::Conexao:
        case TipoErro::Incerto:
            return DicaDeConexao(erro.Codigo(), host, porta);
        case TipoErro::Sql:
            if (erro.Codigo() == 1146 || erro.Codigo() == 1054)
                return "Falta uma tabela ou coluna: esse banco de dados não é um banco de ponto de venda da versão "
                       "esperada. Confira Data Base.";
            return "";
        case TipoErro::Dados:
            break;
    }
    return "";
}

MensagemDeErro MensagemDoErro(const Erro& erro, const std::string& host, int porta) {
    return {erro.Texto(), DicaDoErro(erro, host, porta)};
}

MensagemDeErro MensagemDaExcecao(std::exception_ptr excecao, const std::string& host, int porta) {
    try {
        std::rethrow_exception(excecao);
    } catch (const Erro& e) {
        return MensagemDoErro(e, host, porta);
    } catch (const std::exception& e) {
        return {e.what(), ""};
    }
}
