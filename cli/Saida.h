#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "Opcoes.h"
#include "Periodo.h"

// Writes the printer-days as they are checked, one at a time: nothing of a period is kept.
class Saida {
public:
    virtual ~Saida() = default;
    virtual void Dia(const DiaDoPeriodo& d) = 0;
    // After the last printer-day; `regras`: the period was checked by both rules.
    virtual void Fim(const ResumoDoPeriodo& resumo, bool regras) = 0;
};

std::unique_ptr<Saida> NovaSaida(Formato formato, Comando comando, ModoIat iat, std::ostream& out);

// One printer-day with the fields of a CSV line: money as exact decimal texts with '.', the
// missing coupon numbers as numbers, null where the day has no value.
nlohmann::ordered_json JsonDoDia(const DiaDoPeriodo& d);

// A value's JSON text; bytes that are not UTF-8 (a serial number as the database kept it) become U+FFFD.
std::string TextoJson(const nlohmann::ordered_json& j);

