#include "ConsultasVendas.h"

#include <algorithm>
#include <cstdio>

#include "TZQuery.h"
#include "Variant.h"

namespace {

std::string SomaTotalizador(char codigo) {
    return std::string("(SELECT SUM(t.valor) FROM totalizadores AS t WHERE t.idReducao = r.idReducao "
                       "AND SUBSTRING(t.codTotalizador, 1, 1) = '") + codigo + "')";
}

// What makes a document of a printer's COO range one of the selected coupons: a fiscal coupon
// that is not marked "M". Each condition with the column that reports it in the range's listing.
struct CondicaoDeSelecao {
    const char* coluna;
    const char* teste;
};
constexpr CondicaoDeSelecao kSelecao[] = {{"tipoSelecionado", "tpNota = 'CF'"}, {"estadoSelecionado", "stMov <> 'M'"}};

// The documents of the printer inside the COO range; `inicio` is "WHERE " or "AND ".
void FiltroFaixa(TZQuery& q, const std::string& inicio, const std::string& prefixo, const std::string& numFabricacao,
                 int cooInicial, int cooFinal) {
    q.SQL.Add(inicio + prefixo + "numFabricacao = :numFabricacao");
    q.SQL.Add("AND " + prefixo + "numNF BETWEEN " + std::to_string(cooInicial) + " AND " + std::to_string(cooFinal));
    q.ParamByName("numFabricacao").Value = Variant(numFabricacao);
}

// The selected coupons. Every query on the day's coupons filters with these same lines.
void FiltroCupons(TZQuery& q, const std::string& prefixo, const std::string& numFabricacao, int cooInicial,
                  int cooFinal) {
    bool primeira = true;
    for (const CondicaoDeSelecao& c : kSelecao) {
        q.SQL.Add((primeira ? "WHERE " : "AND ") + prefixo + c.teste);
        primeira = false;
    }
    FiltroFaixa(q, "AND ", prefixo, numFabricacao, cooInicial, cooFinal);
}

// How the verification counts an item row of movement m: its gross value, and when it is a
// cancellation (a coupon not completed, or a cancelled line) or a sale.
const std::string kBruto = "(i.qtde * i.valUn) + i.valAcrecimo";
const std::string kCancelamento = "(m.stMov <> 'E' OR i.cancelado = 'S')";
const std::string kVenda = "(m.stMov = 'E' AND i.cancelado = 'N')";

// The five values an item row adds to the day's totals, from the item's columns (alias i) and its
// document's status (alias m), in the order of the totals; NULL counts as 0.
void ExpressoesDosTotais(TZQuery& q) {
    q.SQL.Add("COALESCE(" + kBruto + ", 0) AS TotalBruto,");
    q.SQL.Add("COALESCE(IF(" + kCancelamento + ", " + kBruto + ", 0), 0) AS TotalCancelamento,");
    q.SQL.Add("COALESCE(IF(" + kVenda + ", i.valDesconto, 0), 0) AS TotalDesconto,");
    q.SQL.Add("COALESCE(IF(" + kVenda + ", i.valAcrecimo, 0), 0) AS TotalAcrescimo,");
    q.SQL.Add("COALESCE(IF(" + kVenda + ", " + kBruto + " - i.valDesconto, 0), 0) AS TotalLiquido");
}

// A day as the program writes it into a query text: 'yyyymmdd'.
std::string TextoDoDia(std::chrono::year_month_day data) {
    char dia[16];
    std::snprintf(dia, sizeof dia, "'%04d%02u%02u'", static_cast<int>(data.year()),
                  static_cast<unsigned>(data.month()), static_cast<unsigned>(data.day()));
    return dia;
}

}  // namespace

void CarregarConsultaReducoesDoPeriodo(TZQuery& q, std::chrono::year_month_day de, std::chrono::year_month_day ate) {
    q.SQL.Clear();
    q.SQL.Add("SELECT DISTINCT numFabricacao,");
    q.SQL.Add("YEAR(dtMovimento) * 10000 + MONTH(dtMovimento) * 100 + DAYOFMONTH(dtMovimento) AS dia");
    q.SQL.Add("FROM reducoes");
    q.SQL.Add("WHERE dtMovimento BETWEEN " + TextoDoDia(de) + " AND " + TextoDoDia(ate));
    q.SQL.Add("ORDER BY numFabricacao, dtMovimento");
}

void CarregarConsultaReducao(TZQuery& q, const std::string& numFabricacao, std::chrono::year_month_day data) {
    const std::string dia = TextoDoDia(data);
    q.SQL.Clear();
    q.SQL.Add("SELECT");
    q.SQL.Add("(COALESCE((SELECT r1.COO + 1 FROM reducoes r1 WHERE r1.CRZ < r.CRZ AND r1.idEcf = r.idEcf "
              "ORDER BY r1.CRZ DESC LIMIT 1), 0)) AS cooInicial,");
    q.SQL.Add("(r.COO - 1) AS cooFinal,");
    q.SQL.Add("r.CRZ AS crz,");
    q.SQL.Add("(r.gt - r.gtInicial) AS vendaBruta,");
    q.SQL.Add("((r.gt - r.gtInicial) - COALESCE(" + SomaTotalizador('C') + ", 0) - COALESCE(" +
              SomaTotalizador('D') + ", 0)) AS VendaLiquida,");
    q.SQL.Add(SomaTotalizador('C') + " AS cancelamentos,");
    q.SQL.Add(SomaTotalizador('A') + " AS acrescimos,");
    q.SQL.Add(SomaTotalizador('D') + " AS descontos");
    q.SQL.Add("FROM reducoes AS r");
    q.SQL.Add(std::string("WHERE r.numFabricacao = :numFabricacao AND r.dtMovimento = ") + dia);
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

void CarregarConsultaDocumentosDaFaixa(TZQuery& q, const std::string& numFabricacao, int cooInicial, int cooFinal) {
    q.SQL.Clear();
    q.SQL.Add("SELECT");
    q.SQL.Add("m.idMovimentacao, m.tpNota, m.CCF, m.numNF, m.stMov,");
    std::string selecionado;
    for (const CondicaoDeSelecao& c : kSelecao) {
        q.SQL.Add(std::string("COALESCE(m.") + c.teste + ", FALSE) AS " + c.coluna + ",");
        selecionado += std::string(selecionado.empty() ? "" : " AND ") + "COALESCE(m." + c.teste + ", FALSE)";
    }
    q.SQL.Add("(" + selecionado + ") AS selecionado,");
    q.SQL.Add("i.idItem, i.subTotal,");
    q.SQL.Add("(" + kBruto + " - i.valDesconto) AS valorDoItem,");
    q.SQL.Add("IF(" + kCancelamento + ", 'C', IF(" + kVenda + ", 'V', '')) AS contaComo,");
    ExpressoesDosTotais(q);
    q.SQL.Add("FROM movimentacao m");
    q.SQL.Add("LEFT JOIN itens i ON(i.idMovimentacao = m.idMovimentacao)");
    FiltroFaixa(q, "WHERE ", "m.", numFabricacao, cooInicial, cooFinal);
    q.SQL.Add("ORDER BY m.CCF, m.idMovimentacao, i.idItem");
}

void CarregarConsultaValoresDoItem(TZQuery& q, const std::vector<std::pair<std::string, Currency>>& trocas) {
    q.SQL.Clear();
    q.SQL.Add("SELECT");
    ExpressoesDosTotais(q);
    q.SQL.Add("FROM (SELECT idMovimentacao, cancelado, qtde");
    for (const char* coluna : {"valUn", "valAcrecimo", "valDesconto"}) {
        auto troca = std::find_if(trocas.begin(), trocas.end(), [&](const auto& t) { return t.first == coluna; });
        if (troca == trocas.end())
            q.SQL.Add(std::string(", ") + coluna);
        else
            q.SQL.Add(std::string(", CAST(:") + coluna + " AS DECIMAL(30,4)) AS " + coluna);
    }
    q.SQL.Add("FROM itens WHERE idItem = :idItem) AS i");
    q.SQL.Add("JOIN movimentacao m ON(m.idMovimentacao = i.idMovimentacao)");
    q.SQL.Add("LIMIT 1");
    for (const auto& [coluna, valor] : trocas) q.ParamByName(coluna).Value = Variant(valor);
}

void CarregarGravacaoDeItem(TZQuery& q, const std::string& coluna) {
    q.SQL.Clear();
    q.SQL.Add("UPDATE itens SET " + coluna + " = :novo WHERE idItem = :idItem AND " + coluna + " = :antigo");
}

void CarregarConsultaItemDoDia(TZQuery& q, const std::string& coluna, const std::string& numFabricacao,
                               int cooInicial, int cooFinal) {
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

void CarregarConsultaCupons(TZQuery& q, const std::string& numFabricacao, int cooInicial, int cooFinal) {
    q.SQL.Clear();
    q.SQL.Add("SELECT CCF FROM movimentacao");
    FiltroCupons(q, "", numFabricacao, cooInicial, cooFinal);
    q.SQL.Add("ORDER BY CCF");
}

void CarregarConsultaItensEditaveis(TZQuery& q, const std::string& numFabricacao, int cooInicial,
                                    int cooFinal) {
    q.SQL.Clear();
    q.SQL.Add("SELECT");
    for (const char* coluna : {"i.idMovimentacao,", "i.idItem,", "i.idProduto,", "i.qtde,", "i.valUn,",
                               "i.valAcrecimo,", "i.valDesconto,", "i.subTotal,", "i.cancelado,"})
        q.SQL.Add(std::string("   ") + coluna);
    // The coupon's status, CCF and COO come with each row: the plan needs them and one read serves all.
    q.SQL.Add("   m.stMov, m.CCF, m.numNF");
    q.SQL.Add("FROM itens i");
    q.SQL.Add("JOIN movimentacao m ON(m.idMovimentacao = i.idMovimentacao)");
    FiltroCupons(q, "m.", numFabricacao, cooInicial, cooFinal);
    q.SQL.Add("ORDER BY i.qtde, i.idItem");
}

void CarregarConsultaNumerosDeFabricacao(TZQuery& q) {
    q.SQL.Clear();
    q.SQL.Add("SELECT DISTINCT numFabricacao FROM reducoes ORDER BY 1");
}
