#!/usr/bin/env bash
# Builds the fuzz targets with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer in the
# clang build folder fuzz/build (CMake, -DVERIFICAECF_FUZZ=ON), then runs each for a bounded time
# on its own corpus (fuzz/corpus-<target>, seeded from fuzz/seeds).
#   fuzz/run.sh [seconds per target, default 60] [target ...]
# Ends with a non-zero status when a target crashes, a sanitizer reports or a property breaks;
# the input that did it is left in fuzz/build/ as crash-*, leak-*, timeout-* or oom-*.
set -euo pipefail
cd "$(dirname "$0")/.."
segundos=${1:-60}
shift || true
alvos=("$@")
if ((${#alvos[@]} == 0)); then
  alvos=(fuzz_TextoParaNumero fuzz_NumeroParaTexto fuzz_TCalculo fuzz_MoedaParaTexto fuzz_AnalisarParametros
         fuzz_LeitorEcf)
fi

build=fuzz/build
mkdir -p "$build"
# Two runs may start together: one configures and builds at a time. -O1 -g as libFuzzer advises;
# the project's shared settings add the floating-point rules and the sanitizers.
(
  flock 9
  cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="${FUZZ_CXX:-clang++}" -DVERIFICAECF_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
    -DVERIFICAECF_TESTS=OFF -DVERIFICAECF_BENCH=OFF >/dev/null
  cmake --build "$build" -j"${JOBS:-$(nproc)}" --target "${alvos[@]}"
) 9>"$build/.build.lock"

falhou=0
for alvo in "${alvos[@]}"; do
  corpus=fuzz/corpus-${alvo#fuzz_}
  mkdir -p "$corpus"
  opcoes=(-max_total_time="$segundos" -timeout=10 -print_final_stats=1 -artifact_prefix="$build/$alvo-")
  [ -f "fuzz/dict/$alvo.dict" ] && opcoes+=(-dict="fuzz/dict/$alvo.dict")
  sementes=()
  [ -d "fuzz/seeds/$alvo" ] && sementes=("fuzz/seeds/$alvo")
  echo "== $alvo: ${segundos}s"
  if ! "$build/fuzz/$alvo" "${opcoes[@]}" "$corpus" "${sementes[@]}" >"$build/$alvo.log" 2>&1; then
    echo "!! $alvo failed; its log:"
    tail -n 40 "$build/$alvo.log"
    falhou=1
    continue
  fi
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$build/$alvo.log" | tr '\n' ' '
  echo "corpus: $(find "$corpus" -type f | wc -l) files"
done
exit $falhou
