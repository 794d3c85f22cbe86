/*
 * Copies the in-memory rows into the test database as SQL text. The small functions at the top
 * turn each value into a literal, an absent optional becoming NULL; Insercao gathers the rows of a
 * table into long INSERT statements. CarregarTabelas goes through the four tables in turn, one
 * Insercao each, between START TRANSACTION and COMMIT, and has to call Fim on each before the next
 * table and the commit.
 */
#include "TabelasNoBanco.h"

#include <cstdio>
#include <string>

namespace {

// Quotes the text and puts a backslash before each quote or backslash, so d'agua becomes
// 'd\'agua'; the server must read backslash as an escape.
std::string Texto(const std::optional<std::string>& t) {
    if (!t) return "NULL";
    std::string r = "'";
    for (char c : *t) {
        if (c == '\'' || c == '\\') r += '\\';
        r += c;
    }
    return r + "'";
}

// Count() is taken as ten-thousandths: -12345 gives -1.2345. The sign is written apart because -5
// has a whole part of 0, which would lose it: -0.0005. Negating as unsigned keeps the lowest int64
// value from overflowing.
std::string Numero(const std::optional<Currency>& c) {
    if (!c) return "NULL";
    const std::int64_t n = c->Count();
    const std::uint64_t m = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    char t[32];
    std::snprintf(t, sizeof t, "%s%llu.%04llu", n < 0 ? "-" : "", static_cast<unsigned long long>(m / 10000),
                  static_cast<unsigned long long>(m % 10000));
    return t;
}

std::string Dia(std::chrono::year_month_day d) {
    char t[32];
    std::snprintf(t, sizeof t, "'%04d-%02u-%02u'", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    return t;
}

std::string Inteiro(const std::optional<std::int64_t>& n) { return n ? std::to_string(*n) : "NULL"; }

// Rows of one table a few hundred to a statement, all of them in one transaction: a large day
// loads in a moment.
class Insercao {
public:
    Insercao(BancoDeTeste& banco, std::string inicio) : banco_(banco), inicio_(std::move(inicio)) {}
    // The first row of a batch brings the INSERT's beginning, later ones only a comma: "... VALUES
    // (1), (2)". Of 1200 rows, two batches of 500 go from here and the last 200 wait for Fim.
    void Linha(const std::string& valores) {
        lote_ += (lote_.empty() ? inicio_ + " VALUES (" : std::string(", (")) + valores + ")";
        if (++linhas_ == 500) Fim();
    }
    // Sends the rows not yet sent.
    void Fim() {
        // A table without rows, or a count that ended exactly on a full batch, leaves nothing to
        // send and no statement is made.
        if (!lote_.empty()) banco_.Executar(lote_);
        lote_.clear();
        linhas_ = 0;
    }

private:
    BancoDeTeste& banco_;
    std::string inicio_, lote_;
    int linhas_ = 0;
};

}  // namespace

void CarregarTabelas(BancoDeTeste& banco, const FonteEmMemoria& fonte) {
    banco.Executar("START TRANSACTION");
    Insercao reducoes(banco,
                      "INSERT INTO reducoes (idReducao, idEcf, numFabricacao, dtMovimento, CRZ, COO, gt, gtInicial)");
    for (const LinhaReducao& r : fonte.reducoes)
        reducoes.Linha(std::to_string(r.idReducao) + ", " + std::to_string(r.idEcf) + ", " + Texto(r.numFabricacao) +
                       ", " + Dia(r.dtMovimento) + ", " + std::to_string(r.CRZ) + ", " + std::to_string(r.COO) + ", " +
                       Numero(r.gt) + ", " + Numero(r.gtInicial));
    reducoes.Fim();
    Insercao totalizadores(banco, "INSERT INTO totalizadores (idReducao, codTotalizador, valor)");
    for (const LinhaTotalizador& t : fonte.totalizadores)
        totalizadores.Linha(std::to_string(t.idReducao) + ", " + Texto(t.codTotalizador) + ", " + Numero(t.valor));
    totalizadores.Fim();
    // The optional columns go only into a database that has them.
    const bool opcionais = !EsquemaMinimo();
    // The same flag chooses the columns here and the values below; both lists must keep the same
    // order, since the values are matched to columns by position.
    Insercao movimentacao(banco, std::string("INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, "
                                             "CCF, stMov") +
                                     (opcionais ? ", dtMovimento, valTotal)" : ")"));
    for (const LinhaMovimentacao& m : fonte.movimentacao)
        movimentacao.Linha(std::to_string(m.idMovimentacao) + ", " + Texto(m.tpNota) + ", " + Texto(m.numFabricacao) +
                           ", " + std::to_string(m.numNF) + ", " + Inteiro(m.CCF) + ", " + Texto(m.stMov) +
                           (opcionais ? ", " + Dia(m.dtMovimento) + ", " + Numero(m.valTotal) : std::string()));
    movimentacao.Fim();
    // `numItem` sits in the middle of the list, so its value is likewise added between
    // idMovimentacao and idProduto.
    Insercao itens(banco, std::string("INSERT INTO itens (idItem, idMovimentacao, ") + (opcionais ? "numItem, " : "") +
                              "idProduto, qtde, valUn, valAcrecimo, valDesconto, subTotal, cancelado)");
    for (const LinhaItem& i : fonte.itens)
        itens.Linha(std::to_string(i.idItem) + ", " + std::to_string(i.idMovimentacao) + ", " +
                    (opcionais ? std::to_string(i.numItem) + ", " : std::string()) + std::to_string(i.idProduto) +
                    ", " + Numero(i.qtde) + ", " + Numero(i.valUn) + ", " + Numero(i.valAcrecimo) + ", " +
                    Numero(i.valDesconto) + ", " + Numero(i.subTotal) + ", " + Texto(i.cancelado));
    itens.Fim();
    banco.Executar("COMMIT");
}
