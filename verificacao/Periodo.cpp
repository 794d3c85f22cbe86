#include "Periodo.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "Erro.h"

const char* NomeDaRegraEncontrada(RegraEncontrada r) {
    switch (r) {
        case RegraEncontrada::Nenhuma: return "nenhuma";
        case RegraEncontrada::Arredondamento: return "Arredondamento";
        case RegraEncontrada::Truncamento: return "Truncamento";
        case RegraEncontrada::Ambas: return "ambas";
    }
    return "";
}

std::vector<DiaDoPeriodo> DiasDoPeriodo(FonteDeVendas& fonte, const PedidoDePeriodo& pedido) {
    std::vector<DiaDoPeriodo> dias;
    const std::vector<DiaDeEcf> reducoes = fonte.ReducoesDoPeriodo(pedido.de, pedido.ate);
    for (std::size_t i = 0; i < reducoes.size(); ++i) {
        const DiaDeEcf& d = reducoes[i];
        if (!pedido.series.empty() && std::find(pedido.series.begin(), pedido.series.end(), d.serie) == pedido.series.end())
            continue;
        if (i > 0 && reducoes[i - 1].serie == d.serie) {
            for (auto dia = std::chrono::sys_days(reducoes[i - 1].dia) + std::chrono::days(1);
                 dia < std::chrono::sys_days(d.dia); dia += std::chrono::days(1)) {
                DiaDoPeriodo vazio;
                vazio.dia = {d.serie, std::chrono::year_month_day(dia)};
                vazio.semReducao = true;
                vazio.resultado.dia = vazio.dia;
                dias.push_back(std::move(vazio));
            }
        }
        DiaDoPeriodo dia;
        dia.dia = d;
        dia.resultado.dia = d;
        dias.push_back(std::move(dia));
    }
    return dias;
}

void VerificarDiaDoPeriodo(FonteDeVendas& fonte, const PedidoDePeriodo& pedido, DiaDoPeriodo& d) {
    Pedido p;
    p.dia = d.dia;
    p.cupons = pedido.cupons;
    p.regra = pedido.iat == ModoIat::Truncamento ? Regra::Truncamento : Regra::Arredondamento;
    p.outraRegra = pedido.iat == ModoIat::Automatico;
    Observador nenhum;
    try {
        Verificar(fonte, p, d.resultado, nenhum);
    } catch (const Erro& e) {
        if (e.Tipo() == TipoErro::Conexao) throw;
        d.erro = e.Texto();
        d.tipoErro = e.Tipo();
        d.codigoErro = e.Codigo();
    }
    if (d.erro.empty() && !d.resultado.reducao) d.semReducao = true;
    if (p.outraRegra && d.erro.empty() && d.resultado.reducao) {
        Resultado& r = d.resultado;
        const bool arred = r.TodosIguais(), trunc = r.TodosIguaisNaOutraRegra();
        d.automatico = arred && trunc ? RegraEncontrada::Ambas
                       : arred        ? RegraEncontrada::Arredondamento
                       : trunc        ? RegraEncontrada::Truncamento
                                      : RegraEncontrada::Nenhuma;
        if (*d.automatico == RegraEncontrada::Truncamento) {
            std::swap(r.totaisItens, *r.totaisOutraRegra);
            r.regra = Regra::Truncamento;
        }
    }
}

void VerificarPeriodo(FonteDeVendas& fonte, const PedidoDePeriodo& pedido,
                      const std::function<void(const DiaDoPeriodo&, int feitos, int total)>& aoVerificar,
                      const std::function<bool()>& cancelar) {
    std::vector<DiaDoPeriodo> dias = DiasDoPeriodo(fonte, pedido);
    const int total = static_cast<int>(dias.size());
    int feitos = 0;
    for (DiaDoPeriodo& d : dias) {
        if (cancelar && cancelar()) return;
        if (!d.semReducao) VerificarDiaDoPeriodo(fonte, pedido, d);
        aoVerificar(d, ++feitos, total);
        d = DiaDoPeriodo{};
    }
}

namespace {

// The printer-days shared by the threads of a period: each takes the next one not started, and
// none runs more than a few days ahead of the one handed on.
class Fila {
public:
    Fila(std::vector<DiaDoPeriodo>& dias, std::size_t adiante) : dias_(dias), prontos_(dias.size()), erros_(dias.size()), adiante_(adiante) {}

    void Trabalhar(FonteDeVendas& fonte, const PedidoDePeriodo& pedido) {
        for (;;) {
            std::size_t i;
            {
                std::unique_lock l(m_);
                cv_.wait(l, [&] { return parar_ || proximo_ >= dias_.size() || proximo_ < entregue_ + adiante_; });
                if (parar_ || proximo_ >= dias_.size()) return;
                i = proximo_++;
            }
            std::exception_ptr erro;
            try {
                if (!dias_[i].semReducao) VerificarDiaDoPeriodo(fonte, pedido, dias_[i]);
            } catch (...) {
                erro = std::current_exception();
            }
            {
                std::lock_guard l(m_);
                prontos_[i] = true;
                erros_[i] = erro;
                // A lost connection ends the period: no thread starts another day.
                if (erro) parar_ = true;
            }
            cv_.notify_all();
        }
    }

    // Waits for day i; false when `cancelar` says so first.
    bool Esperar(std::size_t i, const std::function<bool()>& cancelar) {
        std::unique_lock l(m_);
        while (!prontos_[i]) {
            if (cancelar && cancelar()) return false;
            cv_.wait_for(l, std::chrono::milliseconds(50));
        }
        if (erros_[i]) std::rethrow_exception(erros_[i]);
        return true;
    }

    void Entregue(std::size_t i) {
        {
            std::lock_guard l(m_);
            entregue_ = i + 1;
        }
        cv_.notify_all();
    }

    void Parar() {
        {
            std::lock_guard l(m_);
            parar_ = true;
        }
        cv_.notify_all();
    }

private:
    std::vector<DiaDoPeriodo>& dias_;
    std::vector<bool> prontos_;
    std::vector<std::exception_ptr> erros_;
    const std::size_t adiante_;
    std::size_t proximo_ = 0, entregue_ = 0;
    bool parar_ = false;
    std::mutex m_;
    std::condition_variable cv_;
};

}  // namespace

void VerificarPeriodo(const std::vector<FonteDeVendas*>& fontes, const PedidoDePeriodo& pedido,
                      const std::function<void(const DiaDoPeriodo&, int feitos, int total)>& aoVerificar,
                      const std::function<bool()>& cancelar) {
    if (fontes.size() == 1) return VerificarPeriodo(*fontes.front(), pedido, aoVerificar, cancelar);
    std::vector<DiaDoPeriodo> dias = DiasDoPeriodo(*fontes.front(), pedido);
    const int total = static_cast<int>(dias.size());
    Fila fila(dias, 2 * fontes.size());
    std::vector<std::jthread> fios;
    // However the loop below ends, the threads stop before the days they share go away.
    struct Parada {
        Fila& fila;
        std::vector<std::jthread>& fios;
        ~Parada() {
            fila.Parar();
            fios.clear();
        }
    } parada{fila, fios};
    for (FonteDeVendas* f : fontes) fios.emplace_back([&fila, f, &pedido] { fila.Trabalhar(*f, pedido); });
    for (std::size_t i = 0; i < dias.size(); ++i) {
        if (cancelar && cancelar()) return;
        if (!fila.Esperar(i, cancelar)) return;
        aoVerificar(dias[i], static_cast<int>(i) + 1, total);
        dias[i] = DiaDoPeriodo{};
        fila.Entregue(i);
    }
}

void ResumoDoPeriodo::Contar(const DiaDoPeriodo& d) {
    ++verificados;
    if (!d.erro.empty()) ++erros;
    else if (d.semReducao) ++semReducao;
    else if (d.resultado.TodosIguais()) ++conferem;
    else ++divergem;
    if (d.FaltamCupons()) ++comFaltas;
    auto& [arred, trunc] = diasPorRegra_[d.dia.serie];
    if (d.automatico == RegraEncontrada::Arredondamento) ++arred;
    if (d.automatico == RegraEncontrada::Truncamento) ++trunc;
}

std::map<std::string, std::optional<Regra>> ResumoDoPeriodo::RegrasProvaveis() const {
    std::map<std::string, std::optional<Regra>> r;
    for (const auto& [serie, n] : diasPorRegra_) {
        r[serie] = n.first > n.second   ? std::optional(Regra::Arredondamento)
                   : n.second > n.first ? std::optional(Regra::Truncamento)
                                        : std::nullopt;
    }
    return r;
}
