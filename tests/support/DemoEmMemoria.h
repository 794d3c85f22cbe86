#pragma once

#include "FonteEmMemoria.h"

// The demo's database (demo/dados.sql) added to the in-memory tables, as BancoDeTeste::CarregarDemo
// loads it on the server: the columns the program never reads (the reduction's time of issue, the
// coupon's time, the totalizer's id) are left out.
void CarregarDemo(FonteEmMemoria& fonte);
