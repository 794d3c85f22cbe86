#include <sys/stat.h>
#include <unistd.h>

#include <barrier>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BancoDeTeste.h"
#include "ChaveDoSelo.h"
#include "Erro.h"
#include "FonteMariaDB.h"
#include "Registro.h"
#include "RegistrosForjados.h"
#include "Relatorio.h"
#include "Separador.h"
#include "Verificacao.h"
#include "TextosDosRegistros.h"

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

    // A record as the program writes it, of two writes on printer `serie`'s 13/01/2017 (COO 10 to 20).
    RegistroDeCorrecao Gravado(EstadoDoRegistro estado = EstadoDoRegistro::Aplicada,
                               const std::string& serie = "BE01") {
        RegistroDeCorrecao r;
        r.destino = {"127.0.0.1", 3306, "pdv", "caixa"};
        r.plano.dia = {serie, std::chrono::year(2017) / 1 / 13};
        r.plano.faixa = {10, 20};
        r.plano.alteracoes = {
            {IdItem{1}, 1, 10, ColunaItem::valUn, Currency::FromCount(50000), Currency::FromCount(60000), kCanc, {}},
            {IdItem{2},
             1,
             10,
             ColunaItem::valUn,
             Currency::FromCount(100000),
             Currency::FromCount(120000),
             kLiquido,
             {}}};
        GravarRegistro(pasta, r);
        MarcarRegistro(pasta, r, estado);
        return r;
    }

    std::string raiz, pasta;
};

// Each attack on a record's file, next to a good record: an unreadable one makes LerRegistro raise
// the program's own error, naming why, and the folder's listing keeps the good record and shows
// the file as unreadable, by its name; an altered one is read as a record whose seal says so, and
// never undone without the user's say.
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
        {"a write added on another item", editado([](json& j) {
             json a = j["alteracoes"][0];
             a["idItem"] = 999;
             j["alteracoes"].push_back(a);
         }),
         true, "o selo não confere"},
        {"the undo script edited", editado([](json& j) { j["desfazer_sql"] = "DELETE FROM itens;"; }), true,
         "script de desfazer"},
        {"an inner id that leaves the folder", editado([](json& j) { j["id"] = "../fora/20170113-120000"; }), true,
         "o id escrito nele não é o nome do arquivo"},
        {"truncated", original.substr(0, original.size() / 2), false, "não é JSON válido"},
        {"a decimal past 64 bits", editado([](json& j) { j["alteracoes"][0]["novo"] = "99999999999999999999.0000"; }),
         false, "valor fora do alcance: \"99999999999999999999.0000\""},
        {"a decimal of five places", editado([](json& j) { j["reducao"][0] = "1.00001"; }), false, "valor inválido"},
        {"a malformed day", editado([](json& j) { j["dia"] = "2017-1x-13"; }), false, "dia inválido: \"2017-1x-13\""},
        {"a day that does not exist", editado([](json& j) { j["dia"] = "2017-02-30"; }), false, "dia inválido"},
        {"a port past 32 bits", editado([](json& j) { j["porta"] = 4294970602ULL; }), false, "\"porta\" não é"},
        {"a coupon number that is not whole", editado([](json& j) { j["alteracoes"][1]["ccf"] = 1.5; }), false,
         "\"ccf\" não é"},
        {"an item id written as a text", editado([](json& j) { j["alteracoes"][0]["idItem"] = "1"; }), false,
         "\"idItem\" não é"},
        {"an unknown column", editado([](json& j) { j["alteracoes"][1]["coluna"] = "subTotal"; }), false,
         "coluna inválida"},
        {"a cancel flag written as a number", editado([](json& j) { j["alteracoes"][1]["coluna"] = "cancelado"; }),
         false, "valor inválido: \"10.00\""},
        {"a cancel flag neither S nor N", editado([](json& j) {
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
        if (c.alterado) {
            const RegistroDeCorrecao lido = LerRegistro(pasta, id);
            EXPECT_EQ(lido.id, id);
            EXPECT_EQ(lido.selo, SeloDoRegistro::Alterado);
            EXPECT_NE(TextoDoMotivoDoSelo(lido).find(c.motivo), std::string::npos) << TextoDoMotivoDoSelo(lido);
            EXPECT_TRUE(PedeAceite(lido));
            try {
                ConferirParaDesfazer(lido, lido.destino);
                ADD_FAILURE() << "accepted without the user's say";
            } catch (const Erro& e) {
                EXPECT_NE(e.Texto().find("registro alterado fora do programa ou de outra instalação"),
                          std::string::npos)
                    << e.Texto();
                EXPECT_NE(e.Texto().find(c.motivo), std::string::npos) << e.Texto();
            }
            EXPECT_NO_THROW(ConferirParaDesfazer(lido, lido.destino, true));
            const ConteudoDaPasta lidos = LerPasta(pasta);
            ASSERT_EQ(lidos.registros.size(), 2u);
            EXPECT_TRUE(lidos.recusados.empty());
            for (const RegistroDeCorrecao& r : lidos.registros)
                EXPECT_EQ(r.selo, r.id == id ? SeloDoRegistro::Alterado : SeloDoRegistro::Confere) << r.id;
            continue;
        }
        try {
            LerRegistro(pasta, id);
            ADD_FAILURE() << "read";
        } catch (const Erro& e) {
            EXPECT_NE(e.Texto().find(arquivo), std::string::npos) << e.Texto();
            EXPECT_NE(e.Texto().find("registro ilegível"), std::string::npos) << e.Texto();
            EXPECT_NE(e.Texto().find(c.motivo), std::string::npos) << e.Texto();
        } catch (...) {
            ADD_FAILURE() << "an exception other than Erro";
        }
        const ConteudoDaPasta lido = LerPasta(pasta);
        ASSERT_EQ(lido.registros.size(), 1u);
        EXPECT_EQ(lido.registros[0].id, bom.id);
        ASSERT_EQ(lido.recusados.size(), 1u);
        EXPECT_EQ(lido.recusados[0].arquivo, id + ".json");
        EXPECT_FALSE(lido.recusados[0].alterado);
        EXPECT_STREQ(NomeDaRecusa(lido.recusados[0]), "ilegível");
        EXPECT_NE(TextoDoDefeito(lido.recusados[0].defeito).find(c.motivo), std::string::npos)
            << TextoDoDefeito(lido.recusados[0].defeito);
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
    for (const std::string& id :
         std::vector<std::string>{"../fora/" + bom.id, bom.id + "/../" + bom.id, "/etc/passwd", std::string(""),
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
    for (const char* campo : {"selo_hmac", "chave", "tipo", "coo_inicial", "coo_final"}) j.erase(campo);
    Escrever(pasta + "/" + bom.id + ".json", j.dump(2));
    RegistroDeCorrecao r = LerRegistro(pasta, bom.id);
    EXPECT_EQ(r.selo, SeloDoRegistro::SemSelo);
    EXPECT_STREQ(NomeDoSelo(r.selo), "sem selo");
    EXPECT_EQ(r.estado, EstadoDoRegistro::Aplicada);
    EXPECT_FALSE(PodeSerDesfeito(r));
    EXPECT_THROW(ConferirParaDesfazer(r, r.destino, true), Erro);
    EXPECT_TRUE(LerPasta(pasta).recusados.empty());
    EXPECT_THROW(MarcarRegistro(pasta, r, EstadoDoRegistro::Desfeita), Erro);
    EXPECT_EQ(LerRegistro(pasta, bom.id).selo, SeloDoRegistro::SemSelo);
}

// Forged records beside a genuine one, each under a fresh id: only the one the installation sealed
// itself is undone without the user's say; the others say why, and are undone only when accepted.
TEST_F(ArquivosDeRegistro, SoOSeloDaInstalacaoDispensaOAceite) {
    const RegistroDeCorrecao bom = Gravado();
    RegistroDeCorrecao desfeito = Gravado(EstadoDoRegistro::Desfeita);
    const json genuino = json::parse(Ler(pasta + "/" + bom.id + ".json"));
    std::string motivo;
    const std::optional<ChaveDoSelo> nossa = ChaveDoSelo::Existente(pasta, motivo);
    ASSERT_TRUE(nossa) << motivo;
    const ChaveDoSelo outra = ChaveDoSelo::DaInstalacao(raiz + "/outra/correcoes");
    ASSERT_NE(outra.Id(), nossa->Id());
    // The genuine record, renamed, one old value made 0,01 and its undo script made to match.
    const auto forjado = [&](const std::string& id) {
        json j = genuino;
        j["id"] = id;
        j["alteracoes"][0]["antigo"] = "0.01";
        RegistroDeCorrecao r = LerRegistro(pasta, bom.id);
        r.plano.alteracoes[0].antigo = Currency::FromCount(100);
        j["desfazer_sql"] = ScriptDeDesfazer(r.plano);
        return j;
    };
    json editado = json::parse(Ler(pasta + "/" + desfeito.id + ".json"));
    editado["estado"] = "aplicada";
    const struct {
        const char* caso;
        std::string id;
        std::function<std::string(const std::string& id)> texto;
        SeloDoRegistro selo;
        const char* motivo;
    } casos[] = {
        {"sealed the old way, its digest recomputed", "20170113-120001",
         [&](const std::string& id) { return SeladoComoAntes(forjado(id)); }, SeloDoRegistro::SemSeloDestaInstalacao,
         "qualquer um pode refazer esse selo"},
        {"sealed under another key that it names as this installation's", "20170113-120002",
         [&](const std::string& id) { return SeladoCom(forjado(id), outra, nossa->Id()); }, SeloDoRegistro::Alterado,
         "o selo não confere com o conteúdo"},
        {"sealed under another installation's key", "20170113-120003",
         [&](const std::string& id) { return SeladoCom(forjado(id), outra, outra.Id()); },
         SeloDoRegistro::NaoVerificavel, "selado com outra chave"},
        {"its seal left as it was", "20170113-120004", [&](const std::string& id) { return forjado(id).dump(2); },
         SeloDoRegistro::Alterado, "o selo não confere com o conteúdo"},
        {"an undone record edited back to applied", desfeito.id, [&](const std::string&) { return editado.dump(2); },
         SeloDoRegistro::Alterado, "o selo não confere com o conteúdo"},
        // The seal is as safe as the key's file: whoever reads it seals what they like.
        {"sealed under this installation's own key", "20170113-120005",
         [&](const std::string& id) { return SeladoCom(forjado(id), *nossa, nossa->Id()); }, SeloDoRegistro::Confere,
         ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        Escrever(pasta + "/" + c.id + ".json", c.texto(c.id));
        const RegistroDeCorrecao r = LerRegistro(pasta, c.id);
        EXPECT_EQ(r.selo, c.selo) << NomeDoSelo(r.selo);
        EXPECT_NE(TextoDoMotivoDoSelo(r).find(c.motivo), std::string::npos) << TextoDoMotivoDoSelo(r);
        EXPECT_EQ(r.estado, EstadoDoRegistro::Aplicada);
        EXPECT_TRUE(PodeSerDesfeito(r));
        EXPECT_EQ(PedeAceite(r), c.selo != SeloDoRegistro::Confere);
        EXPECT_NO_THROW(ConferirParaDesfazer(r, r.destino, true));
        if (c.selo == SeloDoRegistro::Confere) {
            EXPECT_NO_THROW(ConferirParaDesfazer(r, r.destino));
            continue;
        }
        try {
            ConferirParaDesfazer(r, r.destino);
            ADD_FAILURE() << "accepted without the user's say";
        } catch (const Erro& e) {
            EXPECT_NE(e.Texto().find("não é desfeito sem que se aceite o que ele diz: registro " +
                                     std::string(c.selo == SeloDoRegistro::Alterado
                                                     ? "alterado fora do programa ou de outra instalação"
                                                 : c.selo == SeloDoRegistro::NaoVerificavel
                                                     ? "não verificável"
                                                     : "sem selo desta instalação")),
                      std::string::npos)
                << e.Texto();
        }
        // What the user is shown first: why, then every value the undo would write.
        EXPECT_NE(AvisoDoSelo(r).find(c.motivo), std::string::npos) << AvisoDoSelo(r);
        const std::vector<std::string> linhas = LinhasDoDesfazer(r);
        ASSERT_EQ(linhas.size(), 4 + r.plano.alteracoes.size());
        if (r.id != desfeito.id) {
            EXPECT_NE(linhas[4].find("6 → 0,01"), std::string::npos) << linhas[4];
        }
        // Its state is rewritten as it goes, its seal never made this installation's.
        RegistroDeCorrecao marcado = r;
        MarcarRegistro(pasta, marcado, EstadoDoRegistro::Desfazendo);
        const RegistroDeCorrecao relido = LerRegistro(pasta, c.id);
        EXPECT_EQ(relido.estado, EstadoDoRegistro::Desfazendo);
        EXPECT_NE(relido.selo, SeloDoRegistro::Confere);
    }
    EXPECT_EQ(LerRegistro(pasta, bom.id).selo, SeloDoRegistro::Confere);
}

// A record's file as the program has written it, sealed the earlier way (a digest anyone can
// recompute): read again, its digest and its undo script are still those of what it says, so the
// record's text is the one the program writes, its item ids exact past a double's 53 bits.
const char* const kRegistroDeAntes = R"({
  "alteracoes": [
    {
      "antigo": "5.00",
      "ccf": 1,
      "coluna": "valUn",
      "coo": 10,
      "idItem": 1,
      "novo": "6.00",
      "total": "Cancelamentos"
    },
    {
      "antigo": "N",
      "ccf": 1,
      "coluna": "cancelado",
      "coo": 10,
      "idItem": 9007199254740993,
      "novo": "S",
      "total": "Cancelamentos"
    }
  ],
  "antes": [
    "37.50",
    "5.00",
    "1.00",
    "0.50",
    "31.50"
  ],
  "banco": "pdv",
  "coo_final": 20,
  "coo_inicial": 10,
  "desfazer_sql": "START TRANSACTION;\nUPDATE itens SET cancelado = 'N' WHERE idItem = 9007199254740993 AND cancelado = 'S';\nUPDATE itens SET valUn = 5.00 WHERE idItem = 1 AND valUn = 6.00;\nCOMMIT;\n",
  "dia": "2017-01-13",
  "estado": "pendente",
  "id": "20270104-110602",
  "porta": 3306,
  "quando": "2027-01-04 11:06:02",
  "reducao": [
    "40.50",
    "6.00",
    "1.00",
    "0.50",
    "33.50"
  ],
  "regra": "Arredondamento",
  "selo": "ae3cb9628d511c3ea7110f989955c5f3c788e29fe14d2208c8539ed79ce9f6b8",
  "serie": "BE01",
  "servidor": "127.0.0.1",
  "usuario": "caixa"
})";

TEST_F(ArquivosDeRegistro, RegistroJaGravadoLidoComoEra) {
    Escrever(pasta + "/20270104-110602.json", kRegistroDeAntes);
    const RegistroDeCorrecao r = LerRegistro(pasta, "20270104-110602");
    EXPECT_EQ(r.selo, SeloDoRegistro::SemSeloDestaInstalacao) << TextoDoMotivoDoSelo(r);
    EXPECT_EQ(r.estado, EstadoDoRegistro::Pendente);
    ASSERT_EQ(r.plano.alteracoes.size(), 2u);
    EXPECT_EQ(r.plano.alteracoes[0].idItem, IdItem{1});
    EXPECT_EQ(r.plano.alteracoes[0].coluna, ColunaItem::valUn);
    EXPECT_EQ(r.plano.alteracoes[1].idItem, IdItem{9007199254740993});
    EXPECT_EQ(r.plano.alteracoes[1].coluna, ColunaItem::cancelado);
    EXPECT_EQ(r.plano.alteracoes[1].novo, ValorDoCancelado(true));
    EXPECT_EQ(ScriptDeDesfazer(r.plano), json::parse(kRegistroDeAntes)["desfazer_sql"].get<std::string>());
    // Sealed again by this installation, it writes its ids as they were written.
    RegistroDeCorrecao novo = r;
    novo.estado = EstadoDoRegistro::Aplicada;
    GravarRegistro(pasta, novo);
    const json gravado = json::parse(Ler(pasta + "/" + novo.id + ".json"));
    EXPECT_EQ(gravado["alteracoes"], json::parse(kRegistroDeAntes)["alteracoes"]);
    EXPECT_EQ(LerRegistro(pasta, novo.id).selo, SeloDoRegistro::Confere);
}

// The key: made on first use, of mode 0600 and the key's 32 bytes, the same for programs that make
// it at once, never written in a record; without it, or with another, the records cannot be
// verified; a damaged one is never replaced.
TEST_F(ArquivosDeRegistro, ChaveDaInstalacao) {
    const std::string arquivo = ArquivoDaChave(pasta);
    EXPECT_EQ(arquivo, raiz + "/chave-dos-registros");
    EXPECT_FALSE(fs::exists(arquivo));
    std::vector<std::string> ids(8);
    {
        std::vector<std::thread> fios;
        std::barrier juntos(static_cast<std::ptrdiff_t>(ids.size()));
        for (std::size_t i = 0; i < ids.size(); ++i)
            fios.emplace_back([&, i] {
                juntos.arrive_and_wait();
                ids[i] = ChaveDoSelo::DaInstalacao(pasta).Id();
            });
        for (std::thread& f : fios) f.join();
    }
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 1u);
    struct stat s {};
    ASSERT_EQ(lstat(arquivo.c_str(), &s), 0);
    EXPECT_TRUE(S_ISREG(s.st_mode));
    EXPECT_EQ(s.st_mode & 07777, 0600u);
    EXPECT_EQ(s.st_size, 32);
    EXPECT_EQ(std::distance(fs::directory_iterator(raiz), fs::directory_iterator()), 2) << "a temporary file left";

    const RegistroDeCorrecao r = Gravado();
    const std::string bytes = Ler(arquivo);
    const std::string texto = Ler(pasta + "/" + r.id + ".json");
    std::string hex;
    for (unsigned char b : bytes) {
        static constexpr char kHex[] = "0123456789abcdef";
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    EXPECT_EQ(texto.find(hex), std::string::npos);
    EXPECT_EQ(texto.find(bytes), std::string::npos);
    EXPECT_NE(texto.find("\"chave\": \"" + ids[0] + "\""), std::string::npos) << texto;

    const struct {
        const char* caso;
        std::function<void()> chave;
        const char* motivo;  // of the records not verifiable
        bool grava;          // a new correction can be recorded
    } casos[] = {
        {"the key lost", [&] { fs::remove(arquivo); }, "esta instalação não tem chave", true},
        {"another key in its place", [] {}, "selado com outra chave", true},
        {"a damaged key", [&] { Escrever(arquivo, "curta"); }, "não pode ser lida: não tem 32 bytes", false},
        {"a link in its place",
         [&] {
             fs::remove(arquivo);
             fs::create_symlink(raiz + "/correcoes/" + r.id + ".json", arquivo);
         },
         "não pode ser lida", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        c.chave();
        const RegistroDeCorrecao lido = LerRegistro(pasta, r.id);
        EXPECT_EQ(lido.selo, SeloDoRegistro::NaoVerificavel);
        EXPECT_NE(TextoDoMotivoDoSelo(lido).find(c.motivo), std::string::npos) << TextoDoMotivoDoSelo(lido);
        EXPECT_THROW(ConferirParaDesfazer(lido, lido.destino), Erro);
        if (c.grava) {
            // The lost key is made anew: the records of the old one stay not verifiable.
            EXPECT_EQ(Gravado().selo, SeloDoRegistro::Confere);
            continue;
        }
        const std::string antes = fs::is_symlink(arquivo) ? fs::read_symlink(arquivo).string() : Ler(arquivo);
        try {
            Gravado();
            ADD_FAILURE() << "recorded";
        } catch (const Erro& e) {
            EXPECT_NE(e.Texto().find("a chave dos registros " + arquivo + " não pode ser usada"), std::string::npos)
                << e.Texto();
        }
        EXPECT_EQ(fs::is_symlink(arquivo) ? fs::read_symlink(arquivo).string() : Ler(arquivo), antes);
    }
    EXPECT_EQ(LerRegistro(pasta, r.id).estado, EstadoDoRegistro::Aplicada);
}

// Correctors of several printer-days recording at once, in the same second: each takes an id of its
// own, the first free number after the time, and none is refused.
TEST_F(ArquivosDeRegistro, IdsDeCorrecoesAoMesmoTempo) {
    constexpr int kCorretores = 8, kRodadas = 20;
    std::set<std::string> ids;
    for (int rodada = 0; rodada < kRodadas; ++rodada) {
        std::vector<std::string> erros(kCorretores), deRodada(kCorretores);
        std::vector<std::thread> fios;
        std::barrier juntos(kCorretores);
        for (int i = 0; i < kCorretores; ++i)
            fios.emplace_back([&, i] {
                juntos.arrive_and_wait();
                try {
                    deRodada[static_cast<std::size_t>(i)] =
                        Gravado(EstadoDoRegistro::Pendente, "EC" + std::to_string(i)).id;
                } catch (const std::exception& e) {
                    erros[static_cast<std::size_t>(i)] = e.what();
                }
            });
        for (std::thread& f : fios) f.join();
        for (int i = 0; i < kCorretores; ++i) {
            SCOPED_TRACE("round " + std::to_string(rodada) + ", corrector " + std::to_string(i));
            ASSERT_EQ(erros[static_cast<std::size_t>(i)], "");
            const std::string& id = deRodada[static_cast<std::size_t>(i)];
            EXPECT_TRUE(ids.insert(id).second) << id;
            const RegistroDeCorrecao lido = LerRegistro(pasta, id);
            EXPECT_EQ(lido.plano.dia.serie, "EC" + std::to_string(i));
            EXPECT_EQ(lido.selo, SeloDoRegistro::Confere);
        }
    }
    const ConteudoDaPasta lida = LerPasta(pasta);
    EXPECT_EQ(lida.registros.size(), ids.size());
    EXPECT_TRUE(lida.recusados.empty());
}

// A hard link or a symbolic link planted where a record's file is written, at the name earlier
// versions wrote a state through or at the name of the next record, is never opened: the file it
// reaches outside the folder keeps its bytes and its mode, and the record is written all the same.
TEST_F(ArquivosDeRegistro, CaminhoPlantadoNuncaEAberto) {
    const std::string fora = raiz + "/fora.txt";
    Escrever(fora, "de fora");
    fs::permissions(fora, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const auto intacto = [&] {
        struct stat s {};
        EXPECT_EQ(lstat(fora.c_str(), &s), 0);
        EXPECT_EQ(s.st_mode & 07777, 0640u);
        EXPECT_EQ(Ler(fora), "de fora");
    };
    const struct {
        const char* caso;
        bool duro;
    } links[] = {{"a hard link", true}, {"a symbolic link", false}};
    for (const auto& l : links) {
        SCOPED_TRACE(l.caso);
        const auto plantar = [&](const std::string& caminho) {
            if (l.duro) fs::create_hard_link(fora, caminho);
            else fs::create_symlink(fora, caminho);
        };
        RegistroDeCorrecao r = Gravado();
        plantar(pasta + "/" + r.id + ".json.tmp");
        MarcarRegistro(pasta, r, EstadoDoRegistro::Desfazendo);
        MarcarRegistro(pasta, r, EstadoDoRegistro::Desfeita);
        intacto();
        EXPECT_EQ(LerRegistro(pasta, r.id).estado, EstadoDoRegistro::Desfeita);
        EXPECT_EQ(LerRegistro(pasta, r.id).selo, SeloDoRegistro::Confere);

        // The next records' names, for the seconds this one can take.
        std::vector<std::string> plantados;
        for (std::time_t t = std::time(nullptr), fim = t + 5; t < fim; ++t) {
            std::tm local{};
            localtime_r(&t, &local);
            char id[32];
            std::strftime(id, sizeof id, "%Y%m%d-%H%M%S", &local);
            if (fs::exists(fs::symlink_status(pasta + "/" + id + ".json"))) continue;
            plantados.push_back(pasta + "/" + id + ".json");
            plantar(plantados.back());
        }
        const RegistroDeCorrecao novo = Gravado();
        intacto();
        EXPECT_EQ(novo.id.find('-', 9), 15u) << novo.id << " took a planted name";
        EXPECT_EQ(LerRegistro(pasta, novo.id).selo, SeloDoRegistro::Confere);
        for (const std::string& p : plantados) fs::remove(p);
        fs::remove(pasta + "/" + r.id + ".json.tmp");
    }
    // Only the records are left in the folder: no temporary file of theirs.
    for (const auto& e : fs::directory_iterator(pasta))
        EXPECT_TRUE(e.path().filename().string().ends_with(".json")) << e.path();
    intacto();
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
    std::vector<std::string> Valores() {
        return banco.Linhas("SELECT idItem, valUn, valDesconto, valAcrecimo FROM itens ORDER BY idItem");
    }
    void PorNaBase(const Alteracao& a, Currency v) {
        banco.Executar(std::string("UPDATE itens SET ") + NomeDaColuna(a.coluna) + " = " + DecimalExato(v, '.') +
                       " WHERE idItem = " + TextoDoId(a.idItem));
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
    r.plano.alteracoes.push_back(
        {IdItem{std::stoll(alheio)}, 1, 1, ColunaItem::valUn, atual + Currency::FromCount(10000), atual, kLiquido, {}});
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
    for (std::size_t k = 0; k + 1 < r.plano.alteracoes.size(); ++k)
        PorNaBase(r.plano.alteracoes[k], r.plano.alteracoes[k].antigo);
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

// A record whose last step's outcome is not known is read against its rows. Every row new: the
// correction stands, and it is undone. Every row old: a pending correction was not applied, an
// undo under way was made, and the record says so, nothing written. A mix is listed and nothing
// is written.
TEST_F(RegistrosNaBase, PendenteLidoNasLinhas) {
    const auto original = Valores();
    const struct {
        const char* caso;
        EstadoDoRegistro estado;
        int novos;  // how many of the plan's writes the rows hold (-1: all)
        bool feito, naoAplicada, jaDesfeita, mudadas;
        EstadoDoRegistro depois;
    } casos[] = {
        {"pending, all new", EstadoDoRegistro::Pendente, -1, true, false, false, false, EstadoDoRegistro::Desfeita},
        {"uncertain, all new", EstadoDoRegistro::Incerta, -1, true, false, false, false, EstadoDoRegistro::Desfeita},
        {"pending, all old", EstadoDoRegistro::Pendente, 0, false, true, false, false, EstadoDoRegistro::NaoAplicada},
        {"uncertain, a mix", EstadoDoRegistro::Incerta, 1, false, false, false, true, EstadoDoRegistro::Incerta},
        {"applied, all old", EstadoDoRegistro::Aplicada, 0, false, false, false, true, EstadoDoRegistro::Aplicada},
        {"undoing, all new", EstadoDoRegistro::Desfazendo, -1, true, false, false, false, EstadoDoRegistro::Desfeita},
        {"undoing, all old", EstadoDoRegistro::Desfazendo, 0, false, false, true, false, EstadoDoRegistro::Desfeita},
        {"undoing, a mix", EstadoDoRegistro::Desfazendo, 1, false, false, false, true, EstadoDoRegistro::Desfazendo},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        RegistroDeCorrecao r = Plano(c.estado);
        ASSERT_GE(r.plano.alteracoes.size(), 2u);
        const int n = c.novos < 0 ? static_cast<int>(r.plano.alteracoes.size()) : c.novos;
        for (int k = 0; k < n; ++k)
            PorNaBase(r.plano.alteracoes[static_cast<std::size_t>(k)],
                      r.plano.alteracoes[static_cast<std::size_t>(k)].novo);
        const auto antes = Valores();
        RegistroDeCorrecao lido = LerRegistro(pasta, r.id);
        const Desfazimento d = Desfazer(fonte, pasta, destino, lido);
        EXPECT_EQ(d.feito, c.feito);
        EXPECT_EQ(d.naoAplicada, c.naoAplicada);
        EXPECT_EQ(d.jaDesfeita, c.jaDesfeita);
        EXPECT_EQ(d.mudadas.size(), c.mudadas ? r.plano.alteracoes.size() - static_cast<std::size_t>(n) : 0u);
        EXPECT_EQ(Valores(), c.feito ? original : antes);
        EXPECT_EQ(LerRegistro(pasta, r.id).estado, c.depois);
        for (const Alteracao& a : r.plano.alteracoes) PorNaBase(a, a.antigo);
        ASSERT_EQ(Valores(), original);
    }
}

}  // namespace
