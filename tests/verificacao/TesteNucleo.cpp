#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BancoDeTeste.h"
#include "Erro.h"
#include "FonteMariaDB.h"
#include "ManifestoDoDemo.h"
#include "Periodo.h"
#include "Registro.h"
#include "Relatorio.h"
#include "Separador.h"
#include "Textos.h"
#include "TZConnection.h"
#include "Verificacao.h"

// The verification core without the window, on the demo database (January 2017, two printers).

namespace {

using namespace std::chrono;

const char* const DR = "DR0911BR000000275349";  // rounds
const char* const BE = "BE091310100011207412";  // truncates

constexpr year_month_day Janeiro(unsigned d) { return year(2017) / January / day(d); }

Currency Dinheiro(const char* texto) {
    SetDecimalSeparator(',');
    return NumeroParaMoeda(TextoParaNumero(texto));
}

Regra RegraDe(const std::string& nome) { return nome == "Arredondamento" ? Regra::Arredondamento : Regra::Truncamento; }

class Nucleo : public ::testing::Test {
protected:
    void SetUp() override { banco.CarregarDemo(); }

    BancoDeTeste banco;
    FonteDoBanco servidor{banco};
    FonteMariaDB& fonte = servidor.fonte;
    TZConnection& conexao = servidor.conexao;
};

// A seeded day of the demo checked by one rule, with or without "Cupons Faltando".
struct CasoDoDia {
    const char* caso;
    const DiaDoDemo& dia;
    std::string regra;
    bool cupons;
};

// Every verdict follows from the sign of its difference; the core's numbers are the window's, and
// the generator's.
TEST_F(Nucleo, DiasDaDemonstracaoPorRegra) {
    const ManifestoDoDemo& m = Manifesto();
    const DiaDoDemo &confere = m.DoCaso("confere_tudo"), &diferencas = m.DoCaso("diferencas_em_tudo"),
                    &arredondado = m.DoCaso("so_arredondamento"), &faltando = m.DoCaso("cupons_faltando");
    const CasoDoDia casos[] = {
        {"agrees", confere, confere.regra, true},
        {"lost surcharge and discount, prices too high", diferencas, diferencas.regra, false},
        {"the rounding printer's day cut", arredondado, arredondado.regrasVistas.at(1), false},
        {"missing coupons", faltando, faltando.regra, true},
        {"missing coupons not asked for", faltando, faltando.regra, false},
    };
    for (const CasoDoDia& c : casos) {
        SCOPED_TRACE(c.caso);
        Pedido p{{c.dia.serie, c.dia.DataCivil()}, RegraDe(c.regra), c.cupons};
        const Resultado r = Verificar(fonte, p);
        ASSERT_TRUE(r.reducao);
        EXPECT_TRUE(r.itensCompletos);
        for (int k = 0; k < kTotais; ++k) {
            const Total t = static_cast<Total>(k);
            const Currency d =
                Dinheiro(TextoDaJanela(c.dia.Por(c.regra).diferencas[static_cast<std::size_t>(k)]).c_str());
            EXPECT_EQ(r.Diferenca(t), d) << k;
            EXPECT_EQ(r.VereditoDe(t), d == Currency()  ? Veredito::Igual
                                       : d > Currency() ? Veredito::Menor
                                                        : Veredito::Maior);
        }
        const auto numeros = [&](const std::vector<int>& ccfs) {
            return c.cupons ? std::vector<std::int64_t>(ccfs.begin(), ccfs.end()) : std::vector<std::int64_t>{};
        };
        EXPECT_EQ(r.faltandoItens, numeros(c.dia.faltandoItens));
        EXPECT_EQ(r.faltandoCupons, numeros(c.dia.faltandoCupons));
    }
}

TEST_F(Nucleo, OutraRegraSomadaDasMesmasLinhas) {
    // The rounding printer's 24/01 was reduced by truncation: only the other rule agrees.
    const DiaDoDemo& dia = Manifesto().DoCaso("reducao_na_outra_regra");
    Pedido p{{dia.serie, dia.DataCivil()}, RegraDe(dia.regra), false, true};
    const Resultado r = Verificar(fonte, p);
    EXPECT_FALSE(r.TodosIguais());
    EXPECT_TRUE(r.TodosIguaisNaOutraRegra());
    p.regra = RegraDe(dia.regraDaReducao);
    p.outraRegra = false;
    const Resultado t = Verificar(fonte, p);
    EXPECT_TRUE(t.TodosIguais());
    EXPECT_EQ(t.totaisItens, *r.totaisOutraRegra);
}

TEST_F(Nucleo, SemReducaoGuardaOsTotaisDaVerificacaoAnterior) {
    Resultado r;
    Observador nenhum;
    Verificar(fonte, {{DR, Janeiro(13)}, Regra::Arredondamento, false}, r, nenhum);
    const Totais antes = r.totaisItens;
    Verificar(fonte, {{DR, Janeiro(15)}, Regra::Arredondamento, false}, r, nenhum);
    EXPECT_FALSE(r.reducao);
    EXPECT_FALSE(r.itensCompletos);
    EXPECT_EQ(r.Faixa().cooInicial, 0);
    EXPECT_EQ(r.totaisItens, antes);
    EXPECT_EQ(r.totaisReducao, Totais{});
}

// An item the rule cannot bring to two decimals ends the pass where it stands: the missing coupon
// found before it was told, not the gap in front of the bad row (a row's values are added before
// its CCF is read), and the result says the items are not complete.
TEST_F(Nucleo, ErroNoMeioDaSomaDeixaOQueFoiAlcancado) {
    const DiaDoDemo& dia = Manifesto().DoCaso("cupons_faltando");
    ASSERT_EQ(dia.faltandoItens.size(), 2u);
    banco.Executar("ALTER TABLE itens MODIFY valUn DOUBLE; UPDATE itens i JOIN movimentacao m USING (idMovimentacao) "
                   "SET i.valUn = 1e300 WHERE " +
                   DoDia("m", dia.serie, dia.data) + " AND m.CCF > " + std::to_string(dia.faltandoItens.back()));
    struct Vigia : Observador {
        std::vector<std::int64_t> faltando;
        void CupomFaltando(PassoFaltando, std::int64_t ccf) override { faltando.push_back(ccf); }
    } vigia;
    Resultado r;
    try {
        Verificar(fonte, {{dia.serie, dia.DataCivil()}, Regra::Arredondamento, true}, r, vigia);
        FAIL() << "no error";
    } catch (const Erro& e) {
        EXPECT_EQ(e.Texto(), "TCalculo.Arredondamento: \rInvalid floating point operation");
        EXPECT_EQ(e.Tipo(), TipoErro::Dados);
    }
    EXPECT_TRUE(r.reducao);
    EXPECT_FALSE(r.itensCompletos);
    EXPECT_EQ(vigia.faltando, (std::vector<std::int64_t>{dia.faltandoItens.front()}));
    EXPECT_EQ(r.faltandoItens, vigia.faltando);
}

// Zero, of either sign, goes to the totals as zero without the rule; every other value by its rule,
// and a value the rule cannot take raises as before.
TEST(DuasCasas, ZeroSemARegraOsDemaisPelaRegra) {
    struct Caso {
        double valor;
        Regra regra;
        std::int64_t decimosDeMilesimo;
    };
    const Caso casos[] = {
        {0.0, Regra::Arredondamento, 0},
        {-0.0, Regra::Arredondamento, 0},
        {0.0, Regra::Truncamento, 0},
        {-0.0, Regra::Truncamento, 0},
        {1.006, Regra::Arredondamento, 10100},
        {1.006, Regra::Truncamento, 10000},
        {-2.999, Regra::Arredondamento, -30000},
        {-2.999, Regra::Truncamento, -29900},
        {0.004, Regra::Arredondamento, 0},
        {0.009, Regra::Truncamento, 0},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(DuasCasas(c.valor, c.regra).Count(), c.decimosDeMilesimo) << c.valor << " " << NomeDaRegra(c.regra);
    for (const Regra regra : {Regra::Arredondamento, Regra::Truncamento})
        for (const double invalido : {std::nan(""), HUGE_VAL})
            EXPECT_THROW(DuasCasas(invalido, regra), Erro) << invalido << " " << NomeDaRegra(regra);
}

TEST_F(Nucleo, PeriodoComDiasSemReducaoEARegraDeCadaImpressora) {
    PedidoDePeriodo p{Janeiro(1), Janeiro(31), {}, ModoIat::Automatico, true};
    std::vector<std::string> linhas;
    ResumoDoPeriodo resumo;
    int ultimoTotal = 0;
    VerificarPeriodo(fonte, p, [&](const DiaDoPeriodo& d, int feitos, int total) {
        linhas.push_back(d.dia.serie.substr(0, 2) + " " + TextoIso(d.dia.dia) + " " + SituacaoDoDia(d) + " " +
                         TextoDaRegra(d));
        resumo.Contar(d);
        EXPECT_EQ(feitos, static_cast<int>(linhas.size()));
        ultimoTotal = total;
    });
    EXPECT_EQ(ultimoTotal, static_cast<int>(linhas.size()));
    auto tem = [&](const std::string& l) { return std::find(linhas.begin(), linhas.end(), l) != linhas.end(); };
    // Coupons but no reduction is a fault; no coupon and no reduction, a closed store. Where the
    // documents have no date the two look alike, and the lost reduction is a gap in the CRZ.
    EXPECT_TRUE(tem(EsquemaMinimo() ? "BE 2017-01-27 sem redução (fechado?) " : "BE 2017-01-27 sem redução "))
        << ::testing::PrintToString(linhas);
    EXPECT_TRUE(tem(EsquemaMinimo() ? "DR 2017-01-15 sem redução (fechado?) " : "DR 2017-01-15 fechado "));
    EXPECT_TRUE(tem("DR 2017-01-24 confere Truncamento (auto: Truncamento)"));
    // Neither rule agrees: each printer's day is shown by the rule that agrees on most of its days.
    EXPECT_TRUE(tem("DR 2017-01-13 diverge Arredondamento (auto: nenhuma; regra provável)"));
    EXPECT_TRUE(tem("BE 2017-01-13 diverge Truncamento (auto: nenhuma; regra provável)"));
    EXPECT_TRUE(tem("BE 2017-01-20 diverge Truncamento (auto: nenhuma; regra provável)"));
    // The reduction of 27/01 never reached the database: the range it gives 28/01's holds both days' coupons.
    EXPECT_TRUE(tem("BE 2017-01-28 diverge Truncamento (auto: nenhuma; regra provável)"));
    // The first reduction of each printer starts the list: nothing before it is a day without one.
    EXPECT_EQ(linhas.front().substr(0, 13), "BE 2017-01-10");
    EXPECT_FALSE(tem("DR 2017-01-08 fechado "));
    EXPECT_EQ(resumo.semReducao, EsquemaMinimo() ? 0 : 1);
    EXPECT_EQ(resumo.fechados, EsquemaMinimo() ? 0 : 6);
    EXPECT_EQ(resumo.semReducaoSemData, EsquemaMinimo() ? 7 : 0);
    EXPECT_EQ(resumo.reducoesFaltando, 1);
    EXPECT_EQ(resumo.divergem, 5);
    EXPECT_EQ(resumo.comFaltas, 2);
    EXPECT_EQ(resumo.erros, 0);
    const auto regras = resumo.RegrasProvaveis();
    EXPECT_EQ(regras.at(DR), Regra::Arredondamento);
    EXPECT_EQ(regras.at(BE), Regra::Truncamento);

    // Only the printers asked for.
    p.series = {BE};
    int vistos = 0;
    VerificarPeriodo(fonte, p, [&](const DiaDoPeriodo& d, int, int) {
        EXPECT_EQ(d.dia.serie, BE);
        ++vistos;
    });
    EXPECT_EQ(vistos, 22);
}

TEST_F(Nucleo, ErroDeUmDiaNaoParaOPeriodoMasAConexaoPerdidaPara) {
    banco.Executar("ALTER TABLE itens MODIFY valUn DOUBLE; UPDATE itens i JOIN movimentacao m USING (idMovimentacao) "
                   "SET i.valUn = 1e300 WHERE " +
                   DoDia("m", DR, "2017-01-10"));
    PedidoDePeriodo p{Janeiro(9), Janeiro(12), {DR}, ModoIat::Arredondamento, false};
    std::vector<std::string> situacoes;
    VerificarPeriodo(fonte, p, [&](const DiaDoPeriodo& d, int, int) { situacoes.push_back(SituacaoDoDia(d)); });
    EXPECT_EQ(situacoes, (std::vector<std::string>{"confere", "erro", "confere", "confere"}));

    // The connection is killed after the first day: the period stops with the connection's error.
    BancoDeTeste outra;
    const unsigned long id = mysql_thread_id(conexao.Handle());
    int feitos = 0;
    try {
        VerificarPeriodo(fonte, p, [&](const DiaDoPeriodo&, int, int) {
            if (++feitos == 1) outra.Executar("KILL CONNECTION " + std::to_string(id));
        });
        FAIL() << "no error";
    } catch (const Erro& e) {
        EXPECT_EQ(e.Tipo(), TipoErro::Conexao) << e.Texto();
    }
    EXPECT_EQ(feitos, 1);

    // Cancelled between printer-days: what was done stays done, the other days come as not checked.
    conexao.Disconnect();
    conexao.Connect();
    feitos = 0;
    std::vector<std::string> depois;
    VerificarPeriodo(
        fonte, p,
        [&](const DiaDoPeriodo& d, int n, int) {
            if (d.tipo == TipoDoDia::NaoVerificado) depois.push_back(TextoIso(d.dia.dia) + " " + std::to_string(n));
            else ++feitos;
        },
        [&] { return feitos == 2; });
    EXPECT_EQ(feitos, 2);
    EXPECT_EQ(depois, (std::vector<std::string>{"2017-01-11 2", "2017-01-12 2"}));
}

// Each printer-day as a line of every fact the period reports of it.
std::string LinhaCompleta(const DiaDoPeriodo& d) {
    std::string l =
        d.dia.serie.substr(0, 2) + " " + TextoIso(d.dia.dia) + " " + SituacaoDoDia(d) + " " + TextoDaRegra(d);
    for (int k = 0; k < kTotais; ++k)
        l += " " + MoedaParaTexto(d.resultado.totaisReducao[k]) + "/" + MoedaParaTexto(d.resultado.totaisItens[k]);
    for (std::int64_t c : d.resultado.faltandoItens) l += " i" + std::to_string(c);
    for (std::int64_t c : d.resultado.faltandoCupons) l += " c" + std::to_string(c);
    return l + " " + TextoDoErroDoDia(d);
}

TEST_F(Nucleo, PeriodoEmDuasConexoesEntregaOsMesmosDiasNaMesmaOrdem) {
    banco.Executar("ALTER TABLE itens MODIFY valUn DOUBLE; UPDATE itens i JOIN movimentacao m USING (idMovimentacao) "
                   "SET i.valUn = 1e300 WHERE " +
                   DoDia("m", DR, "2017-01-10"));
    // A second source on a connection of its own, as the period's second thread uses it.
    FonteDoBanco outra(banco);
    const PedidoDePeriodo pedidos[] = {{Janeiro(1), Janeiro(31), {}, ModoIat::Automatico, true},
                                       {Janeiro(9), Janeiro(20), {DR}, ModoIat::Arredondamento, false},
                                       {Janeiro(1), Janeiro(31), {BE}, ModoIat::Truncamento, true}};
    for (const PedidoDePeriodo& p : pedidos) {
        std::vector<std::string> uma, duas;
        VerificarPeriodo(fonte, p, [&](const DiaDoPeriodo& d, int, int) { uma.push_back(LinhaCompleta(d)); });
        VerificarPeriodo({&fonte, &outra.fonte}, p, [&](const DiaDoPeriodo& d, int feitos, int total) {
            duas.push_back(LinhaCompleta(d));
            EXPECT_EQ(feitos, static_cast<int>(duas.size()));
            EXPECT_EQ(total, static_cast<int>(uma.size()));
        });
        EXPECT_EQ(duas, uma);
    }

    // The second connection is killed: the period stops with the connection's error, and never
    // hands on a day after the one that failed.
    const PedidoDePeriodo p{Janeiro(1), Janeiro(31), {}, ModoIat::Automatico, false};
    BancoDeTeste root;
    int feitos = 0;
    try {
        VerificarPeriodo({&fonte, &outra.fonte}, p, [&](const DiaDoPeriodo&, int n, int) {
            EXPECT_EQ(n, ++feitos);
            if (feitos == 3)
                root.Executar("KILL CONNECTION " + std::to_string(mysql_thread_id(outra.conexao.Handle())));
        });
        FAIL() << "no error";
    } catch (const Erro& e) {
        EXPECT_EQ(e.Tipo(), TipoErro::Conexao) << e.Texto();
    }
    EXPECT_GE(feitos, 3);

    // Cancelled: what was handed on stays, every later day comes as not checked, in order. Under
    // Automático a printer's days come together once its last is checked.
    outra.conexao.Disconnect();
    outra.conexao.Connect();
    const struct {
        ModoIat iat;
        int cancelarApos, verificados;
    } cancelamentos[] = {{ModoIat::Arredondamento, 4, 4}, {ModoIat::Automatico, 1, 22}};
    for (const auto& c : cancelamentos) {
        SCOPED_TRACE(static_cast<int>(c.iat));
        PedidoDePeriodo pedido = p;
        pedido.iat = c.iat;
        int verificados = 0;
        std::vector<std::string> dias, naoVerificados;
        VerificarPeriodo(
            {&fonte, &outra.fonte}, pedido,
            [&](const DiaDoPeriodo& d, int n, int total) {
                dias.push_back(d.dia.serie + TextoIso(d.dia.dia));
                EXPECT_EQ(total, 45);
                if (d.tipo == TipoDoDia::NaoVerificado) {
                    naoVerificados.push_back(dias.back());
                    EXPECT_EQ(n, verificados);
                } else {
                    EXPECT_EQ(n, ++verificados);
                    EXPECT_TRUE(naoVerificados.empty());
                }
            },
            [&] { return verificados >= c.cancelarApos; });
        EXPECT_EQ(verificados, c.verificados);
        ASSERT_EQ(dias.size(), 45u);
        std::vector<std::string> todos;
        for (const DiaDoPeriodo& d : DiasDoPeriodo(fonte, pedido)) todos.push_back(d.dia.serie + TextoIso(d.dia.dia));
        EXPECT_EQ(dias, todos);
    }
}

// Many corrections in one second: the list still puts the newest first ("…-10" before "…-9").
TEST(Registros, NovosPrimeiroMesmoNoMesmoSegundo) {
    char modelo[] = "/tmp/verificaecf-registros.XXXXXX";
    ASSERT_NE(mkdtemp(modelo), nullptr);
    const std::string pasta = modelo;
    std::vector<std::string> gravados;
    for (int i = 0; i < 12; ++i) {
        RegistroDeCorrecao r;
        r.plano.dia = {BE, Janeiro(13)};
        GravarRegistro(pasta, r);
        gravados.insert(gravados.begin(), r.id);
    }
    std::vector<std::string> listados;
    for (const RegistroDeCorrecao& r : ListarRegistros(pasta)) listados.push_back(r.id);
    EXPECT_EQ(listados, gravados);
    std::filesystem::remove_all(pasta);
}

}  // namespace
