#pragma once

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

// The settings a connection is made with. The password is never logged, shown nor written down:
// messages, reports and records take the Destino alone.
struct DadosDeConexao {
    Destino destino;
    std::string senha;
};

// The port typed in the window as a 32-bit integer (LerInteiro32); any other text, and 0, give the
// default port.
inline int PortaDoTexto(std::string_view texto) {
    int porta = 0;
    return LerInteiro32(texto, porta) && porta != 0 ? porta : Destino().porta;
}
