#!/usr/bin/env bash
# Takes docs/correcoes.png and docs/desfazer-sem-selo.png again: "Correções…" of the window of
# scripts/run.sh, under Xvfb, after verificaecf-cli recorded a normal correction (then undone), a
# forced one and one from the printer's file on the demo data, beside a copy of a record edited by
# hand; then that copy's "Desfazer", cancelled, so nothing is written.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" = --no-xvfb ] || exec xvfb-run -a -s "-screen 0 1280x900x24" "$0" --no-xvfb

. docs/demo-em-xvfb.sh

cli() {
  XDG_DATA_HOME=$dados VERIFICAECF_SENHA= "${BUILD_DIR:-build}/cli/verificaecf-cli" "$@" \
    --host localhost --porta "${porta:-3306}" --usuario root --banco quiralo_s
}
id_de() { grep -o '"id":"[0-9-]*"' | head -n 1 | cut -d'"' -f4; }
normal=$(cli corrigir --serie DR0911BR000000275349 --data 2017-01-24 --aplicar --formato json | id_de)
cli corrigir --serie BE091310100011207412 --data 2017-01-13 --iat truncamento --forcar --aplicar >/dev/null
arquivo=$(cli corrigir --serie DR0911BR000000275349 --data 2017-01-13 --pelo-arquivo \
            demo/DR0911BR000000275349_201701.txt --aplicar --formato json | id_de)
cli desfazer "$normal" >/dev/null
# A copy of a record under another id, its time edited: the seal no longer matches.
pasta=$dados/verificaecf/correcoes
sed -e "s/\"id\": \"$arquivo\"/\"id\": \"20170131-180000\"/" -e 's/"quando": "[^"]*"/"quando": "2017-01-31 18:00:00"/' \
  "$pasta/$arquivo.json" >"$pasta/20170131-180000.json"

# The window `$1` into the picture `$2`, the pointer out of the way.
foto() {
  sleep 1
  xdotool mousemove 1270 890
  eval "$(xdotool getwindowgeometry --shell "$1")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$2"
}

xdotool windowfocus --sync "$janela"
xdotool mousemove --window "$janela" 617 250 click 1
until lista=$(procurar "^Correções$") && [ -n "$lista" ]; do sleep 0.5; done
sleep 1
# The altered copy, the fourth row.
xdotool mousemove --window "$lista" 200 133 click 1
foto "$lista" docs/correcoes.png

# "Desfazer" of the altered copy: its own confirmation, cancelled.
xdotool mousemove --window "$lista" 926 397 click 1
until caixa=$(procurar "^Desfazer correção sem selo$") && [ -n "$caixa" ]; do sleep 0.5; done
foto "$caixa" docs/desfazer-sem-selo.png
xdotool windowfocus --sync "$caixa" key Escape
sleep 1
