#pragma once

#include <cstdint>
#include <stdexcept>

#include "TextosDaFonte.h"

// The cursor slots of a source as the data interface's contract describes them (FonteDeVendas.h):
// every source tells them each of its reads and gives each cursor it hands out a ticket of its
// slot, so that on every source a cursor read after a later read invalidated it raises
// std::logic_error instead of reading another query's rows.
class VagasDosCursores {
    struct Vaga {
        std::uint64_t geracao = 0;
        // The items' slot: its cursor has not been read past its last row.
        bool chegando = false;
    };

public:
    // What a cursor keeps of the slot it was opened in.
    class Ficha {
    public:
        Ficha() = default;
        // Raises std::logic_error where a later read invalidated the cursor (or it was never opened).
        void Conferir() const {
            if (!vaga_ || vaga_->geracao != geracao_) throw std::logic_error(kCursorInvalidado);
        }
        // The cursor was read past its last row: reads other than the slot's own leave it valid.
        void AoFim() const {
            if (vaga_ && vaga_->geracao == geracao_) vaga_->chegando = false;
        }

    private:
        friend class VagasDosCursores;
        explicit Ficha(Vaga& vaga) : vaga_(&vaga), geracao_(vaga.geracao) {}
        Vaga* vaga_ = nullptr;
        std::uint64_t geracao_ = 0;
    };

    // AbrirItens or one of the reads of the documents: the cursor opened before in their slot is
    // invalid, and this one is too at any other read but TotaisDaReducao until it is read to its end.
    Ficha AbrirItens() {
        ++itens_.geracao;
        itens_.chegando = true;
        return Ficha(itens_);
    }
    // AbrirCupons.
    Ficha AbrirCupons() {
        OutraLeitura();
        return Ficha(cupons_);
    }
    // BuscarReducao, whose slot no cursor shares.
    void LerReducao() noexcept { SoltarItens(); }
    // Every other read or write of the source but TotaisDaReducao.
    void OutraLeitura() noexcept {
        SoltarItens();
        ++cupons_.geracao;
    }

private:
    void SoltarItens() noexcept {
        if (!itens_.chegando) return;
        itens_.chegando = false;
        ++itens_.geracao;
    }

    Vaga itens_, cupons_;
};
