/*
 * Checks one printer-day, either telling each outcome through the caller's port or returning it by
 * value, and explains a finished check's differences on as many sources as its coupon range
 * merits.
 */
#include "VerificarDia.h"

#include "Relatorio.h"

namespace casos {

void VerificarDia(FabricaDeFontes& fabrica, PortaDaVerificacao& porta, Resultado& r) {
    // Until a reduction is found again, there is no check to correct.
    r.reducao.reset();
    // Verificar clears these too, but a connection that throws before it would leave the previous
    // check's outcome standing.
    r.itensCompletos = false;
    FonteDeVendas& fonte = fabrica.Conectar();
    const Pedido pedido = porta.PedidoDoDia();
    ::Verificar(fonte, pedido, r, porta);
    if (!r.reducao) {
        porta.SemReducao(r);
        porta.NumerosDeFabricacao(fonte.NumerosDeFabricacao());
        // With 3 coupons dated that day the port gets CuponsSemReducao and 3; with 0, Fechado.
        porta.Explicado(pedido.dia, ExplicarSemReducao(fonte, pedido.dia));
        return;
    }
    porta.Verificado(r);
    porta.NumerosDeFabricacao(fonte.NumerosDeFabricacao());
}

DiaAvulso VerificarDiaAvulso(FabricaDeFontes& fabrica, const PedidoDePeriodo& pedido, bool detalhes) {
    FonteDeVendas& fonte = fabrica.Conectar();
    DiaAvulso a;
    DiaDoPeriodo& d = a.dia;
    // Takes the first series on the period's first day, so `series` must not be empty.
    d.dia = {pedido.series.front(), pedido.de};
    d.resultado.dia = d.dia;
    VerificarDiaDoPeriodo(fonte, pedido, d);
    // The earlier days' rule is looked up only when the check itself settled on none.
    if (d.automatico == RegraEncontrada::Nenhuma) AdotarRegraProvavel(d, RegraProvavelAntes(fonte, d.dia));
    if (detalhes && TemTotais(d)) a.detalhes = DetalharDia(fabrica, d.resultado);
    return a;
}

Detalhes DetalharDia(FabricaDeFontes& fabrica, const Resultado& r) {
    // Without a reduction, Faixa() is a default FaixaCoo, and the number of sources follows from
    // that.
    const auto fontes = fabrica.ComAPrincipal(FontesUteis(r.Faixa()));
    return ExplicarDia(fontes->Todas(), r);
}

DescricaoDaBase DescreverBase(FabricaDeFontes& fabrica) {
    const auto fontes = fabrica.Abrir(1);
    return ::DescreverBase(*fontes->Todas().front());
}

}  // namespace casos
