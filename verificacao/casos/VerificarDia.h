#pragma once

#include <optional>
#include <string>
#include <vector>

#include "DescricaoDaBase.h"
#include "Detalhes.h"
#include "FabricaDeFontes.h"
#include "Periodo.h"
#include "Verificacao.h"

namespace casos {

// What checking a printer-day asks and tells as it goes, besides what every check tells
// (Observador: the rule of each row, each missing coupon, the totals once complete).
class PortaDaVerificacao : public Observador {
public:
    // What to check, asked once the connection is made.
    virtual Pedido PedidoDoDia() = 0;
    // The printer has no reduction on the day (the item totals are those of the check before),
    // then, after NumerosDeFabricacao, why it has none.
    virtual void SemReducao(const Resultado&) {}
    virtual void Explicado(const DiaDeEcf&, const DiaSemReducao&) {}
    // The check found the reduction and went to its end.
    virtual void Verificado(const Resultado&) {}
    // The serial numbers of the database's printers, after the check: a mistyped one is a usual
    // cause of a day without a reduction.
    virtual void NumerosDeFabricacao(const std::vector<std::string>&) {}
};

// Checks a printer-day on the principal source connected anew: the reduction, its items, the
// comparison and the missing coupons. `r` is what a correction of the day starts from: it keeps the
// item totals it had when no reduction is found, and after an error holds what was reached.
void VerificarDia(FabricaDeFontes& fabrica, PortaDaVerificacao& porta, Resultado& r);

// A printer-day checked by itself as a period checks its days: `de` and the first of `series`.
struct DiaAvulso {
    DiaDoPeriodo dia;
    // The facts behind the differences, when asked for and the day has totals.
    std::optional<Detalhes> detalhes;
};
// Under Automático a day that agrees by neither rule is shown by its printer's likely rule.
DiaAvulso VerificarDiaAvulso(FabricaDeFontes& fabrica, const PedidoDePeriodo& pedido, bool detalhes);

// The facts behind the differences of `r`, read on the principal source as the check left it,
// with further sources for a large day.
Detalhes DetalharDia(FabricaDeFontes& fabrica, const Resultado& r);

// What the database holds of what the program reads, on a connection of its own.
DescricaoDaBase DescreverBase(FabricaDeFontes& fabrica);

}  // namespace casos
