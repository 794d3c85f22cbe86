#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Textos.h"

// Where the point-of-sale database is and who signs in, without the password: what a record of a
// correction keeps of where it was written. The defaults are those of the point of sale's own server.
struct Destino {
    std::string host = "localhost";
    int porta = 3306;
    std::string banco = "quiralo_s";
    std::string usuario = "root";
};

// Whether the connection is encrypted (TLS) and the server's certificate checked.
enum class ModoTls {
    // TLS or no connection: the certificate verified against the CA file (else against the
    // system's authorities) and its name against the host.
    Exigir,
    // TLS when the server offers it; the certificate checked against the CA file only when one is given.
    SeHouver,
    // Never TLS.
    Nao,
};

// The command line's names of the modes (the window's are NomeDoModoTls).
inline const char* OpcaoDoModoTls(ModoTls m) {
    return m == ModoTls::Exigir ? "exigir" : m == ModoTls::SeHouver ? "se-houver" : "nao";
}
// The mode of a command line's (or a kept setting's) name; nothing for any other text.
inline std::optional<ModoTls> ModoTlsDaOpcao(std::string_view nome) {
    for (ModoTls m : {ModoTls::Exigir, ModoTls::SeHouver, ModoTls::Nao})
        if (nome == OpcaoDoModoTls(m)) return m;
    return std::nullopt;
}

struct SegurancaDaConexao {
    ModoTls modo = ModoTls::SeHouver;
    // The file of the certificate authority (PEM) that signed the server's certificate; "" for none.
    std::string arquivoCa;
    // TLS or no connection.
    bool TlsObrigatorio() const { return modo == ModoTls::Exigir; }
    bool operator==(const SegurancaDaConexao&) const = default;
};

// The settings a connection is made with. The password is never logged, shown nor written down:
// messages, reports and records take the Destino alone.
struct DadosDeConexao {
    Destino destino;
    std::string senha;
    SegurancaDaConexao seguranca;
};

// The port typed in the window as a 32-bit integer (LerInteiro32); any other text, and 0, give the
// default port.
inline int PortaDoTexto(std::string_view texto) {
    int porta = 0;
    return LerInteiro32(texto, porta) && porta != 0 ? porta : Destino().porta;
}
