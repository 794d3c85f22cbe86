/*
 * Compares a database's schema with the columns and indexes the program reads by. DescreverBase
 * reads the schema once through the catalogue, and everything after works on that copy in memory:
 * columns are sorted into missing, present and unread, then each expected index is matched to one
 * the table has. The helpers look tables up by exact name but compare column names ignoring ASCII
 * case. Situacao then sums the result up from the two lists of missing columns.
 */
#include "DescricaoDaBase.h"

#include <algorithm>

namespace {

// Column names compare as the server compares them, ignoring case.
bool MesmoNome(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto minuscula = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return minuscula(x) == minuscula(y);
           });
}

// The pointer goes into the caller's vector, so it lasts only until that vector changes or goes
// away.
const TabelaDaBase* Tabela(const std::vector<TabelaDaBase>& tabelas, const std::string& nome) {
    const auto t = std::find_if(tabelas.begin(), tabelas.end(), [&](const TabelaDaBase& x) { return x.nome == nome; });
    return t == tabelas.end() ? nullptr : &*t;
}

// A column of an absent table counts as absent too, so a missing table shows up as each of its
// expected columns.
bool Tem(const std::vector<TabelaDaBase>& tabelas, const NomeDeColuna& c) {
    const TabelaDaBase* t = Tabela(tabelas, c.tabela);
    return t && std::any_of(t->colunas.begin(), t->colunas.end(),
                            [&](const std::string& x) { return MesmoNome(x, c.coluna); });
}

bool Entre(const std::string& coluna, const std::vector<const char*>& nomes) {
    return std::any_of(nomes.begin(), nomes.end(), [&](const char* n) { return MesmoNome(coluna, n); });
}

// An index serves a read when its first columns are the read's, in any order, with columns the
// read fixes by equality among them.
bool Serve(const IndiceDaTabela& indice, const IndiceEsperado& e) {
    // For documents of the day, (numFabricacao, tpNota, numNF) counts 1, passes over the fixed
    // tpNota and serves at 2; (numFabricacao, dtMovimento, numNF) stops at dtMovimento.
    std::size_t achadas = 0;
    for (const std::string& c : indice.colunas) {
        if (Entre(c, e.colunas)) {
            if (++achadas == e.colunas.size()) return true;
        } else if (!Entre(c, e.fixas)) {
            return false;
        }
    }
    return false;
}

}  // namespace

// The leading :: picks the free function; without it the name would find this member, which takes
// one argument.
const TabelaDaBase* DescricaoDaBase::Tabela(const std::string& nome) const { return ::Tabela(tabelas, nome); }

int DescricaoDaBase::Situacao() const {
    // A missing promised column outranks missing optional ones, so it is tested first.
    if (!prometidasFaltando.empty()) return 2;
    return opcionaisFaltando.empty() ? 0 : 1;
}

DescricaoDaBase DescreverBase(Catalogo& fonte) {
    DescricaoDaBase d;
    d.tabelas = fonte.Esquema();
    for (const NomeDeColuna& c : kColunasPrometidas)
        if (!Tem(d.tabelas, c)) d.prometidasFaltando.push_back(c);
    for (ColunaOpcional c : kColunasOpcionais)
        (Tem(d.tabelas, NomeDaColunaOpcional(c)) ? d.opcionaisPresentes : d.opcionaisFaltando).push_back(c);
    for (const TabelaDaBase& t : d.tabelas)
        for (const std::string& coluna : t.colunas) {
            const auto mesma = [&](const NomeDeColuna& c) { return t.nome == c.tabela && MesmoNome(coluna, c.coluna); };
            const bool opcional = std::any_of(std::begin(kColunasOpcionais), std::end(kColunasOpcionais),
                                              [&](ColunaOpcional c) { return mesma(NomeDaColunaOpcional(c)); });
            if (!opcional && std::none_of(std::begin(kColunasPrometidas), std::end(kColunasPrometidas), mesma))
                d.outras.push_back(t.nome + "." + coluna);
        }
    d.indices = {{UsoDoIndice::DocumentosDoDia, "movimentacao", {"numFabricacao", "numNF"}, {"tpNota"}, {}},
                 {UsoDoIndice::ItensDoDocumento, "itens", {"idMovimentacao"}, {}, {}},
                 {UsoDoIndice::ReducaoDoDia, "reducoes", {"numFabricacao", "dtMovimento"}, {}, {}},
                 {UsoDoIndice::ReducaoAnterior, "reducoes", {"idEcf", "CRZ"}, {}, {}},
                 {UsoDoIndice::TotalizadoresDaReducao, "totalizadores", {"idReducao"}, {}, {}}};
    for (IndiceEsperado& e : d.indices) {
        const TabelaDaBase* t = Tabela(d.tabelas, e.tabela);
        if (!t) continue;
        // Of those that serve it, the one of fewest columns.
        std::size_t colunas = 0;
        // The empty name lets the first serving index in while colunas is still 0; on a tie the
        // earlier one stays.
        for (const IndiceDaTabela& i : t->indices)
            if (Serve(i, e) && (e.nome.empty() || i.colunas.size() < colunas)) {
                e.nome = i.nome;
                colunas = i.colunas.size();
            }
    }
    // MySQL names every primary key PRIMARY; its columns keep the order the catalogue gave.
    if (const TabelaDaBase* itens = Tabela(d.tabelas, "itens"))
        for (const IndiceDaTabela& i : itens->indices)
            if (i.nome == "PRIMARY") d.chaveDosItens = i.colunas;
    return d;
}
