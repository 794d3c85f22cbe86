// Reading one printer's month of its electronic file. The store's generator writes a store of one
// printer, 31 days of 2,000 item rows each, like each of the files that `bench_gerar --loja
// 20,31,2000 --arquivos DIR` writes (or --arquivo names one of those), and each benchmark reads it
// whole. Reported: MB/s over the file's bytes in wall-clock time (the file in the page cache) and
// in the process's processor time (MB_s_cpu), and the peak resident memory above the process's own
// before the read (the kernel's high-water mark, reset before each read).
//   bench_arquivo [--arquivo FILE] [Google Benchmark options]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include <malloc.h>
#include <unistd.h>

#include "Gerador.h"
#include "LeitorEcf.h"

namespace {

std::filesystem::path g_arquivo;

// A field of /proc/self/status in KiB.
long long StatusKiB(const char* campo) {
    std::ifstream status("/proc/self/status");
    std::string linha;
    const std::size_t n = std::strlen(campo);
    while (std::getline(status, linha))
        if (linha.compare(0, n, campo) == 0) return std::atoll(linha.c_str() + n);
    return 0;
}

// The process's processor time, user and system, in seconds.
double SegundosDeCpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Resets the peak resident memory to the current one and returns the current one, after handing
// back to the system what an earlier read freed, so that each read is measured from the same floor.
long long ZerarPico() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return StatusKiB("VmRSS:");
}

template <class Ler>
void Medir(benchmark::State& state, Ler ler) {
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(g_arquivo));
    long long maiorPico = 0;
    std::int64_t registros = 0;
    double cpu = 0;
    for (auto _ : state) {
        const long long base = ZerarPico();
        const double antes = SegundosDeCpu();
        registros = ler();
        cpu += SegundosDeCpu() - antes;
        maiorPico = std::max(maiorPico, StatusKiB("VmHWM:") - base);
    }
    state.SetBytesProcessed(bytes * state.iterations());
    // On a machine shared with other work the wall clock also counts the waits for a core.
    state.counters["MB_s_cpu"] = static_cast<double>(bytes) * static_cast<double>(state.iterations()) / cpu / 1e6;
    state.counters["MiB_pico"] = static_cast<double>(maiorPico) / 1024.0;
    state.counters["MB_arquivo"] = static_cast<double>(bytes) / 1e6;
    state.counters["registros"] = static_cast<double>(registros);
}

// Every record in file order, one at a time.
void BM_LerRegistros(benchmark::State& state) {
    Medir(state, [] {
        LeitorEcf leitor(g_arquivo);
        std::int64_t n = 0;
        while (const RegistroEcf* r = leitor.Proximo()) {
            benchmark::DoNotOptimize(r);
            ++n;
        }
        return n;
    });
}
BENCHMARK(BM_LerRegistros)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The whole month grouped by reduction: days, coupons and their items held.
void BM_LerAgrupado(benchmark::State& state) {
    Medir(state, [] {
        const ArquivoEcf a = LerArquivoEcf(g_arquivo);
        std::int64_t n = 0;
        for (const DiaEcf& d : a.dias)
            for (const CupomEcf& c : d.documentos.cupons) n += 1 + static_cast<std::int64_t>(c.itens.size());
        return n;
    });
}
BENCHMARK(BM_LerAgrupado)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path pasta;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--arquivo") {
            g_arquivo = argv[i + 1];
            for (int k = i; k + 2 < argc + 1; ++k) argv[k] = argv[k + 2];
            argc -= 2;
            break;
        }
    if (g_arquivo.empty()) {
        pasta = std::filesystem::temp_directory_path() / ("bench_arquivo-" + std::to_string(::getpid()));
        std::filesystem::create_directories(pasta);
        PedidoDeLoja pedido;
        pedido.impressoras = 1;
        pedido.dias = 31;
        pedido.itens = 2000;
        pedido.pastaArquivos = pasta.string();
        const LojaGerada g = GerarLoja(nullptr, "", pedido, 20170113, pasta.string());
        g_arquivo = pasta / (SerieDaLoja(0) + ".txt");
        std::fprintf(stderr, "%s: %lld item rows in %lld coupons, %.1f MB, written in %.1f s\n", g_arquivo.c_str(),
                     static_cast<long long>(g.itensSelecionados), static_cast<long long>(g.cupons),
                     static_cast<double>(std::filesystem::file_size(g_arquivo)) / 1e6, g.segundos);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!pasta.empty()) std::filesystem::remove_all(pasta);
    return 0;
}
