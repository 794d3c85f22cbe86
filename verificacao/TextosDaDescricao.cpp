/*
 * Renders a database's description as Portuguese plain text: sales tables and their columns,
 * required columns that are missing, optional columns, indexes and the primary key of itens. The
 * one-argument TextoDaDescricao goes through the DescricaoDaBase section by section and takes its
 * explanations from the phrase functions above it. The overload with a Destino only puts a heading
 * before that text. Nothing here queries the server or keeps state between calls.
 */
#include "TextosDaDescricao.h"

#include <algorithm>

#include "Textos.h"

namespace {

// The phrase has to read well after both "falta: para " and "presente (nome): ", so it starts in
// lower case and has no full stop.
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

// Counterpart of SemAColuna for a column that is present. A new ColunaOpcional needs a phrase in
// both, or its line ends right after the colon.
const char* ComAColuna(ColunaOpcional c) {
    switch (c) {
        case ColunaOpcional::NumItem:
            return "o confronto emparelha os itens do arquivo da impressora pelo número do item";
        case ColunaOpcional::ValorDoCupom: return "o confronto compara o total guardado de cada cupom";
        case ColunaOpcional::DataDoDocumento:
            return "um dia sem redução se diz perdido (há cupons do dia) ou fechado (nenhum cupom)";
    }
    return "";
}

// The separator goes in only once the text is non-empty: {"a", "b"} with ", " gives "a, b", and an
// empty list gives "".
std::string Juntas(const std::vector<std::string>& partes, const char* entre) {
    std::string t;
    for (const std::string& p : partes) t += (t.empty() ? "" : entre) + p;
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

std::string TextoDaDescricao(const DescricaoDaBase& d) {
    std::string t = "Tabelas e colunas\n";
    for (const char* nome : kTabelasDeVendas) {
        // A null pointer means the table does not exist; it still gets its line, marked "(não
        // existe)".
        const TabelaDaBase* tabela = d.Tabela(nome);
        t += "  " + Alinhar(nome, 14) + (tabela ? Juntas(tabela->colunas, " ") : std::string("(não existe)")) + "\n";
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
        const bool tem =
            std::find(d.opcionaisPresentes.begin(), d.opcionaisPresentes.end(), c) != d.opcionaisPresentes.end();
        t += "  " + Alinhar(std::string(n.tabela) + "." + n.coluna, 26) + (tem ? "presente: " : "ausente: ") +
             (tem ? ComAColuna(c) : SemAColuna(c)) + "\n";
    }
    if (!d.outras.empty()) t += "  Outras colunas, que o programa não lê: " + Juntas(d.outras, ", ") + "\n";
    t += "\nÍndices\n";
    for (const IndiceEsperado& e : d.indices) {
        // Juntas takes strings, so the expected column names are copied into a vector of them.
        std::vector<std::string> colunas(e.colunas.begin(), e.colunas.end());
        // The table is tested before the index name, so that an absent table is not reported as a
        // missing index. An empty name means that no index serves this use.
        t +=
            "  " + Alinhar(std::string(e.tabela) + " (" + Juntas(colunas, ", ") + ")", 40) +
            (!d.Tabela(e.tabela) ? std::string("a tabela não existe")
             : e.nome.empty() ? std::string("falta: para ") + ParaQue(e.uso) + " o servidor lê a tabela inteira (lento)"
                              : "presente (" + e.nome + "): " + ParaQue(e.uso)) +
            "\n";
    }
    // Same order of tests as for the indexes: without it, an absent table would read as a table
    // that has no key.
    t += "\nChave primária de itens: " +
         (!d.Tabela("itens") ? std::string("a tabela não existe")
          : d.chaveDosItens.empty()
              ? std::string("nenhuma; cada gravação muda uma só linha entre as iguais, e a prévia avisa")
              : Juntas(d.chaveDosItens, ", ")) +
         "\n";
    return t;
}

std::string TextoDaDescricao(const Destino& destino, const DescricaoDaBase& d) {
    return "Base " + destino.banco + " em " + destino.host + ":" + std::to_string(destino.porta) + "\n\n" +
           TextoDaDescricao(d);
}
