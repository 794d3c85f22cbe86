// MoedaParaTexto of any count: the text alone gives the count back (read here digit by digit),
// and it is the one canonical text of that count: no leading zero, no trailing decimal zero,
// no "-0", at most four decimals.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Currency.h"
#include "Referencias.h"
#include "Separador.h"
#include "Textos.h"

namespace {

bool Digito(char c) { return c >= '0' && c <= '9'; }

// The count a money text stands for, or false when the text is not in canonical form.
bool LerDinheiro(const std::string& t, char separador, __int128& contagem) {
    std::size_t i = 0;
    const bool negativo = i < t.size() && t[i] == '-';
    if (negativo) ++i;
    const std::size_t inicioInteiro = i;
    while (i < t.size() && Digito(t[i])) ++i;
    const std::string inteiro = t.substr(inicioInteiro, i - inicioInteiro);
    if (inteiro.empty() || (inteiro.size() > 1 && inteiro[0] == '0')) return false;
    std::string decimais;
    if (i < t.size()) {
        if (t[i] != separador) return false;
        decimais = t.substr(i + 1);
        if (decimais.empty() || decimais.size() > 4 || decimais.back() == '0') return false;
        for (char c : decimais)
            if (!Digito(c)) return false;
    }
    if (inteiro.size() > 15) return false;
    __int128 n = 0;
    for (char c : inteiro) n = n * 10 + (c - '0');
    for (std::size_t k = 0; k < 4; ++k) n = n * 10 + (k < decimais.size() ? decimais[k] - '0' : 0);
    if (n == 0 && (negativo || !decimais.empty())) return false;
    contagem = negativo ? -n : n;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    if (tamanho < 9) return 0;
    std::int64_t contagem;
    std::memcpy(&contagem, dados, sizeof contagem);
    // Any one-byte separator but a digit and "-", which would make texts ambiguous.
    char separador = static_cast<char>(dados[8]);
    if (Digito(separador) || separador == '-') separador = ',';
    SetDecimalSeparator(separador);

    const std::string texto = MoedaParaTexto(Currency::FromCount(contagem));
    __int128 lida = 0;
    if (!LerDinheiro(texto, separador, lida)) ref::Quebrou("[" + texto + "] is not a canonical money text");
    if (lida != contagem) ref::Quebrou("[" + texto + "] stands for another count than " + std::to_string(contagem));
    return 0;
}
