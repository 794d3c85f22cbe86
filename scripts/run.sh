#!/usr/bin/env bash
# Sets the machine up, builds, and opens verificaecf on the demo point-of-sale database "quiralo_s",
# served by a private MariaDB server whose data lives in demo/.data/. The server stops when the
# window closes. A system database server is never used, started or changed.
#   scripts/run.sh                  loads the demo database on the first run, then keeps its changes
#   scripts/run.sh --reset          loads the demo data afresh, undoing what "Corrigir" wrote
#   scripts/run.sh --esquema-minimo loads it afresh without the optional columns, as a store's
#                                   database may be (scripts/run.sh --reset gives them back)
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
  "") reset= ;;
  --reset | --esquema-minimo) reset=$1 ;;
  *) echo "usage: scripts/run.sh [--reset | --esquema-minimo]" >&2; exit 2 ;;
esac

scripts/setup.sh

. scripts/mariadb-private.sh
dir=$(pwd)/demo/.data
if [ -f "$dir/mysqld.pid" ] && kill -0 "$(cat "$dir/mysqld.pid")" 2>/dev/null; then
  echo "run: the demo server is already running (pid file $dir/mysqld.pid); close the other window first" >&2
  exit 1
fi

# The window starts with localhost and port 3306: take them, and the usual socket, when both are free.
socket_padrao=/run/mysqld/mysqld.sock
socket_padrao_livre() {
  if [ -e "$socket_padrao" ]; then
    [ -S "$socket_padrao" ] || return 1
    if mariadb-admin --no-defaults -S "$socket_padrao" --connect-timeout=1 ping >/dev/null 2>&1; then return 1; fi
  fi
  mkdir -p "$(dirname "$socket_padrao")" 2>/dev/null && [ -w "$(dirname "$socket_padrao")" ]
}
if ! mariadb_port_in_use 3306 && socket_padrao_livre; then
  porta=3306 socket=$socket_padrao
else
  porta=$(mariadb_free_port) socket=$dir/mysqld.sock
fi

trap 'mariadb_stop "$dir"' EXIT
trap 'exit 130' INT TERM
MARIADB_SOCKET=$socket mariadb_start "$dir" "$porta"

# The window connects over TCP as root with an empty password.
mariadb_root -e "CREATE USER IF NOT EXISTS 'root'@'127.0.0.1';
                 GRANT ALL PRIVILEGES ON *.* TO 'root'@'127.0.0.1' WITH GRANT OPTION;"
if ! mariadb --no-defaults -h 127.0.0.1 -P "$porta" -u root -e "SELECT 1" >/dev/null; then
  echo "run: root cannot log in over TCP with an empty password on port $porta" >&2
  exit 1
fi

demo/carregar.sh "$MARIADB_SOCK" quiralo_s $reset

echo
echo "Demo database \"quiralo_s\" on a private MariaDB server: user root, no password."
if [ "$porta" = 3306 ]; then
  echo "The window's connection fields are right as they start (localhost, port 3306)."
else
  echo "Port 3306 is taken: in the window, type $porta in \"Porta\" (Host Name stays localhost)."
fi
echo "Serial numbers and days to try (README.md tells what each day shows):"
mariadb_root -N quiralo_s -e "
  SELECT CONCAT('  ', numFabricacao, '  ', GROUP_CONCAT(DATE_FORMAT(dtMovimento, '%d/%m/%Y') ORDER BY CRZ SEPARATOR ' '))
  FROM reducoes GROUP BY numFabricacao ORDER BY numFabricacao DESC"
echo "IAT: the DR printer rounds (\"Arredondamento\"), the BE printer truncates (\"Truncamento\")."
echo "The window opens on 13/01/2017. Close it to stop the server; scripts/run.sh --reset undoes \"Corrigir\"."
echo

# The program is made for Brazilian regional settings: "," as the decimal separator, dd/mm/yyyy dates.
# --padrao: the demo's starting fields and day, whatever a technician's own runs have kept.
LANG=pt_BR.UTF-8 LC_ALL=pt_BR.UTF-8 "${BUILD_DIR:-build}/app/verificaecf" --padrao
