// NumeroParaTexto of any double bit pattern is the text built from the double's 15 significant
// digits, and TextoParaNumero reads it back to the double rounded to 15 significant digits.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <cstdlib>
#include <string>

#include "Erro.h"
#include "Referencias.h"
#include "Separador.h"
#include "Textos.h"

namespace {

void Verificar(double v, char separador) {
    const std::string texto = NumeroParaTexto(v);
    const std::string esperado = ref::TextoDoNumero(v, separador);
    if (texto != esperado) ref::Quebrou("text of " + ref::Hexa(v) + " is [" + texto + "], not [" + esperado + "]");

    long double lido;
    try {
        lido = TextoParaNumero(texto);
    } catch (const Erro& e) {
        if (std::isfinite(v)) ref::Quebrou("[" + texto + "] does not read back: " + e.what());
        return;
    }
    if (!std::isfinite(v)) ref::Quebrou("[" + texto + "] reads back");

    // The double nearest to the 15-digit decimal, by the C library; beyond the double range the
    // reading still fits the extended format and only its rounding to double overflows.
    double r15 = 0;
    std::string c = texto;
    for (char& ch : c)
        if (ch == separador) ch = '.';
    const auto [fim, erro] = std::from_chars(c.data(), c.data() + c.size(), r15);
    const double devolvido = static_cast<double>(lido);
    if (erro == std::errc::result_out_of_range && std::fabs(v) > 1) {
        if (!std::isinf(devolvido)) ref::Quebrou("[" + texto + "] beyond the double range came back finite");
        return;
    }
    if (erro != std::errc() || fim != c.data() + c.size()) ref::Quebrou("reference cannot read [" + c + "]");
    // The reading rounds once to extended and the caller once to double, so the double can be the
    // neighbour of the nearest one; one multiplication or division by an exact power (at most 15
    // digits scaled by at most 10^27) is exactly the correctly rounded extended value.
    const bool vizinho = devolvido == r15 || devolvido == std::nextafter(r15, 0.0) ||
                         devolvido == std::nextafter(r15, r15 > 0 ? INFINITY : -INFINITY);
    if (!vizinho) ref::Quebrou("[" + texto + "] read back as " + ref::Hexa(devolvido) + ", not near " + ref::Hexa(r15));
    const ref::Digitos g = ref::Digitos15(std::fabs(v));
    const long long escala = g.E - static_cast<long long>(g.d.size());
    if (v != 0 && escala >= -27 && escala <= 27) {
        const auto exato = static_cast<double>(ref::LerComoC(texto, separador));
        if (!ref::MesmosBits(std::fabs(devolvido), std::fabs(exato)))
            ref::Quebrou("[" + texto + "] read back as " + ref::Hexa(devolvido) + ", not " + ref::Hexa(exato));
    }
    if (v != 0 && std::signbit(devolvido) != std::signbit(v)) ref::Quebrou("sign lost in [" + texto + "]");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    if (tamanho < 9) return 0;
    const char separador = (dados[8] & 1) ? '.' : ',';
    SetDecimalSeparator(separador);
    double v;
    std::memcpy(&v, dados, sizeof v);
    Verificar(v, separador);
    // Also the nearest double to a decimal of up to 17 digits, where 15-digit cuts meet halves.
    if (tamanho >= 10) {
        std::int64_t n;
        std::memcpy(&n, dados, sizeof n);
        const std::string decimal = std::to_string(n % 100000000000000000) + "e" + std::to_string(dados[9] % 64 - 32);
        Verificar(std::strtod(decimal.c_str(), nullptr), separador);
    }
    return 0;
}
