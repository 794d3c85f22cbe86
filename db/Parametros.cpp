/*
 * Copies a query text one character at a time, replacing each ":name" outside quotes with "?" and
 * collecting the names in the same order, repeats included: "a = :x OR b = :x" gives "a = ? OR b =
 * ?" and the names x, x.
 */
#include "Parametros.h"

namespace {

bool LetraDeNome(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

TextoComParametros AnalisarParametros(std::string_view t) {
    TextoComParametros r;
    r.sql.reserve(t.size());
    char aspas = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (aspas) {
            r.sql += c;
            // A backslash takes the next character with it, so \' does not end the constant;
            // between backticks it is an ordinary character.
            if (c == '\\' && aspas != '`' && i + 1 < t.size()) {
                r.sql += t[++i];
            } else if (c == aspas) {
                // A doubled quote stays inside the constant.
                if (i + 1 < t.size() && t[i + 1] == aspas) r.sql += t[++i];
                else aspas = 0;
            }
            continue;
        }
        if (c == '\'' || c == '"' || c == '`') {
            aspas = c;
            r.sql += c;
        } else if (c == ':' && i + 1 < t.size() && LetraDeNome(t[i + 1]) && (i == 0 || t[i - 1] != ':')) {
            std::size_t fim = i + 1;
            while (fim < t.size() && LetraDeNome(t[fim])) ++fim;
            r.nomes.emplace_back(t.substr(i + 1, fim - i - 1));
            r.sql += '?';
            i = fim - 1;
        } else {
            r.sql += c;
        }
    }
    return r;
}
