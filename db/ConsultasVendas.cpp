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

// The selected coupons: the printer's fiscal coupons inside the reduction's COO range that are
// not marked "M". Every query on the day's documents filters with these same lines.
void FiltroCupons(TZQuery& q, const std::string& prefixo, const std::string& numFabricacao, int cooInicial,
                  int cooFinal) {
    q.SQL.Add("WHERE " + prefixo + "tpNota = 'CF'");
    q.SQL.Add("AND " + prefixo + "numFabricacao = :numFabricacao");
    q.SQL.Add("AND " + prefixo + "stMov <> 'M'");
    q.SQL.Add("AND " + prefixo + "numNF BETWEEN " + std::to_string(cooInicial) + " AND " + std::to_string(cooFinal));
    q.ParamByName("numFabricacao").Value = Variant(numFabricacao);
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

namespace {

// The five values an item row adds to the day's totals, from the item's columns (alias i) and its
// document's status (alias m). The one place where what each total counts is written.
void ExpressoesDosTotais(TZQuery& q) {
    q.SQL.Add("COALESCE((i.qtde * i.valUn) + i.valAcrecimo, 0) AS TotalBruto,");
    q.SQL.Add("COALESCE(IF(m.stMov <> 'E', (i.qtde * i.valUn) + i.valAcrecimo,");
    q.SQL.Add("  IF(i.cancelado = 'S', (i.qtde * i.valUn) + i.valAcrecimo, 0)), 0) AS TotalCancelamento,");
    q.SQL.Add("COALESCE(IF(m.stMov = 'E', IF(i.cancelado = 'N', i.valDesconto, 0), 0), 0) AS TotalDesconto,");
    q.SQL.Add("COALESCE(IF(m.stMov = 'E', IF(i.cancelado = 'N', i.valAcrecimo, 0), 0), 0) AS TotalAcrescimo,");
    q.SQL.Add("COALESCE(IF(m.stMov = 'E', IF(i.cancelado = 'N',");
    q.SQL.Add("  (i.qtde * i.valUn) + i.valAcrecimo - i.valDesconto, 0), 0), 0) AS TotalLiquido");
}

}  // namespace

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

void CarregarConsultaDocumentos(TZQuery& q, const std::string& numFabricacao, int cooInicial, int cooFinal) {
    q.SQL.Clear();
    q.SQL.Add("SELECT idMovimentacao, stMov, CCF, numNF FROM movimentacao");
    FiltroCupons(q, "", numFabricacao, cooInicial, cooFinal);
}

void CarregarGravacaoDeItem(TZQuery& q, const std::string& coluna) {
    q.SQL.Clear();
    q.SQL.Add("UPDATE itens SET " + coluna + " = :novo WHERE idItem = :idItem AND " + coluna + " = :antigo");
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
    for (const char* coluna : {"idMovimentacao,", "idItem,", "idProduto,", "qtde,", "valUn,", "valAcrecimo,",
                               "valDesconto,", "subTotal,", "cancelado"})
        q.SQL.Add(std::string("   ") + coluna);
    q.SQL.Add("FROM itens");
    q.SQL.Add("WHERE idMovimentacao IN (SELECT idMovimentacao FROM movimentacao");
    FiltroCupons(q, "", numFabricacao, cooInicial, cooFinal);
    q.SQL.Add(")");
    q.SQL.Add("ORDER BY qtde");
}

void CarregarConsultaNumerosDeFabricacao(TZQuery& q) {
    q.SQL.Clear();
    q.SQL.Add("SELECT DISTINCT numFabricacao FROM reducoes ORDER BY 1");
}
