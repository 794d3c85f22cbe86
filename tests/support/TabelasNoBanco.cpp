/*
 * Copies the rows of an in-memory source into the database tables by building one INSERT per row.
 * Small helpers turn each value into an SQL literal, and an absent optional becomes NULL. Nothing
 * is deleted beforehand, so rows already in the tables stay there.
 */
#include "TabelasNoBanco.h"

#include <cstdio>
#include <string>

namespace {

// Quotes a text for SQL and puts a backslash before each quote or backslash, so that a'b becomes
// 'a\'b'. An empty text stays an empty literal, distinct from NULL.
std::string Texto(const std::optional<std::string>& t) {
    if (!t) return "NULL";
    std::string r = "'";
    for (char c : *t) {
        if (c == '\'' || c == '\\') r += '\\';
        r += c;
    }
    return r + "'";
}

std::string Numero(const std::optional<Currency>& c) {
    if (!c) return "NULL";
    const std::int64_t n = c->Count();
    // Negating in unsigned arithmetic keeps the smallest count from overflowing.
    const std::uint64_t m = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    char t[32];
    // The sign is printed on its own because the whole part may be zero: a count of -5000 gives
    // "-0.5000". The point is fixed text, so the decimal separator chosen for the window has no
    // effect here.
    std::snprintf(t, sizeof t, "%s%llu.%04llu", n < 0 ? "-" : "", static_cast<unsigned long long>(m / 10000),
                  static_cast<unsigned long long>(m % 10000));
    return t;
}

// Month and day are padded to two digits and the year to four, and the quotes are part of the
// result.
std::string Dia(std::chrono::year_month_day d) {
    char t[32];
    std::snprintf(t, sizeof t, "'%04d-%02u-%02u'", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    return t;
}

std::string Inteiro(const std::optional<std::int64_t>& n) { return n ? std::to_string(*n) : "NULL"; }

}  // namespace

// Reductions go in before their totals and movements before their items, so a row is written after
// the one whose id it carries.
void CarregarTabelas(BancoDeTeste& banco, const FonteEmMemoria& fonte) {
    for (const LinhaReducao& r : fonte.reducoes)
        banco.Executar("INSERT INTO reducoes (idReducao, idEcf, numFabricacao, dtMovimento, CRZ, COO, gt, gtInicial) "
                       "VALUES (" + std::to_string(r.idReducao) + ", " + std::to_string(r.idEcf) + ", " +
                       Texto(r.numFabricacao) + ", " + Dia(r.dtMovimento) + ", " + std::to_string(r.CRZ) + ", " +
                       std::to_string(r.COO) + ", " + Numero(r.gt) + ", " + Numero(r.gtInicial) + ")");
    for (const LinhaTotalizador& t : fonte.totalizadores)
        banco.Executar("INSERT INTO totalizadores (idReducao, codTotalizador, valor) VALUES (" +
                       std::to_string(t.idReducao) + ", " + Texto(t.codTotalizador) + ", " + Numero(t.valor) + ")");
    for (const LinhaMovimentacao& m : fonte.movimentacao)
        banco.Executar("INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov, dtMovimento, "
                       "valTotal) VALUES (" +
                       std::to_string(m.idMovimentacao) + ", " + Texto(m.tpNota) + ", " + Texto(m.numFabricacao) + ", " +
                       std::to_string(m.numNF) + ", " + Inteiro(m.CCF) + ", " + Texto(m.stMov) + ", " +
                       Dia(m.dtMovimento) + ", " + Numero(m.valTotal) + ")");
    for (const LinhaItem& i : fonte.itens)
        banco.Executar("INSERT INTO itens (idItem, idMovimentacao, numItem, idProduto, qtde, valUn, valAcrecimo, valDesconto, "
                       "subTotal, cancelado) VALUES (" + std::to_string(i.idItem) + ", " + std::to_string(i.idMovimentacao) +
                       ", " + std::to_string(i.numItem) +
                       ", " + std::to_string(i.idProduto) + ", " + Numero(i.qtde) + ", " + Numero(i.valUn) + ", " + Numero(i.valAcrecimo) + ", " +
                       Numero(i.valDesconto) + ", " + Numero(i.subTotal) + ", " + Texto(i.cancelado) + ")");
}
