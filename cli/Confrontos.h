#pragma once

#include <ostream>
#include <string>

#include "Confronto.h"
#include "Opcoes.h"

// Writes a confrontation of the database with the printer's file `arquivo`: as text, the
// reductions with findings one block each and a summary; as CSV, one line per finding; as JSON,
// every reduction with its findings.
void EscreverConfronto(Formato formato, const std::string& arquivo, const Confronto& c, std::ostream& out);
