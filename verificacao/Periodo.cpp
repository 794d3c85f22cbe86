/*
 * Turns the reductions of a period into a list of printer-days, checks each and hands them to a
 * callback in order. DiasDoPeriodo builds the list, VerificarDiaDoPeriodo fills in one day, and
 * Entrega decides when checked days may go out and by which rule they are shown. Both forms of
 * VerificarPeriodo share these steps; the one with several sources checks days on threads, but
 * hands them on from the calling thread. ResumoDoPeriodo and FaltasDePermissao add up days given
 * to them one at a time, and the functions between them classify a checked day.
 */
#include "Periodo.h"

#include <algorithm>

#include "Erro.h"
#include "FilaOrdenada.h"

// Each reduction is compared only with the one before it, so the source must list them printer by
// printer and by ascending day.
std::vector<DiaDoPeriodo> DiasDoPeriodo(Catalogo& fonte, const PedidoDePeriodo& pedido) {
    std::vector<DiaDoPeriodo> dias;
    const std::vector<ReducaoDoPeriodo> reducoes = fonte.ReducoesDoPeriodo(pedido.de, pedido.ate);
    for (std::size_t i = 0; i < reducoes.size(); ++i) {
        const ReducaoDoPeriodo& r = reducoes[i];
        const DiaDeEcf& d = r.dia;
        if (!pedido.series.empty() &&
            std::find(pedido.series.begin(), pedido.series.end(), d.serie) == pedido.series.end())
            continue;
        const bool mesmoDia = i > 0 && reducoes[i - 1].dia.serie == d.serie && reducoes[i - 1].dia.dia == d.dia;
        // Reductions on the 3rd and the 6th add the 4th and the 5th as empty days. Days before a
        // printer's first reduction or after its last are not added.
        if (!mesmoDia && i > 0 && reducoes[i - 1].dia.serie == d.serie) {
            for (auto dia = std::chrono::sys_days(reducoes[i - 1].dia.dia) + std::chrono::days(1);
                 dia < std::chrono::sys_days(d.dia); dia += std::chrono::days(1)) {
                DiaDoPeriodo vazio;
                vazio.dia = {d.serie, std::chrono::year_month_day(dia)};
                vazio.tipo = TipoDoDia::SemReducao;
                vazio.resultado.dia = vazio.dia;
                dias.push_back(std::move(vazio));
            }
        }
        if (!mesmoDia) {
            DiaDoPeriodo dia;
            dia.dia = d;
            dia.resultado.dia = d;
            dias.push_back(std::move(dia));
        }
        // A CRZ of 14 after 10 gives the run 11 to 13. A second reduction of the same day adds its
        // gap to the entry already at the back of the list.
        if (r.crzAnterior && r.crz - *r.crzAnterior > 1)
            dias.back().crzFaltando.emplace_back(*r.crzAnterior + 1, r.crz - 1);
    }
    return dias;
}

void VerificarDiaDoPeriodo(FonteDeVendas& fonte, const PedidoDePeriodo& pedido, DiaDoPeriodo& d) {
    Pedido p;
    p.dia = d.dia;
    p.cupons = pedido.cupons;
    p.regra = pedido.iat == ModoIat::Truncamento ? Regra::Truncamento : Regra::Arredondamento;
    // Automático checks by Arredondamento and asks for the totals by Truncamento as well, so one
    // check serves to compare both.
    p.outraRegra = pedido.iat == ModoIat::Automatico;
    Observador nenhum;
    try {
        // Days that DiasDoPeriodo put between reductions are SemReducao already: they skip the
        // check and go straight to the explanation below, which may change their type.
        if (d.tipo == TipoDoDia::Reducao) Verificar(fonte, p, d.resultado, nenhum);
        if (!d.resultado.reducao) {
            d.semReducao = ExplicarSemReducao(fonte, d.dia);
            switch (d.semReducao->caso) {
                case DiaSemReducao::Caso::Fechado: d.tipo = TipoDoDia::Fechado; break;
                case DiaSemReducao::Caso::SemDatas: d.tipo = TipoDoDia::SemReducaoSemData; break;
                case DiaSemReducao::Caso::CuponsSemReducao:
                case DiaSemReducao::Caso::EcfDesconhecido: d.tipo = TipoDoDia::SemReducao; break;
            }
        }
    } catch (const Erro& e) {
        // A lost connection would fail the following days too, so it ends the run; another Erro
        // stays with this day only.
        if (e.Tipo() == TipoErro::Conexao) throw;
        d.erro = e;
    }
    if (p.outraRegra && !d.erro && d.resultado.reducao) {
        Resultado& r = d.resultado;
        const bool arred = r.TodosIguais(), trunc = r.TodosIguaisNaOutraRegra();
        d.automatico = arred && trunc ? RegraEncontrada::Ambas
                       : arred        ? RegraEncontrada::Arredondamento
                       : trunc        ? RegraEncontrada::Truncamento
                                      : RegraEncontrada::Nenhuma;
        // The totals shown are always in totaisItens, so the two sets change places along with the
        // rule. Both comparisons were made above, before the swap changes what they would answer.
        if (*d.automatico == RegraEncontrada::Truncamento) {
            std::swap(r.totaisItens, *r.totaisOutraRegra);
            r.regra = Regra::Truncamento;
        }
    }
}

void AdotarRegraProvavel(DiaDoPeriodo& d, std::optional<Regra> provavel) {
    // An empty automatico also differs from Nenhuma, so days checked by a fixed rule and days that
    // ended in an error are left as they are.
    if (d.automatico != RegraEncontrada::Nenhuma || !provavel) return;
    d.regraProvavel = true;
    Resultado& r = d.resultado;
    // Arredondamento is already the rule shown after a check that found none; swapping again would
    // show the wrong totals.
    if (r.regra == *provavel) return;
    std::swap(r.totaisItens, *r.totaisOutraRegra);
    r.regra = *provavel;
}

std::optional<Regra> RegraDaMaioria(int soArredondamento, int soTruncamento) {
    if (soArredondamento > soTruncamento) return Regra::Arredondamento;
    if (soTruncamento > soArredondamento) return Regra::Truncamento;
    return std::nullopt;
}

std::optional<Regra> RegraProvavelAntes(FonteDeVendas& fonte, const DiaDeEcf& dia) {
    const std::chrono::sys_days d(dia.dia);
    // The day itself is left out: for 31 January the range is 31 December to 30 January. Coupons
    // are not asked for, as only the totals tell the rule.
    const PedidoDePeriodo antes{std::chrono::year_month_day(d - std::chrono::days(kDiasDaRegraProvavel)),
                                std::chrono::year_month_day(d - std::chrono::days(1)),
                                {dia.serie},
                                ModoIat::Automatico,
                                false};
    ResumoDoPeriodo resumo;
    VerificarPeriodo(fonte, antes, [&resumo](const DiaDoPeriodo& x, int, int) { resumo.Contar(x); });
    const auto regras = resumo.RegrasProvaveis();
    const auto achada = regras.find(dia.serie);
    // The printer is not in the map when it had no day checked in the range; when it is, its rule
    // may still be empty because of a tie.
    return achada == regras.end() ? std::nullopt : achada->second;
}

namespace {

using AoVerificar = std::function<void(const DiaDoPeriodo&, int feitos, int total)>;

// Hands the checked days on in order. Under Automático a printer's days wait for its last one,
// when its likely rule is known; the days of a period come printer by printer.
class Entrega {
public:
    // Keeps references to the list and the callback, so both must outlive this object.
    Entrega(std::vector<DiaDoPeriodo>& dias, const PedidoDePeriodo& pedido, const AoVerificar& aoVerificar)
        : dias_(dias), segurar_(pedido.iat == ModoIat::Automatico), aoVerificar_(aoVerificar) {}

    // Day i, the next in order, is checked.
    void Pronto(std::size_t i) {
        // The last day is tested first, so that i + 1 is never read past the end. With threads,
        // day i + 1 may be under check now, but only its dia is read, which the check does not
        // change.
        if (!segurar_ || i + 1 == dias_.size() || dias_[i + 1].dia.serie != dias_[i].dia.serie) Soltar(i + 1);
    }

    // The run ends before day i: the days checked are handed on by what their printer's days
    // checked so far tell.
    void Interrompida(std::size_t i) { Soltar(i); }

    // Cancelled before day i: the days checked, then the others as not checked.
    void Cancelada(std::size_t i) {
        Soltar(i);
        // These days do not raise the count: with 10 days and a cancel before index 3, the last
        // seven all arrive as 3 of 10.
        for (; i < dias_.size(); ++i) aoVerificar_(NaoVerificado(dias_[i].dia), feitos_, Total());
    }

private:
    int Total() const { return static_cast<int>(dias_.size()); }

    // Hands on the days from inicio_ up to, not including, ate. Under Automático they belong to
    // one printer, since Pronto releases at each change of printer; that is why one majority
    // serves them all. With nothing held it does nothing.
    void Soltar(std::size_t ate) {
        int arred = 0, trunc = 0;
        for (std::size_t j = inicio_; j < ate; ++j) {
            arred += dias_[j].automatico == RegraEncontrada::Arredondamento;
            trunc += dias_[j].automatico == RegraEncontrada::Truncamento;
        }
        const std::optional<Regra> provavel = RegraDaMaioria(arred, trunc);
        for (std::size_t j = inicio_; j < ate; ++j) {
            AdotarRegraProvavel(dias_[j], provavel);
            aoVerificar_(dias_[j], ++feitos_, Total());
            // Frees the day's results once shown, so a long period does not keep them all; the
            // callback's reference holds the day only during the call.
            dias_[j] = DiaDoPeriodo{};
        }
        inicio_ = ate;
    }

    std::vector<DiaDoPeriodo>& dias_;
    const bool segurar_;
    const AoVerificar& aoVerificar_;
    std::size_t inicio_ = 0;
    int feitos_ = 0;
};

}  // namespace

DiaDoPeriodo NaoVerificado(const DiaDeEcf& dia) {
    DiaDoPeriodo d;
    d.dia = dia;
    d.tipo = TipoDoDia::NaoVerificado;
    d.resultado.dia = dia;
    return d;
}

void VerificarPeriodo(FonteDeVendas& fonte, const PedidoDePeriodo& pedido, const AoVerificar& aoVerificar,
                      const std::function<bool()>& cancelar) {
    std::vector<DiaDoPeriodo> dias = DiasDoPeriodo(fonte, pedido);
    Entrega entrega(dias, pedido, aoVerificar);
    for (std::size_t i = 0; i < dias.size(); ++i) {
        if (cancelar && cancelar()) return entrega.Cancelada(i);
        try {
            VerificarDiaDoPeriodo(fonte, pedido, dias[i]);
        } catch (...) {
            // Day i itself is not handed on; the held days before it are, before the exception
            // goes on.
            entrega.Interrompida(i);
            throw;
        }
        entrega.Pronto(i);
    }
}
void VerificarPeriodo(const std::vector<FonteDeVendas*>& fontes, const PedidoDePeriodo& pedido,
                      const AoVerificar& aoVerificar, const std::function<bool()>& cancelar) {
    // The list of sources must not be empty. A single one needs no threads and takes the plain
    // loop.
    if (fontes.size() == 1) return VerificarPeriodo(*fontes.front(), pedido, aoVerificar, cancelar);
    // Listed before the threads start, so the first source is not yet in use by one of them.
    std::vector<DiaDoPeriodo> dias = DiasDoPeriodo(*fontes.front(), pedido);
    Entrega entrega(dias, pedido, aoVerificar);
    // Declared after the days: its threads stop before the days they share go away. None runs more
    // than a few days ahead of the one handed on.
    FilaOrdenada fila(dias.size(), 2 * fontes.size());
    fila.Iniciar(fontes.size(),
                 [&](std::size_t fio, std::size_t i) { VerificarDiaDoPeriodo(*fontes[fio], pedido, dias[i]); });
    for (std::size_t i = 0; i < dias.size(); ++i) {
        bool pronto = false;
        // Cancelling is asked here and again during the wait; either way pronto stays false and
        // the run ends as cancelled.
        if (!cancelar || !cancelar()) {
            try {
                pronto = fila.Esperar(i, cancelar);
            } catch (...) {
                entrega.Interrompida(i);
                throw;
            }
        }
        if (!pronto) {
            // No thread may still be checking a day that is handed on as not checked.
            fila.Encerrar();
            return entrega.Cancelada(i);
        }
        fila.Entregue(i);
        entrega.Pronto(i);
    }
}

void ResumoDoPeriodo::Contar(const DiaDoPeriodo& d) {
    if (d.tipo == TipoDoDia::NaoVerificado) {
        ++naoVerificados;
        return;
    }
    ++verificados;
    // Each checked day falls in exactly one of these six counts, an error before all else. Missing
    // coupons and CRZ gaps are counted besides, so a day that agrees may also be in comFaltas.
    if (d.erro) ++erros;
    else if (d.tipo == TipoDoDia::SemReducao) ++semReducao;
    else if (d.tipo == TipoDoDia::Fechado) ++fechados;
    else if (d.tipo == TipoDoDia::SemReducaoSemData) ++semReducaoSemData;
    else if (d.resultado.TodosIguais()) ++conferem;
    else ++divergem;
    if (d.FaltamCupons()) ++comFaltas;
    // Both ends are missing: 11 to 13 counts 3.
    for (const auto& [de, ate] : d.crzFaltando) reducoesFaltando += ate - de + 1;
    // The entry is made even when no rule is counted, so each printer with a checked day appears
    // in RegrasProvaveis. A day where both rules agree counts for neither.
    auto& [arred, trunc] = diasPorRegra_[d.dia.serie];
    if (d.automatico == RegraEncontrada::Arredondamento) ++arred;
    if (d.automatico == RegraEncontrada::Truncamento) ++trunc;
}

std::map<std::string, std::optional<Regra>> ResumoDoPeriodo::RegrasProvaveis() const {
    std::map<std::string, std::optional<Regra>> r;
    for (const auto& [serie, n] : diasPorRegra_) r[serie] = RegraDaMaioria(n.first, n.second);
    return r;
}

bool TemTotais(const DiaDoPeriodo& d) { return d.tipo == TipoDoDia::Reducao && !d.erro && d.resultado.reducao; }

Veredito VereditoDoDia(const Resultado& r) {
    const auto tamanho = [&r](int k) { return Modulo(r.Diferenca(static_cast<Total>(k))); };
    int maior = 0;
    // Sizes are compared without sign, and only a larger one takes over: differences of 0, -5, 5,
    // 0, 0 choose the second total. When all are zero the first stays.
    for (int k = 1; k < kTotais; ++k)
        if (tamanho(k) > tamanho(maior)) maior = k;
    return r.VereditoDe(static_cast<Total>(maior));
}

bool Divergente(const DiaDoPeriodo& d) {
    if (d.tipo == TipoDoDia::NaoVerificado) return false;
    // Tested before the day's type, so a gap in the CRZ counts even on a day that would otherwise
    // be no fault.
    if (!d.crzFaltando.empty()) return true;
    if (d.tipo == TipoDoDia::Fechado || d.tipo == TipoDoDia::SemReducaoSemData) return false;
    return d.erro || d.FaltamCupons() || d.tipo == TipoDoDia::SemReducao || !d.resultado.TodosIguais();
}

// Not the opposite of Divergente: a day not checked is false in both.
bool SemFalha(const DiaDoPeriodo& d) {
    if (d.tipo == TipoDoDia::Fechado || d.tipo == TipoDoDia::SemReducaoSemData) return !d.erro && !Divergente(d);
    return TemTotais(d) && !Divergente(d);
}

std::vector<std::int64_t> CcfsFaltando(const Resultado& r) {
    std::vector<std::int64_t> ccfs = r.faltandoItens;
    ccfs.insert(ccfs.end(), r.faltandoCupons.begin(), r.faltandoCupons.end());
    std::sort(ccfs.begin(), ccfs.end());
    // unique drops only equal neighbours, hence the sort first: 7, 3 and 3, 9 become 3, 7, 9.
    ccfs.erase(std::unique(ccfs.begin(), ccfs.end()), ccfs.end());
    return ccfs;
}

bool FaltasDePermissao::Contar(const DiaDoPeriodo& d) {
    if (!d.erro || !d.erro->FaltaDePermissao()) return false;
    // The text names the account, the privilege and the table: the same text, the same grant.
    const auto mesma =
        std::find_if(faltas_.begin(), faltas_.end(), [&](const Falta& f) { return f.erro.Texto() == d.erro->Texto(); });
    if (mesma == faltas_.end()) faltas_.push_back({*d.erro, 1});
    else ++mesma->dias;
    return true;
}
