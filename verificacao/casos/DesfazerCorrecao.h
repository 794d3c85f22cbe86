#pragma once

#include <string>

#include "FabricaDeFontes.h"
#include "Registro.h"

namespace casos {

// What undoing a correction asks.
class PortaDoDesfazer {
public:
    virtual ~PortaDoDesfazer() = default;
    // Asked before it connects and writes anything: true to undo. `semSelo`: the record lacks
    // this installation's seal (PedeAceite), and going on accepts it as it is.
    virtual bool Confirmar(const RegistroDeCorrecao& registro, bool semSelo) = 0;
};

struct ResultadoDoDesfazer {
    RegistroDeCorrecao registro;  // as read, then with the state the undo left
    bool confirmado = false;
    Desfazimento desfazimento;
};

// The record `id` read and refused, before anything is asked or connected, where it cannot be undone
// on the factory's database; then, confirmed, undone on the principal source connected anew.
ResultadoDoDesfazer DesfazerCorrecao(FabricaDeFontes& fabrica, const std::string& id, PortaDoDesfazer& porta);

}  // namespace casos
