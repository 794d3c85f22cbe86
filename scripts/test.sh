#!/usr/bin/env bash
# Sets up the machine, builds, starts a private MariaDB server for the tests, runs every
# test and stops the server again, also when a test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

CMAKE_ARGS="-DVERIFICAECF_WERROR=ON ${CMAKE_ARGS:-}" scripts/setup.sh

. scripts/mariadb-private.sh
dir=$(mktemp -d /tmp/verificaecf-test-db.XXXXXX)
cleanup() { mariadb_stop "$dir"; rm -rf "$dir"; }
trap cleanup EXIT INT TERM

port=$(mariadb_free_port)
mariadb_start "$dir" "$port"
mariadb_root -e "CREATE USER 'teste'@'127.0.0.1' IDENTIFIED BY 'senha-de-teste';
                 GRANT ALL PRIVILEGES ON *.* TO 'teste'@'127.0.0.1' WITH GRANT OPTION;"

export VERIFICAECF_TEST_HOST=127.0.0.1 VERIFICAECF_TEST_PORT=$port
export VERIFICAECF_TEST_USER=teste VERIFICAECF_TEST_PASSWORD=senha-de-teste
export VERIFICAECF_TEST_SOCKET=$MARIADB_SOCK VERIFICAECF_TEST_DATADIR=$dir
export QT_QPA_PLATFORM=offscreen LANG=pt_BR.UTF-8 LC_ALL=pt_BR.UTF-8

ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j"$(nproc)" "$@"

# Short fuzzing of every target, then the whole suite again under the address and
# undefined-behaviour sanitizers (the long fuzz runs are fuzz/run.sh with more seconds).
scripts/reliability-smoke.sh
