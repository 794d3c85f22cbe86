#pragma once

#include <string>
#include <vector>

#include "FonteEmMemoria.h"

// Rows given as the tests give them to the server, added to the in-memory tables: one or more
// "INSERT INTO table (columns) VALUES (…), (…)" separated by ";", of the four point-of-sale tables,
// whose values are numbers, 'texts' (a quote doubled inside) and NULL. Omitted columns take the
// tests' schema defaults, as on the server. Anything else raises std::invalid_argument, and so does
// a number with more decimals than its column keeps: the server would round it, and a test that
// runs on both should not depend on that.
// Comments from "--" to the end of their line are skipped.
void Inserir(FonteEmMemoria& fonte, const std::string& sql);
// The same, where the rows also name columns of a store's tables that the in-memory ones do not
// keep (`alheias`, as "hrMovimento"): their values are read and dropped.
void Inserir(FonteEmMemoria& fonte, const std::string& sql, const std::vector<std::string>& alheias);
