#include <signal.h>
#include <string.h>
#include <sys/resource.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "BancoDeTeste.h"
#include "Correcao.h"
#include "Erro.h"
#include "Falhas.h"
#include "FonteMariaDB.h"
#include "Registro.h"
#include "Separador.h"
#include "Verificacao.h"
#include "TextosDosRegistros.h"

namespace {

// What the server answers when the connection dies while COMMIT waits for its reply.
[[noreturn]] void RespostaPerdida() {
    throw Erro("SQL Error: Lost connection to server during query", TipoErro::Incerto, 2013);
}

// The file size limit of this process lowered for a while: the records folder "fills".
class LimiteDeArquivo {
public:
    explicit LimiteDeArquivo(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &antes_);
        // Past the limit a write fails with EFBIG, instead of the signal ending the process.
        sinal_ = signal(SIGXFSZ, SIG_IGN);
        rlimit r = antes_;
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~LimiteDeArquivo() {
        setrlimit(RLIMIT_FSIZE, &antes_);
        signal(SIGXFSZ, sinal_);
    }
    LimiteDeArquivo(const LimiteDeArquivo&) = delete;
    LimiteDeArquivo& operator=(const LimiteDeArquivo&) = delete;

private:
    rlimit antes_{};
    sighandler_t sinal_;
};

const std::vector<std::string> kAntes{"1|5.0000", "2|10.0000", "3|4.0000"};
const std::vector<std::string> kCorrigidos{"1|6.0000", "2|11.0000", "3|4.0000"};

// A correction whose COMMIT loses its answer or its server: the record ends as the server left
// the rows ("aplicada", "não aplicada"), or "incerta" while the server cannot be asked, and
// "desfazer" then reads the rows to finish the job either way. kMovimento's plan writes items 1 and 2.
TEST(Confirmacao, DesfechoDoCommitPerdido) {
    SetDecimalSeparator(',');
    ServidorProprio servidor;
    struct Caso {
        const char* nome;
        // What happens at COMMIT, given the real source, the server and the connection's id.
        std::function<void(FonteDeVendas&, ServidorProprio&, unsigned long)> confirmar;
        std::optional<TipoErro> erro;  // none: AplicarComRegistro returns
        const char* mensagem;          // a part of the error's text
        EstadoDoRegistro estado;
        const std::vector<std::string>* linhas;  // the items' valUn after it, the server back
        bool desfeita;                           // "desfazer" of the record then undoes it (else: not applied)
        bool parado;                             // the server is stopped by then
    };
    const Caso casos[] = {
        {"committed, the answer lost",
         [](FonteDeVendas& f, ServidorProprio& s, unsigned long id) {
             f.ConfirmarGravacao();
             s.Raiz().Executar("KILL CONNECTION " + std::to_string(id));
             RespostaPerdida();
         },
         std::nullopt, "", EstadoDoRegistro::Aplicada, &kCorrigidos, true, false},
        {"connection killed before COMMIT",
         [](FonteDeVendas& f, ServidorProprio& s, unsigned long id) {
             s.Raiz().Executar("KILL CONNECTION " + std::to_string(id));
             f.ConfirmarGravacao();
         },
         TipoErro::Conexao, "a base não tem nenhum valor da correção: nada foi gravado", EstadoDoRegistro::NaoAplicada,
         &kAntes, false, false},
        {"committed, then the server stopped",
         [](FonteDeVendas& f, ServidorProprio& s, unsigned long) {
             f.ConfirmarGravacao();
             s.Parar();
             RespostaPerdida();
         },
         TipoErro::Incerto, "Não se sabe se a correção foi gravada", EstadoDoRegistro::Incerta, &kCorrigidos, true,
         true},
        {"the server stopped before COMMIT",
         [](FonteDeVendas& f, ServidorProprio& s, unsigned long) {
             s.Parar();
             f.ConfirmarGravacao();
         },
         TipoErro::Incerto, "Não se sabe se a correção foi gravada", EstadoDoRegistro::Incerta, &kAntes, false, true},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string nome = "pdv" + std::to_string(++n);
        servidor.CriarBanco(nome);
        servidor.Raiz(nome).Executar(kMovimento);
        FonteConectada real({{"127.0.0.1", servidor.Porta(), nome, Servidor().usuario}, Servidor().senha, {}});
        const unsigned long id = mysql_thread_id(real.conexao.Handle());
        FonteInterceptada fonte(real.fonte);
        fonte.confirmar = [&] { c.confirmar(real.fonte, servidor, id); };
        const Resultado r = Verificar(fonte, Pedido{{"BE01", std::chrono::year(2017) / 1 / 13}, Regra::Arredondamento});
        RegistroDeCorrecao registro;
        registro.plano = PlanejarCorrecao(fonte, r);
        ASSERT_EQ(registro.plano.alteracoes.size(), 2u);
        const Destino destino{"127.0.0.1", servidor.Porta(), nome, Servidor().usuario};

        std::string aviso;
        try {
            aviso = AplicarComRegistro(fonte, PastaDeCorrecoes(), destino, registro);
            EXPECT_FALSE(c.erro) << "no error raised";
        } catch (const Erro& e) {
            ASSERT_TRUE(c.erro) << e.Texto();
            EXPECT_EQ(e.Tipo(), *c.erro) << e.Texto();
            EXPECT_NE(e.Texto().find(c.mensagem), std::string::npos) << e.Texto();
            if (c.estado == EstadoDoRegistro::Incerta) {
                // How to find the outcome out, with the record's id and file.
                for (const std::string& parte : std::vector<std::string>{
                         "\"incerta\"", "verificaecf-cli correcoes", "verificaecf-cli desfazer " + registro.id,
                         PastaDeCorrecoes() + "/" + registro.id + ".json"})
                    EXPECT_NE(e.Texto().find(parte), std::string::npos) << parte << "\n" << e.Texto();
            }
        }
        EXPECT_EQ(aviso, "");
        EXPECT_EQ(registro.estado, c.estado);
        EXPECT_EQ(LerRegistro(PastaDeCorrecoes(), registro.id).estado, c.estado);

        if (c.parado) servidor.Iniciar();
        Sessao raiz = servidor.Raiz(nome);
        EXPECT_EQ(raiz.Linhas("SELECT idItem, valUn FROM itens ORDER BY idItem"), *c.linhas);
        if (c.estado == EstadoDoRegistro::NaoAplicada) continue;

        // "desfazer" of the record reads the rows, whatever the record could say.
        FonteConectada outra({{"127.0.0.1", servidor.Porta(), nome, Servidor().usuario}, Servidor().senha, {}});
        RegistroDeCorrecao lido = LerRegistro(PastaDeCorrecoes(), registro.id);
        const Desfazimento d = Desfazer(outra.fonte, PastaDeCorrecoes(), destino, lido);
        EXPECT_EQ(d.feito, c.desfeita);
        EXPECT_EQ(d.naoAplicada, !c.desfeita);
        EXPECT_TRUE(d.mudadas.empty());
        EXPECT_EQ(d.registroNaoAtualizado, "");
        EXPECT_EQ(LerRegistro(PastaDeCorrecoes(), registro.id).estado,
                  c.desfeita ? EstadoDoRegistro::Desfeita : EstadoDoRegistro::NaoAplicada);
        EXPECT_EQ(raiz.Linhas("SELECT idItem, valUn FROM itens ORDER BY idItem"), kAntes);
    }
}

// The records folder fills after the record's first write: the correction is committed, and the
// message says it was applied and that its record, named with its file, still says "pendente".
// "desfazer" reads the rows of the pending record and undoes it.
TEST(Confirmacao, RegistroNaoAtualizadoDepoisDoCommit) {
    SetDecimalSeparator(',');
    BancoDeTeste banco;
    banco.CriarTabelas();
    banco.Executar(kMovimento);
    const ServidorDeTeste& s = Servidor();
    FonteConectada real(Servidor().Dados(banco.Nome()));
    std::optional<LimiteDeArquivo> cheio;
    RegistroDeCorrecao registro;
    FonteInterceptada fonte(real.fonte);
    fonte.confirmar = [&] {
        real.fonte.ConfirmarGravacao();
        // The state's rewrite is as long as the first write: one byte less does not fit.
        cheio.emplace(std::filesystem::file_size(PastaDeCorrecoes() + "/" + registro.id + ".json") - 1);
    };
    registro.plano = PlanejarCorrecao(fonte, Verificar(fonte, Pedido{{"BE01", std::chrono::year(2017) / 1 / 13}}));
    ASSERT_EQ(registro.plano.alteracoes.size(), 2u);
    const Destino destino{s.host, s.porta, banco.Nome(), s.usuario};
    const std::string aviso = AplicarComRegistro(fonte, PastaDeCorrecoes(), destino, registro);
    cheio.reset();

    const std::string arquivo = PastaDeCorrecoes() + "/" + registro.id + ".json";
    for (const std::string& parte :
         std::vector<std::string>{"A correção FOI APLICADA na base", "o registro " + registro.id, arquivo,
                                  std::string(std::strerror(EFBIG)), std::string("ele ainda diz \"pendente\"")})
        EXPECT_NE(aviso.find(parte), std::string::npos) << parte << "\n" << aviso;
    EXPECT_EQ(banco.Linhas("SELECT idItem, valUn FROM itens ORDER BY idItem"), kCorrigidos);
    EXPECT_EQ(registro.estado, EstadoDoRegistro::Pendente);
    RegistroDeCorrecao lido = LerRegistro(PastaDeCorrecoes(), registro.id);
    EXPECT_EQ(lido.estado, EstadoDoRegistro::Pendente);
    // The state that did not fit left no file of its own behind.
    for (const auto& e : std::filesystem::directory_iterator(PastaDeCorrecoes()))
        EXPECT_FALSE(e.path().filename().string().starts_with(registro.id + ".json.")) << e.path();

    const Desfazimento d = Desfazer(real.fonte, PastaDeCorrecoes(), destino, lido);
    EXPECT_TRUE(d.feito);
    EXPECT_EQ(LerRegistro(PastaDeCorrecoes(), registro.id).estado, EstadoDoRegistro::Desfeita);
    EXPECT_EQ(banco.Linhas("SELECT idItem, valUn FROM itens ORDER BY idItem"), kAntes);
}

// kMovimento's correction, applied with its record; the record as read back.
RegistroDeCorrecao Aplicada(FonteDeVendas& fonte, const Destino& destino) {
    RegistroDeCorrecao registro;
    registro.plano = PlanejarCorrecao(fonte, Verificar(fonte, Pedido{{"BE01", std::chrono::year(2017) / 1 / 13}}));
    EXPECT_EQ(registro.plano.alteracoes.size(), 2u);
    EXPECT_EQ(AplicarComRegistro(fonte, PastaDeCorrecoes(), destino, registro), "");
    return LerRegistro(PastaDeCorrecoes(), registro.id);
}

// The state the folder's listing gives the record `id`.
EstadoDoRegistro Listado(const std::string& id) {
    for (const RegistroDeCorrecao& r : LerPasta(PastaDeCorrecoes()).registros)
        if (r.id == id) return r.estado;
    ADD_FAILURE() << id << " not listed";
    return EstadoDoRegistro::Pendente;
}

// An undo whose COMMIT loses its answer or its server: before the COMMIT the record says
// "desfazendo", so that it never says "aplicada" over rows put back. Asked again, the server
// decides it ("desfeita", or "aplicada" with the rows as the correction left them); while it
// cannot be asked the record stays "desfazendo", and the next "desfazer" reads the rows: all old,
// the record says "desfeita" and nothing is written; all new, the correction is undone.
TEST(Confirmacao, DesfechoDoDesfazerPerdido) {
    SetDecimalSeparator(',');
    ServidorProprio servidor;
    struct Caso {
        const char* nome;
        std::function<void(FonteDeVendas&, ServidorProprio&, unsigned long)> confirmar;
        std::optional<TipoErro> erro;  // none: Desfazer returns, the undo done
        const char* mensagem;
        EstadoDoRegistro estado;                 // the record's after it
        const std::vector<std::string>* linhas;  // the items' valUn after it, the server back
        bool parado;
    };
    const Caso casos[] = {
        {"undone, the answer lost",
         [](FonteDeVendas& f, ServidorProprio& s, unsigned long id) {
             f.ConfirmarGravacao();
             s.Raiz().Executar("KILL CONNECTION " + std::to_string(id));
             RespostaPerdida();
         },
         std::nullopt, "", EstadoDoRegistro::Desfeita, &kAntes, false},
        {"connection killed before COMMIT",
         [](FonteDeVendas& f, ServidorProprio& s, unsigned long id) {
             s.Raiz().Executar("KILL CONNECTION " + std::to_string(id));
             f.ConfirmarGravacao();
         },
         TipoErro::Conexao, "a base ainda tem os valores da correção: nada foi desfeito", EstadoDoRegistro::Aplicada,
         &kCorrigidos, false},
        {"undone, then the server stopped",
         [](FonteDeVendas& f, ServidorProprio& s, unsigned long) {
             f.ConfirmarGravacao();
             s.Parar();
             RespostaPerdida();
         },
         TipoErro::Incerto, "Não se sabe se a correção", EstadoDoRegistro::Desfazendo, &kAntes, true},
        {"the server stopped before COMMIT",
         [](FonteDeVendas& f, ServidorProprio& s, unsigned long) {
             s.Parar();
             f.ConfirmarGravacao();
         },
         TipoErro::Incerto, "Não se sabe se a correção", EstadoDoRegistro::Desfazendo, &kCorrigidos, true},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string nome = "desfazer" + std::to_string(++n);
        servidor.CriarBanco(nome);
        servidor.Raiz(nome).Executar(kMovimento);
        const DadosDeConexao dados{{"127.0.0.1", servidor.Porta(), nome, Servidor().usuario}, Servidor().senha, {}};
        const Destino& destino = dados.destino;
        RegistroDeCorrecao registro;
        {
            FonteConectada corretor(dados);
            registro = Aplicada(corretor.fonte, destino);
        }
        ASSERT_EQ(servidor.Raiz(nome).Linhas("SELECT idItem, valUn FROM itens ORDER BY idItem"), kCorrigidos);

        FonteConectada real(dados);
        const unsigned long id = mysql_thread_id(real.conexao.Handle());
        FonteInterceptada fonte(real.fonte);
        fonte.confirmar = [&] { c.confirmar(real.fonte, servidor, id); };
        try {
            const Desfazimento d = Desfazer(fonte, PastaDeCorrecoes(), destino, registro);
            EXPECT_FALSE(c.erro) << "no error raised";
            EXPECT_TRUE(d.feito);
            EXPECT_EQ(d.registroNaoAtualizado, "");
        } catch (const Erro& e) {
            ASSERT_TRUE(c.erro) << e.Texto();
            EXPECT_EQ(e.Tipo(), *c.erro) << e.Texto();
            EXPECT_NE(e.Texto().find(c.mensagem), std::string::npos) << e.Texto();
            if (c.estado == EstadoDoRegistro::Desfazendo) {
                for (const std::string& parte :
                     std::vector<std::string>{"\"desfazendo\"", "verificaecf-cli desfazer " + registro.id})
                    EXPECT_NE(e.Texto().find(parte), std::string::npos) << parte << "\n" << e.Texto();
            }
        }
        EXPECT_EQ(registro.estado, c.estado);
        EXPECT_EQ(Listado(registro.id), c.estado);

        if (c.parado) servidor.Iniciar();
        Sessao raiz = servidor.Raiz(nome);
        EXPECT_EQ(raiz.Linhas("SELECT idItem, valUn FROM itens ORDER BY idItem"), *c.linhas);
        if (c.estado == EstadoDoRegistro::Desfeita) continue;

        // The next "desfazer" reads the rows and finishes the job, whatever the record says.
        FonteConectada outra(dados);
        RegistroDeCorrecao lido = LerRegistro(PastaDeCorrecoes(), registro.id);
        const bool feita = c.linhas == &kAntes;
        const Desfazimento d = Desfazer(outra.fonte, PastaDeCorrecoes(), destino, lido);
        EXPECT_EQ(d.feito, !feita);
        EXPECT_EQ(d.jaDesfeita, feita);
        EXPECT_TRUE(d.mudadas.empty());
        EXPECT_EQ(d.registroNaoAtualizado, "");
        EXPECT_EQ(Listado(registro.id), EstadoDoRegistro::Desfeita);
        EXPECT_EQ(raiz.Linhas("SELECT idItem, valUn FROM itens ORDER BY idItem"), kAntes);
    }
}

// The records folder fills during an undo. Before its first write: nothing is undone, and the
// record still says "aplicada". At its COMMIT: the undo is kept, the message says so and that the
// record still says "desfazendo", which the folder's listing shows; the next "desfazer" finds every
// row old and marks the record "desfeita", writing nothing.
TEST(Confirmacao, PastaCheiaDuranteODesfazer) {
    SetDecimalSeparator(',');
    const struct {
        const char* nome;
        bool naConfirmacao;  // else before the undo
    } casos[] = {{"full before the undo", false}, {"full at the undo's COMMIT", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        BancoDeTeste banco;
        banco.CriarTabelas();
        banco.Executar(kMovimento);
        const ServidorDeTeste& s = Servidor();
        const Destino destino{s.host, s.porta, banco.Nome(), s.usuario};
        FonteConectada real(Servidor().Dados(banco.Nome()));
        RegistroDeCorrecao registro = Aplicada(real.fonte, destino);
        const std::string arquivo = PastaDeCorrecoes() + "/" + registro.id + ".json";
        std::optional<LimiteDeArquivo> cheio;
        FonteInterceptada fonte(real.fonte);
        fonte.confirmar = [&] {
            real.fonte.ConfirmarGravacao();
            if (c.naConfirmacao) cheio.emplace(1);
        };
        // "desfazendo" is longer than "aplicada": the record as it is fits, that state does not.
        if (!c.naConfirmacao) cheio.emplace(std::filesystem::file_size(arquivo));
        std::string erro;
        Desfazimento d;
        try {
            d = Desfazer(fonte, PastaDeCorrecoes(), destino, registro);
        } catch (const Erro& e) {
            erro = e.Texto();
        }
        cheio.reset();
        if (!c.naConfirmacao) {
            for (const std::string& parte :
                 std::vector<std::string>{"Não foi possível gravar no registro " + registro.id,
                                          std::string(std::strerror(EFBIG)), "Nada foi desfeito"})
                EXPECT_NE(erro.find(parte), std::string::npos) << parte << "\n" << erro;
            EXPECT_EQ(banco.Linhas("SELECT idItem, valUn FROM itens ORDER BY idItem"), kCorrigidos);
            EXPECT_EQ(Listado(registro.id), EstadoDoRegistro::Aplicada);
            continue;
        }
        EXPECT_EQ(erro, "");
        EXPECT_TRUE(d.feito);
        for (const std::string& parte :
             std::vector<std::string>{"A correção " + registro.id + " FOI DESFEITA na base", arquivo,
                                      std::string(std::strerror(EFBIG)), std::string("ele ainda diz \"desfazendo\"")})
            EXPECT_NE(d.registroNaoAtualizado.find(parte), std::string::npos) << parte << "\n"
                                                                              << d.registroNaoAtualizado;
        EXPECT_EQ(banco.Linhas("SELECT idItem, valUn FROM itens ORDER BY idItem"), kAntes);
        EXPECT_EQ(Listado(registro.id), EstadoDoRegistro::Desfazendo);

        RegistroDeCorrecao lido = LerRegistro(PastaDeCorrecoes(), registro.id);
        const Desfazimento outra = Desfazer(real.fonte, PastaDeCorrecoes(), destino, lido);
        EXPECT_FALSE(outra.feito);
        EXPECT_TRUE(outra.jaDesfeita);
        EXPECT_EQ(TextoDeJaDesfeita(lido), "A correção " + registro.id +
                                               " já tinha sido desfeita: cada item tem o valor de antes dela. Nada foi "
                                               "gravado; o registro diz \"desfeita\".");
        EXPECT_EQ(Listado(registro.id), EstadoDoRegistro::Desfeita);
        EXPECT_EQ(banco.Linhas("SELECT idItem, valUn FROM itens ORDER BY idItem"), kAntes);
    }
}

}  // namespace
