#!/usr/bin/env bash
# Takes docs/periodo.png again: the period window of scripts/run.sh on January 2017, under Xvfb.
# Needs xdotool besides what scripts/setup.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" = --no-xvfb ] || exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" --no-xvfb

saida=$(mktemp)
scripts/run.sh --reset >"$saida" 2>&1 &
run=$!
janela=
fechar() {
  [ -z "$janela" ] || kill -TERM "$(xdotool getwindowpid "$janela")" 2>/dev/null || true
  kill -TERM "$run" 2>/dev/null || true
  wait "$run" || true
  rm -f "$saida"
}
trap fechar EXIT

procurar() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
until janela=$(procurar "Verificação de Movimentação ECF") && [ -n "$janela" ]; do
  kill -0 "$run" 2>/dev/null || { cat "$saida" >&2; exit 1; }
  sleep 1
done
sleep 1
xdotool windowfocus --sync "$janela"
# Another server holds port 3306: the "Porta" field takes the one scripts/run.sh chose.
porta=$(sed -n 's/.*type \([0-9]*\) in "Porta".*/\1/p' "$saida")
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
