/*
 * Hands out sets that hold one pointer, to the factory's own in-memory source, whatever number is
 * asked for; the source must outlive them.
 */
#include "FabricaEmMemoria.h"

#include <vector>

namespace {

class Uma : public FontesAbertas {
public:
    explicit Uma(FonteDeVendas& f) : fontes_{&f} {}
    const std::vector<FonteDeVendas*>& Todas() const override { return fontes_; }

private:
    std::vector<FonteDeVendas*> fontes_;
};

}  // namespace

std::unique_ptr<FontesAbertas> FabricaEmMemoria::ComAPrincipal(std::size_t) { return std::make_unique<Uma>(fonte_); }

std::unique_ptr<FontesAbertas> FabricaEmMemoria::Abrir(std::size_t) { return std::make_unique<Uma>(fonte_); }
