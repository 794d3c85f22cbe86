/*
 * Opens sources for one call, hands them to the global VerificarPeriodo or to a listing of
 * reductions, and gathers what comes back by printer.
 */
#include "VerificarPeriodo.h"

#include <set>

namespace casos {

PeriodoVerificado VerificarPeriodo(FabricaDeFontes& fabrica, const PedidoDePeriodo& pedido, std::size_t conexoes,
                                   PortaDoPeriodo& porta) {
    const auto fontes = fabrica.Abrir(conexoes);
    porta.Conectado();
    PeriodoVerificado p;
    std::set<std::string> vistas;
    ::VerificarPeriodo(
        fontes->Todas(), pedido,
        [&](const DiaDoPeriodo& d, int feitos, int total) {
            p.resumo.Contar(d);
            // Days left unchecked after a cancellation come here too, so their printers are not
            // taken for ones without a reduction.
            vistas.insert(d.dia.serie);
            porta.Dia(d, feitos, total);
        },
        [&] { return porta.Cancelado(); });
    // Keeps the order asked; an empty `series` reports none.
    for (const std::string& s : pedido.series)
        if (!vistas.count(s)) p.semReducao.push_back(s);
    return p;
}

std::vector<std::string> ImpressorasDoPeriodo(FabricaDeFontes& fabrica, std::chrono::year_month_day de,
                                              std::chrono::year_month_day ate) {
    const auto fontes = fabrica.Abrir(1);
    std::vector<std::string> series;
    // Comparing with the last serial is enough because the reductions come sorted by serial: A, A,
    // B gives A, B.
    for (const ReducaoDoPeriodo& r : fontes->Todas().front()->ReducoesDoPeriodo(de, ate))
        if (series.empty() || series.back() != r.dia.serie) series.push_back(r.dia.serie);
    return series;
}

}  // namespace casos
