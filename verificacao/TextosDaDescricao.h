#pragma once

#include <string>

#include "DadosDeConexao.h"
#include "DescricaoDaBase.h"

// The words of a database's description, as the command line and the window show them.

// The description as the command line and the window show it, in Portuguese, ending in a line break.
std::string TextoDaDescricao(const DescricaoDaBase& d);
// The same, headed by the database it describes: "Base loja em servidor.loja:3306", a blank line.
std::string TextoDaDescricao(const Destino& destino, const DescricaoDaBase& d);
// What a feature does without the optional column: "o confronto não compara o total guardado de cada cupom".
const char* SemAColuna(ColunaOpcional c);
