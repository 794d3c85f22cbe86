#!/usr/bin/env bash
# Takes docs/sobre-a-base.png again: "Sobre a base…" on the demo loaded without its optional
# columns (scripts/run.sh --esquema-minimo), under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" = --no-xvfb ] || exec xvfb-run -a -s "-screen 0 1280x900x24" "$0" --no-xvfb

carga=--esquema-minimo
. docs/demo-em-xvfb.sh
# "Sobre a base…", at the right end of the status line.
xdotool mousemove --window "$janela" 694 282 click 1
procurar() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
until sobre=$(procurar "^Sobre a base$") && [ -n "$sobre" ]; do sleep 0.5; done
sleep 1
xdotool mousemove 1270 890

eval "$(xdotool getwindowgeometry --shell "$sobre")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage docs/sobre-a-base.png
