#!/usr/bin/env bash
# The C++ files that .clang-format would change, each with the number of its lines that would change.
#   scripts/formato.sh [FILE ...]           lists them (every tracked .cpp, .h and .h.in when no FILE)
#   scripts/formato.sh --check [FILE ...]   the same, and exits 1 when there is one
#   scripts/formato.sh --diff [FILE ...]    shows what would change
# It never rewrites a file: `clang-format -i FILE` or `git clang-format` (the lines of a change) do.
# scripts/test.sh runs --check: the whole tree follows .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."

modo=listar
case ${1:-} in
  --check) modo=conferir; shift ;;
  --diff) modo=diff; shift ;;
  -*) echo "usage: $0 [--check | --diff] [FILE ...]" >&2; exit 64 ;;
esac
command -v clang-format >/dev/null || { echo "$0: clang-format not found (scripts/setup.sh installs it)" >&2; exit 2; }

if (($#)); then
  arquivos=("$@")
else
  mapfile -t arquivos < <(git ls-files '*.cpp' '*.h' '*.h.in')
fi

diferem=0
linhas=0
for f in "${arquivos[@]}"; do
  # A header template is read as the header it becomes.
  formatado=$(clang-format --style=file --assume-filename="${f%.in}" <"$f")
  if [[ $modo == diff ]]; then
    diff -u --label "$f" --label "$f (clang-format)" "$f" - <<<"$formatado" || true
    continue
  fi
  n=$(diff -U0 "$f" - <<<"$formatado" | grep -c '^-[^-]' || true)
  ((n)) || continue
  echo "$f: $n"
  diferem=$((diferem + 1))
  linhas=$((linhas + n))
done
[[ $modo == diff ]] && exit 0
echo "$diferem of ${#arquivos[@]} files, $linhas lines, differ from .clang-format" >&2
[[ $modo == conferir && $diferem -gt 0 ]] && exit 1
exit 0
