#!/usr/bin/env bash
# Takes docs/correcao.png again: "Confirmar correção" for the demo day with differences in all five
# totals, under Xvfb (xdotool types and clicks); the preview is cancelled, so nothing is written.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" = --no-xvfb ] || exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --no-xvfb

saida=$(mktemp)
# Settings and records of corrections go to folders of this run, not the user's.
configuracoes=$(mktemp -d)
dados=$(mktemp -d)
XDG_CONFIG_HOME=$configuracoes XDG_DATA_HOME=$dados scripts/run.sh --reset >"$saida" 2>&1 &
run=$!
janela=
fechar() {
  [ -z "$janela" ] || kill -TERM "$(xdotool getwindowpid "$janela")" 2>/dev/null || true
  kill -TERM "$run" 2>/dev/null || true
  wait "$run" || true
  rm -rf "$saida" "$configuracoes" "$dados"
}
trap fechar EXIT

until janela=$(xdotool search --onlyvisible --name "Verificação de Movimentação ECF" 2>/dev/null | head -n 1) && [ -n "$janela" ]; do
  kill -0 "$run" 2>/dev/null || { cat "$saida" >&2; exit 1; }
  sleep 1
done
sleep 1
xdotool windowfocus --sync "$janela"
xdotool mousemove --window "$janela" 219 86 click 1
xdotool type --delay 30 DR0911BR000000275349
xdotool mousemove --window "$janela" 617 86 click 1
sleep 2
# "Corrigir": the preview opens at the screen's corner, with no window manager to place it.
xdotool mousemove --window "$janela" 363 250 click 1
until dialogo=$(xdotool search --onlyvisible --name "Confirmar correção" 2>/dev/null | head -n 1) && [ -n "$dialogo" ]; do
  sleep 0.5
done
sleep 1
xdotool mousemove 1000 760
eval "$(xdotool getwindowgeometry --shell "$dialogo")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage docs/correcao.png
xdotool windowfocus --sync "$dialogo" key Escape
