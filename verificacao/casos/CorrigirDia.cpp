#include "CorrigirDia.h"

#include <utility>

#include "Detalhes.h"
#include "Erro.h"
#include "TextosDaCorrecao.h"

namespace casos {

namespace {

PreviaAConfirmar Previa(const PlanoDeCorrecao& plano, const PrevisaoDeCorrecao& previsao) {
    return {plano, previsao, !plano.alteracoes.empty(), !plano.forcado && TemEscolhaForcada(plano),
            !plano.forcado && plano.recusa == RecusaDoPlano::OutraRegra};
}

// Every correction's path: the lock (when there is a day to lock) from the plan's first read,
// the plan, the preview while there is something to choose, and the writes with their record.
// `planejar` says whether the day has a reduction.
void Corrigir(FonteDeVendas& fonte, FabricaDeFontes& fabrica, const std::optional<DiaDeEcf>& travar,
              const std::function<PlanoDeCorrecao(bool& temReducao)>& planejar, PortaDaCorrecao& porta,
              ResultadoDaCorrecao& r) {
    r.iniciada = true;
    // One corrector per printer-day, from the plan's first read until its writes or a cancelled preview.
    std::optional<TravaDoDia> trava;
    if (travar) trava.emplace(fonte, *travar);
    bool temReducao = false;
    r.registro.plano = planejar(temReducao);
    PlanoDeCorrecao& plano = r.registro.plano;
    if (!temReducao) {
        r.desfecho = DesfechoDaCorrecao::SemReducao;
        return;
    }
    if (plano.dadosOk) {
        r.desfecho = DesfechoDaCorrecao::DadosOk;
        return;
    }
    r.previsao = PreverCorrecao(fonte, plano);
    // Nothing to write and nothing to choose.
    if (plano.alteracoes.empty() && plano.recusa == RecusaDoPlano::Nenhuma) {
        r.desfecho = DesfechoDaCorrecao::NadaAGravar;
        return;
    }
    RespostaDaPrevia resposta = porta.Confirmar(Previa(plano, *r.previsao));
    if (resposta == RespostaDaPrevia::CorrigirMesmoAssim) {
        // The seed's writes only where the plan writes nothing: here they would leave the day differing.
        if (!plano.alteracoes.empty()) {
            r.desfecho = DesfechoDaCorrecao::ForcarDispensado;
            return;
        }
        if (!TemEscolhaForcada(plano) && plano.falhaSemCausas.empty()) {
            r.desfecho = DesfechoDaCorrecao::NadaAGravar;
            return;
        }
        // Raises the error the seed's rule ends in, where it has one.
        plano = Forcado(plano);
        // The choice on purpose is shown once more, with its own warning, before it writes.
        r.previsao = PreverCorrecao(fonte, plano);
        // It offers no other choice than to write it.
        resposta = porta.Confirmar(Previa(plano, *r.previsao)) == RespostaDaPrevia::Cancelar
                       ? RespostaDaPrevia::Cancelar
                       : RespostaDaPrevia::Corrigir;
    }
    if (resposta == RespostaDaPrevia::Cancelar) {
        r.desfecho = DesfechoDaCorrecao::Cancelada;
        return;
    }
    if (resposta == RespostaDaPrevia::MudarRegra) {
        r.desfecho = DesfechoDaCorrecao::MudarRegra;
        return;
    }
    const auto fontes = fabrica.ComAPrincipal(FontesUteis(plano.faixa));
    r.registroNaoAtualizado = AplicarComRegistro(fontes->Todas(), PastaDeCorrecoes(), fabrica.Onde(), r.registro);
    r.desfecho = DesfechoDaCorrecao::Aplicada;
}

// The plan of a check, read on the principal source as the check left it and further sources for a large day.
PlanoDeCorrecao PlanejarOVerificado(FabricaDeFontes& fabrica, const Resultado& verificado, bool& temReducao) {
    temReducao = verificado.reducao.has_value();
    const auto fontes = fabrica.ComAPrincipal(FontesUteis(verificado.Faixa()));
    return PlanejarCorrecao(fontes->Todas(), verificado);
}

}  // namespace

void CorrigirDia(FabricaDeFontes& fabrica, const Resultado& verificado, PortaDaCorrecao& porta,
                 ResultadoDaCorrecao& r) {
    std::optional<DiaDeEcf> travar;
    if (verificado.reducao) travar = verificado.dia;
    const auto planejar = [&](bool& temReducao) { return PlanejarOVerificado(fabrica, verificado, temReducao); };
    Corrigir(fabrica.Principal(), fabrica, travar, planejar, porta, r);
}

void CorrigirDia(FabricaDeFontes& fabrica, const Pedido& pedido, PortaDaCorrecao& porta, ResultadoDaCorrecao& r) {
    FonteDeVendas& fonte = fabrica.Conectar();
    const auto planejar = [&](bool& temReducao) {
        return PlanejarOVerificado(fabrica, ::Verificar(fonte, pedido), temReducao);
    };
    Corrigir(fonte, fabrica, pedido.dia, planejar, porta, r);
}

void CorrigirPeloArquivo(FabricaDeFontes& fabrica, const PedidoPeloArquivo& pedido, PortaDaCorrecao& porta,
                         ResultadoDaCorrecao& r) {
    FonteDeVendas& fonte = fabrica.Conectar();
    const FiltroEcf filtro{pedido.dia.serie, pedido.dia.dia, pedido.dia.dia};
    ArquivoEcf lido;
    std::string sha256;
    porta.Aguardar([&] {
        lido = LerArquivoEcf(pedido.arquivo, filtro);
        sha256 = Sha256DoArquivo(pedido.arquivo);
    });
    Corrigir(
        fonte, fabrica, pedido.dia,
        [&](bool& temReducao) {
            // The confrontation and the mark of its rows from one snapshot.
            const Transacao leitura(fonte, Transacao::Modo::Leitura);
            for (const DiaConfrontado& d : ::Confrontar(fonte, lido, filtro).dias)
                if (d.noArquivo && d.dia == pedido.dia.dia) {
                    temReducao = d.noBanco;
                    return PlanejarPeloArquivo(fonte, pedido.dia.serie, d, pedido.arquivo, sha256);
                }
            throw Erro(TextoDoArquivoSemODia(pedido.nome, pedido.dia));
        },
        porta, r);
}

}  // namespace casos
