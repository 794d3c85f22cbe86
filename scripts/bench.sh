#!/usr/bin/env bash
# Builds, starts a private MariaDB server with a buffer pool that holds every generated day,
# loads one printer-day of N item rows for each N, runs the end-to-end benchmark of "Filtrar",
# "Corrigir" and "Detalhes" and stops the server again, also when a step fails.
#   scripts/bench.sh [N ...]          (default: 10000 100000 1000000)
# Or loads a store (20 printers, DIAS days from 2017-01-01, 2 000 selected item rows a
# printer-day), writes the printers' electronic files of its first 31 days, and runs the
# benchmarks of the command line's period check and confrontation and of the period window
# against the command line on it:
#   scripts/bench.sh loja [DIAS]      (default: 93)
# Or loads a year of that store (20 x 365 x 2 000 = 14.6 M selected item rows; long, run by hand,
# not in CI) and measures the period check of the month and of the year against their floors on
# eight connections, and how the time and the memory grow from one to the other:
#   scripts/bench.sh ano
# Environment: BUILD_DIR (default build-bench), RODADAS (rounds, default 9; 3 for the year),
# MARIADB_BUFFER_POOL (default 4G; 8G for the year), CPUS (a taskset list such as 0,1: the server,
# the loading and every measured program pinned to those cores).
set -euo pipefail
cd "$(dirname "$0")/.."

# Pinned once, here: the server and every program started below inherit the cores.
if [[ -n ${CPUS:-} && -z ${BENCH_FIXADO:-} ]]; then
  BENCH_FIXADO=1 exec taskset -c "$CPUS" "$0" "$@"
fi

build_dir=${BUILD_DIR:-build-bench}
loja=
ano=
if [[ ${1:-} == loja ]]; then
  loja=${2:-93}
  [[ $loja =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 loja [DIAS]" >&2; exit 64; }
elif [[ ${1:-} == ano ]]; then
  loja=365
  ano=1
  MARIADB_BUFFER_POOL=${MARIADB_BUFFER_POOL:-8G}
fi
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [[ -n $loja ]]; then
  cmake --build "$build_dir" -j2 --target bench_gerar bench_periodo bench_janela_periodo verificaecf-cli
else
  cmake --build "$build_dir" -j2 --target bench_gerar bench_verificacao
fi

. scripts/mariadb-private.sh
dir=$(mktemp -d /tmp/verificaecf-bench-db.XXXXXX)
cleanup() { mariadb_stop "$dir"; rm -rf "$dir"; }
trap cleanup EXIT INT TERM

port=$(mariadb_free_port)
# A bench server: no durability needed, the redo log and the flushing sized for bulk loads.
MARIADB_BUFFER_POOL=${MARIADB_BUFFER_POOL:-4G} mariadb_start "$dir" "$port" \
  --innodb-log-file-size=1G --innodb-flush-log-at-trx-commit=2 --innodb-doublewrite=0 \
  --innodb-io-capacity=20000 --innodb-io-capacity-max=40000 --local-infile=1
mariadb_root -e "CREATE USER 'bench'@'127.0.0.1' IDENTIFIED BY 'bench';
                 GRANT ALL PRIVILEGES ON *.* TO 'bench'@'127.0.0.1';"

machine() {
  echo "# Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), \
$(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo) of memory; \
$(mariadbd --version | awk '{print $3}'), buffer pool ${MARIADB_BUFFER_POOL:-4G}; load average $(cut -d' ' -f1-3 /proc/loadavg)"
}

if [[ -n $ano ]]; then
  "$build_dir/bench/bench_gerar" --socket "$MARIADB_SOCK" --banco loja --loja "20,$loja,2000" --inicio 2017-01-01 \
    --pasta "$dir"
  echo
  machine
  "$build_dir/bench/bench_periodo" --ano --host 127.0.0.1 --port "$port" --user bench --password bench --banco loja \
    --cli "$build_dir/cli/verificaecf-cli" --rodadas "${RODADAS:-3}" --pid-do-servidor "$(cat "$dir/mysqld.pid")"
  exit
fi

if [[ -n $loja ]]; then
  "$build_dir/bench/bench_gerar" --socket "$MARIADB_SOCK" --banco loja --loja "20,$loja,2000" --inicio 2017-01-01 \
    --pasta "$dir"
  # The same seed and first day give the same first days: these files are the database's month.
  mkdir -p "$dir/arquivos"
  "$build_dir/bench/bench_gerar" --loja "20,$((loja < 31 ? loja : 31)),2000" --inicio 2017-01-01 --arquivos "$dir/arquivos"
  echo
  machine
  "$build_dir/bench/bench_periodo" --host 127.0.0.1 --port "$port" --user bench --password bench --banco loja \
    --cli "$build_dir/cli/verificaecf-cli" --arquivo "$dir/arquivos/BE0917BR000000000001.txt" --rodadas "${RODADAS:-9}" \
    --pid-do-servidor "$(cat "$dir/mysqld.pid")"
  echo
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$dir} \
    "$build_dir/bench/bench_janela_periodo" --host 127.0.0.1 --port "$port" --user bench --password bench \
    --banco loja --de 2017-01-01 --ate 2017-01-31 --cli "$build_dir/cli/verificaecf-cli" --rodadas "${RODADAS:-9}"
  exit
fi

ns=("$@")
((${#ns[@]})) || ns=(10000 100000 1000000)
bancos=()
for n in "${ns[@]}"; do
  "$build_dir/bench/bench_gerar" --socket "$MARIADB_SOCK" --banco "bench_$n" --itens "$n" --pasta "$dir"
  bancos+=("bench_$n")
done

echo
machine
export QT_QPA_PLATFORM=offscreen LANG=pt_BR.UTF-8 LC_ALL=pt_BR.UTF-8 XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$dir}
"$build_dir/bench/bench_verificacao" --host 127.0.0.1 --port "$port" --user bench --password bench \
  --socket "$MARIADB_SOCK" --bancos "$(IFS=,; echo "${bancos[*]}")" --rodadas "${RODADAS:-9}"
