/*
 * Times four conversions, rounding, truncation, number to text and text to number, one call per
 * iteration, beside a C library reference. All five benchmarks cycle through one shared table of
 * generated values, so their times compare on equal input. Whatever a benchmark prepares comes
 * before its loop and stays out of the measured time.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Separador.h"
#include "TCalculo.h"
#include "Textos.h"

namespace {

constexpr std::size_t kQuantos = 4096;  // a power of two, so the index wraps with a mask

// Item values as the items query hands them over: quantity (3 decimals) × unit value (2 to 4
// decimals), surcharges and discounts as percentages of them, fixed amounts and zeros.
const std::vector<double>& Valores() {
    // Built on the first call and kept for the process; later calls return the same vector.
    static const std::vector<double> valores = [] {
        // The fixed seed repeats the same values on every run, so results stay comparable.
        std::mt19937_64 gerador(20240611);
        // Both ends are included: inteiro(0, 2) takes the remainder by 3 and gives 0, 1 or 2.
        auto inteiro = [&](std::uint64_t de, std::uint64_t ate) { return de + gerador() % (ate - de + 1); };
        std::vector<double> v;
        v.reserve(kQuantos);
        while (v.size() < kQuantos) {
            const double qtde = static_cast<double>(inteiro(1, 20000)) / 1000;
            const double casas[] = {100.0, 1000.0, 10000.0};
            const double valUn = static_cast<double>(inteiro(1, 500000)) / casas[inteiro(0, 2)];
            const double item = qtde * valUn;
            // About one value in ten is zero, one a percentage, one a fixed 0.01 to 50.00; the
            // other seven are whole items.
            switch (inteiro(0, 9)) {
                case 0: v.push_back(0.0); break;
                case 1: v.push_back(item * static_cast<double>(inteiro(1, 30)) / 100); break;
                case 2: v.push_back(static_cast<double>(inteiro(1, 5000)) / 100); break;
                default: v.push_back(item); break;
            }
        }
        return v;
    }();
    return valores;
}

void BM_Arredondamento(benchmark::State& state) {
    const auto& valores = Valores();
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(TCalculo::Arredondamento(valores[i++ & (kQuantos - 1)], -2));
}
BENCHMARK(BM_Arredondamento);

void BM_Truncamento(benchmark::State& state) {
    SetDecimalSeparator(',');
    const auto& valores = Valores();
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(TCalculo::Truncamento(valores[i++ & (kQuantos - 1)], -2));
}
BENCHMARK(BM_Truncamento);

void BM_NumeroParaTexto(benchmark::State& state) {
    SetDecimalSeparator(',');
    const auto& valores = Valores();
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(NumeroParaTexto(valores[i++ & (kQuantos - 1)]));
}
BENCHMARK(BM_NumeroParaTexto);

void BM_TextoParaNumero(benchmark::State& state) {
    SetDecimalSeparator(',');
    std::vector<std::string> textos;
    // One text per value, so the mask below stays within bounds.
    for (double v : Valores()) textos.push_back(NumeroParaTexto(v));
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(TextoParaNumero(textos[i++ & (kQuantos - 1)]));
}
BENCHMARK(BM_TextoParaNumero);

// The yardstick: the C library's round trip of the same values through 17 significant digits.
void BM_Referencia_snprintf_strtod(benchmark::State& state) {
    const auto& valores = Valores();
    std::size_t i = 0;
    // The longest "%.17g" output of a double takes 24 characters plus the terminator.
    char texto[40];
    for (auto _ : state) {
        // One iteration covers both directions, so compare it with the sum of the two text
        // benchmarks.
        std::snprintf(texto, sizeof texto, "%.17g", valores[i++ & (kQuantos - 1)]);
        benchmark::DoNotOptimize(std::strtod(texto, nullptr));
    }
}
BENCHMARK(BM_Referencia_snprintf_strtod);

}  // namespace

BENCHMARK_MAIN();
