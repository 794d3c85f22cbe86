#pragma once

#include <string>
#include <vector>

#include "FonteDeVendas.h"

// What a point-of-sale database holds of what the program reads: the first thing a technician
// asks of a store's database.

// An index the program's reads go by, and whether the database has one that starts with its
// columns, in any order, among columns the reads fix by equality (a document's type).
enum class UsoDoIndice {
    DocumentosDoDia,         // movimentacao (numFabricacao, numNF): a day's documents by printer and COO
    ItensDoDocumento,        // itens (idMovimentacao): a document's items
    ReducaoDoDia,            // reducoes (numFabricacao, dtMovimento): a printer's reduction of a day
    ReducaoAnterior,         // reducoes (idEcf, CRZ): the reduction before, which starts a COO range
    TotalizadoresDaReducao,  // totalizadores (idReducao): a reduction's totalizers
};
struct IndiceEsperado {
    UsoDoIndice uso;
    const char* tabela;
    std::vector<const char*> colunas;
    std::vector<const char*> fixas;
    // The database's index that serves it; empty when none does.
    std::string nome;
};

struct DescricaoDaBase {
    std::vector<TabelaDaBase> tabelas;
    std::vector<NomeDeColuna> prometidasFaltando;
    std::vector<ColunaOpcional> opcionaisPresentes, opcionaisFaltando;
    // Columns of the four tables the program reads nothing of, as "tabela.coluna".
    std::vector<std::string> outras;
    std::vector<IndiceEsperado> indices;
    // The primary key of itens, which writes find a row by; empty when the table has none.
    std::vector<std::string> chaveDosItens;

    // The table of the four read that has this name; none when the database lacks it.
    const TabelaDaBase* Tabela(const std::string& nome) const;
    // 0 when every column the program reads is there, 1 when an optional one is missing, 2 when a
    // promised one is.
    int Situacao() const;
};

DescricaoDaBase DescreverBase(Catalogo& fonte);
