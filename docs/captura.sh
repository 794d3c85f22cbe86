#!/usr/bin/env bash
# Takes docs/janela.png again: the window of scripts/run.sh on the day with differences in all five
# totals, under Xvfb (xdotool types and clicks; scripts/setup.sh installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" = --no-xvfb ] || exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --no-xvfb

. docs/demo-em-xvfb.sh
grep -q "localhost, port 3306" "$saida" || { echo "captura: port 3306 was taken; the picture would show the wrong port" >&2; exit 1; }
# The serial number field, then "Filtrar", at their places in the window.
xdotool mousemove --window "$janela" 219 86 click 1
xdotool type --delay 30 DR0911BR000000275349
xdotool mousemove --window "$janela" 617 86 click 1
sleep 2
xdotool mousemove 1000 760

eval "$(xdotool getwindowgeometry --shell "$janela")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage docs/janela.png
