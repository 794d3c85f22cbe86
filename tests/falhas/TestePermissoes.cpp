#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "Falhas.h"
#include "JanelaDeTeste.h"
#include "Registro.h"

// The window signed in with accounts that lack a privilege: what the error box says of the account,
// the table and the privilege, and what to ask the database's administrator for.

namespace {

class Permissoes : public JanelaComBanco {
protected:
    void SetUp() override {
        JanelaComBanco::SetUp();
        banco.Executar(kMovimento);
    }
    void Entrar(const ContaLimitada& conta) {
        j.edtUsuarioDestino->setText(QString::fromStdString(conta.Usuario()));
        j.edtSenhaDestino->setText(ContaLimitada::kSenha);
    }
};

using Privilegios = std::vector<std::pair<std::string, std::string>>;
const Privilegios kLeitura{
    {"SELECT", "reducoes"}, {"SELECT", "totalizadores"}, {"SELECT", "movimentacao"}, {"SELECT", "itens"}};

Privilegios Mais(Privilegios p, const std::pair<std::string, std::string>& mais) {
    p.push_back(mais);
    return p;
}

// "Filtrar" without the totals' table, "Corrigir" without the right to change items or one of
// their columns: the box names it all; nothing is written, the record says the correction was not
// applied, and the window shows the day again.
TEST_F(Permissoes, CaixaDizOQueFaltaEOQuePedir) {
    const std::string b = banco.Nome();
    const struct {
        const char* nome;
        Privilegios privilegios;
        bool corrigir;
        // With the account's name for %1.
        std::string caixa;
    } casos[] = {
        {"sem SELECT em totalizadores",
         {{"SELECT", "reducoes"}, {"SELECT", "movimentacao"}, {"SELECT", "itens"}},
         false,
         "Sem permissão: o usuário %1 não tem o privilégio SELECT (ler) na tabela totalizadores do banco " + b +
             ".\nPeça ao administrador do banco de dados: GRANT SELECT ON `" + b + "`.`totalizadores` TO %1"},
        {"sem UPDATE em itens", kLeitura, true,
         "Sem permissão: o usuário %1 não tem o privilégio UPDATE (alterar) na tabela itens do banco " + b +
             ".\nPeça ao administrador do banco de dados: GRANT UPDATE ON `" + b + "`.`itens` TO %1"},
        {"UPDATE so em outra coluna", Mais(kLeitura, {"UPDATE (valDesconto, valAcrecimo)", "itens"}), true,
         "Sem permissão: o usuário %1 não tem o privilégio UPDATE (alterar) na coluna valUn da tabela itens do banco " +
             b + ".\nPeça ao administrador do banco de dados: GRANT UPDATE (`valUn`) ON `" + b + "`.`itens` TO %1"},
    };
    const std::vector<std::string> antes = Foto(banco);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const ContaLimitada conta(banco, c.privilegios);
        Entrar(conta);
        const QString esperado = QString::fromStdString(c.caixa).arg(QString::fromStdString(conta.Conta()));
        caixas.Limpar();
        j.Button1->click();
        if (!c.corrigir) {
            EXPECT_EQ(caixas.Erros(), QStringList{esperado});
            continue;
        }
        ASSERT_TRUE(caixas.Todas().empty()) << Juntar(caixas.Textos());
        ASSERT_EQ(TextosCalculados(j), kCalculadosDoMovimento);
        j.Button2->click();
        ASSERT_EQ(caixas.Previas().size(), 1u);
        EXPECT_EQ(caixas.Erros(), QStringList{esperado});
        EXPECT_EQ(Foto(banco), antes);
        // The closing "Filtrar" still shows the day as it is.
        EXPECT_EQ(TextosCalculados(j), kCalculadosDoMovimento);
        const ConteudoDaPasta pasta = LerPasta(PastaDeCorrecoes());
        ASSERT_FALSE(pasta.registros.empty());
        for (const RegistroDeCorrecao& r : pasta.registros) EXPECT_EQ(r.estado, EstadoDoRegistro::NaoAplicada) << r.id;
    }
}

}  // namespace
