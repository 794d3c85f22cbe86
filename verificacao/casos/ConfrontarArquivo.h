#pragma once

#include <cstdint>
#include <string>

#include "Confronto.h"
#include "FabricaDeFontes.h"
#include "LeitorEcf.h"

namespace casos {

// What confronting a printer's file with the database tells as it goes, and asks between steps.
class PortaDoConfronto {
public:
    virtual ~PortaDoConfronto() = default;
    // Whether the file is read block by block, telling Lendo after each and asking Cancelado
    // before the next; otherwise it is read at once in parts on several threads, which is faster.
    virtual bool AcompanharALeitura() const { return false; }
    virtual void Lendo(std::int64_t /*lidos*/, std::int64_t /*total*/) {}
    // The file was read, before the database is asked anything.
    virtual void Lido(const ArquivoEcf&) {}
    // After each reduction confronted.
    virtual void Confrontando(int /*feitos*/, int /*total*/) {}
    // Asked between blocks of the file and between reductions: true stops the run there.
    virtual bool Cancelado() { return false; }
};

struct ArquivoConfrontado {
    Confronto confronto;
    // Stopped by PortaDoConfronto::Cancelado: the confrontation is not whole, and an error met
    // after it was asked (a line cut by the stop) is none.
    bool cancelado = false;
};

// Reads the printer's file `arquivo` for `filtro` and confronts its reductions with the database on
// `conexoes` sources of their own (FabricaDeFontes::Abrir), opened only once the file was read.
ArquivoConfrontado ConfrontarArquivo(FabricaDeFontes& fabrica, const std::string& arquivo, const FiltroEcf& filtro,
                                     std::size_t conexoes, PortaDoConfronto& porta);

}  // namespace casos
