#!/usr/bin/env bash
# Builds the program and every test with AddressSanitizer and UndefinedBehaviorSanitizer in a
# folder of its own (build-sanitizers, or $SANITIZER_BUILD_DIR), starts a private MariaDB
# server, runs the whole test suite there and stops the server, also when a test fails.
# Any sanitizer finding ends its test with a failure. Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SANITIZER_BUILD_DIR:-build-sanitizers}
jobs=${JOBS:-$(nproc)}

# float-cast-overflow is not part of g++'s "undefined"; the money module converts floating
# values to integers and must never do it out of range.
san=-fsanitize=address,undefined,float-cast-overflow
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVERIFICAECF_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$san -fno-sanitize-recover=all -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="$san" >/dev/null
cmake --build "$build" -j"$jobs"

. scripts/mariadb-private.sh
dir=$(mktemp -d /tmp/verificaecf-sanitizers-db.XXXXXX)
cleanup() { mariadb_stop "$dir"; rm -rf "$dir"; }
trap cleanup EXIT INT TERM
mariadb_test_server "$dir"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@"
