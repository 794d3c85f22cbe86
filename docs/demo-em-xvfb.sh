# Sourced by the capture scripts, under Xvfb: starts the window of scripts/run.sh on freshly loaded
# demo data (scripts/run.sh's option in $carga, --reset unless set), with settings and records of
# corrections in folders of this run, and waits for it.
# Sets $janela (the window's id) and types the server's port into "Porta" when 3306 was taken;
# closing the window at exit makes scripts/run.sh stop its server.

procurar() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }

saida=$(mktemp)
configuracoes=$(mktemp -d)
dados=$(mktemp -d)
XDG_CONFIG_HOME=$configuracoes XDG_DATA_HOME=$dados scripts/run.sh "${carga:---reset}" >"$saida" 2>&1 &
run=$!
janela=
fechar() {
  [ -z "$janela" ] || kill -TERM "$(xdotool getwindowpid "$janela")" 2>/dev/null || true
  kill -TERM "$run" 2>/dev/null || true
  wait "$run" || true
  rm -rf "$saida" "$configuracoes" "$dados"
}
trap fechar EXIT

until janela=$(procurar "Verificação de Movimentação ECF") && [ -n "$janela" ]; do
  kill -0 "$run" 2>/dev/null || { cat "$saida" >&2; exit 1; }
  sleep 1
done
sleep 1
porta=$(grep -o 'type [0-9]* in "Porta"' "$saida" | grep -o '[0-9]*' || true)
# With no window manager, the window takes keys only once it has the input focus.
xdotool windowfocus --sync "$janela"
# The window opens with port 3306: the port the demo server took instead, over it.
if [ -n "$porta" ]; then
  xdotool mousemove --window "$janela" 690 33 click --repeat 3 1
  xdotool type --delay 30 "$porta"
fi
