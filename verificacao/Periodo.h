#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Erro.h"
#include "Verificacao.h"

// The rule a period is checked by: one of the printer's two, or both, to find which one agrees.
enum class ModoIat { Arredondamento, Truncamento, Automatico };

struct PedidoDePeriodo {
    std::chrono::year_month_day de;
    std::chrono::year_month_day ate;
    std::vector<std::string> series;  // empty: every printer with a reduction in the period
    ModoIat iat = ModoIat::Automatico;
    bool cupons = false;
};

// Under ModoIat::Automatico, which rules make all five totals agree.
enum class RegraEncontrada { Nenhuma, Arredondamento, Truncamento, Ambas };
const char* NomeDaRegraEncontrada(RegraEncontrada r);

// One printer-day of a period.
struct DiaDoPeriodo {
    DiaDeEcf dia;
    // A day between two of the printer's reductions that has none of its own.
    bool semReducao = false;
    // The check by the rule used (under Automático: the one that agrees, else Arredondamento).
    Resultado resultado;
    std::optional<RegraEncontrada> automatico;
    // The error that ended this printer-day's check; the period goes on.
    std::string erro;
    // Its kind and the server's number, for a hint under it.
    TipoErro tipoErro = TipoErro::Dados;
    unsigned codigoErro = 0;

    bool Confere() const { return !semReducao && erro.empty() && resultado.TodosIguais(); }
    bool FaltamCupons() const { return resultado.FaltamCupons(); }
};

// The printer-days of a period: each printer's reductions in the period, and the days between
// two of them that have none.
std::vector<DiaDoPeriodo> DiasDoPeriodo(FonteDeVendas& fonte, const PedidoDePeriodo& pedido);

// Checks one printer-day of a period as "Filtrar" does, by the period's rule and coupon setting:
// `d` from DiasDoPeriodo, or one printer-day asked for by itself. An error is kept in `d.erro`,
// except a lost connection, which is raised; a day with no reduction becomes "sem redução".
void VerificarDiaDoPeriodo(FonteDeVendas& fonte, const PedidoDePeriodo& pedido, DiaDoPeriodo& d);

// Checks every printer-day of the period in order, handing each to `aoVerificar` as soon as it is
// done (nothing of the period is kept). An error ends only its printer-day, except a lost
// connection, which ends the period. `cancelar` is asked between printer-days.
void VerificarPeriodo(FonteDeVendas& fonte, const PedidoDePeriodo& pedido,
                      const std::function<void(const DiaDoPeriodo&, int feitos, int total)>& aoVerificar,
                      const std::function<bool()>& cancelar = {});
// The same on several connections at once, one thread each, so that the server reads one
// printer-day while another is added: the days still reach `aoVerificar` in order, on the
// calling thread, and at most a few are held at a time. The first source also lists the days.
void VerificarPeriodo(const std::vector<FonteDeVendas*>& fontes, const PedidoDePeriodo& pedido,
                      const std::function<void(const DiaDoPeriodo&, int feitos, int total)>& aoVerificar,
                      const std::function<bool()>& cancelar = {});

// The counts of a period and, per printer, the rule that agrees on most of its days.
class ResumoDoPeriodo {
public:
    void Contar(const DiaDoPeriodo& d);
    int verificados = 0, conferem = 0, divergem = 0, semReducao = 0, comFaltas = 0, erros = 0;
    // Per printer under Automático: the rule that agrees on most days; none where no day agrees
    // by only one rule or the two rules tie.
    std::map<std::string, std::optional<Regra>> RegrasProvaveis() const;

private:
    std::map<std::string, std::pair<int, int>> diasPorRegra_;  // Arredondamento only, Truncamento only
};
