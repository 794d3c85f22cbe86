#!/usr/bin/env bash
# Sets up the machine, builds, starts a private MariaDB server for the tests, runs every
# test and stops the server again, also when a test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

CMAKE_ARGS="-DVERIFICAECF_WERROR=ON ${CMAKE_ARGS:-}" scripts/setup.sh

# The layout of every C++ file is .clang-format's (setup.sh installs clang-format).
scripts/formato.sh --check

. scripts/mariadb-private.sh
dir=$(mktemp -d /tmp/verificaecf-test-db.XXXXXX)
cleanup() { mariadb_stop "$dir"; rm -rf "$dir"; }
trap cleanup EXIT INT TERM

mariadb_test_server "$dir"

ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j"$(nproc)" "$@"

# The Debian package, built in build-pacote/, installed, run against this server and purged.
timeout --kill-after=30 900 scripts/package-check.sh

# Short fuzzing of every target, then the whole suite again under the address and
# undefined-behaviour sanitizers (the long fuzz runs are fuzz/run.sh with more seconds).
scripts/reliability-smoke.sh
