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

// What a printer-day of a period is, besides the check of its reduction.
enum class TipoDoDia {
    Reducao,     // a day to check by its reduction
    SemReducao,  // no reduction, though the printer has coupons of the day: a fault
    Fechado,     // no reduction and no coupon: the store was closed, no fault
    // No reduction, in a database that does not date its documents (ColunaOpcional::DataDoDocumento):
    // closed or lost cannot be told apart by the day itself; no fault by itself, a lost reduction
    // shows as a gap in the printer's CRZ (DiaDoPeriodo::crzFaltando).
    SemReducaoSemData,
    NaoVerificado,  // the run was cancelled before it
};

// One printer-day of a period.
struct DiaDoPeriodo {
    DiaDeEcf dia;
    TipoDoDia tipo = TipoDoDia::Reducao;
    // The check by the rule shown: under Automático the one that agrees; when neither does, the
    // printer's likely rule in the period, else Arredondamento.
    Resultado resultado;
    std::optional<RegraEncontrada> automatico;
    // Neither rule agrees and the day is shown by the printer's likely rule.
    bool regraProvavel = false;
    // Why a day checked without a reduction has none (SemReducao, Fechado or SemReducaoSemData).
    std::optional<DiaSemReducao> semReducao;
    // The error that ended this printer-day's check; the period goes on.
    std::optional<Erro> erro;
    // The CRZs between this day's reduction and the printer's reduction before it, first and last of
    // each run: reductions the database lacks, a fault.
    std::vector<std::pair<int, int>> crzFaltando;

    bool FaltamCupons() const { return resultado.FaltamCupons(); }
};

// The printer-days of a period: each printer's reductions in the period (a day once, with the
// gaps of all its reductions' CRZ), and the days between two of them that have none (SemReducao
// until checked).
std::vector<DiaDoPeriodo> DiasDoPeriodo(Catalogo& fonte, const PedidoDePeriodo& pedido);

// Checks one printer-day of a period as "Filtrar" does, by the period's rule and coupon setting:
// `d` from DiasDoPeriodo, or one printer-day asked for by itself. An error is kept in `d.erro`,
// except a lost connection, which is raised. A day with no reduction is read by
// ExplicarSemReducao: Fechado when the printer has no coupon dated that day, SemReducaoSemData
// where the database does not date its documents, SemReducao otherwise (coupons of the day, or a
// printer the database does not know).
void VerificarDiaDoPeriodo(FonteDeVendas& fonte, const PedidoDePeriodo& pedido, DiaDoPeriodo& d);

// Under Automático, for a day checked by itself that agrees by neither rule: its printer's likely
// rule from the kDiasDaRegraProvavel days before it, checked for that; none when they do not tell.
inline constexpr int kDiasDaRegraProvavel = 31;
std::optional<Regra> RegraProvavelAntes(FonteDeVendas& fonte, const DiaDeEcf& dia);
// Shows a day that agrees by neither rule by the printer's likely rule, when there is one.
void AdotarRegraProvavel(DiaDoPeriodo& d, std::optional<Regra> provavel);

// A printer-day as a cancelled run leaves it: listed, not checked.
DiaDoPeriodo NaoVerificado(const DiaDeEcf& dia);

// Checks every printer-day of the period in order, handing each to `aoVerificar` as soon as it can
// be shown: at once, but under Automático only once its printer's last day is checked, so that a
// day that agrees by neither rule is shown by the printer's likely rule (a printer's days are held,
// nothing more of the period). An error ends only its printer-day, except a lost connection, which
// ends the period after the days checked before it are handed on. `cancelar` is asked between
// printer-days: once it says so, the days checked are handed on, then every day not checked as
// NaoVerificado, without reading anything. `feitos` counts the days checked.
void VerificarPeriodo(FonteDeVendas& fonte, const PedidoDePeriodo& pedido,
                      const std::function<void(const DiaDoPeriodo&, int feitos, int total)>& aoVerificar,
                      const std::function<bool()>& cancelar = {});
// The same on several connections at once, one thread each, so that the server reads one
// printer-day while another is added: the days still reach `aoVerificar` in order, on the
// calling thread, and at most a few are checked ahead. The first source also lists the days.
void VerificarPeriodo(const std::vector<FonteDeVendas*>& fontes, const PedidoDePeriodo& pedido,
                      const std::function<void(const DiaDoPeriodo&, int feitos, int total)>& aoVerificar,
                      const std::function<bool()>& cancelar = {});

// The rule that agrees by itself on more of a printer's days than the other; none on a tie.
std::optional<Regra> RegraDaMaioria(int soArredondamento, int soTruncamento);

// The counts of a period and, per printer, the rule that agrees on most of its days. A day not
// checked counts only as such.
class ResumoDoPeriodo {
public:
    void Contar(const DiaDoPeriodo& d);
    int verificados = 0, conferem = 0, divergem = 0, semReducao = 0, fechados = 0, comFaltas = 0, erros = 0;
    // Days without a reduction that an undated database cannot call lost or closed, and the
    // reductions missing from the printers' CRZ sequences.
    int semReducaoSemData = 0, reducoesFaltando = 0;
    int naoVerificados = 0;
    // Per printer under Automático: the rule that agrees on most days; none where no day agrees
    // by only one rule or the two rules tie.
    std::map<std::string, std::optional<Regra>> RegrasProvaveis() const;

private:
    std::map<std::string, std::pair<int, int>> diasPorRegra_;  // Arredondamento only, Truncamento only
};

// Whether the day has totals to show: a reduction, checked without an error.
bool TemTotais(const DiaDoPeriodo& d);
// The day's colour in a calendar: Igual when all five agree, otherwise the verdict of the total
// with the largest difference (the first of equal ones).
Veredito VereditoDoDia(const Resultado& r);
// A day a technician has to look at: it differs, has missing coupons, has coupons but no
// reduction, follows reductions missing from the printer's CRZ, or ended in an error.
bool Divergente(const DiaDoPeriodo& d);
// The day is no fault: it agrees with no coupon missing, or the store was closed, or (in a database
// that does not date its documents) it has no reduction and no reduction is missing.
bool SemFalha(const DiaDoPeriodo& d);
// The missing coupon numbers of both passes, each once, in order: both name a coupon lost with its items.
std::vector<std::int64_t> CcfsFaltando(const Resultado& r);

// The privileges an account lacks that ended printer-days of a run: the administrator grants each
// once, so each is said once, with the printer-days it ended, in the order first met.
class FaltasDePermissao {
public:
    struct Falta {
        Erro erro;
        int dias = 0;
    };
    // True, and counted, when `d` ended in a missing privilege.
    bool Contar(const DiaDoPeriodo& d);
    const std::vector<Falta>& Todas() const { return faltas_; }

private:
    std::vector<Falta> faltas_;
};
