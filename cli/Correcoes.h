#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Opcoes.h"
#include "Registro.h"

// What `corrigir` found for the printer-day.
enum class SituacaoDaCorrecao {
    SemReducao,        // the printer has no reduction on the day
    DadosOk,           // nothing to correct
    NadaAGravar,       // totals differ, and the plan writes nothing: PlanoDeCorrecao::motivo says why
    ForcarDispensado,  // --forcar where the plan without it makes the day agree: nothing written
    ACorrigir,         // --simular: the plan, not written
    Aplicada,          // --aplicar: the plan, written with its record
};

// The outcome of `corrigir` in the chosen format. `previsao` and `registro` only where the
// situation has them (a plan; an applied plan).
void EscreverCorrecao(Formato formato, SituacaoDaCorrecao situacao, const PlanoDeCorrecao& plano,
                      const PrevisaoDeCorrecao* previsao, const RegistroDeCorrecao* registro, std::ostream& out,
                      std::ostream& err);

// Every file of the records' folder, as `correcoes` lists it: the records, then the files that are
// not records the program can use, each with its name and why.
void EscreverRegistros(Formato formato, const ConteudoDaPasta& pasta, std::ostream& out);
