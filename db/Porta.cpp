/*
 * Turns typed text into a 32-bit integer, and that integer into a port, with the port of a
 * default-built Destino standing in when the text is refused or gives 0.
 */
#include "Porta.h"

#include <cstdint>

#include "DadosDeConexao.h"

bool LerInteiro32(std::string_view t, int& valor) {
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    bool negativo = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negativo = t[i++] == '-';
    int base = 10;
    if (i < t.size() && t[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == t.size()) return false;
    std::uint64_t acumulado = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        int digito;
        if (c >= '0' && c <= '9') digito = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digito = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digito = c - 'A' + 10;
        else return false;
        acumulado = acumulado * static_cast<unsigned>(base) + static_cast<unsigned>(digito);
        // Testing after each digit keeps the running value under 2^36, so the 64-bit product
        // cannot wrap however long the text is.
        if (acumulado > 0xFFFFFFFFull) return false;
    }
    // Hexadecimal texts name the 32-bit pattern, so $FFFFFFFF is -1; decimal ones must fit.
    std::int64_t v;
    if (base == 16) {
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(acumulado));
    } else {
        v = static_cast<std::int64_t>(acumulado);
        if (v > (negativo ? 2147483648LL : 2147483647LL)) return false;
    }
    // A minus negates the signed pattern, so -$FFFFFFFF gives 1.
    valor = static_cast<int>(negativo ? -v : v);
    return true;
}

// The range is not checked here: "-5" comes back as -5, and Connect refuses it.
int PortaDoTexto(std::string_view texto) {
    int porta = 0;
    if (!LerInteiro32(texto, porta) || porta == 0) return Destino().porta;
    return porta;
}
