#!/usr/bin/env bash
# Takes docs/detalhes.png again: the "Detalhes da verificação" window of scripts/run.sh on the day of
# the BE printer with missing coupons, under Xvfb. Needs xdotool besides what scripts/setup.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" = --no-xvfb ] || exec xvfb-run -a -s "-screen 0 1280x900x24" "$0" --no-xvfb

. docs/demo-em-xvfb.sh
# The serial number, "Truncamento", "Cupons Faltando", then "Filtrar", at their places in the window.
xdotool mousemove --window "$janela" 219 86 click 1
xdotool type --delay 30 BE091310100011207412
xdotool mousemove --window "$janela" 450 84 click 1
xdotool mousemove --window "$janela" 565 64 click 1
xdotool mousemove --window "$janela" 617 86 click 1
# Each missing coupon's message waits for OK.
for _ in 1 2 3; do
  until caixa=$(procurar "^Verificaecf$") && [ -n "$caixa" ]; do sleep 0.5; done
  xdotool windowfocus --sync "$caixa" key Return
  sleep 1
done
xdotool windowfocus --sync "$janela"
xdotool mousemove --window "$janela" 236 250 click 1
until detalhes=$(procurar "Detalhes da verificação") && [ -n "$detalhes" ]; do sleep 0.5; done
sleep 1
xdotool mousemove 1270 890

eval "$(xdotool getwindowgeometry --shell "$detalhes")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage docs/detalhes.png
