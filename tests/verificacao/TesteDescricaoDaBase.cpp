#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "BancoDeTeste.h"
#include "DescricaoDaBase.h"
#include "TextosDaDescricao.h"
#include "FonteMariaDB.h"
#include "TZConnection.h"

// What the program finds of a store's database before anything else: its columns, what each
// optional one allows, the indexes its reads go by, the key of itens. On both passes' schemas.

namespace {

std::string Nomes(const std::vector<ColunaOpcional>& colunas) {
    std::string t;
    for (ColunaOpcional c : colunas) t += std::string(t.empty() ? "" : " ") + NomeDaColunaOpcional(c).coluna;
    return t;
}

const IndiceEsperado& Indice(const DescricaoDaBase& d, UsoDoIndice uso) {
    return *std::find_if(d.indices.begin(), d.indices.end(), [&](const IndiceEsperado& e) { return e.uso == uso; });
}

TEST(DescricaoDaBase, ColunasIndicesEChaveComoAsTabelasOsTem) {
    BancoDeTeste banco;
    banco.CriarTabelas();
    {
        FonteDoBanco f(banco);
        const DescricaoDaBase d = DescreverBase(f.fonte);
        EXPECT_TRUE(d.prometidasFaltando.empty());
        EXPECT_EQ(d.Situacao(), EsquemaMinimo() ? 1 : 0);
        EXPECT_EQ(Nomes(d.opcionaisFaltando), EsquemaMinimo() ? "numItem valTotal dtMovimento" : "");
        EXPECT_EQ(Nomes(d.opcionaisPresentes), EsquemaMinimo() ? "" : "numItem valTotal dtMovimento");
        const std::vector<std::string> outras = {"reducoes.dtEmissao", "totalizadores.idTotalizador",
                                                 "movimentacao.hrMovimento"};
        EXPECT_EQ(d.outras, EsquemaMinimo() ? std::vector<std::string>() : outras);
        // The printer's index by type and COO serves the day's documents: the reads fix the type.
        EXPECT_EQ(Indice(d, UsoDoIndice::DocumentosDoDia).nome, "ecf_coo");
        EXPECT_EQ(Indice(d, UsoDoIndice::ReducaoAnterior).nome, "ecf_crz");
        EXPECT_EQ(d.chaveDosItens, std::vector<std::string>{"idItem"});
        const std::string t = TextoDaDescricao(d);
        EXPECT_NE(t.find("Colunas de que o programa depende: todas presentes.\n"), std::string::npos) << t;
        // The window and the command line head it with the database it describes.
        EXPECT_EQ(TextoDaDescricao(Destino{"servidor.loja", 3307, "loja", "caixa"}, d),
                  "Base loja em servidor.loja:3307\n\n" + t);
        EXPECT_NE(t.find(std::string("movimentacao.valTotal     ") + (EsquemaMinimo() ? "ausente: " : "presente: ")),
                  std::string::npos)
            << t;
    }
    // Without the printer's index, without a key in itens, without a promised column: each named.
    banco.Executar("ALTER TABLE movimentacao DROP INDEX ecf_coo, ADD INDEX so_ecf (numFabricacao);"
                   "ALTER TABLE itens MODIFY idItem INT NOT NULL, DROP PRIMARY KEY;"
                   "ALTER TABLE itens DROP COLUMN subTotal");
    FonteDoBanco f(banco);
    const DescricaoDaBase d = DescreverBase(f.fonte);
    EXPECT_EQ(d.Situacao(), 2);
    ASSERT_EQ(d.prometidasFaltando.size(), 1u);
    EXPECT_EQ(std::string(d.prometidasFaltando[0].tabela) + "." + d.prometidasFaltando[0].coluna, "itens.subTotal");
    EXPECT_EQ(Indice(d, UsoDoIndice::DocumentosDoDia).nome, "");
    EXPECT_TRUE(d.chaveDosItens.empty());
    const std::string t = TextoDaDescricao(d);
    EXPECT_NE(t.find("faltam itens.subTotal. Sem elas o programa não verifica nem corrige esta base"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("movimentacao (numFabricacao, numNF)     falta: para os documentos de um dia"), std::string::npos)
        << t;
    EXPECT_NE(t.find("Chave primária de itens: nenhuma"), std::string::npos) << t;
}

// The optional columns are learnt once per connection, and again on a new one: a table altered in
// between is seen after reconnecting, never half-way.
TEST(DescricaoDaBase, ColunasOpcionaisAprendidasUmaVezPorConexao) {
    BancoDeTeste banco;
    banco.CriarTabelas();
    FonteDoBanco f(banco);
    const bool antes = f.fonte.Tem(ColunaOpcional::ValorDoCupom);
    EXPECT_EQ(antes, !EsquemaMinimo());
    banco.Executar(EsquemaMinimo() ? "ALTER TABLE movimentacao ADD valTotal DECIMAL(12,2)"
                                   : "ALTER TABLE movimentacao DROP COLUMN valTotal");
    EXPECT_EQ(f.fonte.Tem(ColunaOpcional::ValorDoCupom), antes);
    f.conexao.Disconnect();
    f.conexao.Connect();
    EXPECT_EQ(f.fonte.Tem(ColunaOpcional::ValorDoCupom), !antes);
}

}  // namespace
