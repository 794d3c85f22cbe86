#include <algorithm>

#include "Erro.h"
#include "PastaDeRegistros.h"
#include "TextosDosRegistros.h"

TipoDoRegistro TipoDe(const RegistroDeCorrecao& r) {
    if (!r.plano.arquivoEcf.empty()) return TipoDoRegistro::PeloArquivo;
    if (!r.tipoRegistrado) return TipoDoRegistro::NaoRegistrado;
    return r.plano.forcado ? TipoDoRegistro::Forcada : TipoDoRegistro::Normal;
}

bool PedeAceite(const RegistroDeCorrecao& r) {
    return r.selo == SeloDoRegistro::Alterado || r.selo == SeloDoRegistro::NaoVerificavel ||
           r.selo == SeloDoRegistro::SemSeloDestaInstalacao;
}

bool PodeSerDesfeito(const RegistroDeCorrecao& r) {
    return r.selo != SeloDoRegistro::SemSelo &&
           (r.estado == EstadoDoRegistro::Aplicada || r.estado == EstadoDoRegistro::Pendente ||
            r.estado == EstadoDoRegistro::Incerta || r.estado == EstadoDoRegistro::Desfazendo);
}

namespace {

// One column of one item as the plan leaves it: the value before its first write and after its last.
struct Coluna {
    const Alteracao* primeira;
    Currency antigo, novo;
};

std::vector<Coluna> ColunasEscritas(const PlanoDeCorrecao& plano) {
    std::vector<Coluna> colunas;
    for (const Alteracao& a : plano.alteracoes) {
        const auto mesma = std::find_if(colunas.begin(), colunas.end(), [&](const Coluna& c) {
            return c.primeira->coluna == a.coluna && c.primeira->idItem == a.idItem;
        });
        if (mesma == colunas.end()) colunas.push_back({&a, a.antigo, a.novo});
        else mesma->novo = a.novo;
    }
    return colunas;
}

// What the rows of a written column hold.
enum class Conteudo { Novo, Antigo, Outro };

Conteudo ConteudoDe(const std::vector<LinhaDoItem>& linhas, const Coluna& c) {
    const auto tem = [&](Currency v) {
        return std::any_of(linhas.begin(), linhas.end(), [&](const LinhaDoItem& l) { return l.valor == v; });
    };
    return tem(c.novo) ? Conteudo::Novo : tem(c.antigo) ? Conteudo::Antigo : Conteudo::Outro;
}

// What the rows of a plan's written columns hold now.
struct LinhasDoPlano {
    bool novas = true, antigas = true;  // every column holds its new value; every one its old value
    std::vector<Alteracao> naoNovas;    // the first write of each column that does not hold its new value
    std::string alheias;                // items that are not of the plan's printer-day, by id
};

// Every column is read before anything is decided, and an item outside the plan's printer-day is
// named, never taken for one of its rows.
LinhasDoPlano LerLinhas(TravasEGravacao& fonte, const PlanoDeCorrecao& plano) {
    LinhasDoPlano l;
    for (const Coluna& c : ColunasEscritas(plano)) {
        const std::vector<LinhaDoItem> linhas =
            fonte.LerItem(c.primeira->idItem, c.primeira->coluna, plano.dia.serie, plano.faixa);
        if (linhas.empty() ||
            std::any_of(linhas.begin(), linhas.end(), [](const LinhaDoItem& x) { return !x.doDia; })) {
            l.alheias += (l.alheias.empty() ? "" : ", ") + TextoDoId(c.primeira->idItem);
            continue;
        }
        const Conteudo v = ConteudoDe(linhas, c);
        if (v != Conteudo::Novo) l.naoNovas.push_back(*c.primeira);
        l.novas = l.novas && v == Conteudo::Novo;
        l.antigas = l.antigas && v == Conteudo::Antigo;
    }
    return l;
}

// The one rule for a step whose outcome was not known (a correction's or an undo's confirmation
// lost, a record left pending): its rows tell. Every column new, the plan's writes are in the
// database (Aplicada); every one old, none is (NaoAplicada); a mix tells nothing.
std::optional<EstadoDoRegistro> Desfecho(const LinhasDoPlano& l) {
    if (!l.alheias.empty()) return std::nullopt;
    if (l.novas) return EstadoDoRegistro::Aplicada;
    if (l.antigas) return EstadoDoRegistro::NaoAplicada;
    return std::nullopt;
}

// Which outcome the database shows after a confirmation whose answer was lost; nothing when the
// server cannot be reached or the rows hold a mix.
std::optional<EstadoDoRegistro> DesfechoNaBase(TravasEGravacao& fonte, const PlanoDeCorrecao& plano) {
    try {
        fonte.Reconectar();
        return Desfecho(LerLinhas(fonte, plano));
    } catch (const Erro&) {
        // The server is still out of reach: the outcome stays unknown.
    }
    return std::nullopt;
}

// The plan that undoing `plano` writes: every write the other way, the last first.
PlanoDeCorrecao Inverso(const PlanoDeCorrecao& plano) {
    PlanoDeCorrecao inverso = plano;
    for (Alteracao& a : inverso.alteracoes) std::swap(a.antigo, a.novo);
    std::reverse(inverso.alteracoes.begin(), inverso.alteracoes.end());
    return inverso;
}

// Marks the record; "" when done, otherwise what the user must be told (the record keeps its state).
std::string TentarMarcar(const std::string& pasta, RegistroDeCorrecao& r, EstadoDoRegistro estado) {
    try {
        MarcarRegistro(pasta, r, estado);
        return "";
    } catch (const Erro& e) {
        return TextoDeRegistroNaoAtualizado(r, registro::Caminho(pasta, r.id), estado, e.Texto());
    }
}

}  // namespace

std::string AplicarComRegistro(FonteDeVendas& fonte, const std::string& pasta, const Destino& destino,
                               RegistroDeCorrecao& registro) {
    return AplicarComRegistro(std::vector<FonteDeVendas*>{&fonte}, pasta, destino, registro);
}

std::string AplicarComRegistro(const std::vector<FonteDeVendas*>& fontes, const std::string& pasta,
                               const Destino& destino, RegistroDeCorrecao& registro) {
    FonteDeVendas& fonte = *fontes.front();
    registro.destino = destino;
    registro.estado = EstadoDoRegistro::Pendente;
    try {
        GravarRegistro(pasta, registro);
    } catch (const Erro& e) {
        registro.id.clear();
        throw Erro(TextoDeRegistroNaoGravado(e.Texto()), e.Tipo());
    }
    bool transacional = true;
    try {
        transacional = fonte.ItensTransacionais();
        AplicarCorrecao(fontes, registro.plano);
    } catch (const Erro& e) {
        if (e.Tipo() != TipoErro::Incerto) {
            // Rolled back, unless the table cannot roll back: then what was written is not known.
            if (!transacional) throw;
            const std::string falha = TentarMarcar(pasta, registro, EstadoDoRegistro::NaoAplicada);
            if (falha.empty()) throw;
            throw Erro(TextoDeNadaGravadoMas(e.Texto(), falha), e.Tipo(), e.Codigo(), e.Dica(), e.Causa(), e.Fatos());
        }
        const std::optional<EstadoDoRegistro> desfecho = DesfechoNaBase(fonte, registro.plano);
        if (desfecho == EstadoDoRegistro::NaoAplicada) {
            const std::string falha = TentarMarcar(pasta, registro, EstadoDoRegistro::NaoAplicada);
            throw Erro(TextoDeConfirmacaoSemCorrecao(e.Texto(), falha), TipoErro::Conexao, e.Codigo(), {}, e.Causa());
        }
        if (desfecho != EstadoDoRegistro::Aplicada) {
            const std::string falha = TentarMarcar(pasta, registro, EstadoDoRegistro::Incerta);
            throw Erro(TextoDeCorrecaoIncerta(registro, registro::Caminho(pasta, registro.id), e.Texto(), falha),
                       TipoErro::Incerto, e.Codigo(), {}, e.Causa());
        }
    } catch (...) {
        if (transacional) TentarMarcar(pasta, registro, EstadoDoRegistro::NaoAplicada);
        throw;
    }
    const std::string falha = TentarMarcar(pasta, registro, EstadoDoRegistro::Aplicada);
    if (falha.empty()) return "";
    return TextoDeAplicadaSemRegistro(registro, falha);
}

void ConferirParaDesfazer(const RegistroDeCorrecao& r, const Destino& atual, bool aceitarSemSelo) {
    if (r.selo == SeloDoRegistro::SemSelo) throw Erro(TextoDeRegistroSemSelo(r));
    if (r.estado == EstadoDoRegistro::NaoAplicada || r.estado == EstadoDoRegistro::Desfeita)
        throw Erro(TextoDeNadaADesfazer(r));
    if (r.destino.host != atual.host || r.destino.porta != atual.porta || r.destino.banco != atual.banco)
        throw Erro(TextoDeOutroDestino(r, atual));
    if (PedeAceite(r) && !aceitarSemSelo) throw Erro(TextoDaRecusaDoSelo(r));
}

Desfazimento Desfazer(FonteDeVendas& fonte, const std::string& pasta, const Destino& atual, RegistroDeCorrecao& r,
                      bool aceitarSemSelo) {
    ConferirParaDesfazer(r, atual, aceitarSemSelo);
    // Not while a correction of the same printer-day runs: a pending record's rows are read whole.
    const TravaDoDia trava(fonte, r.plano.dia);
    // The printer-day the record names must still cover the same documents in the database.
    const std::optional<ReducaoEncontrada> reducao = fonte.BuscarReducao(r.plano.dia.serie, r.plano.dia.dia);
    if (!reducao || reducao->faixa.cooInicial != r.plano.faixa.cooInicial ||
        reducao->faixa.cooFinal != r.plano.faixa.cooFinal)
        throw Erro(TextoDeReducaoMudou(r));
    const bool transacional = fonte.ItensTransacionais();
    Desfazimento d;
    LinhasDoPlano linhas;
    // Whether this undo marked the record "desfazendo" over rows that all held the correction.
    bool desfazendo = false;
    // Rolled back: the correction stands, as its rows were read.
    const auto voltar = [&] {
        if (desfazendo && transacional) TentarMarcar(pasta, r, EstadoDoRegistro::Aplicada);
    };
    try {
        Transacao gravacao(fonte, Transacao::Modo::Gravacao);
        // Every row is read before any is written, so that a table without transactions is never
        // left half undone, and no row outside the record's printer-day is ever written.
        linhas = LerLinhas(fonte, r.plano);
        if (!linhas.alheias.empty()) throw Erro(TextoDeItensAlheios(r, linhas.alheias));
        if (linhas.novas) {
            // Before the first write the record says that the undo is under way: a confirmation
            // whose answer is lost, or a record not updated after it, is then read against the rows.
            try {
                MarcarRegistro(pasta, r, EstadoDoRegistro::Desfazendo);
            } catch (const Erro& e) {
                throw Erro(TextoDeDesfazendoNaoGravado(r, e.Texto()));
            }
            desfazendo = true;
            for (auto a = r.plano.alteracoes.rbegin(); a != r.plano.alteracoes.rend(); ++a)
                if (fonte.Gravar(a->idItem, a->coluna, a->novo, a->antigo) != 1)
                    throw Erro(TextoDeItemMudouNoDesfazer(a->idItem));
            gravacao.Confirmar();
        }
    } catch (const Erro& e) {
        if (e.Tipo() != TipoErro::Incerto) {
            voltar();
            throw;
        }
        // The undo's own confirmation failed: its rows tell whether it was kept (the old values back).
        const std::optional<EstadoDoRegistro> desfecho = DesfechoNaBase(fonte, Inverso(r.plano));
        if (desfecho == EstadoDoRegistro::NaoAplicada) {
            const std::string falha = TentarMarcar(pasta, r, EstadoDoRegistro::Aplicada);
            throw Erro(TextoDeConfirmacaoSemDesfazer(e.Texto(), falha), TipoErro::Conexao, e.Codigo(), {}, e.Causa());
        }
        if (desfecho != EstadoDoRegistro::Aplicada)
            throw Erro(TextoDeDesfazerIncerto(r, e.Texto()), TipoErro::Incerto, e.Codigo(), {}, e.Causa());
    } catch (...) {
        voltar();
        throw;
    }
    if (!linhas.novas) {
        // A step whose outcome was not known, whose rows hold none of the correction's values: a
        // correction never applied, or an undo that was made.
        if (Desfecho(linhas) == EstadoDoRegistro::NaoAplicada && r.estado != EstadoDoRegistro::Aplicada) {
            const bool desfeita = r.estado == EstadoDoRegistro::Desfazendo;
            (desfeita ? d.jaDesfeita : d.naoAplicada) = true;
            d.registroNaoAtualizado =
                TentarMarcar(pasta, r, desfeita ? EstadoDoRegistro::Desfeita : EstadoDoRegistro::NaoAplicada);
        } else {
            d.mudadas = linhas.naoNovas;
        }
        return d;
    }
    d.feito = true;
    if (const std::string falha = TentarMarcar(pasta, r, EstadoDoRegistro::Desfeita); !falha.empty())
        d.registroNaoAtualizado = TextoDeDesfeitaSemRegistro(r, falha);
    return d;
}
