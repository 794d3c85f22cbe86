// Fills a private server for the benchmarks with one printer-day of N item rows, or with a store
// of P printers, D days from the first (default 2017-01-01) and I selected item rows a printer-day:
//   bench_gerar --socket PATH --banco NAME --itens N [--semente S] [--pasta DIR]
//   bench_gerar --socket PATH --banco NAME --loja P,D,I [--inicio AAAA-MM-DD] [--semente S] [--pasta DIR]
//               [--arquivos DIR]
//   bench_gerar --loja P,D,I --arquivos DIR [--inicio AAAA-MM-DD] [--semente S]
// Connects as root through the socket and prints what it generated. With --arquivos it also writes
// each printer's electronic file of the period into DIR; without a socket it writes only those.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "Gerador.h"
#include "Textos.h"

int main(int argc, char** argv) {
    std::string socket, banco, pasta = "/tmp", arquivos;
    long long itens = 0;
    unsigned long long semente = 20170113;
    std::optional<PedidoDeLoja> loja;
    std::string inicio;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opcao = argv[i], valor = argv[i + 1];
        if (opcao == "--socket") socket = valor;
        else if (opcao == "--banco") banco = valor;
        else if (opcao == "--itens") itens = std::stoll(valor);
        else if (opcao == "--semente") semente = std::stoull(valor);
        else if (opcao == "--pasta") pasta = valor;
        else if (opcao == "--loja") {
            loja.emplace();
            if (std::sscanf(valor.c_str(), "%d,%d,%lld", &loja->impressoras, &loja->dias, &itens) != 3 ||
                loja->impressoras <= 0 || loja->dias <= 0) {
                std::fprintf(stderr, "--loja wants P,D,I\n");
                return 2;
            }
            loja->itens = itens;
        } else if (opcao == "--inicio") inicio = valor;
        else if (opcao == "--arquivos") arquivos = valor;
        else {
            std::fprintf(stderr, "unknown option %s\n", opcao.c_str());
            return 2;
        }
    }
    const bool soArquivos = socket.empty() && loja && !arquivos.empty();
    if ((!soArquivos && (socket.empty() || banco.empty())) || itens <= 0 || (!arquivos.empty() && !loja)) {
        std::fprintf(stderr,
                     "usage: %s --socket PATH --banco NAME (--itens N | --loja P,D,I [--inicio AAAA-MM-DD] "
                     "[--arquivos DIR]) [--semente S] [--pasta DIR]\n"
                     "       %s --loja P,D,I --arquivos DIR [--inicio AAAA-MM-DD] [--semente S]\n",
                     argv[0], argv[0]);
        return 2;
    }
    if (loja && !inicio.empty()) {
        int a = 0;
        unsigned m = 0, d = 0;
        if (std::sscanf(inicio.c_str(), "%d-%u-%u", &a, &m, &d) != 3) {
            std::fprintf(stderr, "--inicio wants AAAA-MM-DD\n");
            return 2;
        }
        loja->inicio = std::chrono::year_month_day{std::chrono::year(a), std::chrono::month(m), std::chrono::day(d)};
    }
    try {
        if (loja) loja->pastaArquivos = arquivos;
        if (soArquivos) {
            const LojaGerada g = GerarLoja(nullptr, "", *loja, semente, pasta);
            std::printf(
                "%s: %d printers' files of %d days, %lld selected item rows in %lld coupons, written in %.1f s\n",
                arquivos.c_str(), loja->impressoras, loja->dias, static_cast<long long>(g.itensSelecionados),
                static_cast<long long>(g.cupons), g.segundos);
            return 0;
        }
        mysql::Conexao m(mysql_init(nullptr));
        const unsigned protocolo = MYSQL_PROTOCOL_SOCKET;
        const my_bool local = 1;
        mysql_optionsv(m.get(), MYSQL_OPT_PROTOCOL, &protocolo);
        mysql_optionsv(m.get(), MYSQL_OPT_LOCAL_INFILE, &local);
        if (!mysql_real_connect(m.get(), nullptr, "root", "", nullptr, 0, socket.c_str(), 0))
            throw std::runtime_error(mysql_error(m.get()));
        if (loja) {
            const LojaGerada g = GerarLoja(m.get(), banco, *loja, semente, pasta);
            std::printf("%s: %d printers x %d days, %lld selected item rows (%lld in all) in %lld coupons "
                        "(%lld gaps, %lld coupons without items); loaded, indexed and flushed in %.1f s\n",
                        banco.c_str(), loja->impressoras, loja->dias, static_cast<long long>(g.itensSelecionados),
                        static_cast<long long>(g.itens), static_cast<long long>(g.cupons),
                        static_cast<long long>(g.lacunas), static_cast<long long>(g.cuponsSemItens), g.segundos);
            return 0;
        }
        const DiaGerado d = GerarDia(m.get(), banco, itens, semente, pasta);
        std::printf("%s: %lld items of the checked day in %lld coupons (%lld gaps, %lld coupons without items), "
                    "%lld items of other printers and days; loaded, indexed and flushed in %.1f s\n",
                    banco.c_str(), static_cast<long long>(d.itens), static_cast<long long>(d.cupons),
                    static_cast<long long>(d.lacunas), static_cast<long long>(d.cuponsSemItens),
                    static_cast<long long>(d.itensOutros), d.segundos);
        std::printf("  reduction: gross %s, cancellations %s, discounts %s, surcharges %s, net %s\n",
                    MoedaParaTexto(d.totais.bruto).c_str(), MoedaParaTexto(d.totais.cancelamentos).c_str(),
                    MoedaParaTexto(d.totais.descontos).c_str(), MoedaParaTexto(d.totais.acrescimos).c_str(),
                    MoedaParaTexto(d.totais.liquido).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_gerar: %s\n", e.what());
        return 1;
    }
    return 0;
}
