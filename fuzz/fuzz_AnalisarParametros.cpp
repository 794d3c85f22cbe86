// AnalisarParametros takes parameter names only outside quoted constants and identifiers, takes
// every one of them, and changes nothing else of the text. The check marks the quoted characters
// first, as the server's lexer sees them, then looks for names among the others.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Parametros.h"
#include "Referencias.h"

namespace {

bool LetraDeNome(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// True for every character of a '...', "..." or `...` (quotes included). Inside '...' and "..." a
// backslash takes the next character with it; in all three a doubled quote stays inside; a quote
// left open runs to the end of the text.
std::vector<bool> Citados(const std::string& t) {
    std::vector<bool> citado(t.size(), false);
    std::size_t i = 0;
    while (i < t.size()) {
        const char aspas = t[i];
        if (aspas != '\'' && aspas != '"' && aspas != '`') {
            ++i;
            continue;
        }
        std::size_t fim = i + 1;
        for (;;) {
            if (fim >= t.size()) break;
            if (aspas != '`' && t[fim] == '\\') {
                fim += 2;
            } else if (t[fim] == aspas && fim + 1 < t.size() && t[fim + 1] == aspas) {
                fim += 2;
            } else if (t[fim] == aspas) {
                break;
            } else {
                ++fim;
            }
        }
        const std::size_t ultimo = fim < t.size() ? fim : t.size() - 1;
        for (std::size_t k = i; k <= ultimo; ++k) citado[k] = true;
        i = ultimo + 1;
    }
    return citado;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string texto(reinterpret_cast<const char*>(dados), tamanho);
    const std::vector<bool> citado = Citados(texto);

    // A name: a colon outside quotes, not right after another colon, then name characters.
    std::vector<std::string> nomes;
    std::string sql;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const bool comecaNome = !citado[i] && texto[i] == ':' && i + 1 < texto.size() && LetraDeNome(texto[i + 1]) &&
                                (i == 0 || texto[i - 1] != ':');
        if (!comecaNome) {
            sql += texto[i];
            continue;
        }
        std::size_t fim = i + 1;
        while (fim < texto.size() && LetraDeNome(texto[fim])) ++fim;
        nomes.push_back(texto.substr(i + 1, fim - i - 1));
        sql += '?';
        i = fim - 1;
    }

    const TextoComParametros r = AnalisarParametros(texto);
    if (r.nomes != nomes) ref::Quebrou("names differ for [" + texto + "]");
    if (r.sql != sql) ref::Quebrou("text changed beyond its names: [" + r.sql + "] for [" + texto + "]");
    return 0;
}
