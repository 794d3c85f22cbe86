#include "Periodo.h"

#include <algorithm>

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
