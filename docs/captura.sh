#!/usr/bin/env bash
# Takes docs/janela.png again: the window of scripts/run.sh on the day with differences in all five
# totals, under Xvfb (xdotool types and clicks; scripts/setup.sh installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" = --no-xvfb ] || exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --no-xvfb

saida=$(mktemp)
# The settings that the window keeps after "Filtrar" go to a folder of this run, not the user's.
configuracoes=$(mktemp -d)
XDG_CONFIG_HOME=$configuracoes scripts/run.sh --reset >"$saida" 2>&1 &
run=$!
janela=
# Closing the window makes scripts/run.sh stop its server.
fechar() {
  [ -z "$janela" ] || kill -TERM "$(xdotool getwindowpid "$janela")" 2>/dev/null || true
  kill -TERM "$run" 2>/dev/null || true
  wait "$run" || true
  rm -rf "$saida" "$configuracoes"
}
trap fechar EXIT

until janela=$(xdotool search --onlyvisible --name "Verificação de Movimentação ECF" 2>/dev/null | head -n 1) && [ -n "$janela" ]; do
  kill -0 "$run" 2>/dev/null || { cat "$saida" >&2; exit 1; }
  sleep 1
done
sleep 1
grep -q "localhost, port 3306" "$saida" || { echo "captura: port 3306 was taken; the picture would show the wrong port" >&2; exit 1; }

# With no window manager, the window takes keys only once it has the input focus.
xdotool windowfocus --sync "$janela"
# The serial number field, then "Filtrar", at their places in the window.
xdotool mousemove --window "$janela" 219 86 click 1
xdotool type --delay 30 DR0911BR000000275349
xdotool mousemove --window "$janela" 617 86 click 1
sleep 2
xdotool mousemove 1000 760

eval "$(xdotool getwindowgeometry --shell "$janela")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage docs/janela.png
