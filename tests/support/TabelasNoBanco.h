#pragma once

#include "BancoDeTeste.h"
#include "FonteEmMemoria.h"

// Writes the in-memory source's four tables into a test database made by CriarTabelas, row for
// row, so that one table of cases runs on both sources.
void CarregarTabelas(BancoDeTeste& banco, const FonteEmMemoria& fonte);
