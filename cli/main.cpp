// verificaecf-cli: the window's check of a printer-day, for one day or a whole period, from scripts
// and scheduled jobs. It only reads the database.

#include <algorithm>
#include <chrono>
#include <iostream>
#include <set>

#include <unistd.h>

#include "Erro.h"
#include "FonteMariaDB.h"
#include "Opcoes.h"
#include "Relatorio.h"
#include "Saida.h"
#include "Senha.h"
#include "Separador.h"
#include "TZConnection.h"
#include "TZQuery.h"

namespace {

constexpr int kConfere = 0, kDiverge = 1, kErro = 2, kUso = 64;

// The window's connection and queries, in the same roles.
struct Banco {
    explicit Banco(const Conexao& c, const std::string& senha) {
        conexao.HostName = c.host;
        conexao.Port = c.porta;
        conexao.Database = conexao.Catalog = c.banco;
        conexao.User = c.usuario;
        conexao.Password = senha;
        conexao.Connect();
    }
    TZConnection conexao;
    TZQuery q1{"ZQuery1", conexao}, q2{"ZQuery2", conexao}, q3{"ZQuery3", conexao};
    FonteMariaDB fonte{q2, q1, q3};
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

int StatusDoDia(const DiaDoPeriodo& d) {
    if (!d.erro.empty()) {
        std::cerr << d.dia.serie << " " << TextoIso(d.dia.dia) << ": " << d.erro << '\n';
        return kErro;
    }
    return d.Confere() && !d.FaltamCupons() ? kConfere : kDiverge;
}

int Verificar(const Opcoes& o, Banco& banco) {
    DiaDoPeriodo d;
    d.dia = {o.pedido.series.front(), o.pedido.de};
    d.resultado.dia = d.dia;
    VerificarDiaDoPeriodo(banco.fonte, o.pedido, d);
    NovaSaida(o.formato, o.comando, o.pedido.iat, std::cout)->Dia(d);
    std::cout.flush();
    return StatusDoDia(d);
}

int Periodo(const Opcoes& o, Banco& banco) {
    const auto saida = NovaSaida(o.formato, o.comando, o.pedido.iat, std::cout);
    ResumoDoPeriodo resumo;
    std::set<std::string> vistas;
    int status = kConfere;
    Progresso progresso;
    VerificarPeriodo(banco.fonte, o.pedido, [&](const DiaDoPeriodo& d, int feitos, int total) {
        progresso.Limpar();
        saida->Dia(d);
        std::cout.flush();
        resumo.Contar(d);
        vistas.insert(d.dia.serie);
        status = std::max(status, StatusDoDia(d));
        progresso.Mostrar(feitos, total);
    });
    progresso.Limpar();
    saida->Fim(resumo, o.pedido.iat == ModoIat::Automatico);
    std::cout.flush();
    // A printer named on the command line with no reduction in the period is not a printer that agrees.
    for (const std::string& s : o.pedido.series)
        if (!vistas.count(s)) {
            std::cerr << s << ": nenhuma Redução Z no período\n";
            status = std::max(status, kDiverge);
        }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    auto lidas = LerOpcoes(argc, argv);
    if (const int* status = std::get_if<int>(&lidas)) return *status;
    const Opcoes& o = std::get<Opcoes>(lidas);
    // Money as the window writes it under Brazilian regional settings, whatever the locale.
    SetDecimalSeparator(',');
    try {
        Banco banco(o.conexao, LerSenha(o.conexao.senhaArquivo));
        return o.comando == Comando::Verificar ? Verificar(o, banco) : Periodo(o, banco);
    } catch (const ErroDeUso& e) {
        std::cerr << "verificaecf-cli: " << e.what() << '\n';
        return kUso;
    } catch (const Erro& e) {
        std::cout.flush();
        std::cerr << e.Texto() << '\n';
        return kErro;
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << e.what() << '\n';
        return kErro;
    }
}
