#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DuasCasasExatas.h"
#include "FonteDeVendas.h"

// The printer's rule for bringing each item value to two decimals (its IAT).
enum class Regra { Arredondamento, Truncamento };
const char* NomeDaRegra(Regra r);
inline Regra OutraRegra(Regra r) { return r == Regra::Arredondamento ? Regra::Truncamento : Regra::Arredondamento; }

// How an item total compares with the reduction's.
enum class Veredito {
    Igual,
    Maior,  // the items add up to more than the reduction
    Menor,  // the items add up to less
};
Veredito Comparar(Currency reducao, Currency itens);
// A difference without its sign.
inline Currency Modulo(Currency c) { return c < Currency() ? Currency() - c : c; }

// The two passes that look for missing coupon numbers.
enum class PassoFaltando {
    Itens,   // a gap between the CCF of consecutive item rows
    Cupons,  // a gap in the list of the selected coupons
};

// The rule of both passes: walking coupon numbers in order, a number more than one above the one
// before names the first number of the gap as missing.
class Lacunas {
public:
    std::optional<std::int64_t> Seguinte(std::int64_t ccf) {
        const std::int64_t anterior = anterior_;
        anterior_ = ccf;
        if (anterior > 0 && ccf - anterior > 1) return anterior + 1;
        return std::nullopt;
    }

private:
    std::int64_t anterior_ = 0;
};

// What a verification tells its caller while it runs, at the moment it happens.
class Observador {
public:
    virtual ~Observador() = default;
    // The rule for the next item row: a caller may let the user change it while a message waits.
    virtual Regra RegraDaLinha(Regra pedida) { return pedida; }
    virtual void CupomFaltando(PassoFaltando, std::int64_t /*ccf*/) {}
    // The item totals and the reduction's are complete, before the coupon list is read.
    virtual void TotaisProntos(const struct Resultado&) {}
};

// What is asked: the printer-day, the rule, and whether to look for missing coupons.
struct Pedido {
    DiaDeEcf dia;
    Regra regra = Regra::Arredondamento;
    bool cupons = false;
    // Also adds every item by the other rule of the one asked, from the same rows in the same pass.
    bool outraRegra = false;
    // A value the other rule cannot bring to two decimals then leaves the other rule's totals
    // unknown instead of ending the check.
    bool outraRegraOpcional = false;
};

// The outcome of one verification, filled as it runs: after an error it holds what was reached.
struct Resultado {
    DiaDeEcf dia;
    Regra regra = Regra::Arredondamento;
    std::optional<ReducaoEncontrada> reducao;
    Totais totaisReducao{};
    Totais totaisItens{};
    // The item totals by the other rule, when asked for.
    std::optional<Totais> totaisOutraRegra;
    // Every item of the reduction's coupons was added.
    bool itensCompletos = false;
    std::vector<std::int64_t> faltandoItens;
    std::vector<std::int64_t> faltandoCupons;

    FaixaCoo Faixa() const { return reducao ? reducao->faixa : FaixaCoo{}; }
    Currency Diferenca(Total k) const { return totaisReducao[k] - totaisItens[k]; }
    Veredito VereditoDe(Total k) const { return Comparar(totaisReducao[k], totaisItens[k]); }
    bool TodosIguais() const;
    // All five agree with the reduction by the other rule (false when it was not computed).
    bool TodosIguaisNaOutraRegra() const;
    bool FaltamCupons() const { return !faltandoItens.empty() || !faltandoCupons.empty(); }
};

// `b` added to `a` total by total, or taken from it with `sinal` -1.
inline void Somar(Totais& a, const Totais& b, int sinal = 1) {
    for (int k = 0; k < kTotais; ++k) a[k] = sinal > 0 ? a[k] + b[k] : a[k] - b[k];
}

// A value of an item brought to two decimals by the rule, as money.
Currency DuasCasas(double valor, Regra regra);

// One value of the current row of a cursor of item rows (CursorDeItens, LinhasDeDocumentos), brought
// to two decimals by either rule: from the digits of its exact text where they decide the rule, else
// from the double, which is read only then.
template <class Cursor>
class ValorDaLinha {
public:
    ValorDaLinha(Cursor& linhas, Total k) : linhas_(linhas), k_(k), curto_(LerDecimalCurto(linhas.Texto(k))) {}

    Currency DuasCasas(Regra regra) {
        if (curto_) {
            if (regra == Regra::Truncamento) return TruncamentoExato(*curto_);
            if (const std::optional<Currency> c = ArredondamentoExato(*curto_)) return *c;
        }
        return ::DuasCasas(linhas_.Valor(k_), regra);
    }

private:
    Cursor& linhas_;
    Total k_;
    std::optional<DecimalCurto> curto_;
};

// Finds the reduction, adds its items by the rule, compares, and with `cupons` looks for missing
// coupons. `r` keeps the item totals it had when no reduction is found.
void Verificar(MovimentoDoDia& fonte, const Pedido& pedido, Resultado& r, Observador& obs);
Resultado Verificar(MovimentoDoDia& fonte, const Pedido& pedido);

// Why a printer has no reduction on a day, as far as the database tells.
struct DiaSemReducao {
    enum class Caso {
        EcfDesconhecido,   // no reduction and no document has this serial number
        CuponsSemReducao,  // coupons of the printer are dated that day: the reduction may be lost
        Fechado,           // no coupon and no reduction that day: the store was likely closed
        SemDatas,          // the database does not date its documents: only the printer's file can tell
    };
    Caso caso = Caso::SemDatas;
    std::int64_t cupons = 0;  // CuponsSemReducao: how many
};
// The one reading of a day without a reduction that every program shows.
DiaSemReducao ExplicarSemReducao(Catalogo& fonte, const DiaDeEcf& dia);
