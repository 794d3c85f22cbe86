/*
 * Adds and subtracts money as overflow-checked integer counts, and converts it through extended.
 */
#include "Currency.h"

#include "Erro.h"
#include "Estendido.h"

Currency operator+(Currency a, Currency b) {
    std::int64_t soma;
    if (__builtin_add_overflow(a.Count(), b.Count(), &soma)) throw Erro(kInvalidOp);
    return Currency::FromCount(soma);
}

Currency operator-(Currency a, Currency b) {
    std::int64_t diferenca;
    if (__builtin_sub_overflow(a.Count(), b.Count(), &diferenca)) throw Erro(kInvalidOp);
    return Currency::FromCount(diferenca);
}

Currency NumeroParaMoeda(double d) { return NumeroParaMoeda(static_cast<long double>(d)); }

// 0.03125 scales to 312.5, a tie, so the count is the even 312.
Currency NumeroParaMoeda(long double x) { return Currency::FromCount(estendido::ArredondarParaInteiro(x * 10000)); }

// Extended's 64-bit significand holds any count exactly; only division and narrowing round.
double MoedaParaNumero(Currency c) { return static_cast<double>(static_cast<long double>(c.Count()) / 10000); }
