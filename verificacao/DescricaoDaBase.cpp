#include "DescricaoDaBase.h"

#include <algorithm>

namespace {

// Column names compare as the server compares them, ignoring case.
bool MesmoNome(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto minuscula = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return minuscula(x) == minuscula(y);
           });
}

const TabelaDaBase* Tabela(const std::vector<TabelaDaBase>& tabelas, const std::string& nome) {
    const auto t = std::find_if(tabelas.begin(), tabelas.end(), [&](const TabelaDaBase& x) { return x.nome == nome; });
    return t == tabelas.end() ? nullptr : &*t;
}

bool Tem(const std::vector<TabelaDaBase>& tabelas, const NomeDeColuna& c) {
    const TabelaDaBase* t = Tabela(tabelas, c.tabela);
    return t && std::any_of(t->colunas.begin(), t->colunas.end(), [&](const std::string& x) { return MesmoNome(x, c.coluna); });
}

bool Entre(const std::string& coluna, const std::vector<const char*>& nomes) {
    return std::any_of(nomes.begin(), nomes.end(), [&](const char* n) { return MesmoNome(coluna, n); });
}

// An index serves a read when its first columns are the read's, in any order, with columns the
// read fixes by equality among them.
bool Serve(const IndiceDaTabela& indice, const IndiceEsperado& e) {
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

const char* ParaQue(UsoDoIndice u) {
    switch (u) {
        case UsoDoIndice::DocumentosDoDia: return "os documentos de um dia, pela impressora e pelo COO";
        case UsoDoIndice::ItensDoDocumento: return "os itens de cada documento";
        case UsoDoIndice::ReducaoDoDia: return "a redução de uma impressora num dia";
        case UsoDoIndice::ReducaoAnterior: return "a redução anterior, que abre a faixa de COO";
        case UsoDoIndice::TotalizadoresDaReducao: return "os totalizadores de uma redução";
    }
    return "";
}

const char* ComAColuna(ColunaOpcional c) {
    switch (c) {
        case ColunaOpcional::NumItem: return "o confronto emparelha os itens do arquivo da impressora pelo número do item";
        case ColunaOpcional::ValorDoCupom: return "o confronto compara o total guardado de cada cupom";
        case ColunaOpcional::DataDoDocumento:
            return "um dia sem redução se diz perdido (há cupons do dia) ou fechado (nenhum cupom)";
    }
    return "";
}

std::string Juntas(const std::vector<std::string>& partes, const char* entre) {
    std::string t;
    for (const std::string& p : partes) t += (t.empty() ? "" : entre) + p;
    return t;
}

std::string Alinhado(std::string t, std::size_t largura) {
    std::size_t letras = 0;
    for (unsigned char c : t) letras += (c & 0xC0) != 0x80;
    if (letras < largura) t.append(largura - letras, ' ');
    return t;
}

}  // namespace

const char* SemAColuna(ColunaOpcional c) {
    switch (c) {
        case ColunaOpcional::NumItem:
            return "o confronto emparelha os itens do arquivo da impressora com os da base pela ordem (idItem), não pelo "
                   "número do item";
        case ColunaOpcional::ValorDoCupom: return "o confronto não compara o total guardado de cada cupom";
        case ColunaOpcional::DataDoDocumento:
            return "um dia sem redução não se distingue entre perdido e fechado (\"sem redução (fechado?)\"); as reduções "
                   "perdidas aparecem como falhas na sequência de CRZ";
    }
    return "";
}

int DescricaoDaBase::Situacao() const {
    if (!prometidasFaltando.empty()) return 2;
    return opcionaisFaltando.empty() ? 0 : 1;
}

DescricaoDaBase DescreverBase(FonteDeVendas& fonte) {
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
        for (const IndiceDaTabela& i : t->indices)
            if (Serve(i, e) && (e.nome.empty() || i.colunas.size() < colunas)) {
                e.nome = i.nome;
                colunas = i.colunas.size();
            }
    }
    if (const TabelaDaBase* itens = Tabela(d.tabelas, "itens"))
        for (const IndiceDaTabela& i : itens->indices)
            if (i.nome == "PRIMARY") d.chaveDosItens = i.colunas;
    return d;
}

std::string TextoDaDescricao(const DescricaoDaBase& d) {
    std::string t = "Tabelas e colunas\n";
    for (const char* nome : kTabelasDeVendas) {
        const TabelaDaBase* tabela = Tabela(d.tabelas, nome);
        t += "  " + Alinhado(nome, 14) + (tabela ? Juntas(tabela->colunas, " ") : std::string("(não existe)")) + "\n";
    }
    t += "\nColunas de que o programa depende: ";
    if (d.prometidasFaltando.empty()) {
        t += "todas presentes.\n";
    } else {
        std::vector<std::string> faltando;
        for (const NomeDeColuna& c : d.prometidasFaltando) faltando.push_back(std::string(c.tabela) + "." + c.coluna);
        t += "faltam " + Juntas(faltando, ", ") +
             ". Sem elas o programa não verifica nem corrige esta base: confira se é a base do ponto de venda.\n";
    }
    t += "\nColunas opcionais\n";
    for (ColunaOpcional c : kColunasOpcionais) {
        const NomeDeColuna n = NomeDaColunaOpcional(c);
        const bool tem = std::find(d.opcionaisPresentes.begin(), d.opcionaisPresentes.end(), c) != d.opcionaisPresentes.end();
        t += "  " + Alinhado(std::string(n.tabela) + "." + n.coluna, 26) + (tem ? "presente: " : "ausente: ") +
             (tem ? ComAColuna(c) : SemAColuna(c)) + "\n";
    }
    if (!d.outras.empty()) t += "  Outras colunas, que o programa não lê: " + Juntas(d.outras, ", ") + "\n";
    t += "\nÍndices\n";
    for (const IndiceEsperado& e : d.indices) {
        std::vector<std::string> colunas(e.colunas.begin(), e.colunas.end());
        t += "  " + Alinhado(std::string(e.tabela) + " (" + Juntas(colunas, ", ") + ")", 40) +
             (!Tabela(d.tabelas, e.tabela) ? std::string("a tabela não existe")
              : e.nome.empty() ? std::string("falta: para ") + ParaQue(e.uso) + " o servidor lê a tabela inteira (lento)"
                               : "presente (" + e.nome + "): " + ParaQue(e.uso)) +
             "\n";
    }
    t += "\nChave primária de itens: " +
         (!Tabela(d.tabelas, "itens") ? std::string("a tabela não existe")
          : d.chaveDosItens.empty()   ? std::string("nenhuma; cada gravação muda uma só linha entre as iguais, e a prévia avisa")
                                      : Juntas(d.chaveDosItens, ", ")) +
         "\n";
    return t;
}
