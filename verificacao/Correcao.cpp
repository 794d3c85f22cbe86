#include "Correcao.h"

#include <algorithm>
#include <cstdio>
#include <future>

#include "Erro.h"
#include "Textos.h"

const char* NomeDoTotal(Total t) {
    switch (t) {
        case kVB: return "VB";
        case kCanc: return "Cancelamentos";
        case kDesc: return "Descontos";
        case kAcres: return "Acréscimos";
        case kLiquido: return "Líquido";
    }
    return "";
}

namespace {

// The four corrections in the order they are tried on each row: the total, and the column it moves.
struct Correcao {
    Total total;
    ColunaItem coluna;
};
constexpr Correcao kCorrecoes[] = {{kCanc, ColunaItem::valUn},
                                   {kDesc, ColunaItem::valDesconto},
                                   {kAcres, ColunaItem::valAcrecimo},
                                   {kLiquido, ColunaItem::valUn}};

bool MesmoValor(const Variant& a, const Variant& b) {
    return a.tipo() == b.tipo() && !(a > b) && !(b > a);
}

}  // namespace

PlanoDeCorrecao PlanejarCorrecao(FonteDeVendas& fonte, const Resultado& r) {
    PlanoDeCorrecao plano;
    plano.dia = r.dia;
    plano.faixa = r.Faixa();
    plano.regra = r.regra;
    plano.antes = r.totaisItens;
    plano.reducao = fonte.TotaisDaReducao();
    bool pendente[4];
    Currency diferenca[4];
    bool algumaPendente = false;
    for (int k = 0; k < 4; ++k) {
        const Total t = kCorrecoes[k].total;
        pendente[k] = plano.reducao[t] != r.totaisItens[t];
        if (pendente[k]) diferenca[k] = plano.reducao[t] - r.totaisItens[t];
        algumaPendente = algumaPendente || pendente[k];
    }
    // With no reduction found, zeros against zeros are no verified day.
    plano.dadosOk = !algumaPendente && r.reducao.has_value();
    // Only the totals of a check that added every item of its reduction are corrected, and only
    // in the rows of the printer that check looked at.
    if (!algumaPendente || !r.itensCompletos) return plano;

    // The kept values are added by the other rule while the server reads the editable rows.
    std::future<Totais> outraRegra;
    if (r.valoresDosItens)
        outraRegra = std::async(std::launch::async, [&r] { return SomarValores(*r.valoresDosItens, OutraRegra(r.regra)); });
    CursorDeItensEditaveis& itens = fonte.AbrirItensEditaveis(r.dia.serie, r.Faixa());
    // The status looked up last stands for the rows that do not look it up (cancelled ones).
    std::string status;
    while (itens.Proxima()) {
        const std::string cancelado = itens.Cancelado();
        const Variant idItem = itens.IdItem();
        const Documento documento = itens.DocumentoDoItem();
        if (cancelado == "N") status = documento.stMov.value_or("");
        // A column planned on this row reads as planned, as a written column reads as written.
        auto planejada = [&](ColunaItem c) -> const Alteracao* {
            for (const Alteracao& a : plano.alteracoes)
                if (a.coluna == c && MesmoValor(a.idItem, idItem)) return &a;
            return nullptr;
        };
        auto valor = [&](ColunaItem c) {
            const Alteracao* a = planejada(c);
            return a ? Variant(MoedaParaNumero(a->novo)) : itens.Valor(c);
        };
        for (int k = 0; k < 4; ++k) {
            if (!pendente[k]) continue;
            const ColunaItem coluna = kCorrecoes[k].coluna;
            bool qualifica;
            switch (kCorrecoes[k].total) {
                case kCanc:
                    qualifica = cancelado == "S" || status != "E";
                    break;
                case kDesc:
                case kAcres:
                    qualifica = valor(coluna) > Variant(0) && cancelado == "N" && status == "E";
                    break;
                default:
                    qualifica = cancelado == "N" && status == "E";
            }
            if (!qualifica) continue;
            Variant soma = valor(coluna);
            soma += Variant(diferenca[k]);
            const Currency novo = soma.ToCurrency();
            if (novo > Currency()) {
                const Alteracao* anterior = planejada(coluna);
                plano.alteracoes.push_back({idItem, documento.ccf, documento.coo, coluna,
                                            anterior ? anterior->novo : itens.ValorExato(coluna), novo,
                                            kCorrecoes[k].total});
                pendente[k] = false;
            }
        }
        if (!pendente[0] && !pendente[1] && !pendente[2] && !pendente[3]) break;
    }
    if (!plano.alteracoes.empty() && outraRegra.valid()) {
        try {
            const Totais outra = outraRegra.get();
            plano.outraRegraConfere = true;
            for (int k = 0; k < kTotais; ++k)
                if (Comparar(plano.reducao[k], outra[k]) != Veredito::Igual) plano.outraRegraConfere = false;
        } catch (const Erro&) {
            plano.outraRegraConfere = false;
        }
    }
    return plano;
}

PrevisaoDeCorrecao PreverCorrecao(FonteDeVendas& fonte, const PlanoDeCorrecao& plano) {
    PrevisaoDeCorrecao p;
    p.depois = plano.antes;
    std::vector<const Alteracao*> vistos;
    for (const Alteracao& a : plano.alteracoes) {
        if (std::any_of(vistos.begin(), vistos.end(), [&](const Alteracao* v) { return MesmoValor(v->idItem, a.idItem); }))
            continue;
        vistos.push_back(&a);
        std::vector<std::pair<ColunaItem, Currency>> trocas;
        for (const Alteracao& b : plano.alteracoes)
            if (MesmoValor(b.idItem, a.idItem)) trocas.emplace_back(b.coluna, b.novo);
        // The item's share moves from what its row adds now to what it will add.
        const ValoresDoItem agora = fonte.ValoresComTrocas(a.idItem, {});
        const ValoresDoItem depois = fonte.ValoresComTrocas(a.idItem, trocas);
        for (int k = 0; k < kTotais; ++k)
            p.depois[k] = p.depois[k] - DuasCasas(agora[k], plano.regra) + DuasCasas(depois[k], plano.regra);
    }
    if (plano.outraRegraConfere) {
        p.outraRegraConfere = *plano.outraRegraConfere;
    } else {
        Pedido outra;
        outra.dia = plano.dia;
        outra.regra = OutraRegra(plano.regra);
        try {
            p.outraRegraConfere = Verificar(fonte, outra).TodosIguais();
        } catch (const Erro& e) {
            // Items the other rule cannot bring to two decimals tell nothing against this rule.
            if (e.Tipo() == TipoErro::Conexao) throw;
        }
    }
    p.transacional = fonte.ItensTransacionais();
    return p;
}

void AplicarCorrecao(FonteDeVendas& fonte, const PlanoDeCorrecao& plano) {
    if (plano.alteracoes.empty()) return;
    fonte.IniciarGravacao();
    try {
        for (const Alteracao& a : plano.alteracoes) {
            if (fonte.Gravar(a.idItem, a.coluna, a.antigo, a.novo) != 1)
                throw Erro("O item " + a.idItem.ToString() + " mudou ou não existe mais desde a leitura: nada foi gravado",
                           TipoErro::Dados);
        }
        fonte.ConfirmarGravacao();
    } catch (...) {
        fonte.ReverterGravacao();
        throw;
    }
}

namespace {

std::string Coluna(std::string t, std::size_t largura, bool direita) {
    // Widths count characters, not the bytes of accented ones.
    std::size_t n = 0;
    for (unsigned char c : t) n += (c & 0xC0) != 0x80;
    const std::string espacos(n < largura ? largura - n : 0, ' ');
    return direita ? espacos + t : t + espacos;
}

}  // namespace

std::vector<std::string> LinhasDaPrevisao(const PlanoDeCorrecao& plano, const PrevisaoDeCorrecao& previsao) {
    std::vector<std::string> l;
    char dia[16];
    std::snprintf(dia, sizeof dia, "%02u/%02u/%04d", static_cast<unsigned>(plano.dia.dia.day()),
                  static_cast<unsigned>(plano.dia.dia.month()), static_cast<int>(plano.dia.dia.year()));
    l.push_back("Correção do ECF " + plano.dia.serie + " em " + dia + " (" + NomeDaRegra(plano.regra) + ")");
    if (previsao.outraRegraConfere)
        l.push_back(std::string("Em ") + NomeDaRegra(OutraRegra(plano.regra)) +
                    " os totais conferem: confira o IAT antes de corrigir.");
    if (!previsao.transacional)
        l.push_back("Atenção: a tabela itens não tem transações; uma falha no meio da gravação não pode ser "
                    "desfeita pelo servidor. O registro da correção guarda os valores antigos.");
    l.push_back("");
    l.push_back(Coluna("Item", 10, false) + Coluna("CCF", 8, true) + Coluna("COO", 8, true) + "  " +
                Coluna("Coluna", 12, false) + Coluna("Antes", 12, true) + " → " + Coluna("Depois", 12, false) + "Total");
    for (const Alteracao& a : plano.alteracoes)
        l.push_back(Coluna(a.idItem.ToString(), 10, false) + Coluna(std::to_string(a.ccf), 8, true) +
                    Coluna(std::to_string(a.coo), 8, true) + "  " + Coluna(NomeDaColuna(a.coluna), 12, false) +
                    Coluna(MoedaParaTexto(a.antigo), 12, true) + " → " + Coluna(MoedaParaTexto(a.novo), 12, false) +
                    NomeDoTotal(a.total));
    l.push_back("");
    l.push_back(Coluna("Total", 16, false) + Coluna("ECF", 14, true) + Coluna("Antes", 14, true) +
                Coluna("Depois", 14, true));
    for (int k = 0; k < kTotais; ++k)
        l.push_back(Coluna(NomeDoTotal(static_cast<Total>(k)), 16, false) + Coluna(MoedaParaTexto(plano.reducao[k]), 14, true) +
                    Coluna(MoedaParaTexto(plano.antes[k]), 14, true) + Coluna(MoedaParaTexto(previsao.depois[k]), 14, true));
    for (int k = 0; k < kTotais; ++k) {
        if (Comparar(plano.reducao[k], previsao.depois[k]) == Veredito::Igual) continue;
        l.push_back(std::string(NomeDoTotal(static_cast<Total>(k))) + " continua diferente em " +
                    MoedaParaTexto(plano.reducao[k] - previsao.depois[k]) + " depois da correção.");
    }
    return l;
}
