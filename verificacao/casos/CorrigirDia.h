#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Confronto.h"
#include "FabricaDeFontes.h"
#include "Registro.h"

// The answers to a correction's preview: write nothing; write the plan; each difference whole into
// the first qualifying rows on purpose, where the plan writes nothing; check the day by the other
// rule instead.
enum class RespostaDaPrevia { Cancelar, Corrigir, CorrigirMesmoAssim, MudarRegra };

namespace casos {

// A plan to confirm, what it would leave, and which answers it offers besides Cancelar.
struct PreviaAConfirmar {
    const PlanoDeCorrecao& plano;
    const PrevisaoDeCorrecao& previsao;
    bool corrigir = false;    // the plan writes something
    bool forcar = false;      // the first qualifying rows on purpose
    bool mudarRegra = false;  // all five agree by the other rule
};

// What a correction asks and tells.
class PortaDaCorrecao {
public:
    virtual ~PortaDaCorrecao() = default;
    // Asked before anything is written, once for the plan and, after CorrigirMesmoAssim, once
    // more for the choice on purpose.
    virtual RespostaDaPrevia Confirmar(const PreviaAConfirmar& previa) = 0;
    // A long step that needs no answer (reading the printer's file): a window runs it on a thread
    // of its own and goes on painting.
    virtual void Aguardar(const std::function<void()>& passo) { passo(); }
};

// How a correction ended.
enum class DesfechoDaCorrecao {
    SemReducao,        // the printer has no reduction on the day: nothing to correct
    DadosOk,           // cancellations, discounts, surcharges and net sales agree
    NadaAGravar,       // the totals differ and the plan writes nothing (PlanoDeCorrecao::recusa says why)
    Cancelada,         // the preview was answered Cancelar: nothing written
    MudarRegra,        // the preview asked for the other rule: nothing written
    ForcarDispensado,  // the choice on purpose was asked where the plan makes the day agree: nothing written
    Aplicada,          // the plan written with its record
};

// What a correction found and wrote, filled as it goes: after an error it holds what was reached
// (the record's id and state among it, once the record is written).
struct ResultadoDaCorrecao {
    DesfechoDaCorrecao desfecho = DesfechoDaCorrecao::SemReducao;
    // The correction itself began (its lock and plan), after the connection and the file it reads.
    bool iniciada = false;
    // Its plan (the choice on purpose, where it was made), its id and state once written.
    RegistroDeCorrecao registro;
    // What the plan would leave, wherever one was planned.
    std::optional<PrevisaoDeCorrecao> previsao;
    // Applied, but its record could not be marked: why ("" when it was).
    std::string registroNaoAtualizado;
};

// Corrects the printer-day that `verificado` checked on the principal source, as the check left
// it: the printer-day's lock (where it found a reduction) from the plan's first read to its writes,
// the plan, its preview and, as answered, the writes with their record.
void CorrigirDia(FabricaDeFontes& fabrica, const Resultado& verificado, PortaDaCorrecao& porta, ResultadoDaCorrecao& r);
// Checks the printer-day on the principal source connected anew, under its lock, then corrects it.
void CorrigirDia(FabricaDeFontes& fabrica, const Pedido& pedido, PortaDaCorrecao& porta, ResultadoDaCorrecao& r);

// The printer's file read again for one printer-day and its values written on the item rows that
// differ, by the same lock, preview, transaction and record.
struct PedidoPeloArquivo {
    DiaDeEcf dia;
    std::string arquivo;  // the path read, as the record keeps it
    std::string nome;     // how a message names the file
};
void CorrigirPeloArquivo(FabricaDeFontes& fabrica, const PedidoPeloArquivo& pedido, PortaDaCorrecao& porta,
                         ResultadoDaCorrecao& r);

}  // namespace casos
