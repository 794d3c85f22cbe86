#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "Opcoes.h"
#include "Periodo.h"
#include "Relatorio.h"

// Writes the printer-days as they are checked, one at a time: nothing of a period is kept.
class Saida {
public:
    virtual ~Saida() = default;
    virtual void Dia(const DiaDoPeriodo& d) = 0;
    // After the last printer-day; `regras`: the period was checked by both rules.
    virtual void Fim(const ResumoDoPeriodo& resumo, bool regras) = 0;
};

std::unique_ptr<Saida> NovaSaida(Formato formato, Comando comando, ModoIat iat, std::ostream& out);
