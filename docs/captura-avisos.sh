#!/usr/bin/env bash
# Takes again the pictures of what the main window says besides the totals, under Xvfb (xdotool
# types and clicks; scripts/setup.sh installs it): the three days without a reduction of the demo
# (docs/sem-reducao-perdida.png, docs/sem-reducao-fechado.png, docs/sem-reducao-desconhecido.png)
# and the line of missing coupons (docs/cupons-faltando.png); then "Detalhes…" on the day with
# differences in all five totals (docs/detalhes-causas.png). Each message box is answered first: the
# status line keeps what it said.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" = --no-xvfb ] || exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --no-xvfb

. docs/demo-em-xvfb.sh

# Serial number, day (ddmmaaaa), IAT item (0 or 1) and "Cupons Faltando" (0 or 1), then "Filtrar";
# the `caixas` message boxes it shows are answered.
filtrar() {
  xdotool windowfocus --sync "$janela"
  xdotool mousemove --window "$janela" 219 86 click --repeat 3 1
  xdotool type --delay 30 "$1"
  # The list of known serial numbers would take the next click: it closes first.
  xdotool key Escape
  sleep 0.5
  xdotool mousemove --window "$janela" 90 87 click 1
  xdotool type --delay 30 "$2"
  xdotool mousemove --window "$janela" $([ "$3" = 0 ] && echo 360 || echo 475) 84 click 1
  local marcado
  marcado=$(cat "$marcacao")
  if [ "$4" != "$marcado" ]; then
    xdotool mousemove --window "$janela" 565 64 click 1
    echo "$4" >"$marcacao"
  fi
  sleep 0.5
  xdotool mousemove --window "$janela" 617 86 click 1
  local caixa
  for _ in $(seq 1 "$5"); do
    until caixa=$(procurar "^Verificaecf$") && [ -n "$caixa" ]; do sleep 0.5; done
    xdotool windowfocus --sync "$caixa" key Return
    sleep 1
  done
  xdotool mousemove 1000 760
  sleep 1
}

foto() {
  eval "$(xdotool getwindowgeometry --shell "$janela")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1"
}

marcacao=$(mktemp)
echo 0 >"$marcacao"
filtrar BE091310100011207412 27012017 1 0 1
foto docs/sem-reducao-perdida.png
filtrar DR0911BR000000275349 15012017 0 0 1
foto docs/sem-reducao-fechado.png
filtrar XX123 13012017 0 0 1
foto docs/sem-reducao-desconhecido.png
filtrar BE091310100011207412 13012017 1 1 3
foto docs/cupons-faltando.png
filtrar DR0911BR000000275349 13012017 0 0 0
xdotool mousemove --window "$janela" 236 250 click 1
until detalhes=$(procurar "Detalhes da verificação") && [ -n "$detalhes" ]; do sleep 0.5; done
sleep 1
xdotool mousemove 1000 760
eval "$(xdotool getwindowgeometry --shell "$detalhes")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage docs/detalhes-causas.png
rm -f "$marcacao"
