#!/usr/bin/env bash
# Takes docs/periodo.png and docs/periodo-arquivo.png again: the period window of scripts/run.sh on
# January 2017, then with the truncating printer's file loaded (its column "Arquivo"), under Xvfb.
# Needs xdotool besides what scripts/setup.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" = --no-xvfb ] || exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" --no-xvfb

. docs/demo-em-xvfb.sh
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

# "Arquivo da impressora…" (Alt+R) with the demo file of the truncating printer; then "Só divergências"
# and the table scrolled to its last column, "Arquivo" (End on a row).
xdotool windowfocus --sync "$periodo" key alt+r
until dialogo=$(procurar "^Arquivo da impressora$") && [ -n "$dialogo" ]; do sleep 0.5; done
sleep 1
xdotool windowfocus --sync "$dialogo"
xdotool type --delay 20 "$PWD/demo/BE091310100011207412_201701.txt"
xdotool key Return
sleep 4
xdotool windowfocus --sync "$periodo"
xdotool mousemove --window "$periodo" 18 207 click 1
sleep 1
xdotool mousemove --window "$periodo" 240 252 click 1
xdotool key End
sleep 1
xdotool mousemove 1270 790
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage docs/periodo-arquivo.png
