#!/usr/bin/env bash
# Loads the demo point-of-sale database into a private MariaDB server, as root over its socket:
# the tables of db/esquema.sql with the data of demo/dados.sql. An existing demo database is
# kept as it is, changes made by "Corrigir" included, unless --reset asks to load it afresh.
# --esquema-minimo loads it afresh and then drops the columns the program does not rely on
# (db/sem-opcionais.sql), as a store's database may be.
#   demo/carregar.sh SOCKET DATABASE [--reset | --esquema-minimo]
set -euo pipefail
demo=$(cd "$(dirname "$0")" && pwd)
uso="usage: demo/carregar.sh SOCKET DATABASE [--reset | --esquema-minimo]"
[ $# -eq 2 ] || { [ $# -eq 3 ] && { [ "$3" = --reset ] || [ "$3" = --esquema-minimo ]; }; } || { echo "$uso" >&2; exit 2; }
sock=$1 banco=$2 reset=${3:-}

cliente() { mariadb --no-defaults -S "$sock" -uroot "$@"; }
apagar_tabelas() {
  cliente "$banco" -e "SET foreign_key_checks = 0; DROP TABLE IF EXISTS itens, movimentacao, totalizadores, reducoes"
}

cliente -e "CREATE DATABASE IF NOT EXISTS \`$banco\` CHARACTER SET utf8mb4"
carregado=$(cliente -N -e "SELECT COUNT(*) FROM information_schema.tables
                           WHERE table_schema = '$banco' AND table_name = 'reducoes'")
if [ "$carregado" = 1 ] && [ "$reset" != --reset ]; then
  exit 0
fi
apagar_tabelas
# A load that stops half-way leaves no tables behind, so that the next run loads again.
sem_opcionais=/dev/null
[ "$reset" = --esquema-minimo ] && sem_opcionais=$demo/../db/sem-opcionais.sql
if ! cat "$demo/../db/esquema.sql" "$demo/dados.sql" "$sem_opcionais" | cliente "$banco"; then
  apagar_tabelas
  exit 1
fi
if [ "$reset" = --esquema-minimo ]; then
  echo "The demo data is loaded into \"$banco\" without the optional columns (db/sem-opcionais.sql)."
else
  echo "The demo data is loaded into \"$banco\"."
fi
