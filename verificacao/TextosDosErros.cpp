#include "TextosDosErros.h"

namespace {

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
            return "O servidor " + endereco + " não aceita agora mais conexões ou consultas deste usuário: a conta "
                   "ou o servidor chegou ao seu limite (a mensagem diz qual). Feche outros programas e janelas "
                   "conectados com o mesmo usuário, ou peça ao administrador do banco um limite maior.";
        case CausaDoErro::ConexaoPerdida:
            return "A conexão com o servidor " + endereco +
                   " foi perdida. Confira a rede e se o servidor está ligado, e tente de novo.";
        case CausaDoErro::SemPrivilegio:
        case CausaDoErro::EsquemaDiferente: break;
    }
    return "";
}

}  // namespace

std::string DicaDoErro(const Erro& erro, const std::string& host, int porta, const NomesDosCampos& campos) {
    if (!erro.Dica().empty()) return erro.Dica();
    switch (erro.Tipo()) {
        case TipoErro::Conexao:
        case TipoErro::Incerto: return DicaDeConexao(erro, host, porta, campos);
        case TipoErro::Sql:
            if (erro.Causa() == CausaDoErro::EsquemaDiferente)
                return "Falta uma tabela ou coluna: esse banco de dados não é um banco de ponto de venda da versão "
                       "esperada. Confira " + campos.banco + ".";
            return "";
        case TipoErro::Dados:
        case TipoErro::LinhasOcupadas: break;
    }
    return "";
}

MensagemDeErro MensagemDoErro(const Erro& erro, const std::string& host, int porta, const NomesDosCampos& campos) {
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
