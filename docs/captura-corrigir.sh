#!/usr/bin/env bash
# Takes the pictures of docs/manual/corrigir.md again, under Xvfb (xdotool types and clicks): the
# preview of "Corrigir" that writes nothing on the rounding printer's day of 24/01/2017 (the other
# rule agrees), the preview of "Corrigir mesmo assim" on that day, and the preview on the truncating
# printer's 28/01/2017 (no row can take the difference). Each preview is cancelled: nothing is written.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" = --no-xvfb ] || exec xvfb-run -a -s "-screen 0 1280x900x24" "$0" --no-xvfb

. docs/demo-em-xvfb.sh

# The open "Confirmar correção" (at the screen's corner, with no window manager to place it) into
# the picture $1.
fotografar() {
  local dialogo
  until dialogo=$(procurar "Confirmar correção") && [ -n "$dialogo" ]; do sleep 0.5; done
  sleep 1
  xdotool mousemove 1270 890
  eval "$(xdotool getwindowgeometry --shell "$dialogo")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1"
}
cancelar() {
  xdotool windowfocus --sync "$(procurar "Confirmar correção")" key Escape
  sleep 1
}
# The day of the date field: its day section, typed over.
dia() {
  xdotool mousemove --window "$janela" 60 86 click 1
  xdotool type --delay 30 "$1"
}

xdotool mousemove --window "$janela" 219 86 click 1
xdotool type --delay 30 DR0911BR000000275349
dia 24
xdotool mousemove --window "$janela" 617 86 click 1
sleep 2
xdotool mousemove --window "$janela" 363 250 click 1
fotografar docs/manual/corrigir-outra-regra.png
# "Corrigir mesmo assim", just left of "Cancelar" at the right end of the row of buttons.
eval "$(xdotool getwindowgeometry --shell "$(procurar "Confirmar correção")")"
xdotool mousemove $((X + WIDTH - 172)) $((Y + HEIGHT - 25)) click 1
sleep 1
fotografar docs/manual/corrigir-mesmo-assim.png
cancelar

# The truncating printer on 28/01 by "Truncamento".
xdotool windowfocus --sync "$janela"
xdotool mousemove --window "$janela" 219 86 click --repeat 3 1
xdotool type --delay 30 BE091310100011207412
# The list of known serial numbers would take the next click: it closes first.
xdotool key Escape
sleep 0.5
dia 28
xdotool mousemove --window "$janela" 515 84 click 1
sleep 0.5
xdotool mousemove --window "$janela" 617 86 click 1
sleep 2
xdotool mousemove --window "$janela" 363 250 click 1
fotografar docs/manual/corrigir-nenhum-item.png
cancelar
