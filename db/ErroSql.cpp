#include "ErroSql.h"

#include <regex>

namespace {

CausaDoErro CausaDoCodigo(unsigned codigo) {
    switch (codigo) {
        case 2002:  // no socket or server at the address
        case 2003:  // nothing answers on the port, or the connect timeout ran out
            return CausaDoErro::SemResposta;
        case 2005: return CausaDoErro::HostDesconhecido;
        case 1045: return CausaDoErro::Credenciais;
        case 1044: return CausaDoErro::SemAcessoAoBanco;
        case 1049: return CausaDoErro::BancoInexistente;
        case 1142:  // on a table
        case 1143:  // on a column
        case 1227:  // on the server: a global privilege
            return CausaDoErro::SemPrivilegio;
        case 1040:  // too many connections on the server
        case 1203:  // the account's connections at once
        case 1226:  // one of the account's own limits
            return CausaDoErro::LimiteDeConexoes;
        case 1053:  // server shutting down
        case 1927:  // connection killed
        case 2006:  // server gone away
        case 2013:  // connection lost during a query
        case 4031:  // disconnected for inactivity
            return CausaDoErro::ConexaoPerdida;
        case 1146:  // no such table
        case 1054:  // no such column
            return CausaDoErro::EsquemaDiferente;
        default: return CausaDoErro::Nenhuma;
    }
}

// A privilege refused and a missing table or column are the server's answers to a query; every
// other cause ends the connection or keeps it from being made.
TipoErro TipoDoCodigo(unsigned codigo) {
    const CausaDoErro causa = CausaDoCodigo(codigo);
    if (causa != CausaDoErro::Nenhuma && causa != CausaDoErro::SemPrivilegio && causa != CausaDoErro::EsquemaDiferente)
        return TipoErro::Conexao;
    // The client library's own numbers (2000 to 2999) are all about reaching the server.
    return codigo >= 2000 && codigo < 3000 ? TipoErro::Conexao : TipoErro::Sql;
}

// `s` between two `aspa`s, each one inside it doubled.
std::string Citado(const std::string& s, char aspa) {
    std::string r(1, aspa);
    for (char c : s) {
        if (c == aspa) r += aspa;
        r += c;
    }
    return r + aspa;
}
// A name as a quoted SQL string, and as a quoted identifier.
std::string Texto(const std::string& s) { return Citado(s, '\''); }
std::string Nome(const std::string& s) { return Citado(s, '`'); }

// 'user'@'host' from CURRENT_USER()'s user@host, split at its last "@".
std::string ContaDoServidor(const std::string& usuarioArroba) {
    const std::size_t arroba = usuarioArroba.rfind('@');
    if (arroba == std::string::npos) return Texto(usuarioArroba);
    return Texto(usuarioArroba.substr(0, arroba)) + "@" + Texto(usuarioArroba.substr(arroba + 1));
}

// A name as the server's text writes it: `x` (its backticks doubled inside) or 'x'.
std::string SemAspas(const std::string& s) {
    if (s.size() >= 2 && s.front() == '`' && s.back() == '`')
        return std::regex_replace(s.substr(1, s.size() - 2), std::regex("``"), "`");
    if (s.size() >= 2 && s.front() == '\'' && s.back() == '\'') return s.substr(1, s.size() - 2);
    return s;
}

// What each of the privileges the program uses lets an account do, for the technician.
std::string ParaQue(const std::string& privilegio) {
    if (privilegio == "SELECT") return " (ler)";
    if (privilegio == "UPDATE") return " (alterar)";
    return "";
}

}  // namespace

bool FaltaDePermissao(unsigned codigo) {
    const CausaDoErro c = CausaDoCodigo(codigo);
    return c == CausaDoErro::SemAcessoAoBanco || c == CausaDoErro::SemPrivilegio;
}

void FalhaSql(unsigned codigo, const std::string& texto) {
    throw Erro(kSqlError + texto, TipoDoCodigo(codigo), codigo, {}, CausaDoCodigo(codigo));
}

void FalhaSql(TipoErro tipo, const std::string& texto) { throw Erro(kSqlError + texto, tipo); }

void FalhaDePermissao(unsigned codigo, const std::string& texto, const std::string& conta, const Destino& destino) {
    static const std::regex kTabela(R"(^(.+) command denied to user '(.*)'@'[^']*' for table )"
                                    R"((?:(`(?:[^`]|``)*`)\.)?(`(?:[^`]|``)*`|'[^']*')$)");
    static const std::regex kColuna(R"(^(.+) command denied to user '(.*)'@'[^']*' for column )"
                                    R"(('[^']*'|`(?:[^`]|``)*`) in table ('[^']*'|`(?:[^`]|``)*`)$)");
    static const std::regex kBanco(R"(^Access denied for user '(.*)'@'([^']*)' to database ('[^']*'|`(?:[^`]|``)*`)$)");
    static const std::regex kGlobal(
        R"(^Access denied; you need \(at least one of\) the (.+) privilege\(s\) for this operation$)");
    const TipoErro tipo = TipoDoCodigo(codigo);
    const CausaDoErro causa = CausaDoCodigo(codigo);
    const std::string& banco = destino.banco;
    // The account named by the server's text is the user and the client's address; a GRANT is for
    // the account the server matched, which CURRENT_USER() names.
    const auto quem = [&](const std::string& usuario) {
        return conta.empty() ? Texto(usuario) + "@'%'" : ContaDoServidor(conta);
    };
    std::smatch m;
    if (std::regex_match(texto, m, kTabela)) {
        const std::string privilegio = m[1], tabela = SemAspas(m[4]);
        const std::string noBanco = m[3].matched ? SemAspas(m[3]) : banco;
        throw Erro("Sem permissão: o usuário " + quem(m[2]) + " não tem o privilégio " + privilegio +
                       ParaQue(privilegio) + " na tabela " + tabela + " do banco " + noBanco,
                   tipo, codigo, {}, causa,
                   {.pedido =
                        "GRANT " + privilegio + " ON " + Nome(noBanco) + "." + Nome(tabela) + " TO " + quem(m[2])});
    }
    if (std::regex_match(texto, m, kColuna)) {
        const std::string privilegio = m[1], coluna = SemAspas(m[3]), tabela = SemAspas(m[4]);
        throw Erro("Sem permissão: o usuário " + quem(m[2]) + " não tem o privilégio " + privilegio +
                       ParaQue(privilegio) + " na coluna " + coluna + " da tabela " + tabela + " do banco " + banco,
                   tipo, codigo, {}, causa,
                   {.pedido = "GRANT " + privilegio + " (" + Nome(coluna) + ") ON " + Nome(banco) + "." + Nome(tabela) +
                              " TO " + quem(m[2])});
    }
    if (std::regex_match(texto, m, kBanco)) {
        // At sign-in the server names the account it matched.
        const std::string contaDoTexto = Texto(m[1]) + "@" + Texto(m[2]), outro = SemAspas(m[3]);
        throw Erro("Sem permissão: o usuário " + contaDoTexto + " não tem acesso ao banco " + outro, tipo, codigo, {},
                   causa,
                   {.pedido = "GRANT SELECT ON " + Nome(outro) + ".* TO " + contaDoTexto +
                              " (e, para corrigir, GRANT UPDATE ON " + Nome(outro) + ".`itens` TO " + contaDoTexto +
                              ")"});
    }
    const std::string usuario = quem(destino.usuario);
    if (std::regex_match(texto, m, kGlobal)) {
        const std::string lista = m[1];
        const std::string primeiro = lista.substr(0, lista.find(','));
        const bool varios = lista.find(',') != std::string::npos;
        throw Erro("Sem permissão: o usuário " + usuario + " não tem o privilégio " +
                       std::regex_replace(lista, std::regex(", "), " ou ") + " que esta operação pede",
                   tipo, codigo, {}, causa,
                   {.pedido = "GRANT " + primeiro + " ON *.* TO " + usuario +
                              (varios ? " (basta um destes: " + lista + ")" : "")});
    }
    throw Erro("Sem permissão: o usuário " + usuario +
                   " não tem um privilégio que esta operação pede (o servidor disse: " + texto + ")",
               tipo, codigo, "Peça ao administrador do banco de dados o privilégio que o servidor diz faltar.", causa);
}

void FalhaDeTls(unsigned codigo, const std::string& texto, const Destino& destino,
                const SegurancaDaConexao& seguranca) {
    const std::string porque = texto.rfind("TLS/SSL error: ", 0) == 0 ? texto.substr(15) : texto;
    const CausaDoErro causa = [&] {
        if (texto.find("SSL is required, but the server does not support it") != std::string::npos)
            return CausaDoErro::TlsNaoOferecido;
        // The library's words when the certificate is good but names another host.
        if (texto.find("Validation of SSL server certificate failed") != std::string::npos)
            return CausaDoErro::CertificadoDeOutroNome;
        // OpenSSL's reasons for a certificate it did not verify all name it; any other is the handshake's.
        if (porque.find("certificate") == std::string::npos) return CausaDoErro::TlsFalhou;
        return seguranca.arquivoCa.empty() ? CausaDoErro::CertificadoSemAutoridade : CausaDoErro::CertificadoSemACa;
    }();
    throw Erro(kSqlError + texto, TipoErro::Conexao, codigo, {}, causa,
               {.host = destino.host, .porta = destino.porta, .motivo = porque, .arquivo = seguranca.arquivoCa});
}

void FalhaDeTls(CausaDoErro causa, const std::string& texto, const Destino& destino,
                const SegurancaDaConexao& seguranca) {
    throw Erro(kSqlError + texto, TipoErro::Conexao, 0, {}, causa,
               {.host = destino.host, .porta = destino.porta, .arquivo = seguranca.arquivoCa});
}
