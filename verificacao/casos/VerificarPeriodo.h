#pragma once

#include <string>
#include <vector>

#include "FabricaDeFontes.h"
#include "Periodo.h"

namespace casos {

// What checking a period tells as it goes, and asks between printer-days.
class PortaDoPeriodo {
public:
    virtual ~PortaDoPeriodo() = default;
    // The sources are open, before the first printer-day is read.
    virtual void Conectado() {}
    // Each printer-day as soon as it can be shown, in order (VerificarPeriodo).
    virtual void Dia(const DiaDoPeriodo& d, int feitos, int total) = 0;
    // True stops the checks: the days not checked still come, as not checked.
    virtual bool Cancelado() { return false; }
};

struct PeriodoVerificado {
    ResumoDoPeriodo resumo;
    // The printers asked for by name that have no reduction in the period.
    std::vector<std::string> semReducao;
};

// Checks every printer-day of the period on `conexoes` sources of their own, so that the server
// reads some printer-days while others are added.
PeriodoVerificado VerificarPeriodo(FabricaDeFontes& fabrica, const PedidoDePeriodo& pedido, std::size_t conexoes,
                                   PortaDoPeriodo& porta);

// The serial numbers of the printers with a reduction in the period, each once, on a connection of its own.
std::vector<std::string> ImpressorasDoPeriodo(FabricaDeFontes& fabrica, std::chrono::year_month_day de,
                                              std::chrono::year_month_day ate);

}  // namespace casos
