#!/usr/bin/env bash
# Takes docs/confronto.png again: the window "Confronto com o arquivo da impressora" of scripts/run.sh
# on the demo file of the rounding printer, under Xvfb. Needs xdotool besides what scripts/setup.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" = --no-xvfb ] || exec xvfb-run -a -s "-screen 0 1280x900x24" "$0" --no-xvfb

. docs/demo-em-xvfb.sh
# "Arquivo da impressora…", left of "Detalhes…"; then the same button in the window it opens (Alt+A).
xdotool mousemove --window "$janela" 100 250 click 1
until confronto=$(procurar "Confronto com o arquivo da impressora") && [ -n "$confronto" ]; do sleep 0.5; done
sleep 1
xdotool windowfocus --sync "$confronto" key alt+a
until dialogo=$(procurar "^Arquivo da impressora$") && [ -n "$dialogo" ]; do sleep 0.5; done
sleep 1
# The dialog's file name field has the focus: the whole path, then Enter.
xdotool windowfocus --sync "$dialogo"
xdotool type --delay 20 "$PWD/demo/DR0911BR000000275349_201701.txt"
xdotool key Return
sleep 4
# The reduction of 13/01 selected, for "Corrigir pelo arquivo".
xdotool windowfocus --sync "$confronto"
xdotool mousemove --window "$confronto" 40 214 click 1
sleep 1
xdotool mousemove 1270 890

eval "$(xdotool getwindowgeometry --shell "$confronto")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage docs/confronto.png
