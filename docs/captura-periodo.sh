#!/usr/bin/env bash
# Takes docs/periodo.png again: the period window of scripts/run.sh on January 2017, under Xvfb.
# Needs xdotool besides what scripts/setup.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" = --no-xvfb ] || exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" --no-xvfb

. docs/demo-em-xvfb.sh
# Another server holds port 3306: the "Porta" field takes the one scripts/run.sh chose.
if [ -n "$porta" ]; then
  xdotool mousemove --window "$janela" 690 33 click --repeat 3 1
  xdotool type --delay 30 "$porta"
fi
# "Período…", then "Cupons Faltando" (Alt+F) and "Verificar" (Alt+V) in the window it opens.
xdotool mousemove --window "$janela" 490 250 click 1
until periodo=$(procurar "Verificação do período") && [ -n "$periodo" ]; do sleep 1; done
sleep 2
xdotool windowfocus --sync "$periodo"
xdotool key --window "$periodo" alt+f alt+v
sleep 4
xdotool mousemove 1270 790

eval "$(xdotool getwindowgeometry --shell "$periodo")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage docs/periodo.png
