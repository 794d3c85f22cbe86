// verificaecf-cli: the window's check of a printer-day, for one day or a whole period, and its
// correction with the record that undoes it, from scripts and scheduled jobs.

#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>
#include <set>

#include <malloc.h>
#include <unistd.h>

#include "Confrontos.h"
#include "Correcoes.h"
#include "Confronto.h"
#include "DescricaoDaBase.h"
#include "TextosDaDescricao.h"
#include "Detalhes.h"
#include "Dicas.h"
#include "Erro.h"
#include "FonteMariaDB.h"
#include "Opcoes.h"
#include "Registro.h"
#include "Relatorio.h"
#include "Saida.h"
#include "Senha.h"
#include "Separador.h"
#include "TZConnection.h"
#include "TZQuery.h"
#include "Textos.h"
#include "TextosDosRegistros.h"
#include "TextosDosDetalhes.h"
#include "TextosDaCorrecao.h"

namespace {

// kRegistro: the correction (or its undoing) was committed, but its record could not be updated.
// kNadaGravado: corrigir wrote nothing though the totals differ, and said why.
constexpr int kConfere = 0, kDiverge = 1, kErro = 2, kRegistro = 3, kNadaGravado = 4, kUso = 64;

// The window's connection and queries, in the same roles.
struct Banco : FonteConectada {
    explicit Banco(const DadosDeConexao& dados) : FonteConectada(dados) {}
};

// "N/M dias, X s" on stderr, rewritten in place, only when stderr is a terminal.
class Progresso {
public:
    Progresso() : ativo_(isatty(STDERR_FILENO) == 1), inicio_(std::chrono::steady_clock::now()) {}
    ~Progresso() { Limpar(); }
    Progresso(const Progresso&) = delete;
    Progresso& operator=(const Progresso&) = delete;
    void Mostrar(int feitos, int total) {
        if (!ativo_) return;
        const auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - inicio_);
        std::cerr << "\r" << feitos << "/" << total << " dias, " << s.count() << " s\x1b[K" << std::flush;
        mostrando_ = true;
    }
    // Before a row goes to a terminal that the progress line shares.
    void Limpar() {
        if (mostrando_) std::cerr << "\r\x1b[K" << std::flush;
        mostrando_ = false;
    }

private:
    bool ativo_;
    bool mostrando_ = false;
    std::chrono::steady_clock::time_point inicio_;
};

// The connection of the command line; the password is asked here, after the options were read.
DadosDeConexao Dados(const Opcoes& o) { return {o.conexao, LerSenha(o.senhaArquivo), o.seguranca}; }

// An error as the window shows it: its text, and on a line under it what to check.
void DizerOErro(std::exception_ptr e, const Destino& c) {
    const MensagemDeErro m = MensagemDaExcecao(e, c.host, c.porta);
    std::cerr << m.texto << '\n';
    if (!m.dica.empty()) std::cerr << m.dica << '\n';
}

int StatusDoDia(const DiaDoPeriodo& d, const Destino& c) {
    if (d.erro) {
        std::cerr << d.dia.serie << " " << TextoIso(d.dia.dia) << ": " << d.erro->Texto() << '\n';
        if (const std::string dica = DicaDoErro(*d.erro, c.host, c.porta); !dica.empty()) std::cerr << dica << '\n';
        return kErro;
    }
    return SemFalha(d) ? kConfere : kDiverge;
}

int Verificar(const Opcoes& o, Banco& banco) {
    DiaDoPeriodo d;
    d.dia = {o.pedido.series.front(), o.pedido.de};
    d.resultado.dia = d.dia;
    VerificarDiaDoPeriodo(banco.fonte, o.pedido, d);
    if (d.automatico == RegraEncontrada::Nenhuma) AdotarRegraProvavel(d, RegraProvavelAntes(banco.fonte, d.dia));
    // Read before anything is written, so that an error leaves stdout empty.
    std::optional<Detalhes> detalhes;
    if (o.detalhes && TemTotais(d)) {
        const FontesConectadas fontes(banco.fonte, banco.conexao.dados, FontesUteis(d.resultado.Faixa()));
        detalhes = ExplicarDia(fontes.Todas(), d.resultado);
    }
    if (o.detalhes && o.formato == Formato::Json) {
        // One JSON document: the details nested in the printer-day's object.
        nlohmann::ordered_json j = JsonDoDia(d);
        j["detalhes"] = detalhes ? DetalhesEmJson(*detalhes) : nlohmann::ordered_json();
        std::cout << TextoJson(j) << '\n';
    } else {
        NovaSaida(o.formato, o.comando, o.pedido.iat, std::cout)->Dia(d);
        if (detalhes) std::cout << '\n' << DetalhesEmTexto(*detalhes);
    }
    std::cout.flush();
    // A day checked by itself with no reduction was not checked, closed or not.
    if (d.tipo == TipoDoDia::Fechado || d.tipo == TipoDoDia::SemReducaoSemData) return kDiverge;
    return StatusDoDia(d, o.conexao);
}

// The period on several connections, so that the server reads some printer-days while others are added.
int Periodo(const Opcoes& o, const DadosDeConexao& dados) {
    const FontesConectadas fontes(dados, o.conexoes);
    const auto saida = NovaSaida(o.formato, o.comando, o.pedido.iat, std::cout);
    ResumoDoPeriodo resumo;
    FaltasDePermissao faltas;
    std::set<std::string> vistas;
    int status = kConfere;
    Progresso progresso;
    VerificarPeriodo(fontes.Todas(), o.pedido, [&](const DiaDoPeriodo& d, int feitos, int total) {
        progresso.Limpar();
        saida->Dia(d);
        std::cout.flush();
        resumo.Contar(d);
        vistas.insert(d.dia.serie);
        status = std::max(status, faltas.Contar(d) ? kErro : StatusDoDia(d, o.conexao));
        progresso.Mostrar(feitos, total);
    });
    progresso.Limpar();
    saida->Fim(resumo, o.pedido.iat == ModoIat::Automatico);
    std::cout.flush();
    // A missing privilege fails every day alike: said once, with the days it left unchecked.
    for (const FaltasDePermissao::Falta& f : faltas.Todas()) {
        DizerOErro(std::make_exception_ptr(f.erro), o.conexao);
        std::cerr << TextoDosDiasSemPermissao(f.dias) << '\n';
    }
    // A printer named on the command line with no reduction in the period is not a printer that agrees.
    for (const std::string& s : o.pedido.series)
        if (!vistas.count(s)) {
            std::cerr << s << ": nenhuma Redução Z no período\n";
            status = std::max(status, kDiverge);
        }
    return status;
}

// The record's id and state after a failed write: what is in the database.
void DizerORegistro(const RegistroDeCorrecao& r) {
    if (!r.id.empty()) std::cerr << "Registro " << r.id << ": " << NomeDoEstado(r.estado) << '\n';
}

// A plan of `corrigir` shown, or written with its record; the printer-day's lock is held by the caller.
int MostrarOuGravar(const Opcoes& o, Banco& banco, RegistroDeCorrecao& registro, bool temReducao) {
    const PlanoDeCorrecao& plano = registro.plano;
    const auto escrever = [&](SituacaoDaCorrecao s, const PrevisaoDeCorrecao* previsao, const RegistroDeCorrecao* feito) {
        EscreverCorrecao(o.formato, s, plano, previsao, feito, std::cout, std::cerr);
        std::cout.flush();
    };
    if (!temReducao) {
        escrever(SituacaoDaCorrecao::SemReducao, nullptr, nullptr);
        return kDiverge;
    }
    if (plano.dadosOk) {
        escrever(SituacaoDaCorrecao::DadosOk, nullptr, nullptr);
        return kConfere;
    }
    const PrevisaoDeCorrecao previsao = PreverCorrecao(banco.fonte, plano);
    if (plano.alteracoes.empty()) {
        escrever(SituacaoDaCorrecao::NadaAGravar, &previsao, nullptr);
        return kNadaGravado;
    }
    if (!o.aplicar) {
        escrever(SituacaoDaCorrecao::ACorrigir, &previsao, nullptr);
        return kDiverge;
    }
    std::string registroNaoAtualizado;
    try {
        const FontesConectadas fontes(banco.fonte, banco.conexao.dados, FontesUteis(registro.plano.faixa));
        registroNaoAtualizado = AplicarComRegistro(fontes.Todas(), PastaDeCorrecoes(), o.conexao, registro);
    } catch (...) {
        DizerOErro(std::current_exception(), o.conexao);
        DizerORegistro(registro);
        return kErro;
    }
    escrever(SituacaoDaCorrecao::Aplicada, &previsao, &registro);
    if (registroNaoAtualizado.empty()) return kConfere;
    std::cerr << registroNaoAtualizado << '\n';
    return kRegistro;
}

int Corrigir(const Opcoes& o, Banco& banco) {
    const Pedido pedido{{o.pedido.series.front(), o.pedido.de},
                        o.pedido.iat == ModoIat::Truncamento ? Regra::Truncamento : Regra::Arredondamento,
                        false, false, true};
    // One corrector per printer-day, from the check's reads to the writes.
    const TravaDoDia trava(banco.fonte, {o.pedido.series.front(), o.pedido.de});
    const Resultado r = ::Verificar(banco.fonte, pedido);
    RegistroDeCorrecao registro;
    {
        const FontesConectadas fontes(banco.fonte, banco.conexao.dados, FontesUteis(r.Faixa()));
        registro.plano = PlanejarCorrecao(fontes.Todas(), r);
    }
    if (o.forcar && !registro.plano.alteracoes.empty()) {
        // The seed's writes only where the plan writes nothing: here they would leave the day differing.
        const PrevisaoDeCorrecao previsao = PreverCorrecao(banco.fonte, registro.plano);
        EscreverCorrecao(o.formato, SituacaoDaCorrecao::ForcarDispensado, registro.plano, &previsao, nullptr, std::cout,
                         std::cerr);
        return kNadaGravado;
    }
    if (o.forcar && (TemEscolhaForcada(registro.plano) || !registro.plano.falhaSemCausas.empty()))
        registro.plano = Forcado(registro.plano);
    return MostrarOuGravar(o, banco, registro, r.reducao.has_value());
}

// The file's values for the item rows that differ, by the same preview, lock, transaction and record.
int CorrigirPeloArquivo(const Opcoes& o, Banco& banco) {
    const DiaDeEcf dia{o.pedido.series.front(), o.pedido.de};
    const FiltroEcf filtro{dia.serie, dia.dia, dia.dia};
    const ArquivoEcf arquivo = LerArquivoEcf(o.arquivoEcf, filtro);
    const std::string sha256 = Sha256DoArquivo(o.arquivoEcf);
    const TravaDoDia trava(banco.fonte, dia);
    RegistroDeCorrecao registro;
    std::optional<DiaConfrontado> confrontado;
    {
        // The confrontation and the mark of its rows from one snapshot.
        const Transacao leitura(banco.fonte, Transacao::Modo::Leitura);
        for (DiaConfrontado& d : ::Confrontar(banco.fonte, arquivo, filtro).dias)
            if (d.noArquivo && d.dia == dia.dia) confrontado = std::move(d);
        if (!confrontado)
            throw Erro(o.arquivoEcf + ": o arquivo não tem Redução Z do ECF " + dia.serie + " em " + TextoBrasileiro(dia.dia));
        registro.plano = PlanejarPeloArquivo(banco.fonte, dia.serie, *confrontado, o.arquivoEcf, sha256);
    }
    return MostrarOuGravar(o, banco, registro, confrontado->noBanco);
}

int DesfazerCorrecao(const Opcoes& o) {
    // Read first: a record that does not exist asks for no password.
    RegistroDeCorrecao registro = LerRegistro(PastaDeCorrecoes(), o.registro);
    // Another server or database is refused before it connects, where it might fail for another reason.
    ConferirParaDesfazer(registro, o.conexao, true);
    if (PedeAceite(registro)) {
        // A record this installation did not seal as it is: every value it would write, then the choice.
        std::ostream& saida = o.aceitarSemSelo ? std::cout : std::cerr;
        saida << AvisoDoSelo(registro) << "\n\n";
        for (const std::string& l : LinhasDoDesfazer(registro)) saida << l << '\n';
        saida << '\n';
        if (!o.aceitarSemSelo) {
            std::cerr << TextoDaRecusaDoSelo(registro) << ".\nPara desfazê-lo assim mesmo, depois de conferir cada valor: "
                      << "verificaecf-cli desfazer " << registro.id << " --aceitar-sem-selo\n";
            return kErro;
        }
        std::cout.flush();
    }
    Banco banco(Dados(o));
    const Desfazimento d = Desfazer(banco.fonte, PastaDeCorrecoes(), o.conexao, registro, o.aceitarSemSelo);
    const auto status = [&](int s) {
        if (d.registroNaoAtualizado.empty()) return s;
        std::cerr << d.registroNaoAtualizado << '\n';
        return kRegistro;
    };
    if (d.feito) {
        std::cout << TextoDeDesfeita(registro) << '\n';
        return status(kConfere);
    }
    if (d.naoAplicada || d.jaDesfeita) {
        std::cout << (d.naoAplicada ? TextoDeNaoAplicada(registro) : TextoDeJaDesfeita(registro)) << '\n';
        return status(kConfere);
    }
    std::cerr << TextoDeNadaDesfeito(registro, d) << '\n';
    return kDiverge;
}

// The file is read whole before the password is asked: a file that cannot be read asks for none.
int Confrontar(const Opcoes& o) {
    const ArquivoEcf arquivo = LerArquivoEcf(o.arquivoEcf, o.filtroEcf);
    const DadosDeConexao dados = Dados(o);
    // On several connections, as the period: the server reads some reductions' documents while another is compared.
    const FontesConectadas fontes(dados, o.conexoes);
    Progresso progresso;
    const Confronto c = ::Confrontar(fontes.Todas(), arquivo, o.filtroEcf, std::nullopt,
                                     [&](int feitos, int total) { progresso.Mostrar(feitos, total); });
    progresso.Limpar();
    EscreverConfronto(o.formato, o.arquivoEcf, c, std::cout);
    std::cout.flush();
    if (c.dias.empty()) {
        std::cerr << o.arquivoEcf << ": nenhuma Redução Z no período\n";
        return kDiverge;
    }
    return c.Difere() ? kDiverge : kConfere;
}

int Esquema(const Opcoes& o) {
    Banco banco(Dados(o));
    const DescricaoDaBase d = DescreverBase(banco.fonte);
    std::cout << "Base " << o.conexao.banco << " em " << o.conexao.host << ":" << o.conexao.porta << "\n\n"
              << TextoDaDescricao(d);
    std::cout.flush();
    return d.Situacao() == 2 ? kErro : d.Situacao() == 1 ? kDiverge : kConfere;
}

int Rodar(const Opcoes& o) {
    switch (o.comando) {
        case Comando::Correcoes: {
            const ConteudoDaPasta pasta = LerPasta(PastaDeCorrecoes());
            EscreverRegistros(o.formato, pasta, std::cout);
            const bool alterado = std::any_of(pasta.registros.begin(), pasta.registros.end(), [](const RegistroDeCorrecao& r) {
                return r.selo == SeloDoRegistro::Alterado;
            });
            return pasta.recusados.empty() && !alterado ? kConfere : kDiverge;
        }
        case Comando::Desfazer: return DesfazerCorrecao(o);
        case Comando::Confrontar: return Confrontar(o);
        case Comando::Esquema: return Esquema(o);
        case Comando::Verificar:
        case Comando::Periodo:
        case Comando::Corrigir: break;
    }
    const DadosDeConexao dados = Dados(o);
    if (o.comando == Comando::Periodo) return Periodo(o, dados);
    Banco banco(dados);
    if (o.comando == Comando::Corrigir) return o.arquivoEcf.empty() ? Corrigir(o, banco) : CorrigirPeloArquivo(o, banco);
    return Verificar(o, banco);
}

}  // namespace

int main(int argc, char** argv) {
    // A printer's file of a month is tens of megabytes of records, grouped by several threads: the
    // heaps grow in steps of 8 MiB instead of 128 KiB, in a few calls to the kernel instead of hundreds.
    mallopt(M_TOP_PAD, 8 << 20);
    auto lidas = LerOpcoes(argc, argv);
    if (const int* status = std::get_if<int>(&lidas)) return *status;
    const Opcoes& o = std::get<Opcoes>(lidas);
    // Money as the window writes it under Brazilian regional settings, whatever the locale.
    SetDecimalSeparator(',');
    try {
        return Rodar(o);
    } catch (const ErroDeUso& e) {
        std::cerr << "verificaecf-cli: " << e.what() << '\n';
        return kUso;
    } catch (...) {
        std::cout.flush();
        DizerOErro(std::current_exception(), o.conexao);
        return kErro;
    }
}
