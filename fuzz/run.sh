#!/usr/bin/env bash
# Builds the fuzz targets with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, then
# runs each for a bounded time on its own corpus (fuzz/corpus-<target>, seeded from fuzz/seeds).
#   fuzz/run.sh [seconds per target, default 60] [target ...]
# Ends with a non-zero status when a target crashes, a sanitizer reports or a property breaks;
# the input that did it is left in fuzz/build/ as crash-*, leak-*, timeout-* or oom-*.
set -euo pipefail
cd "$(dirname "$0")/.."
segundos=${1:-60}
shift || true
alvos=("$@")
if ((${#alvos[@]} == 0)); then
  alvos=(fuzz_TextoParaNumero fuzz_NumeroParaTexto fuzz_TCalculo fuzz_MoedaParaTexto fuzz_AnalisarParametros)
fi

cxx=${FUZZ_CXX:-clang++}
build=fuzz/build
mkdir -p "$build/obj"
# The module's own floating-point settings, and every sanitizer finding fatal.
flags=(-std=c++20 -O1 -g -ffp-contract=off -fno-fast-math -fno-sanitize-recover=all
       -I uCalculo -I db -I fuzz)
fontes=(uCalculo/Currency.cpp uCalculo/Variant.cpp uCalculo/TCalculo.cpp uCalculo/Textos.cpp
        uCalculo/Separador.cpp db/Parametros.cpp)
objetos=()
for f in "${fontes[@]}"; do objetos+=("$build/obj/$(basename "${f%.cpp}").o"); done
# Two runs may start together: one builds at a time.
(
  flock 9
  for i in "${!fontes[@]}"; do
    "$cxx" "${flags[@]}" -fsanitize=fuzzer-no-link,address,undefined -c "${fontes[$i]}" -o "${objetos[$i]}"
  done
  for alvo in "${alvos[@]}"; do
    "$cxx" "${flags[@]}" -fsanitize=fuzzer,address,undefined "fuzz/$alvo.cpp" "${objetos[@]}" -o "$build/$alvo"
  done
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
  if ! "$build/$alvo" "${opcoes[@]}" "$corpus" "${sementes[@]}" >"$build/$alvo.log" 2>&1; then
    echo "!! $alvo failed; its log:"
    tail -n 40 "$build/$alvo.log"
    falhou=1
    continue
  fi
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$build/$alvo.log" | tr '\n' ' '
  echo "corpus: $(find "$corpus" -type f | wc -l) files"
done
exit $falhou
