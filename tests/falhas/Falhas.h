#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <QString>
#include <QStringList>

#include "FonteDeVendas.h"
#include "Mysql.h"

class BancoDeTeste;
class TForm1;

// A client session of its own, beside the window's connection: to break, lock, kill or read back.
class Sessao {
public:
    // Over TCP with a user and password, or as root over a server's socket (host empty).
    Sessao(const std::string& host, int porta, const std::string& usuario, const std::string& senha,
           const std::string& socket, const std::string& banco);
    Sessao(const Sessao&) = delete;
    Sessao& operator=(const Sessao&) = delete;

    // One or more statements separated by ";"; raises with the server's text on failure.
    void Executar(const std::string& sql);
    // Every row, its columns joined by "|", NULL written as "NULL".
    std::vector<std::string> Linhas(const std::string& sql);

private:
    mysql::Conexao conexao_;
};

// Waits until the connection `id` waits for a row lock (true), or until `desistir` says to stop
// looking (false); `vigia` reads the server's transaction table.
bool EsperarTravaDeLinha(Sessao& vigia, unsigned long id, const std::function<bool()>& desistir);

// A change of a printer-day made by a writer that takes no lock of the program's, and how to see
// that it was made.
struct MudancaDoDia {
    const char* nome;
    const char* sql;
    const char* depois;  // what the change leaves, read by `leitura`
    const char* leitura;
};

// The text of the Erro a correction raises, "aplicada" when it raises none.
std::string DesfechoDe(const std::function<std::string()>& aplicar);

// A writer of another session, run on a thread of its own while the test holds rows locked.
class EscritaEmEspera {
public:
    // `escritor` runs the statement, `vigia` looks for its wait; both of the database under test.
    EscritaEmEspera(Sessao& escritor, Sessao& vigia);
    ~EscritaEmEspera();
    EscritaEmEspera(const EscritaEmEspera&) = delete;
    EscritaEmEspera& operator=(const EscritaEmEspera&) = delete;
    // Starts `sql` and returns once it waits for a row lock or has ended without waiting.
    void Iniciar(const std::string& sql);
    // Waits for the statement to end: "" when it waited for a lock and then ended without an
    // error, else what went otherwise.
    std::string Terminar();

private:
    Sessao& escritor_;
    Sessao& vigia_;
    unsigned long id_;
    std::thread fio_;
    std::atomic<bool> terminou_{false};
    bool esperou_ = false;
    std::string erro_;
};

// The sales data of a real connection, with some of its steps taken over by the test: to lose the
// server's answer, or the server, at the confirmation, or to act while the day's rows are locked.
class FonteInterceptada : public FonteDeVendas {
public:
    explicit FonteInterceptada(FonteDeVendas& real) : f_(real) {}
    // Replaces ConfirmarGravacao when set.
    std::function<void()> confirmar;
    // Runs after TravarDadosDoDia or TravarDocumentos, while the transaction holds the rows it locked.
    std::function<void()> depoisDeTravar;
    // Runs before each Gravar: the rows of every part of the day are locked by then.
    std::function<void()> antesDeGravar;
    // How many times this source locked a part of a day (TravarDocumentos).
    int partesTravadas = 0;

    std::optional<ReducaoEncontrada> BuscarReducao(const std::string& s, std::chrono::year_month_day d) override {
        return f_.BuscarReducao(s, d);
    }
    std::vector<ReducaoDoPeriodo> ReducoesDoPeriodo(std::chrono::year_month_day de,
                                                    std::chrono::year_month_day ate) override {
        return f_.ReducoesDoPeriodo(de, ate);
    }
    bool Tem(ColunaOpcional c) override { return f_.Tem(c); }
    std::vector<TabelaDaBase> Esquema() override { return f_.Esquema(); }
    std::vector<std::string> NumerosDeFabricacao() override { return f_.NumerosDeFabricacao(); }
    CuponsDoDia ContarCuponsDoDia(const std::string& s, std::chrono::year_month_day d) override {
        return f_.ContarCuponsDoDia(s, d);
    }
    Totais TotaisDaReducao() override { return f_.TotaisDaReducao(); }
    CursorDeItens& AbrirItens(const std::string& s, FaixaCoo x) override { return f_.AbrirItens(s, x); }
    CursorDeCupons& AbrirCupons(const std::string& s, FaixaCoo x) override { return f_.AbrirCupons(s, x); }
    CursorDeDocumentos& AbrirDocumentos(const std::string& s, FaixaCoo x) override { return f_.AbrirDocumentos(s, x); }
    CursorDoPlano& AbrirDocumentosDoPlano(const std::string& s, FaixaCoo x) override {
        return f_.AbrirDocumentosDoPlano(s, x);
    }
    CursorDeCuponsFiscais& AbrirCuponsFiscais(const std::string& s, FaixaCoo x) override {
        return f_.AbrirCuponsFiscais(s, x);
    }
    std::vector<PrecoVisto> PrecosAnteriores(const std::string& s, std::chrono::year_month_day d, int dias, int coo,
                                             const std::vector<std::int64_t>& p) override {
        return f_.PrecosAnteriores(s, d, dias, coo, p);
    }
    std::string MarcaDosDados(const std::string& s, FaixaCoo x) override { return f_.MarcaDosDados(s, x); }
    std::string TravarDadosDoDia(const DiaDeEcf& d, FaixaCoo x) override {
        std::string marca = f_.TravarDadosDoDia(d, x);
        if (depoisDeTravar) depoisDeTravar();
        return marca;
    }
    bool TravaEmPartes() override { return f_.TravaEmPartes(); }
    std::vector<std::string> TravarReducao(const DiaDeEcf& d, FaixaCoo x) override { return f_.TravarReducao(d, x); }
    ParteDaMarca TravarDocumentos(const std::string& s, const std::vector<FaixaCoo>& x,
                                  const std::vector<std::string>& t) override {
        ++partesTravadas;
        ParteDaMarca parte = f_.TravarDocumentos(s, x, t);
        if (depoisDeTravar) depoisDeTravar();
        return parte;
    }
    LinhasDoItem ContarLinhasDoItem(IdItem id) override { return f_.ContarLinhasDoItem(id); }
    bool TravarDia(const DiaDeEcf& d, int segundos) override { return f_.TravarDia(d, segundos); }
    void LiberarDia(const DiaDeEcf& d) noexcept override { f_.LiberarDia(d); }
    void IniciarLeitura() override { f_.IniciarLeitura(); }
    ValoresDoItem ValoresComTrocas(IdItem id, const std::vector<std::pair<ColunaItem, Currency>>& t) override {
        return f_.ValoresComTrocas(id, t);
    }
    std::vector<ValoresDoItem> ValoresDosItens(const std::vector<ItemComTrocas>& i) override {
        return f_.ValoresDosItens(i);
    }
    std::vector<ValoresDoItem> ValoresDasColunas(const std::vector<ColunasDoItem>& i) override {
        return f_.ValoresDasColunas(i);
    }
    std::vector<ReducaoDoBanco> ReducoesPorCrz(const std::string& s, int crzDe, int crzAte,
                                               std::chrono::year_month_day de,
                                               std::chrono::year_month_day ate) override {
        return f_.ReducoesPorCrz(s, crzDe, crzAte, de, ate);
    }
    bool ItensTransacionais() override { return f_.ItensTransacionais(); }
    std::optional<int> CasasDaColuna(ColunaItem c) override { return f_.CasasDaColuna(c); }
    void IniciarGravacao() override { f_.IniciarGravacao(); }
    void ConfirmarGravacao() override {
        if (confirmar) confirmar();
        else f_.ConfirmarGravacao();
    }
    void ReverterGravacao() noexcept override { f_.ReverterGravacao(); }
    std::uint64_t Gravar(IdItem id, ColunaItem c, Currency antigo, Currency novo) override {
        if (antesDeGravar) antesDeGravar();
        return f_.Gravar(id, c, antigo, novo);
    }
    void Reconectar() override { f_.Reconectar(); }
    std::vector<LinhaDoItem> LerItem(IdItem id, ColunaItem c, const std::string& s, FaixaCoo x) override {
        return f_.LerItem(id, c, s, x);
    }

private:
    FonteDeVendas& f_;
};

// A MariaDB server of the test's own, in a temporary folder and on a free port, for faults that
// would disturb the shared test server (stopping it, changing its global SQL mode) and for
// settings it lacks (TLS). It has the same test user as the shared server; `opcoes` are the
// server's own options, given at every start.
class ServidorProprio {
public:
    explicit ServidorProprio(std::vector<std::string> opcoes = {});
    ~ServidorProprio();
    ServidorProprio(const ServidorProprio&) = delete;
    ServidorProprio& operator=(const ServidorProprio&) = delete;

    int Porta() const { return porta_; }
    // Stops the server and waits until its pid file is gone; starts it again on the same port.
    void Parar();
    void Iniciar();
    // A session as root over the server's socket, in the given database ("" for none).
    Sessao Raiz(const std::string& banco = {}) const;
    // Creates a database with the four point-of-sale tables, as the shared server's tests have them.
    void CriarBanco(const std::string& nome);
    // Creates database `nome` as a copy of a database of the shared server, its rows included.
    void CopiarBanco(const BancoDeTeste& origem, const std::string& nome);

private:
    void Script(const std::string& comandos) const;

    std::string pasta_;
    std::vector<std::string> opcoes_;
    int porta_ = 0;
    bool ligado_ = false;
};

// A certificate authority of the test's own and a certificate it signed for the server at
// 127.0.0.1, and another authority that signed nothing of it, made by openssl in a temporary folder
// (tests/falhas/certificados.sh).
class CertificadosDeTeste {
public:
    CertificadosDeTeste();
    ~CertificadosDeTeste();
    CertificadosDeTeste(const CertificadosDeTeste&) = delete;
    CertificadosDeTeste& operator=(const CertificadosDeTeste&) = delete;

    std::string Ca() const { return pasta_ + "/ca.pem"; }
    std::string OutraCa() const { return pasta_ + "/outra-ca.pem"; }
    // The options of a server that offers TLS with the certificate.
    std::vector<std::string> DoServidor() const;

private:
    std::string pasta_;
};

// Every row of the four tables in key order, to compare a database before and after an action.
template <class Banco>
std::vector<std::string> Foto(Banco& banco) {
    std::vector<std::string> r;
    for (const char* sql :
         {"SELECT * FROM reducoes ORDER BY idReducao", "SELECT * FROM totalizadores ORDER BY 1",
          "SELECT * FROM movimentacao ORDER BY idMovimentacao", "SELECT * FROM itens ORDER BY idItem"})
        for (std::string& linha : banco.Linhas(sql)) r.push_back(std::move(linha));
    return r;
}

// The same without the column that "Corrigir" writes, itens.valUn.
template <class Banco>
std::vector<std::string> ForaDoValUn(Banco& banco) {
    std::vector<std::string> r;
    for (const char* sql :
         {"SELECT * FROM reducoes ORDER BY idReducao", "SELECT * FROM totalizadores ORDER BY 1",
          "SELECT * FROM movimentacao ORDER BY idMovimentacao",
          "SELECT idItem, idMovimentacao, idProduto, qtde, valAcrecimo, valDesconto, subTotal, cancelado "
          "FROM itens ORDER BY idItem"})
        for (std::string& linha : banco.Linhas(sql)) r.push_back(std::move(linha));
    return r;
}

// One day of printer BE01 whose items differ from its reduction in cancellations (+1) and in
// net sales (+2), so that "Corrigir" has two posts to make: valUn of item 1 (cancelled, qtde 1)
// from 5 to 6, then valUn of item 2 (valid, qtde 2) from 10 to 11, which moves its row by 2.
inline const char* kMovimento = R"(
INSERT INTO reducoes (idReducao, idEcf, numFabricacao, dtMovimento, CRZ, COO, gt, gtInicial) VALUES
 (1, 1, 'BE01', '2017-01-12', 1, 9, 100, 0), (2, 1, 'BE01', '2017-01-13', 2, 100, 140.5, 100);
INSERT INTO totalizadores (idReducao, codTotalizador, valor) VALUES (2, 'Can-T', 6), (2, 'DT', 1), (2, 'AT', 0.5);
INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov) VALUES
 (1, 'CF', 'BE01', 10, 1, 'E'), (2, 'CF', 'BE01', 11, 2, 'E');
INSERT INTO itens (idItem, idMovimentacao, idProduto, qtde, valUn, valAcrecimo, valDesconto, subTotal, cancelado) VALUES
 (1, 1, 101, 1, 5, 0, 0, 5, 'S'), (2, 1, 102, 2, 10, 0, 1, 20, 'N'), (3, 2, 103, 3, 4, 0.5, 0, 12, 'N'))";

// What "Filtrar" shows for kMovimento before any correction.
inline const QStringList kEcfDoMovimento{"40,5", "6", "1", "0,5", "33,5"};
inline const QStringList kCalculadosDoMovimento{"37,5", "5", "1", "0,5", "31,5"};

// Points the window at a server of the test's own.
void ConectarProprio(TForm1& j, const ServidorProprio& s, const std::string& banco);

// The error boxes as one text, for failure messages.
std::string Juntar(const QStringList& textos);
