#!/usr/bin/env bash
# Load run of the period check: a private server with a store (20 printers x DIAS days x 2 000 item
# rows, default 31 days), then rounds of 8 `verificaecf-cli periodo` of the whole store at once, each
# on several connections: as many as the server lets (the default), --conexoes 2, --conexoes 8 on
# accounts of their own limited to two connections, and the default on accounts limited to one.
# Every run must end with status 0 and write the same bytes as one run on one connection, and the
# server must have as many connections after each round as before it (Threads_connected).
#   scripts/carga-periodo.sh [DIAS]
# Environment: BUILD_DIR (default build-bench), EXECUCOES (runs at once, default 8).
set -euo pipefail
cd "$(dirname "$0")/.."

dias=${1:-31}
[[ $dias =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [DIAS]" >&2; exit 64; }
execucoes=${EXECUCOES:-8}
build_dir=${BUILD_DIR:-build-bench}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j2 --target bench_gerar verificaecf-cli

. scripts/mariadb-private.sh
dir=$(mktemp -d /tmp/verificaecf-carga.XXXXXX)
cleanup() { mariadb_stop "$dir"; rm -rf "$dir"; }
trap cleanup EXIT INT TERM
port=$(mariadb_free_port)
MARIADB_BUFFER_POOL=${MARIADB_BUFFER_POOL:-2G} mariadb_start "$dir" "$port" \
  --innodb-log-file-size=512M --innodb-flush-log-at-trx-commit=2 --local-infile=1
mariadb_root -e "CREATE USER 'carga'@'127.0.0.1' IDENTIFIED BY 'carga';
                 GRANT ALL PRIVILEGES ON *.* TO 'carga'@'127.0.0.1';"
"$build_dir/bench/bench_gerar" --socket "$MARIADB_SOCK" --banco loja --loja "20,$dias,2000" --inicio 2017-01-01 --pasta "$dir"
ultimo=$(mariadb_root -N -e "SELECT MAX(dtMovimento) FROM loja.reducoes")

cli=$build_dir/cli/verificaecf-cli
conectadas() { mariadb_root -N -e "SHOW GLOBAL STATUS LIKE 'Threads_connected'" | cut -f2; }
# The connections of the round come and go; the server lets a closed one go a moment after the client.
conectadas_ao_fim() {
  local esperadas=$1 n i
  for i in $(seq 1 100); do
    n=$(conectadas)
    [[ $n == "$esperadas" ]] && break
    sleep 0.1
  done
  echo "$n"
}
periodo() {  # USER PASSWORD OUT [options...]
  local usuario=$1 senha=$2 saida=$3; shift 3
  VERIFICAECF_SENHA=$senha "$cli" periodo --de 2017-01-01 --ate "$ultimo" --formato csv --host 127.0.0.1 --porta "$port" \
    --usuario "$usuario" --banco loja "$@" >"$saida" 2>"$saida.err"
}

periodo carga carga "$dir/referencia.csv" --conexoes 1
referencia=$(sha256sum <"$dir/referencia.csv" | cut -d' ' -f1)
echo
echo "# Machine: $(nproc) cores; $(mariadbd --version | awk '{print $3}'); load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Store: 20 printers x $dias days x 2 000 items; the reference: one run on one connection, $(wc -l <"$dir/referencia.csv") CSV lines, sha256 ${referencia:0:16}…"
echo
echo "| round | runs at once | connections each | status 0 | outputs as the reference | Threads_connected before / most during / after | wall clock of the round |"
echo "|---|---:|---|---:|---:|---|---:|"
falhas=0
rodada() {  # NAME LIMIT OPTIONS...: LIMIT 0 runs as 'carga', else each run on an account of its own with that limit
  local nome=$1 limite=$2; shift 2
  local i antes pico=0 n inicio fim ok=0 iguais=0 pids=() usuario senha
  for i in $(seq 1 "$execucoes"); do
    if ((limite > 0)); then
      mariadb_root -e "CREATE OR REPLACE USER 'c${limite}_$i'@'127.0.0.1' IDENTIFIED BY 'c' WITH MAX_USER_CONNECTIONS $limite;
                       GRANT SELECT ON loja.* TO 'c${limite}_$i'@'127.0.0.1'"
    fi
  done
  antes=$(conectadas)
  inicio=$(date +%s%N)
  for i in $(seq 1 "$execucoes"); do
    if ((limite > 0)); then usuario=c${limite}_$i senha=c; else usuario=carga senha=carga; fi
    periodo "$usuario" "$senha" "$dir/saida-$i.csv" "$@" &
    pids+=($!)
  done
  # The most connections seen while the runs go on.
  while kill -0 "${pids[@]}" 2>/dev/null; do
    n=$(conectadas)
    ((n > pico)) && pico=$n
    sleep 0.05
  done
  for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then ok=$((ok + 1)); else cat "$dir/saida-$((i + 1)).csv.err" >&2; fi
  done
  fim=$(date +%s%N)
  for i in $(seq 1 "$execucoes"); do
    [[ $(sha256sum <"$dir/saida-$i.csv" | cut -d' ' -f1) == "$referencia" ]] && iguais=$((iguais + 1))
  done
  local depois
  depois=$(conectadas_ao_fim "$antes")
  echo "| $nome | $execucoes | ${*:-(default)}$( ((limite > 0)) && echo ", account limited to $limite") | $ok | $iguais | $antes / $pico / $depois | $(( (fim - inicio) / 1000000 )) ms |"
  ((ok == execucoes && iguais == execucoes && depois == antes)) || falhas=$((falhas + 1))
}
rodada "as many as the server lets" 0
rodada "two each" 0 --conexoes 2
rodada "eight asked, two let" 2 --conexoes 8
rodada "the default, one let" 1
echo
if ((falhas > 0)); then
  echo "carga-periodo: $falhas round(s) failed" >&2
  exit 1
fi
echo "Every run ended with status 0 and wrote the reference's bytes; every round left the server's connections as it found them."
