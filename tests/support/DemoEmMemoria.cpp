/*
 * Fills the in-memory tables from the same SQL text the server loads, handing Inserir three column
 * names to leave out.
 */
#include "DemoEmMemoria.h"

#include "BancoDeTeste.h"
#include "InsercoesEmMemoria.h"

void CarregarDemo(FonteEmMemoria& fonte) {
    Inserir(fonte, ArquivoDoProjeto("demo/dados.sql"), {"dtEmissao", "hrMovimento", "idTotalizador"});
}
