#!/usr/bin/env bash
# Takes docs/conexao-segura.png again: the "Conexão segura" dialog that "TLS: Se houver…" opens in the
# window's strip of connection fields, under Xvfb (xdotool clicks; scripts/setup.sh installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" = --no-xvfb ] || exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --no-xvfb

procurar() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
configuracoes=$(mktemp -d)
LANG=pt_BR.UTF-8 XDG_CONFIG_HOME=$configuracoes build/app/verificaecf --padrao &
app=$!
trap 'kill -TERM "$app" 2>/dev/null || true; wait "$app" || true; rm -rf "$configuracoes"' EXIT
until janela=$(procurar "Verificação de Movimentação ECF") && [ -n "$janela" ]; do sleep 0.5; done
sleep 1
xdotool windowfocus --sync "$janela"
xdotool mousemove --window "$janela" 580 10 click 1
until dialogo=$(procurar "^Conexão segura$") && [ -n "$dialogo" ]; do sleep 0.5; done
sleep 1
xdotool mousemove 1000 760
eval "$(xdotool getwindowgeometry --shell "$dialogo")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage docs/conexao-segura.png
