// verificaecf-cli: the window's check of a printer-day, for one day or a whole period, and its
// correction with the record that undoes it, from scripts and scheduled jobs.
#include "Cli.h"

#include <algorithm>
#include <chrono>

#include "Confrontos.h"
#include "ConfrontarArquivo.h"
#include "Correcoes.h"
#include "CorrigirDia.h"
#include "DesfazerCorrecao.h"
#include "TextosDosErros.h"
#include "Erro.h"
#include "FabricaMariaDB.h"
#include "Opcoes.h"
#include "Registro.h"
#include "Relatorio.h"
#include "Saida.h"
#include "Separador.h"
#include "Textos.h"
#include "TextosDaCorrecao.h"
#include "TextosDaDescricao.h"
#include "TextosDaFonte.h"
#include "TextosDosDetalhes.h"
#include "TextosDosRegistros.h"
#include "VerificarDia.h"
#include "VerificarPeriodo.h"

namespace {

// kRegistro: the correction (or its undoing) was committed, but its record could not be updated.
// kNadaGravado: corrigir wrote nothing though the totals differ, and said why.
constexpr int kConfere = 0, kDiverge = 1, kErro = 2, kRegistro = 3, kNadaGravado = 4, kUso = 64;

// The connection settings as the hints name them: the window's captions, which the technician knows.
const NomesDosCampos kCampos{"Host Name",
                             "Porta",
                             "Usuário",
                             "Senha",
                             "Data Base",
                             "Conexão segura",
                             NomeDoModoTls(ModoTls::Exigir),
                             NomeDoModoTls(ModoTls::SeHouver)};

// "N/M dias, X s" on the error output, rewritten in place, only when it is a terminal.
class Progresso {
public:
    Progresso(std::ostream& err, bool ativo) : err_(err), ativo_(ativo), inicio_(std::chrono::steady_clock::now()) {}
    ~Progresso() { Limpar(); }
    Progresso(const Progresso&) = delete;
    Progresso& operator=(const Progresso&) = delete;
    void Mostrar(int feitos, int total) {
        if (!ativo_) return;
        const auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - inicio_);
        err_ << "\r" << feitos << "/" << total << " dias, " << s.count() << " s\x1b[K" << std::flush;
        mostrando_ = true;
    }
    // Before a row goes to a terminal that the progress line shares.
    void Limpar() {
        if (mostrando_) err_ << "\r\x1b[K" << std::flush;
        mostrando_ = false;
    }

private:
    std::ostream& err_;
    bool ativo_;
    bool mostrando_ = false;
    std::chrono::steady_clock::time_point inicio_;
};

// One run of the command line: its options, its outputs and its database.
class Execucao {
public:
    Execucao(const Opcoes& o, std::ostream& out, std::ostream& err, const Terminal& terminal)
        : o_(o), out_(out), err_(err), terminal_(terminal),
          // The password is asked for at the first connection, after the options were read.
          fabrica_({o.conexao, {}, o.seguranca}, [this] { return terminal_.senha(o_.senhaArquivo); }) {}

    int Rodar() {
        switch (o_.comando) {
            case Comando::Correcoes: return Correcoes();
            case Comando::Desfazer: return Desfazer();
            case Comando::Confrontar: return Confrontar();
            case Comando::Esquema: return Esquema();
            case Comando::Periodo: return Periodo();
            case Comando::Corrigir: return Corrigir();
            case Comando::Verificar: break;
        }
        return Verificar();
    }

    // An error as the window shows it: its text, and on a line under it what to check.
    void DizerOErro(std::exception_ptr e) {
        const MensagemDeErro m = MensagemDaExcecao(e, o_.conexao.host, o_.conexao.porta, kCampos);
        err_ << m.texto << '\n';
        if (!m.dica.empty()) err_ << m.dica << '\n';
    }

private:
    int StatusDoDia(const DiaDoPeriodo& d) {
        if (d.erro) {
            err_ << d.dia.serie << " " << TextoIso(d.dia.dia) << ": " << d.erro->Texto() << '\n';
            if (const std::string dica = DicaDoErro(*d.erro, o_.conexao.host, o_.conexao.porta, kCampos); !dica.empty())
                err_ << dica << '\n';
            return kErro;
        }
        return SemFalha(d) ? kConfere : kDiverge;
    }

    int Verificar() {
        // Read before anything is written, so that an error leaves stdout empty.
        const casos::DiaAvulso a = casos::VerificarDiaAvulso(fabrica_, o_.pedido, o_.detalhes);
        const DiaDoPeriodo& d = a.dia;
        if (o_.detalhes && o_.formato == Formato::Json) {
            // One JSON document: the details nested in the printer-day's object.
            nlohmann::ordered_json j = JsonDoDia(d);
            j["detalhes"] = a.detalhes ? DetalhesEmJson(*a.detalhes) : nlohmann::ordered_json();
            out_ << TextoJson(j) << '\n';
        } else {
            NovaSaida(o_.formato, o_.comando, o_.pedido.iat, out_)->Dia(d);
            if (a.detalhes) out_ << '\n' << DetalhesEmTexto(*a.detalhes);
        }
        out_.flush();
        // A day checked by itself with no reduction was not checked, closed or not.
        if (d.tipo == TipoDoDia::Fechado || d.tipo == TipoDoDia::SemReducaoSemData) return kDiverge;
        return StatusDoDia(d);
    }

    // Each printer-day written as it is checked: nothing of a period is kept.
    class PortaDoPeriodo : public casos::PortaDoPeriodo {
    public:
        explicit PortaDoPeriodo(Execucao& e) : e_(e), progresso_(e.err_, e.terminal_.progresso) {}
        // The output starts once the database answers: a refused connection leaves stdout empty.
        void Conectado() override { saida = NovaSaida(e_.o_.formato, e_.o_.comando, e_.o_.pedido.iat, e_.out_); }
        void Dia(const DiaDoPeriodo& d, int feitos, int total) override {
            progresso_.Limpar();
            saida->Dia(d);
            e_.out_.flush();
            status = std::max(status, faltas.Contar(d) ? kErro : e_.StatusDoDia(d));
            progresso_.Mostrar(feitos, total);
        }
        void Limpar() { progresso_.Limpar(); }
        std::unique_ptr<Saida> saida;
        int status = kConfere;
        FaltasDePermissao faltas;

    private:
        Execucao& e_;
        Progresso progresso_;
    };

    // The period on several connections, so that the server reads some printer-days while others are added.
    int Periodo() {
        PortaDoPeriodo porta(*this);
        const casos::PeriodoVerificado p = casos::VerificarPeriodo(fabrica_, o_.pedido, o_.conexoes, porta);
        porta.Limpar();
        porta.saida->Fim(p.resumo, o_.pedido.iat == ModoIat::Automatico);
        out_.flush();
        // A missing privilege fails every day alike: said once, with the days it left unchecked.
        for (const FaltasDePermissao::Falta& f : porta.faltas.Todas()) {
            DizerOErro(std::make_exception_ptr(f.erro));
            err_ << TextoDosDiasSemPermissao(f.dias) << '\n';
        }
        int status = porta.status;
        // A printer named on the command line with no reduction in the period is not a printer that agrees.
        for (const std::string& s : p.semReducao) {
            err_ << s << ": nenhuma Redução Z no período\n";
            status = std::max(status, kDiverge);
        }
        return status;
    }

    // The command line's answers to a correction's preview: --forcar asks for the first qualifying
    // rows where they are not the plan already; --aplicar writes what the plan writes; --simular
    // writes nothing.
    class PortaDaCorrecao : public casos::PortaDaCorrecao {
    public:
        PortaDaCorrecao(bool aplicar, bool forcar) : aplicar_(aplicar), forcar_(forcar) {}
        RespostaDaPrevia Confirmar(const casos::PreviaAConfirmar& p) override {
            if (forcar_ && !p.plano.forcado) return RespostaDaPrevia::CorrigirMesmoAssim;
            return aplicar_ && p.corrigir ? RespostaDaPrevia::Corrigir : RespostaDaPrevia::Cancelar;
        }

    private:
        bool aplicar_, forcar_;
    };

    // `corrigir` or `corrigir --pelo-arquivo`: its outcome in the chosen format, or its error with
    // the record's id and state, which say what is in the database.
    int Corrigir() {
        PortaDaCorrecao porta(o_.aplicar, o_.forcar);
        casos::ResultadoDaCorrecao r;
        try {
            if (o_.arquivoEcf.empty()) {
                const Pedido pedido{{o_.pedido.series.front(), o_.pedido.de},
                                    o_.pedido.iat == ModoIat::Truncamento ? Regra::Truncamento : Regra::Arredondamento,
                                    false,
                                    false,
                                    true};
                casos::CorrigirDia(fabrica_, pedido, porta, r);
            } else {
                casos::CorrigirPeloArquivo(fabrica_,
                                           {{o_.pedido.series.front(), o_.pedido.de}, o_.arquivoEcf, o_.arquivoEcf},
                                           porta, r);
            }
        } catch (const ErroDeUso&) {
            throw;
        } catch (...) {
            if (r.registro.id.empty()) throw;
            DizerOErro(std::current_exception());
            err_ << "Registro " << r.registro.id << ": " << NomeDoEstado(r.registro.estado) << '\n';
            return kErro;
        }
        const PlanoDeCorrecao& plano = r.registro.plano;
        const auto escrever = [&](SituacaoDaCorrecao s, const RegistroDeCorrecao* feito = nullptr) {
            EscreverCorrecao(o_.formato, s, plano, r.previsao ? &*r.previsao : nullptr, feito, out_, err_);
            out_.flush();
        };
        switch (r.desfecho) {
            case casos::DesfechoDaCorrecao::SemReducao: escrever(SituacaoDaCorrecao::SemReducao); return kDiverge;
            case casos::DesfechoDaCorrecao::DadosOk: escrever(SituacaoDaCorrecao::DadosOk); return kConfere;
            case casos::DesfechoDaCorrecao::NadaAGravar: escrever(SituacaoDaCorrecao::NadaAGravar); return kNadaGravado;
            case casos::DesfechoDaCorrecao::ForcarDispensado:
                escrever(SituacaoDaCorrecao::ForcarDispensado);
                return kNadaGravado;
            case casos::DesfechoDaCorrecao::Cancelada:
            case casos::DesfechoDaCorrecao::MudarRegra:
                if (plano.alteracoes.empty()) {
                    escrever(SituacaoDaCorrecao::NadaAGravar);
                    return kNadaGravado;
                }
                escrever(SituacaoDaCorrecao::ACorrigir);
                return kDiverge;
            case casos::DesfechoDaCorrecao::Aplicada: break;
        }
        escrever(SituacaoDaCorrecao::Aplicada, &r.registro);
        if (r.registroNaoAtualizado.empty()) return kConfere;
        err_ << r.registroNaoAtualizado << '\n';
        return kRegistro;
    }

    // A record this installation did not seal as it is: every value it would write, then the
    // choice, which is --aceitar-sem-selo's.
    class PortaDoDesfazer : public casos::PortaDoDesfazer {
    public:
        explicit PortaDoDesfazer(Execucao& e) : e_(e) {}
        bool Confirmar(const RegistroDeCorrecao& registro, bool semSelo) override {
            if (!semSelo) return true;
            const bool aceitar = e_.o_.aceitarSemSelo;
            std::ostream& saida = aceitar ? e_.out_ : e_.err_;
            saida << AvisoDoSelo(registro) << "\n\n";
            for (const std::string& l : LinhasDoDesfazer(registro)) saida << l << '\n';
            saida << '\n';
            if (!aceitar) {
                e_.err_ << TextoDaRecusaDoSelo(registro)
                        << ".\nPara desfazê-lo assim mesmo, depois de conferir cada valor: "
                        << "verificaecf-cli desfazer " << registro.id << " --aceitar-sem-selo\n";
                return false;
            }
            e_.out_.flush();
            return true;
        }

    private:
        Execucao& e_;
    };

    // A record that does not exist, or is refused, asks for no password.
    int Desfazer() {
        PortaDoDesfazer porta(*this);
        const casos::ResultadoDoDesfazer r = casos::DesfazerCorrecao(fabrica_, o_.registro, porta);
        if (!r.confirmado) return kErro;
        const Desfazimento& d = r.desfazimento;
        const auto status = [&](int s) {
            if (d.registroNaoAtualizado.empty()) return s;
            err_ << d.registroNaoAtualizado << '\n';
            return kRegistro;
        };
        if (d.feito) {
            out_ << TextoDeDesfeita(r.registro) << '\n';
            return status(kConfere);
        }
        if (d.naoAplicada || d.jaDesfeita) {
            out_ << (d.naoAplicada ? TextoDeNaoAplicada(r.registro) : TextoDeJaDesfeita(r.registro)) << '\n';
            return status(kConfere);
        }
        err_ << TextoDeNadaDesfeito(r.registro, d) << '\n';
        return kDiverge;
    }

    class PortaDoConfronto : public casos::PortaDoConfronto {
    public:
        explicit PortaDoConfronto(Progresso& progresso) : progresso_(progresso) {}
        void Confrontando(int feitos, int total) override { progresso_.Mostrar(feitos, total); }

    private:
        Progresso& progresso_;
    };

    // The file is read whole before the password is asked: a file that cannot be read asks for none.
    int Confrontar() {
        Progresso progresso(err_, terminal_.progresso);
        PortaDoConfronto porta(progresso);
        const Confronto c =
            casos::ConfrontarArquivo(fabrica_, o_.arquivoEcf, o_.filtroEcf, o_.conexoes, porta).confronto;
        progresso.Limpar();
        EscreverConfronto(o_.formato, o_.arquivoEcf, c, out_);
        out_.flush();
        if (c.dias.empty()) {
            err_ << o_.arquivoEcf << ": nenhuma Redução Z no período\n";
            return kDiverge;
        }
        return c.Difere() ? kDiverge : kConfere;
    }

    int Esquema() {
        const DescricaoDaBase d = casos::DescreverBase(fabrica_);
        out_ << TextoDaDescricao(o_.conexao, d);
        out_.flush();
        return d.Situacao() == 2 ? kErro : d.Situacao() == 1 ? kDiverge : kConfere;
    }

    int Correcoes() {
        const ConteudoDaPasta pasta = LerPasta(PastaDeCorrecoes());
        EscreverRegistros(o_.formato, pasta, out_);
        const bool alterado =
            std::any_of(pasta.registros.begin(), pasta.registros.end(),
                        [](const RegistroDeCorrecao& r) { return r.selo == SeloDoRegistro::Alterado; });
        return pasta.recusados.empty() && !alterado ? kConfere : kDiverge;
    }

    const Opcoes& o_;
    std::ostream& out_;
    std::ostream& err_;
    const Terminal& terminal_;
    FabricaMariaDB fabrica_;
};

}  // namespace

int ExecutarCli(int argc, char** argv, std::ostream& out, std::ostream& err, const Terminal& terminal) {
    auto lidas = LerOpcoes(argc, argv, out, err);
    if (const int* status = std::get_if<int>(&lidas)) return *status;
    const Opcoes& o = std::get<Opcoes>(lidas);
    // Money as the window writes it under Brazilian regional settings, whatever the locale.
    SetDecimalSeparator(',');
    Execucao execucao(o, out, err, terminal);
    try {
        return execucao.Rodar();
    } catch (const ErroDeUso& e) {
        err << "verificaecf-cli: " << e.what() << '\n';
        return kUso;
    } catch (...) {
        out.flush();
        execucao.DizerOErro(std::current_exception());
        return kErro;
    }
}
