#include "DesfazerCorrecao.h"

namespace casos {

ResultadoDoDesfazer DesfazerCorrecao(FabricaDeFontes& fabrica, const std::string& id, PortaDoDesfazer& porta) {
    ResultadoDoDesfazer r;
    r.registro = LerRegistro(PastaDeCorrecoes(), id);
    // Another server or database is refused before it connects, where it might fail for another reason.
    ConferirParaDesfazer(r.registro, fabrica.Onde(), true);
    const bool semSelo = PedeAceite(r.registro);
    if (!porta.Confirmar(r.registro, semSelo)) return r;
    r.confirmado = true;
    FonteDeVendas& fonte = fabrica.Conectar();
    r.desfazimento = Desfazer(fonte, PastaDeCorrecoes(), fabrica.Onde(), r.registro, semSelo);
    return r;
}

}  // namespace casos
