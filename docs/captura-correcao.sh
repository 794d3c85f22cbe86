#!/usr/bin/env bash
# Takes docs/correcao.png and docs/correcao-cupons.png again: "Confirmar correção" for the demo day
# with differences in all five totals, and for the truncating printer's day of the missing coupons,
# under Xvfb (xdotool types and clicks); each preview is cancelled, so nothing is written.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" = --no-xvfb ] || exec xvfb-run -a -s "-screen 0 1280x900x24" "$0" --no-xvfb

. docs/demo-em-xvfb.sh

# The preview of "Corrigir" (it opens at the screen's corner, with no window manager to place it),
# into the picture $1, then cancelled.
previa() {
  xdotool mousemove --window "$janela" 363 250 click 1
  local dialogo
  until dialogo=$(procurar "Confirmar correção") && [ -n "$dialogo" ]; do sleep 0.5; done
  sleep 1
  xdotool mousemove 1270 890
  eval "$(xdotool getwindowgeometry --shell "$dialogo")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1"
  xdotool windowfocus --sync "$dialogo" key Escape
  sleep 1
}

xdotool mousemove --window "$janela" 219 86 click 1
xdotool type --delay 30 DR0911BR000000275349
xdotool mousemove --window "$janela" 617 86 click 1
sleep 2
previa docs/correcao.png

# The truncating printer, "Truncamento" and "Cupons Faltando"; each missing coupon's message waits for OK.
xdotool windowfocus --sync "$janela"
xdotool mousemove --window "$janela" 219 86 click --repeat 3 1
xdotool type --delay 30 BE091310100011207412
# The list of known serial numbers would take the next click: it closes first.
xdotool key Escape
sleep 0.5
xdotool mousemove --window "$janela" 515 84 click 1
sleep 0.5
xdotool mousemove --window "$janela" 565 64 click 1
sleep 0.5
xdotool mousemove --window "$janela" 617 86 click 1
for _ in 1 2 3; do
  until caixa=$(procurar "^Verificaecf$") && [ -n "$caixa" ]; do sleep 0.5; done
  xdotool windowfocus --sync "$caixa" key Return
  sleep 1
done
previa docs/correcao-cupons.png
