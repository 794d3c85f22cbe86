#include "ConsultasVendas.h"

#include <algorithm>
#include <cstdio>

#include "TZQuery.h"
#include "Variant.h"

namespace {

std::string SomaTotalizador(char codigo) {
    return std::string("(SELECT SUM(t.valor) FROM totalizadores AS t WHERE t.idReducao = r.idReducao "
                       "AND SUBSTRING(t.codTotalizador, 1, 1) = '") +
           codigo + "')";
}

// What makes a document of a printer's COO range one of the selected coupons: a fiscal coupon
// that is not marked "M". Each condition with the column that reports it in the range's listing.
struct CondicaoDeSelecao {
    const char* coluna;
    const char* teste;
};
constexpr CondicaoDeSelecao kTipoSelecionado{"tipoSelecionado", "tpNota = 'CF'"};
constexpr CondicaoDeSelecao kSelecao[] = {kTipoSelecionado, {"estadoSelecionado", "stMov <> 'M'"}};

// The documents of the printer inside the COO range, its ends as SQL expressions; `inicio` is
// "WHERE " or "AND ".
void FiltroFaixa(TZQuery& q, const std::string& inicio, const std::string& prefixo, const std::string& numFabricacao,
                 const std::string& cooInicial, const std::string& cooFinal) {
    q.SQL.Add(inicio + prefixo + "numFabricacao = :numFabricacao");
    q.SQL.Add("AND " + prefixo + "numNF BETWEEN " + cooInicial + " AND " + cooFinal);
    q.ParamByName("numFabricacao").Value = Variant(numFabricacao);
}
void FiltroFaixa(TZQuery& q, const std::string& inicio, const std::string& prefixo, const std::string& numFabricacao,
                 int cooInicial, int cooFinal) {
    FiltroFaixa(q, inicio, prefixo, numFabricacao, std::to_string(cooInicial), std::to_string(cooFinal));
}

// The documents of the printer inside any of the COO ranges: one range as FiltroFaixa has it.
void FiltroFaixas(TZQuery& q, const std::string& prefixo, const std::string& numFabricacao,
                  const std::vector<FaixaCoo>& faixas) {
    if (faixas.size() == 1) {
        FiltroFaixa(q, "WHERE ", prefixo, numFabricacao, faixas.front().cooInicial, faixas.front().cooFinal);
        return;
    }
    std::string coos;
    for (const FaixaCoo& f : faixas)
        coos += (coos.empty() ? "" : " OR ") + prefixo + "numNF BETWEEN " + std::to_string(f.cooInicial) + " AND " +
                std::to_string(f.cooFinal);
    q.SQL.Add("WHERE " + prefixo + "numFabricacao = :numFabricacao");
    q.SQL.Add("AND (" + (coos.empty() ? std::string("FALSE") : coos) + ")");
    q.ParamByName("numFabricacao").Value = Variant(numFabricacao);
}

// The selected coupons. Every query on the day's coupons filters with these same lines.
void FiltroCupons(TZQuery& q, const std::string& prefixo, const std::string& numFabricacao,
                  const std::string& cooInicial, const std::string& cooFinal) {
    bool primeira = true;
    for (const CondicaoDeSelecao& c : kSelecao) {
        q.SQL.Add((primeira ? "WHERE " : "AND ") + prefixo + c.teste);
        primeira = false;
    }
    FiltroFaixa(q, "AND ", prefixo, numFabricacao, cooInicial, cooFinal);
}
void FiltroCupons(TZQuery& q, const std::string& prefixo, const std::string& numFabricacao, int cooInicial,
                  int cooFinal) {
    FiltroCupons(q, prefixo, numFabricacao, std::to_string(cooInicial), std::to_string(cooFinal));
}

// How the verification counts an item row of movement m: its gross value, and when it is a
// cancellation (a coupon not completed, or a cancelled line) or a sale.
// `documento` is the alias of the table that holds the document's stMov, with its dot.
const std::string kBruto = "(i.qtde * i.valUn) + i.valAcrecimo";
std::string Cancelamento(const std::string& documento) {
    return "(" + documento + "stMov <> 'E' OR i.cancelado = 'S')";
}
std::string Venda(const std::string& documento) { return "(" + documento + "stMov = 'E' AND i.cancelado = 'N')"; }
const std::string kCancelamento = Cancelamento("m.");
const std::string kVenda = Venda("m.");

// A checksum of one row of a document (alias m) joined with one of its items (alias i, NULL
// columns where it has none): the mark of the data adds these up, and the documents query gives
// each row's, so that a pass over the documents makes the same mark. The COO is in it so that a
// row cannot go from one part of a day locked in parts to another unseen.
const std::string kMarcaDaLinha =
    "CRC32(CONCAT_WS('|', m.idMovimentacao, m.numNF, m.tpNota, COALESCE(m.CCF, '-'), COALESCE(m.stMov, '-'), "
    "COALESCE(i.idItem, '-'), COALESCE(i.qtde, '-'), COALESCE(i.valUn, '-'), COALESCE(i.valAcrecimo, '-'), "
    "COALESCE(i.valDesconto, '-'), COALESCE(i.cancelado, '-')))";

// The five values an item row adds to the day's totals, from the item's columns (alias i) and its
// document's status (alias m unless named), in the order of the totals; NULL counts as 0.
void ExpressoesDosTotais(TZQuery& q, const std::string& documento = "m.") {
    const std::string cancelamento = Cancelamento(documento), venda = Venda(documento);
    q.SQL.Add("COALESCE(" + kBruto + ", 0) AS TotalBruto,");
    q.SQL.Add("COALESCE(IF(" + cancelamento + ", " + kBruto + ", 0), 0) AS TotalCancelamento,");
    q.SQL.Add("COALESCE(IF(" + venda + ", i.valDesconto, 0), 0) AS TotalDesconto,");
    q.SQL.Add("COALESCE(IF(" + venda + ", i.valAcrecimo, 0), 0) AS TotalAcrescimo,");
    q.SQL.Add("COALESCE(IF(" + venda + ", " + kBruto + " - i.valDesconto, 0), 0) AS TotalLiquido");
}

// The COO range and the five totals of reduction r, as the columns cooInicial, cooFinal, crz,
// vendaBruta, VendaLiquida, cancelamentos, acrescimos and descontos.
void ColunasDaReducao(TZQuery& q) {
    q.SQL.Add("(COALESCE((SELECT r1.COO + 1 FROM reducoes r1 WHERE r1.CRZ < r.CRZ AND r1.idEcf = r.idEcf "
              "ORDER BY r1.CRZ DESC LIMIT 1), 0)) AS cooInicial,");
    q.SQL.Add("(r.COO - 1) AS cooFinal,");
    q.SQL.Add("r.CRZ AS crz,");
    q.SQL.Add("(r.gt - r.gtInicial) AS vendaBruta,");
    q.SQL.Add("((r.gt - r.gtInicial) - COALESCE(" + SomaTotalizador('C') + ", 0) - COALESCE(" + SomaTotalizador('D') +
              ", 0)) AS VendaLiquida,");
    q.SQL.Add(SomaTotalizador('C') + " AS cancelamentos,");
    q.SQL.Add(SomaTotalizador('A') + " AS acrescimos,");
    q.SQL.Add(SomaTotalizador('D') + " AS descontos");
}

// The indexes of the schema that the mark's reads go by: the printer's documents by type and COO,
// and the items by document.
constexpr const char* kIndiceDosDocumentos = "ecf_coo";
constexpr const char* kIndiceDosItens = "idMovimentacao";

// A day as the program writes it into a query text: 'yyyymmdd'.
std::string TextoDoDia(std::chrono::year_month_day data) {
    char dia[16];
    std::snprintf(dia, sizeof dia, "'%04d%02u%02u'", static_cast<int>(data.year()), static_cast<unsigned>(data.month()),
                  static_cast<unsigned>(data.day()));
    return dia;
}

}  // namespace

void CarregarConsultaReducoesDoPeriodo(TZQuery& q, std::chrono::year_month_day de, std::chrono::year_month_day ate) {
    q.SQL.Clear();
    q.SQL.Add("SELECT r.numFabricacao,");
    q.SQL.Add("YEAR(r.dtMovimento) * 10000 + MONTH(r.dtMovimento) * 100 + DAYOFMONTH(r.dtMovimento) AS dia,");
    q.SQL.Add("r.CRZ AS crz,");
    // The reduction before, as the COO range takes it: the printer's greatest CRZ below this one.
    q.SQL.Add("(SELECT MAX(r1.CRZ) FROM reducoes r1 WHERE r1.idEcf = r.idEcf AND r1.CRZ < r.CRZ) AS crzAnterior");
    q.SQL.Add("FROM reducoes r");
    q.SQL.Add("WHERE r.dtMovimento BETWEEN " + TextoDoDia(de) + " AND " + TextoDoDia(ate));
    q.SQL.Add("ORDER BY r.numFabricacao, r.dtMovimento, r.CRZ");
}

namespace {
// The four sales tables of the current database, as a condition of information_schema's tables.
std::string TabelasDeVendasDaBase() {
    std::string nomes;
    for (const char* t : kTabelasDeVendas) nomes += std::string(nomes.empty() ? "'" : ", '") + t + "'";
    return "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME IN (" + nomes + ")";
}
}  // namespace

void CarregarConsultaColunas(TZQuery& q) {
    q.SQL.Clear();
    q.SQL.Add("SELECT TABLE_NAME AS tabela, COLUMN_NAME AS coluna, NUMERIC_SCALE AS casas");
    q.SQL.Add("FROM information_schema.COLUMNS");
    q.SQL.Add(TabelasDeVendasDaBase());
    q.SQL.Add("ORDER BY TABLE_NAME, ORDINAL_POSITION");
}

void CarregarConsultaIndices(TZQuery& q) {
    q.SQL.Clear();
    q.SQL.Add("SELECT TABLE_NAME AS tabela, INDEX_NAME AS indice, COLUMN_NAME AS coluna");
    q.SQL.Add("FROM information_schema.STATISTICS");
    q.SQL.Add(TabelasDeVendasDaBase());
    q.SQL.Add("ORDER BY TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX");
}

void CarregarConsultaReducao(TZQuery& q, const std::string& numFabricacao, std::chrono::year_month_day data) {
    const std::string dia = TextoDoDia(data);
    q.SQL.Clear();
    q.SQL.Add("SELECT");
    ColunasDaReducao(q);
    q.SQL.Add("FROM reducoes AS r");
    q.SQL.Add(std::string("WHERE r.numFabricacao = :numFabricacao AND r.dtMovimento = ") + dia);
    q.ParamByName("numFabricacao").Value = Variant(numFabricacao);
}

void CarregarConsultaCuponsDoDia(TZQuery& q, const std::string& numFabricacao, std::chrono::year_month_day data,
                                 bool datados) {
    const std::string dia = TextoDoDia(data);
    q.SQL.Clear();
    q.SQL.Add("SELECT (EXISTS(SELECT 1 FROM reducoes WHERE numFabricacao = :numFabricacao)");
    q.SQL.Add("OR EXISTS(SELECT 1 FROM movimentacao WHERE numFabricacao = :numFabricacao)) AS conhecido");
    if (datados) {
        q.SQL.Add(", (SELECT COUNT(*) FROM movimentacao m");
        q.SQL.Add("WHERE m.numFabricacao = :numFabricacao AND m.tpNota = 'CF'");
        // Scalar subqueries, which the server reads first: the COO bounds then limit the index range.
        q.SQL.Add("AND m.numNF > (SELECT COALESCE(MAX(COO), -1) FROM reducoes "
                  "WHERE numFabricacao = :numFabricacao AND dtMovimento < " +
                  dia + ")");
        q.SQL.Add("AND m.numNF < (SELECT COALESCE(MIN(COO), 2147483647) FROM reducoes "
                  "WHERE numFabricacao = :numFabricacao AND dtMovimento > " +
                  dia + ")");
        q.SQL.Add("AND m.dtMovimento = " + dia + ") AS cupons");
    }
    q.ParamByName("numFabricacao").Value = Variant(numFabricacao);
}

void CarregarConsultaItens(TZQuery& q, const std::string& numFabricacao, int cooInicial, int cooFinal) {
    q.SQL.Clear();
    q.SQL.Add("SELECT");
    q.SQL.Add("i.idMovimentacao,");
    q.SQL.Add("m.CCF,");
    q.SQL.Add("i.idItem,");
    q.SQL.Add("i.qtde,");
    q.SQL.Add("i.valUn,");
    ExpressoesDosTotais(q);
    q.SQL.Add("FROM itens i");
    q.SQL.Add("JOIN movimentacao m ON(m.idMovimentacao = i.idMovimentacao)");
    FiltroCupons(q, "m.", numFabricacao, cooInicial, cooFinal);
    q.SQL.Add("ORDER BY m.CCF");
}

void CarregarConsultaDocumentosDaFaixa(TZQuery& q, const std::string& numFabricacao, int cooInicial, int cooFinal,
                                       QuaisDocumentos quais, OpcionaisDoConfronto opcionais) {
    const bool soTipoSelecionado = quais == QuaisDocumentos::CuponsFiscais;
    const bool plano = quais == QuaisDocumentos::DoPlano;
    q.SQL.Clear();
    q.SQL.Add("SELECT");
    // The fiscal coupons' listing holds that type alone: neither the type nor the selection's two
    // conditions apart, which it would send on every row, tell its rows apart.
    q.SQL.Add(std::string(soTipoSelecionado ? "m.idMovimentacao, m.CCF, m.numNF, m.stMov,"
                                            : "m.idMovimentacao, m.tpNota, m.CCF, m.numNF, m.stMov,") +
              (soTipoSelecionado && opcionais.valTotal ? " m.valTotal," : ""));
    std::string selecionado;
    for (const CondicaoDeSelecao& c : kSelecao) {
        if (!soTipoSelecionado) q.SQL.Add(std::string("COALESCE(m.") + c.teste + ", FALSE) AS " + c.coluna + ",");
        selecionado += std::string(selecionado.empty() ? "" : " AND ") + "COALESCE(m." + c.teste + ", FALSE)";
    }
    q.SQL.Add("(" + selecionado + ") AS selecionado,");
    q.SQL.Add(std::string("i.idItem,") + (soTipoSelecionado && opcionais.numItem ? " i.numItem," : "") +
              " i.qtde, i.valUn, i.valAcrecimo, i.valDesconto, i.cancelado,");
    // The fiscal coupons are the confrontation's, which compares none of these: computed and sent,
    // they are about a fifth of the server's work on the query. A plan reads no stored subtotal.
    if (!soTipoSelecionado) q.SQL.Add(plano ? "i.idProduto," : "i.subTotal, i.idProduto,");
    if (quais == QuaisDocumentos::Todos) {
        q.SQL.Add("(" + kBruto + " - i.valDesconto) AS valorDoItem,");
        q.SQL.Add("IF(" + kCancelamento + ", 'C', IF(" + kVenda + ", 'V', '')) AS contaComo,");
    }
    // The rows' checksums, about a fifth of the server's work on the query, only for a plan's mark;
    // the mark leaves out documents without a type, as its reading by the types found does.
    if (plano) q.SQL.Add("IF(m.tpNota IS NULL, NULL, " + kMarcaDaLinha + ") AS marca,");
    ExpressoesDosTotais(q);
    q.SQL.Add("FROM movimentacao m");
    q.SQL.Add("LEFT JOIN itens i ON(i.idMovimentacao = m.idMovimentacao)");
    FiltroFaixa(q, "WHERE ", "m.", numFabricacao, cooInicial, cooFinal);
    // The type's own condition: with it the server reads the range by the whole index (printer,
    // type, COO) instead of walking every document of the printer.
    if (soTipoSelecionado) q.SQL.Add(std::string("AND m.") + kTipoSelecionado.teste);
    // Sorted by the documents alone, the server sorts the range's documents before joining their
    // items; sorted by the items too, it would sort every joined row in a temporary table.
    q.SQL.Add("ORDER BY m.CCF, m.idMovimentacao");
}

void CarregarConsultaValoresDosItens(
    TZQuery& q, const std::vector<std::pair<IdItem, std::vector<std::pair<std::string, Variant>>>>& itens) {
    q.SQL.Clear();
    // Each item computed on its own, as alone; the union meets only the numbers computed.
    for (std::size_t n = 0; n < itens.size(); ++n) {
        const std::string k = std::to_string(n);
        const auto& trocas = itens[n].second;
        q.SQL.Add(std::string(n ? "UNION ALL " : "") + "(SELECT " + k + " AS n,");
        ExpressoesDosTotais(q);
        q.SQL.Add("FROM (SELECT idMovimentacao");
        for (const char* coluna : {"qtde", "valUn", "valAcrecimo", "valDesconto", "cancelado"}) {
            auto troca = std::find_if(trocas.begin(), trocas.end(), [&](const auto& t) { return t.first == coluna; });
            const std::string tipo = std::string_view(coluna) == "cancelado" ? "CHAR(1)" : "DECIMAL(30,4)";
            if (troca == trocas.end()) q.SQL.Add(std::string(", ") + coluna);
            else q.SQL.Add(std::string(", CAST(:") + coluna + k + " AS " + tipo + ") AS " + coluna);
        }
        q.SQL.Add("FROM itens WHERE idItem = :idItem" + k + ") AS i");
        q.SQL.Add("JOIN movimentacao m ON(m.idMovimentacao = i.idMovimentacao)");
        q.SQL.Add("LIMIT 1)");
    }
    q.SQL.Add("ORDER BY n");
    for (std::size_t n = 0; n < itens.size(); ++n) {
        const std::string k = std::to_string(n);
        q.ParamByName("idItem" + k).Value = Variant(itens[n].first.valor);
        for (const auto& [coluna, valor] : itens[n].second) q.ParamByName(coluna + k).Value = valor;
    }
}

void CarregarConsultaValoresDasColunas(TZQuery& q, std::size_t linhas) {
    q.SQL.Clear();
    q.SQL.Add("SELECT");
    ExpressoesDosTotais(q, "i.");
    q.SQL.Add("FROM (");
    for (std::size_t n = 0; n < linhas; ++n) {
        const std::string k = std::to_string(n);
        q.SQL.Add(std::string(n ? "UNION ALL " : "") + "SELECT " + k + " AS n");
        for (const char* coluna : {"qtde", "valUn", "valAcrecimo", "valDesconto"})
            q.SQL.Add(std::string(", CAST(:") + coluna + k + " AS DECIMAL(30,4)) AS " + coluna);
        q.SQL.Add(", CAST(:cancelado" + k + " AS CHAR(1)) AS cancelado, CAST(:stMov" + k + " AS CHAR(1)) AS stMov");
    }
    q.SQL.Add(") AS i");
    q.SQL.Add("ORDER BY i.n");
}

void CarregarConsultaReducoesPorCrz(TZQuery& q, const std::string& numFabricacao, int crzDe, int crzAte,
                                    std::chrono::year_month_day de, std::chrono::year_month_day ate) {
    q.SQL.Clear();
    q.SQL.Add("SELECT");
    ColunasDaReducao(q);
    q.SQL.Add(", r.COO AS coo,");
    q.SQL.Add("YEAR(r.dtMovimento) * 10000 + MONTH(r.dtMovimento) * 100 + DAYOFMONTH(r.dtMovimento) AS dia");
    q.SQL.Add("FROM reducoes AS r");
    q.SQL.Add("WHERE r.numFabricacao = :numFabricacao AND (r.CRZ BETWEEN " + std::to_string(crzDe) + " AND " +
              std::to_string(crzAte) + " OR r.dtMovimento BETWEEN " + TextoDoDia(de) + " AND " + TextoDoDia(ate) + ")");
    q.SQL.Add("ORDER BY r.CRZ");
    q.ParamByName("numFabricacao").Value = Variant(numFabricacao);
}

void CarregarGravacaoDeItem(TZQuery& q, const std::string& coluna) {
    q.SQL.Clear();
    q.SQL.Add("UPDATE itens SET " + coluna + " = :novo WHERE idItem = :idItem AND " + coluna + " = :antigo LIMIT 1");
}

void CarregarConsultaItemDoDia(TZQuery& q, const std::string& coluna, const std::string& numFabricacao, int cooInicial,
                               int cooFinal) {
    q.SQL.Clear();
    q.SQL.Add("SELECT i." + coluna + " AS valor, (m.idMovimentacao IS NOT NULL) AS doDia");
    q.SQL.Add("FROM itens i");
    q.SQL.Add("LEFT JOIN (SELECT idMovimentacao FROM movimentacao");
    FiltroCupons(q, "", numFabricacao, cooInicial, cooFinal);
    q.SQL.Add(") AS m ON(m.idMovimentacao = i.idMovimentacao)");
    q.SQL.Add("WHERE i.idItem = :idItem");
}

void CarregarConsultaMotorDosItens(TZQuery& q) {
    q.SQL.Clear();
    q.SQL.Add("SELECT e.TRANSACTIONS FROM information_schema.TABLES t");
    q.SQL.Add("JOIN information_schema.ENGINES e ON(e.ENGINE = t.ENGINE)");
    q.SQL.Add("WHERE t.TABLE_SCHEMA = DATABASE() AND t.TABLE_NAME = 'itens'");
}

void CarregarConsultaConexoesLivres(TZQuery& q) {
    q.SQL.Clear();
    // The session's value is the account's own limit where it has one, else the server's for every account.
    q.SQL.Add("SELECT @@max_user_connections AS daConta,");
    // An account without the PROCESS privilege sees only its own connections; one with it, every one.
    q.SQL.Add("(SELECT COUNT(*) FROM information_schema.PROCESSLIST");
    q.SQL.Add(" WHERE USER = SUBSTRING_INDEX(CURRENT_USER(), '@', 1) AND COMMAND <> 'Daemon') AS daContaEmUso,");
    q.SQL.Add("@@max_connections AS doServidor,");
    q.SQL.Add("(SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS");
    q.SQL.Add(" WHERE VARIABLE_NAME = 'THREADS_CONNECTED') AS doServidorEmUso");
}

void CarregarConsultaCupons(TZQuery& q, const std::string& numFabricacao, int cooInicial, int cooFinal) {
    q.SQL.Clear();
    q.SQL.Add("SELECT CCF FROM movimentacao");
    FiltroCupons(q, "", numFabricacao, cooInicial, cooFinal);
    q.SQL.Add("ORDER BY CCF");
}

void CarregarConsultaNumerosDeFabricacao(TZQuery& q) {
    q.SQL.Clear();
    q.SQL.Add("SELECT DISTINCT numFabricacao FROM reducoes ORDER BY 1");
}

void CarregarConsultaPrecosAnteriores(TZQuery& q, const std::string& numFabricacao, std::chrono::year_month_day dia,
                                      int dias, int cooAntes, const std::vector<std::int64_t>& produtos) {
    const std::chrono::year_month_day inicio{std::chrono::sys_days(dia) - std::chrono::days(dias)};
    std::string lista;
    for (std::int64_t p : produtos) lista += (lista.empty() ? "" : ", ") + std::to_string(p);
    q.SQL.Clear();
    q.SQL.Add("SELECT i.idProduto, i.valUn, COUNT(*) AS linhas");
    q.SQL.Add("FROM movimentacao m");
    q.SQL.Add("JOIN itens i ON(i.idMovimentacao = m.idMovimentacao)");
    // The range starts at the COO after the printer's last reduction before the first day.
    FiltroCupons(
        q, "m.", numFabricacao,
        "COALESCE((SELECT r.COO + 1 FROM reducoes r WHERE r.numFabricacao = :numFabricacao AND r.dtMovimento < " +
            TextoDoDia(inicio) + " ORDER BY r.dtMovimento DESC LIMIT 1), 0)",
        std::to_string(cooAntes - 1));
    q.SQL.Add("AND i.valUn IS NOT NULL AND i.idProduto IN (" + (lista.empty() ? std::string("NULL") : lista) + ")");
    q.SQL.Add("GROUP BY i.idProduto, i.valUn");
}

void CarregarTiposDaFaixa(TZQuery& q, const std::string& numFabricacao, int cooInicial, int cooFinal) {
    q.SQL.Clear();
    q.SQL.Add("SELECT DISTINCT m.tpNota FROM movimentacao m");
    FiltroFaixa(q, "WHERE ", "m.", numFabricacao, cooInicial, cooFinal);
}

void CarregarMarcaDosDados(TZQuery& q, const std::string& numFabricacao, const std::vector<FaixaCoo>& faixas,
                           const std::vector<std::string>& tipos, bool pelaChave, TravaDaMarca trava) {
    q.SQL.Clear();
    q.SQL.Add("SELECT COUNT(*) AS linhas, COALESCE(SUM(" + kMarcaDaLinha + "), 0) AS soma");
    // One range of the index by printer, type and COO for each type, and each document's items by
    // its index: left to itself the server may read every document of the printer, or every row of
    // a small table, and a locking read locks every row it reads.
    q.SQL.Add(pelaChave ? std::string("FROM movimentacao m FORCE INDEX (") + kIndiceDosDocumentos + ")"
                        : std::string("FROM movimentacao m"));
    q.SQL.Add(std::string("LEFT JOIN itens i") +
              (pelaChave ? std::string(" FORCE INDEX (") + kIndiceDosItens + ")" : "") +
              " ON(i.idMovimentacao = m.idMovimentacao)");
    FiltroFaixas(q, "m.", numFabricacao, faixas);
    std::string lista;
    for (std::size_t k = 0; k < tipos.size(); ++k) lista += (k == 0 ? ":tipo" : ", :tipo") + std::to_string(k);
    q.SQL.Add("AND m.tpNota IN (" + (lista.empty() ? std::string("NULL") : lista) + ")");
    if (trava == TravaDaMarca::Exclusiva) q.SQL.Add("FOR UPDATE");
    if (trava == TravaDaMarca::Compartilhada) q.SQL.Add("LOCK IN SHARE MODE");
    for (std::size_t k = 0; k < tipos.size(); ++k) q.ParamByName("tipo" + std::to_string(k)).Value = Variant(tipos[k]);
}

void CarregarIndicesDaMarca(TZQuery& q) {
    q.SQL.Clear();
    q.SQL.Add("SELECT COUNT(DISTINCT TABLE_NAME) AS tabelas FROM information_schema.STATISTICS");
    q.SQL.Add(std::string("WHERE TABLE_SCHEMA = DATABASE() AND ((TABLE_NAME = 'movimentacao' AND INDEX_NAME = '") +
              kIndiceDosDocumentos + "') OR (TABLE_NAME = 'itens' AND INDEX_NAME = '" + kIndiceDosItens + "'))");
}

void CarregarTravaDaReducao(TZQuery& q, const std::string& numFabricacao, std::chrono::year_month_day dia,
                            bool pelaChave) {
    q.SQL.Clear();
    // Columns outside every index: the rows themselves are locked, not only their index entries.
    // (The server ignores a locking clause for the tables of subqueries: both tables are joined.)
    q.SQL.Add("SELECT r.idReducao, r.gt, r.gtInicial, r.COO, t.valor");
    q.SQL.Add(pelaChave ? "FROM reducoes AS r FORCE INDEX (numero_dia)" : "FROM reducoes AS r");
    q.SQL.Add(std::string("LEFT JOIN totalizadores AS t") + (pelaChave ? " FORCE INDEX (idReducao)" : "") +
              " ON(t.idReducao = r.idReducao)");
    q.SQL.Add("WHERE r.numFabricacao = :numFabricacao AND r.dtMovimento = " + TextoDoDia(dia));
    q.SQL.Add("LOCK IN SHARE MODE");
    q.ParamByName("numFabricacao").Value = Variant(numFabricacao);
}

void CarregarContagemDoItem(TZQuery& q) {
    q.SQL.Clear();
    // The columns every point-of-sale database has: rows equal in all of them are one to the program.
    q.SQL.Add("SELECT COUNT(*) AS linhas, COUNT(DISTINCT CONCAT_WS('|', idMovimentacao, idProduto,");
    q.SQL.Add("  COALESCE(qtde, '-'), COALESCE(valUn, '-'), COALESCE(valAcrecimo, '-'), COALESCE(valDesconto, '-'),");
    q.SQL.Add("  COALESCE(subTotal, '-'), COALESCE(cancelado, '-'))) AS distintas");
    q.SQL.Add("FROM itens WHERE idItem = :idItem");
}

void CarregarTravaDoDia(TZQuery& q, const std::string& numFabricacao, std::chrono::year_month_day dia, int segundos) {
    q.SQL.Clear();
    // Lock names are per server and at most 64 characters: the database, printer and day, hashed.
    q.SQL.Add("SELECT GET_LOCK(CONCAT('verificaecf:', LEFT(SHA2(CONCAT_WS('|', HEX(DATABASE()), HEX(:numFabricacao), " +
              TextoDoDia(dia) + "), 256), 48)), " + std::to_string(segundos) + ") AS travado");
    q.ParamByName("numFabricacao").Value = Variant(numFabricacao);
}

void CarregarLiberacaoDoDia(TZQuery& q, const std::string& numFabricacao, std::chrono::year_month_day dia) {
    q.SQL.Clear();
    q.SQL.Add(
        "SELECT RELEASE_LOCK(CONCAT('verificaecf:', LEFT(SHA2(CONCAT_WS('|', HEX(DATABASE()), HEX(:numFabricacao), " +
        TextoDoDia(dia) + "), 256), 48))) AS liberado");
    q.ParamByName("numFabricacao").Value = Variant(numFabricacao);
}
