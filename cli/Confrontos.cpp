/*
 * Renders a finished comparison between a printer's file and the database to a stream.
 * EscreverConfronto picks the format: the text and JSON writers are local, while the CSV comes
 * ready from CsvDoConfronto. Both local writers walk c.dias in its own order and take their
 * amounts from the Confronto, so they only lay out and count. Text leaves out days with nothing to
 * tell, whereas JSON writes each day and puts null where a side has no reduction.
 */
#include "Confrontos.h"

#include <vector>

#include "DescricaoDaBase.h"
#include "TextosDaDescricao.h"
#include "Relatorio.h"
#include "Saida.h"
#include "Textos.h"
#include "TextosDoConfronto.h"

namespace {

std::string Faixa(FaixaCoo f) { return std::to_string(f.cooInicial) + " a " + std::to_string(f.cooFinal); }

void Texto(const std::string& arquivo, const Confronto& c, std::ostream& out) {
    out << Alinhar("Arquivo", 12) << arquivo << '\n' << Alinhar("Impressora", 12) << c.serie << '\n';
    for (ColunaOpcional o : c.semColunas)
        out << Alinhar("Sem coluna", 12) << NomeDaColunaOpcional(o).tabela << "." << NomeDaColunaOpcional(o).coluna
            << ": " << SemAColuna(o) << '\n';
    for (const DiaConfrontado& d : c.dias) {
        // A reduction that agrees is shown only where "Filtrar" still differs, with why, or where a
        // coupon's stored total is not the file's.
        if (d.achados.empty() && d.naoSoma.empty() && d.totaisGuardados.empty()) continue;
        out << "\nCRZ " << d.crz << "  " << TextoBrasileiro(d.dia) << "  ";
        if (d.noArquivo) out << "COO " << Faixa(d.faixaArquivo) << " no arquivo";
        // The database's range is added only when either end differs: 100 to 180 against 100 to
        // 179 gives "COO 100 a 180 no arquivo, 100 a 179 no banco". Equal ranges are printed once,
        // as the file's.
        if (d.noArquivo && d.noBanco &&
            (d.faixaBanco.cooInicial != d.faixaArquivo.cooInicial || d.faixaBanco.cooFinal != d.faixaArquivo.cooFinal))
            out << ", " << Faixa(d.faixaBanco) << " no banco";
        if (!d.noArquivo) out << "COO " << Faixa(d.faixaBanco) << " no banco";
        if (d.noArquivo) out << "  " << NomeDaRegra(d.regra);
        out << '\n';
        // These widths must stay the same as those in `linha` and `totais` below, or the headings
        // drift away from their columns.
        std::string t = "  " + Alinhar("Achado", 30) + Alinhar("COO", 7, true) + Alinhar("CCF", 7, true) +
                        Alinhar("Item", 5, true) + Alinhar("Arquivo", 14, true) + Alinhar("Banco", 14, true);
        for (int k = 0; k < kTotais; ++k) t += Alinhar(RotuloDoTotal(static_cast<Total>(k)), 9, true);
        // A day can get here without findings, because of naoSoma or totaisGuardados alone; the
        // sentence then stands in for the table heading.
        out << (d.achados.empty()
                    ? "  Nenhum achado: o arquivo e o banco têm a mesma redução, os mesmos cupons e itens.\n"
                    : t + '\n');
        const auto totais = [](const Totais& v) {
            std::string s;
            for (int k = 0; k < kTotais; ++k) s += Alinhar(MoedaParaTexto(v[k]), 9, true);
            return s;
        };
        // Zero means "none" for coo and numItem, and prints as a blank. The CCF depends on the
        // COO, not on itself, so a finding with a COO and a CCF of 0 still shows the 0.
        const auto linha = [](const Achado& a) {
            return "  " + Alinhar(NomeCompletoDoAchado(a), 30) + Alinhar(a.coo ? std::to_string(a.coo) : "", 7, true) +
                   Alinhar(a.coo ? std::to_string(a.ccf) : "", 7, true) +
                   Alinhar(a.numItem ? std::to_string(a.numItem) : "", 5, true) +
                   Alinhar(TextoDoValor(a, a.arquivo, ','), 14, true) +
                   Alinhar(TextoDoValor(a, a.banco, ','), 14, true);
        };
        for (const Achado& a : d.achados) out << linha(a) << totais(a.efeito) << '\n';
        // 77 is the sum of the columns before the totals, 30 + 7 + 7 + 5 + 14 + 14, so these
        // amounts fall under the effects of the findings above.
        out << "  " << Alinhar("Soma dos achados", 77) << totais(d.SomaDosAchados()) << '\n';
        if (d.noBanco)
            out << "  " << Alinhar("Diferença de \"Filtrar\" (redução - itens)", 77) << totais(d.DiferencaDoFiltrar())
                << '\n';
        if (!d.naoSoma.empty()) out << "  Não somam: " << TextoDeNaoSomar(d) << ".\n";
        // Ends the day's block early, so a line meant for every block has to go above it.
        if (d.totaisGuardados.empty()) continue;
        out << "  Totais guardados dos cupons (valTotal), à parte: não movem os cinco totais e nenhuma correção os grava\n";
        // No effect columns here: stored totals do not move the five totals.
        for (const Achado& a : d.totaisGuardados) out << linha(a) << '\n';
    }
    out << '\n' << ResumoDoConfronto(c) << ".\n";
}

// The five totals as one object, in the order of the Total enumeration because ordered_json keeps
// insertion order.
nlohmann::ordered_json Totais5(const Totais& t) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (int k = 0; k < kTotais; ++k) j[ChaveDoTotal(static_cast<Total>(k))] = DecimalExato(t[k], '.');
    return j;
}

void Json(const std::string& arquivo, const Confronto& c, std::ostream& out) {
    using J = nlohmann::ordered_json;
    J j;
    j["arquivo"] = arquivo;
    j["serie"] = c.serie;
    j["sem_colunas"] = J::array();
    for (ColunaOpcional o : c.semColunas)
        j["sem_colunas"].push_back(std::string(NomeDaColunaOpcional(o).tabela) + "." + NomeDaColunaOpcional(o).coluna);
    j["dias"] = J::array();
    std::size_t comDiferencas = 0;
    for (const DiaConfrontado& d : c.dias) {
        // Adds 0 or 1. Only d.achados counts, so a day that has just stored totals or a naoSoma
        // text is still among "conferem".
        comDiferencas += !d.achados.empty();
        J dia;
        dia["crz"] = d.crz;
        dia["data"] = TextoIso(d.dia);
        dia["no_arquivo"] = d.noArquivo;
        dia["no_banco"] = d.noBanco;
        // A default J() is null, so a missing side reads as null and not as an empty range; a
        // present one is an array such as [100,180].
        dia["faixa_arquivo"] = d.noArquivo ? J({d.faixaArquivo.cooInicial, d.faixaArquivo.cooFinal}) : J();
        dia["faixa_banco"] = d.noBanco ? J({d.faixaBanco.cooInicial, d.faixaBanco.cooFinal}) : J();
        dia["regra"] = d.noArquivo ? J(NomeDaRegra(d.regra)) : J();
        dia["reducao_arquivo"] = d.noArquivo ? Totais5(d.totaisArquivo) : J();
        dia["reducao_banco"] = d.noBanco ? Totais5(d.totaisBanco) : J();
        dia["itens_banco"] = d.noBanco ? Totais5(d.itensBanco) : J();
        dia["diferenca_filtrar"] = d.noBanco ? Totais5(d.DiferencaDoFiltrar()) : J();
        dia["soma_dos_achados"] = Totais5(d.SomaDosAchados());
        dia["nao_somam"] = d.naoSoma.empty() ? J() : J(TextoDeNaoSomar(d));
        const auto json = [](const Achado& a) {
            J x;
            x["nivel"] = NomeDoNivel(NivelDe(a.tipo));
            x["achado"] = NomeDoAchado(a.tipo);
            x["total"] = a.total ? J(ChaveDoTotal(*a.total)) : J();
            // As in the text output, a zero coo or numItem means "none", here written as null, and
            // the CCF goes with the COO.
            x["coo"] = a.coo ? J(a.coo) : J();
            x["ccf"] = a.coo ? J(a.ccf) : J();
            x["item"] = a.numItem ? J(a.numItem) : J();
            x["arquivo"] = a.arquivo ? J(TextoDoValor(a, a.arquivo, '.')) : J();
            x["banco"] = a.banco ? J(TextoDoValor(a, a.banco, '.')) : J();
            x["efeito"] = Totais5(a.efeito);
            x["id_item"] = a.idItem ? J(a.idItem) : J();
            // Unlike the other keys, which are written even when null, "partes" exists only when
            // the finding has parts, so a reader has to test for it.
            if (!a.partes.empty()) {
                x["partes"] = J::array();
                for (const ParteDoAjuste& p : a.partes)
                    x["partes"].push_back({{"id_item", p.idItem},
                                           {"item", p.numItem},
                                           {"antigo", DecimalExato(p.antigo, '.')},
                                           {"novo", DecimalExato(p.novo, '.')}});
            }
            return x;
        };
        J achados = J::array(), guardados = J::array();
        for (const Achado& a : d.achados) achados.push_back(json(a));
        for (const Achado& a : d.totaisGuardados) guardados.push_back(json(a));
        dia["achados"] = achados;
        dia["totais_guardados"] = guardados;
        j["dias"].push_back(dia);
    }
    // Each day adds at most one to comDiferencas, so the subtraction cannot go below zero: 10
    // reductions with 3 differing give 7 in "conferem".
    j["resumo"] = {{"reducoes", c.dias.size()},
                   {"conferem", c.dias.size() - comDiferencas},
                   {"com_diferencas", comDiferencas},
                   {"achados", c.Achados()},
                   {"totais_guardados", c.TotaisGuardados()}};
    out << TextoJson(j) << '\n';
}

}  // namespace

// `arquivo` reaches only the text and JSON outputs; the CSV is built from the comparison alone.
void EscreverConfronto(Formato formato, const std::string& arquivo, const Confronto& c, std::ostream& out) {
    switch (formato) {
        case Formato::Texto: Texto(arquivo, c, out); break;
        case Formato::Csv: out << CsvDoConfronto(c); break;
        case Formato::Json: Json(arquivo, c, out); break;
    }
}
