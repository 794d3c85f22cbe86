-- A store's point-of-sale database as verificaecf may meet it: the tables of db/esquema.sql without
-- the columns the program does not rely on (the demo's second load, and the tests' second pass).
-- Run after db/esquema.sql, with or without rows.
ALTER TABLE reducoes DROP COLUMN dtEmissao;
ALTER TABLE totalizadores DROP COLUMN idTotalizador;
ALTER TABLE movimentacao DROP COLUMN dtMovimento, DROP COLUMN hrMovimento, DROP COLUMN valTotal;
ALTER TABLE itens DROP COLUMN numItem;
