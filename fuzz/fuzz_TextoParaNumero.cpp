// TextoParaNumero never crashes, accepts exactly the texts of its grammar whose value stays
// inside the extended format, rejects every other with its one message, and reads short texts
// to the correctly rounded extended value.

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Erro.h"
#include "Referencias.h"
#include "Separador.h"
#include "Textos.h"

namespace {

// The grammar, step by step: blanks, a sign, digits with one optional separator and more digits
// (at least one of the two), an optional exponent whose digits are taken while it is below 500,
// blanks, end.
struct Leitura {
    bool gramatica = false;
    bool negativo = false;
    std::string digitos;  // every digit of the number, integer and decimal, in order
    long long decimais = 0;
    long long expoente = 0;
};

Leitura Analisar(std::string_view t, char separador) {
    Leitura r;
    std::size_t i = 0;
    auto digito = [&](std::size_t k) { return k < t.size() && t[k] >= '0' && t[k] <= '9'; };
    while (i < t.size() && t[i] == ' ') ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) r.negativo = t[i++] == '-';
    const std::size_t comeco = i;
    while (digito(i)) r.digitos += t[i++];
    if (i < t.size() && t[i] == separador) {
        ++i;
        while (digito(i)) {
            r.digitos += t[i++];
            ++r.decimais;
        }
    }
    if (i == comeco) return r;
    if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
        ++i;
        bool menos = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) menos = t[i++] == '-';
        while (digito(i) && r.expoente < 500) r.expoente = r.expoente * 10 + (t[i++] - '0');
        if (menos) r.expoente = -r.expoente;
    }
    while (i < t.size() && t[i] == ' ') ++i;
    r.gramatica = i == t.size();
    return r;
}

// log10 of the value (without sign) from its digits and scale; -inf for zero.
double Log10(const Leitura& l, long long escala) {
    const std::size_t primeiro = l.digitos.find_first_not_of('0');
    if (primeiro == std::string::npos) return -INFINITY;
    const std::string significativos = l.digitos.substr(primeiro);
    const double cabeca = std::strtod(("0." + significativos.substr(0, 17)).c_str(), nullptr);
    return std::log10(cabeca) + static_cast<double>(significativos.size()) + static_cast<double>(escala);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    if (tamanho == 0) return 0;
    const char separador = (dados[0] & 1) ? '.' : ',';
    SetDecimalSeparator(separador);
    const std::string texto(reinterpret_cast<const char*>(dados) + 1, tamanho - 1);

    const Leitura l = Analisar(texto, separador);
    const long long escala = l.expoente - l.decimais;
    // The last power of ten the format holds is 10^4932; a scale of 5120 or more needs a factor beyond it.
    const auto maximo = static_cast<double>(std::log10(LDBL_MAX));
    const double lg = Log10(l, escala);
    const double lgInteiro = Log10(l, 0);
    enum { Aceita, Recusa, Fronteira } esperado;
    if (!l.gramatica || escala >= 5120 || escala <= -5120) {
        esperado = Recusa;
    } else if (std::fabs(lgInteiro - maximo) < 1e-9 || (escala > 0 && std::fabs(lg - maximo) < 1e-9)) {
        esperado = Fronteira;
    } else {
        esperado = (lgInteiro > maximo || (escala > 0 && lg > maximo)) ? Recusa : Aceita;
    }

    long double x = 0;
    bool aceitou = true;
    try {
        x = TextoParaNumero(texto);
    } catch (const Erro& e) {
        aceitou = false;
        // what() is a C string: a NUL in the text ends it there.
        const std::string mensagem = "'" + texto + "' is not a valid floating point value";
        if (e.what() != mensagem.substr(0, mensagem.find('\0')))
            ref::Quebrou(std::string("wrong message: ") + e.what());
    }
    if (esperado != Fronteira && aceitou != (esperado == Aceita))
        ref::Quebrou("accepted " + std::to_string(aceitou) + " but the grammar says " +
                     std::to_string(esperado == Aceita) + " for [" + texto + "]");
    if (!aceitou) return 0;
    if (!std::isfinite(x)) ref::Quebrou("a non-finite value was accepted for [" + texto + "]");
    if (std::signbit(x) != l.negativo) ref::Quebrou("wrong sign for [" + texto + "]");

    // An integer below 2^64 is exact in extended and 10^k exact up to k = 27: one rounding, the
    // correctly rounded value, which the C library's reading gives too.
    const std::size_t primeiro = l.digitos.find_first_not_of('0');
    const std::string inteiro = primeiro == std::string::npos ? "0" : l.digitos.substr(primeiro);
    const bool cabe = inteiro.size() < 20 || (inteiro.size() == 20 && inteiro <= "18446744073709551615");
    if (cabe && escala >= -27 && escala <= 27) {
        const std::string c = std::string(l.negativo ? "-" : "") + inteiro + "e" + std::to_string(escala);
        const long double esperadoValor = std::strtold(c.c_str(), nullptr);
        if (std::memcmp(&x, &esperadoValor, 10) != 0) ref::Quebrou("wrong value for [" + texto + "]");
    }
    return 0;
}
