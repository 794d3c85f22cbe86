#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BancoDeTeste.h"
#include "Erro.h"
#include "FonteMariaDB.h"
#include "Registro.h"
#include "Relatorio.h"
#include "Separador.h"
#include "Verificacao.h"

// The correction records as files a user, a crash or another program may have changed: each one
// is refused with its file named, and none is ever turned into a write the program did not plan.

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

const char* const DR = "DR0911BR000000275349";

std::string Ler(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    std::ostringstream t;
    t << f.rdbuf();
    return t.str();
}

void Escrever(const std::string& caminho, const std::string& texto) {
    std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
    f << texto;
}

class ArquivosDeRegistro : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecimalSeparator(',');
        char modelo[] = "/tmp/verificaecf-registros.XXXXXX";
        ASSERT_NE(mkdtemp(modelo), nullptr);
        raiz = modelo;
        pasta = raiz + "/correcoes";
        fs::create_directories(pasta);
    }
    void TearDown() override { fs::remove_all(raiz); }

    // A record as the program writes it, of two writes on printer BE01's 13/01/2017 (COO 10 to 20).
    RegistroDeCorrecao Gravado(EstadoDoRegistro estado = EstadoDoRegistro::Aplicada) {
        RegistroDeCorrecao r;
        r.destino = {"127.0.0.1", 3306, "pdv", "caixa"};
        r.plano.dia = {"BE01", std::chrono::year(2017) / 1 / 13};
        r.plano.faixa = {10, 20};
        r.plano.alteracoes = {{Variant(std::int64_t{1}), 1, 10, ColunaItem::valUn, Currency::FromCount(50000),
                               Currency::FromCount(60000), kCanc, {}},
                              {Variant(std::int64_t{2}), 1, 10, ColunaItem::valUn, Currency::FromCount(100000),
                               Currency::FromCount(120000), kLiquido, {}}};
        GravarRegistro(pasta, r);
        MarcarRegistro(pasta, r, estado);
        return r;
    }

    std::string raiz, pasta;
};

// Each attack on a record's file, next to a good record: LerRegistro raises the program's own
// error, naming why; the folder's listing keeps the good record and shows the file as unreadable
// or altered, by its name.
TEST_F(ArquivosDeRegistro, ArquivoAdulteradoERecusadoComSeuNome) {
    const RegistroDeCorrecao bom = Gravado();
    // Each attack is on this record's own file.
    const std::string id = Gravado().id;
    const std::string arquivo = pasta + "/" + id + ".json";
    const std::string original = Ler(arquivo);
    const auto editado = [&](const std::function<void(json&)>& mudar) {
        json j = json::parse(original);
        mudar(j);
        return j.dump(2);
    };
    const struct {
        const char* caso;
        std::string texto;
        bool alterado;
        const char* motivo;
    } casos[] = {
        {"an old value edited", editado([](json& j) { j["alteracoes"][0]["antigo"] = "1.0000"; }), true,
         "o selo não confere"},
        {"a write added on another item",
         editado([](json& j) {
             json a = j["alteracoes"][0];
             a["idItem"] = 999;
             j["alteracoes"].push_back(a);
         }),
         true, "o selo não confere"},
        {"the undo script edited",
         editado([](json& j) { j["desfazer_sql"] = "DELETE FROM itens;"; }), true, "script de desfazer"},
        {"an inner id that leaves the folder", editado([](json& j) { j["id"] = "../fora/20170113-120000"; }), true,
         "o id escrito nele não é o nome do arquivo"},
        {"truncated", original.substr(0, original.size() / 2), false, "não é JSON válido"},
        {"a decimal past 64 bits",
         editado([](json& j) { j["alteracoes"][0]["novo"] = "99999999999999999999.0000"; }), false,
         "valor fora do alcance: \"99999999999999999999.0000\""},
        {"a decimal of five places", editado([](json& j) { j["reducao"][0] = "1.00001"; }), false, "valor inválido"},
        {"a malformed day", editado([](json& j) { j["dia"] = "2017-1x-13"; }), false, "dia inválido: \"2017-1x-13\""},
        {"a day that does not exist", editado([](json& j) { j["dia"] = "2017-02-30"; }), false, "dia inválido"},
        {"a port past 32 bits", editado([](json& j) { j["porta"] = 4294970602ULL; }), false, "\"porta\" não é"},
        {"a coupon number that is not whole", editado([](json& j) { j["alteracoes"][1]["ccf"] = 1.5; }), false,
         "\"ccf\" não é"},
        {"an unknown column", editado([](json& j) { j["alteracoes"][1]["coluna"] = "subTotal"; }), false,
         "coluna inválida"},
        {"a cancel flag written as a number", editado([](json& j) { j["alteracoes"][1]["coluna"] = "cancelado"; }), false,
         "valor inválido: \"10.00\""},
        {"a cancel flag neither S nor N",
         editado([](json& j) {
             j["alteracoes"][1]["coluna"] = "cancelado";
             j["alteracoes"][1]["antigo"] = "s";
             j["alteracoes"][1]["novo"] = "N";
         }),
         false, "valor inválido: \"s\""},
        {"an unknown state", editado([](json& j) { j["estado"] = "feita"; }), false, "estado inválido"},
        {"not an object", "[1, 2, 3]", false, "esperava um objeto"},
        {"a field missing", editado([](json& j) { j.erase("alteracoes"); }), false, "falta \"alteracoes\""},
        {"larger than 10 MiB", std::string(static_cast<std::size_t>(kMaiorRegistro) + 1, ' ') + original, false,
         "maior que 10 MiB"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        Escrever(arquivo, c.texto);
        try {
            LerRegistro(pasta, id);
            ADD_FAILURE() << "read";
        } catch (const Erro& e) {
            EXPECT_NE(e.Texto().find(arquivo), std::string::npos) << e.Texto();
            EXPECT_NE(e.Texto().find(c.alterado ? "registro alterado fora do programa" : "registro ilegível"),
                      std::string::npos)
                << e.Texto();
            EXPECT_NE(e.Texto().find(c.motivo), std::string::npos) << e.Texto();
        } catch (...) {
            ADD_FAILURE() << "an exception other than Erro";
        }
        const ConteudoDaPasta lido = LerPasta(pasta);
        ASSERT_EQ(lido.registros.size(), 1u);
        EXPECT_EQ(lido.registros[0].id, bom.id);
        ASSERT_EQ(lido.recusados.size(), 1u);
        EXPECT_EQ(lido.recusados[0].arquivo, id + ".json");
        EXPECT_EQ(lido.recusados[0].alterado, c.alterado);
        EXPECT_STREQ(NomeDaRecusa(lido.recusados[0]), c.alterado ? "alterado" : "ilegível");
        EXPECT_NE(lido.recusados[0].motivo.find(c.motivo), std::string::npos) << lido.recusados[0].motivo;
    }
    // Nothing was written outside the folder.
    EXPECT_FALSE(fs::exists(raiz + "/fora"));
    // A file that is not named as a record is listed too; a state being rewritten is not.
    Escrever(pasta + "/leia-me.txt", "notas");
    Escrever(pasta + "/" + bom.id + ".json.tmp", "{");
    fs::remove(arquivo);
    const ConteudoDaPasta lido = LerPasta(pasta);
    ASSERT_EQ(lido.recusados.size(), 1u);
    EXPECT_EQ(lido.recusados[0].arquivo, "leia-me.txt");
    EXPECT_EQ(lido.registros.size(), 1u);
}

// Only "AAAAMMDD-HHMMSS" and "AAAAMMDD-HHMMSS-N" name a record: anything else is refused before a
// file is opened, even where a good record lies at the path it would reach.
TEST_F(ArquivosDeRegistro, IdQueNaoEDeRegistroNaoAbreArquivo) {
    const RegistroDeCorrecao bom = Gravado();
    fs::create_directories(raiz + "/fora");
    fs::copy_file(pasta + "/" + bom.id + ".json", raiz + "/fora/" + bom.id + ".json");
    for (const std::string& id : std::vector<std::string>{"../fora/" + bom.id, bom.id + "/../" + bom.id, "/etc/passwd", std::string(""),
                                 bom.id + ".json", bom.id.substr(0, 14), bom.id + "-0", bom.id + "-1x", bom.id + "-",
                                 bom.id + "-12345678901", "2017011a-120000", std::string("20170113-120000\n")}) {
        SCOPED_TRACE(id);
        try {
            LerRegistro(pasta, id);
            ADD_FAILURE() << "read";
        } catch (const Erro& e) {
            EXPECT_NE(e.Texto().find("não é o id de uma correção"), std::string::npos) << e.Texto();
        }
    }
    for (const std::string& id : {bom.id, std::string("20170113-120000-2"), std::string("20170113-120000-123456789")})
        EXPECT_TRUE(IdDeRegistroValido(id)) << id;
}

// A record written before records were sealed is listed "sem selo", and never undone; its state is
// never rewritten either, as that would seal what was never checked.
TEST_F(ArquivosDeRegistro, RegistroSemSeloEListadoENuncaDesfeito) {
    const RegistroDeCorrecao bom = Gravado();
    json j = json::parse(Ler(pasta + "/" + bom.id + ".json"));
    for (const char* campo : {"selo", "coo_inicial", "coo_final"}) j.erase(campo);
    Escrever(pasta + "/" + bom.id + ".json", j.dump(2));
    RegistroDeCorrecao r = LerRegistro(pasta, bom.id);
    EXPECT_FALSE(r.selado);
    EXPECT_EQ(EstadoListado(r), "aplicada (sem selo)");
    EXPECT_FALSE(PodeSerDesfeito(r));
    EXPECT_TRUE(LerPasta(pasta).recusados.empty());
    EXPECT_THROW(MarcarRegistro(pasta, r, EstadoDoRegistro::Desfeita), Erro);
    EXPECT_FALSE(LerRegistro(pasta, bom.id).selado);
}

// Against the demo database: an undo writes only items of the record's printer-day, even from a
// record the program sealed itself; a pending record is read against its rows first.
class RegistrosNaBase : public ArquivosDeRegistro {
protected:
    void SetUp() override {
        ArquivosDeRegistro::SetUp();
        banco.CarregarDemo();
        const ServidorDeTeste& s = Servidor();
        conexao.dados = s.Dados(banco.Nome());
        conexao.Connect();
        destino = {s.host, s.porta, banco.Nome(), s.usuario};
    }
    // The plan of DR's 13/01/2017, recorded in the given state without writing anything.
    RegistroDeCorrecao Plano(EstadoDoRegistro estado) {
        RegistroDeCorrecao r;
        r.destino = destino;
        r.plano = PlanejarCorrecao(fonte, Verificar(fonte, Pedido{{DR, std::chrono::year(2017) / 1 / 13}}));
        GravarRegistro(pasta, r);
        if (estado != EstadoDoRegistro::Pendente) MarcarRegistro(pasta, r, estado);
        return r;
    }
    std::vector<std::string> Valores() { return banco.Linhas("SELECT idItem, valUn, valDesconto, valAcrecimo FROM itens ORDER BY idItem"); }
    void PorNaBase(const Alteracao& a, Currency v) {
        banco.Executar(std::string("UPDATE itens SET ") + NomeDaColuna(a.coluna) + " = " + DecimalExato(v, '.') +
                       " WHERE idItem = " + a.idItem.ToString());
    }

    BancoDeTeste banco;
    TZConnection conexao;
    TZQuery reducao{"ZQuery2", conexao}, itens{"ZQuery1", conexao}, cupons{"ZQuery3", conexao};
    FonteMariaDB fonte{reducao, itens, cupons};
    Destino destino;
};

TEST_F(RegistrosNaBase, ItemDeOutroDiaNuncaEDesfeito) {
    // An item of the same printer on another day, holding the value the record says it wrote.
    const std::string alheio = *banco.Valor(
        "SELECT i.idItem FROM itens i JOIN movimentacao m USING (idMovimentacao) WHERE m.numFabricacao = '" +
        std::string(DR) + "' AND NOT " + DoDia("m", DR, "2017-01-13") + " ORDER BY i.idItem LIMIT 1");
    const Currency atual = NumeroParaMoeda(std::stod(*banco.Valor("SELECT valUn FROM itens WHERE idItem = " + alheio)));
    RegistroDeCorrecao r;
    r.destino = destino;
    r.plano = PlanejarCorrecao(fonte, Verificar(fonte, Pedido{{DR, std::chrono::year(2017) / 1 / 13}}));
    ASSERT_FALSE(r.plano.alteracoes.empty());
    for (const Alteracao& a : r.plano.alteracoes) PorNaBase(a, a.novo);
    r.plano.alteracoes.push_back({Variant(static_cast<std::int64_t>(std::stoll(alheio))), 1, 1, ColunaItem::valUn, atual + Currency::FromCount(10000),
                                  atual, kLiquido, {}});
    GravarRegistro(pasta, r);
    MarcarRegistro(pasta, r, EstadoDoRegistro::Aplicada);
    const auto antes = Valores();
    RegistroDeCorrecao lido = LerRegistro(pasta, r.id);
    try {
        Desfazer(fonte, pasta, destino, lido);
        ADD_FAILURE() << "undone";
    } catch (const Erro& e) {
        EXPECT_NE(e.Texto().find("nomeia itens que não são de um cupom do ECF " + std::string(DR) + " em 13/01/2017"),
                  std::string::npos)
            << e.Texto();
        EXPECT_NE(e.Texto().find(": " + alheio + ". Nada foi desfeito"), std::string::npos) << e.Texto();
    }
    EXPECT_EQ(Valores(), antes);
    EXPECT_EQ(LerRegistro(pasta, r.id).estado, EstadoDoRegistro::Aplicada);

    // A record whose printer-day no longer covers its COO range is refused as well.
    for (std::size_t k = 0; k + 1 < r.plano.alteracoes.size(); ++k) PorNaBase(r.plano.alteracoes[k], r.plano.alteracoes[k].antigo);
    RegistroDeCorrecao outro = Plano(EstadoDoRegistro::Aplicada);
    banco.Executar("UPDATE reducoes SET COO = COO + 1 WHERE numFabricacao = '" + std::string(DR) +
                   "' AND dtMovimento = '2017-01-13'");
    outro = LerRegistro(pasta, outro.id);
    const auto planejado = Valores();
    EXPECT_THROW(
        {
            try {
                Desfazer(fonte, pasta, destino, outro);
            } catch (const Erro& e) {
                EXPECT_NE(e.Texto().find("não cobre mais os COO"), std::string::npos) << e.Texto();
                throw;
            }
        },
        Erro);
    EXPECT_EQ(Valores(), planejado);
}

// A pending record: every row new, it is undone; every row old, it is marked not applied and
// nothing is written; a mix is listed and nothing is written.
TEST_F(RegistrosNaBase, PendenteLidoNasLinhas) {
    const auto original = Valores();
    const struct {
        const char* caso;
        EstadoDoRegistro estado;
        int novos;  // how many of the plan's writes the rows hold (-1: all)
        bool feito, naoAplicada, mudadas;
        EstadoDoRegistro depois;
    } casos[] = {
        {"pending, all new", EstadoDoRegistro::Pendente, -1, true, false, false, EstadoDoRegistro::Desfeita},
        {"uncertain, all new", EstadoDoRegistro::Incerta, -1, true, false, false, EstadoDoRegistro::Desfeita},
        {"pending, all old", EstadoDoRegistro::Pendente, 0, false, true, false, EstadoDoRegistro::NaoAplicada},
        {"uncertain, a mix", EstadoDoRegistro::Incerta, 1, false, false, true, EstadoDoRegistro::Incerta},
        {"applied, all old", EstadoDoRegistro::Aplicada, 0, false, false, true, EstadoDoRegistro::Aplicada},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        RegistroDeCorrecao r = Plano(c.estado);
        ASSERT_GE(r.plano.alteracoes.size(), 2u);
        const int n = c.novos < 0 ? static_cast<int>(r.plano.alteracoes.size()) : c.novos;
        for (int k = 0; k < n; ++k) PorNaBase(r.plano.alteracoes[static_cast<std::size_t>(k)], r.plano.alteracoes[static_cast<std::size_t>(k)].novo);
        const auto antes = Valores();
        RegistroDeCorrecao lido = LerRegistro(pasta, r.id);
        const Desfazimento d = Desfazer(fonte, pasta, destino, lido);
        EXPECT_EQ(d.feito, c.feito);
        EXPECT_EQ(d.naoAplicada, c.naoAplicada);
        EXPECT_EQ(d.mudadas.size(), c.mudadas ? r.plano.alteracoes.size() - static_cast<std::size_t>(n) : 0u);
        EXPECT_EQ(Valores(), c.feito ? original : antes);
        EXPECT_EQ(LerRegistro(pasta, r.id).estado, c.depois);
        for (const Alteracao& a : r.plano.alteracoes) PorNaBase(a, a.antigo);
        ASSERT_EQ(Valores(), original);
    }
}

}  // namespace
