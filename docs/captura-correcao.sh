#!/usr/bin/env bash
# Takes docs/correcao.png again: "Confirmar correção" for the demo day with differences in all five
# totals, under Xvfb (xdotool types and clicks); the preview is cancelled, so nothing is written.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" = --no-xvfb ] || exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --no-xvfb

. docs/demo-em-xvfb.sh
xdotool mousemove --window "$janela" 219 86 click 1
xdotool type --delay 30 DR0911BR000000275349
xdotool mousemove --window "$janela" 617 86 click 1
sleep 2
# "Corrigir": the preview opens at the screen's corner, with no window manager to place it.
xdotool mousemove --window "$janela" 363 250 click 1
until dialogo=$(procurar "Confirmar correção") && [ -n "$dialogo" ]; do sleep 0.5; done
sleep 1
xdotool mousemove 1000 760
eval "$(xdotool getwindowgeometry --shell "$dialogo")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage docs/correcao.png
xdotool windowfocus --sync "$dialogo" key Escape
