#!/usr/bin/env bash
# Builds the Debian package and checks it as a technician would meet it: lintian finds no error,
# the menu entry and the AppStream metadata validate, the installed programs answer --version from
# any folder, the installed window starts, the installed command line checks a period on a test
# server, and purging the package leaves none of its files behind. It installs and purges the
# package on this machine (as root, or with sudo), so it refuses to run over an installed one.
# Uses the server of VERIFICAECF_TEST_* when set (scripts/test.sh), else starts a private one.
set -euo pipefail
cd "$(dirname "$0")/.."

inicio=$SECONDS
falhas=0
ok() { echo "package-check: ok   $*"; }
falha() { echo "package-check: FAIL $*"; falhas=$((falhas + 1)); }
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
# apt-get waits for a dpkg lock held by another install instead of failing at once.
apt=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=300)

tmp=$(mktemp -d /tmp/verificaecf-package-check.XXXXXX)
instalado=
servidor=
banco=
limpar() {
  if [ -n "$instalado" ]; then "${apt[@]}" purge verificaecf >/dev/null 2>&1 || true; fi
  if [ -n "$banco" ]; then mariadb_root -e "DROP DATABASE IF EXISTS \`$banco\`" || true; fi
  if [ -n "$servidor" ]; then mariadb_stop "$servidor"; fi
  rm -rf "$tmp"
}
trap limpar EXIT
trap 'exit 130' INT TERM

# The package.
if ! scripts/package.sh >"$tmp/build.log" 2>&1; then
  cat "$tmp/build.log"
  echo "package-check: FAIL the package does not build"
  exit 1
fi
pacote=$(tail -n 1 "$tmp/build.log")
versao=$(dpkg-deb -f "$pacote" Version)
versao_cmake=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "${PACOTE_DIR:-build-pacote}/CMakeCache.txt")
ok "built $pacote ($(stat -c %s "$pacote") bytes), version $versao"
[ "$versao" = "$versao_cmake" ] || falha "package version $versao is not the project's $versao_cmake"
[ "$(basename "$pacote")" = "verificaecf_${versao}_amd64.deb" ] || falha "package file name $(basename "$pacote")"

# Lintian: warnings are listed, errors fail.
if lintian --fail-on error --display-level '>=warning' "$pacote" >"$tmp/lintian.log" 2>&1; then
  ok "lintian: no error, $(grep -c '^W: ' "$tmp/lintian.log" || true) warning(s)"
else
  falha "lintian:"
fi
grep -E '^[EW]: ' "$tmp/lintian.log" | sed 's/^/package-check:      /' || true

# The files as the package holds them.
dpkg-deb -x "$pacote" "$tmp/raiz"
for f in usr/bin/verificaecf usr/share/doc/verificaecf/copyright usr/share/doc/verificaecf/changelog.gz \
         usr/share/man/man1/verificaecf.1.gz usr/share/icons/hicolor/scalable/apps/verificaecf.svg; do
  [ -f "$tmp/raiz/$f" ] || falha "the package lacks /$f"
done
desktop=("$tmp"/raiz/usr/share/applications/*.desktop)
if desktop-file-validate "${desktop[@]}" >"$tmp/desktop.log" 2>&1 && [ ! -s "$tmp/desktop.log" ]; then
  ok "desktop-file-validate $(basename "${desktop[0]}")"
else
  falha "desktop-file-validate:"; cat "$tmp/desktop.log"
fi
metainfo=("$tmp"/raiz/usr/share/metainfo/*.metainfo.xml)
if appstreamcli validate --no-net "${metainfo[@]}" >"$tmp/appstream.log" 2>&1; then
  ok "appstreamcli validate --no-net $(basename "${metainfo[0]}")"
else
  falha "appstreamcli validate:"; cat "$tmp/appstream.log"
fi

# Installed on this machine, one check at a time: two runs would install and purge each other's package.
exec 9>/tmp/verificaecf-package-check.lock
flock -w 900 9
if dpkg-query -W -f='${Status}' verificaecf 2>/dev/null | grep -q 'install ok installed'; then
  falha "verificaecf is already installed here; remove it (dpkg -r verificaecf) and run the check again"
  exit 1
fi
# Which of the package's folders were here before, so that after the purge only they may remain.
declare -A existia
while read -r caminho; do
  caminho=/${caminho#./}; caminho=${caminho%/}
  [ -e "$caminho" ] && existia[$caminho]=1
done < <(dpkg-deb -c "$pacote" | awk '{print $6}')

instalado=1
if ! "${apt[@]}" install "$(pwd)/$pacote" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log"
  falha "the package does not install"
  exit 1
fi
ok "installed with apt-get install (dpkg -i, dependencies from the machine)"
dpkg -L verificaecf | grep -v '^/\.$' >"$tmp/arquivos"

# From a folder that has nothing of the project in it.
mkdir "$tmp/qualquer" && cd "$tmp/qualquer"
saida=$(QT_QPA_PLATFORM=offscreen verificaecf --version 2>/dev/null) || true
[ "$saida" = "verificaecf $versao" ] && ok "verificaecf --version: $saida" || falha "verificaecf --version printed \"$saida\""
[ -f /usr/share/wine/fonts/tahoma.ttf ] && ok "the window's font /usr/share/wine/fonts/tahoma.ttf is installed" \
  || falha "/usr/share/wine/fonts/tahoma.ttf is missing (fonts-wine)"
# The window stays open until it is closed: still running after 3 seconds means it started.
rc=0; QT_QPA_PLATFORM=offscreen timeout 3 verificaecf >"$tmp/janela.log" 2>&1 || rc=$?
[ "$rc" = 124 ] && ok "the installed window starts (offscreen, from $PWD)" \
  || { falha "the installed window ended with $rc:"; cat "$tmp/janela.log"; }
man -w verificaecf >/dev/null 2>&1 && ok "man verificaecf finds its page" || falha "man verificaecf finds no page"

if grep -qx /usr/bin/verificaecf-cli "$tmp/arquivos"; then
  saida=$(verificaecf-cli --version 2>&1) || true
  [[ "$saida" == *"$versao"* ]] && ok "verificaecf-cli --version: $saida" || falha "verificaecf-cli --version printed \"$saida\""
  man -w verificaecf-cli >/dev/null 2>&1 && ok "man verificaecf-cli finds its page" || falha "man verificaecf-cli finds no page"

  cd - >/dev/null
  . scripts/mariadb-private.sh
  if [ -z "${VERIFICAECF_TEST_HOST:-}" ]; then
    servidor=$tmp/servidor
    mariadb_test_server "$servidor"
  fi
  MARIADB_SOCK=$VERIFICAECF_TEST_SOCKET
  banco=verificaecf_pacote_$$
  demo/carregar.sh "$VERIFICAECF_TEST_SOCKET" "$banco" >/dev/null
  cd "$tmp/qualquer"
  # The demo's rounding printer agrees from 09/01 to 12/01/2017 and differs on 13/01.
  for caso in "2017-01-12 0" "2017-01-13 1"; do
    read -r ate esperado <<<"$caso"
    rc=0
    VERIFICAECF_SENHA=$VERIFICAECF_TEST_PASSWORD verificaecf-cli periodo --de 2017-01-09 --ate "$ate" \
      --serie DR0911BR000000275349 --iat arredondamento --host "$VERIFICAECF_TEST_HOST" \
      --porta "$VERIFICAECF_TEST_PORT" --usuario "$VERIFICAECF_TEST_USER" --banco "$banco" \
      >"$tmp/periodo.log" 2>&1 || rc=$?
    if [ "$rc" = "$esperado" ]; then
      ok "verificaecf-cli periodo 2017-01-09..$ate on the test server: exit $rc"
    else
      falha "verificaecf-cli periodo 2017-01-09..$ate ended with $rc, not $esperado:"; cat "$tmp/periodo.log"
    fi
  done
else
  falha "the package has no /usr/bin/verificaecf-cli (the command-line program is part of every build)"
fi
cd "$tmp"

# Purged, none of its files may remain; folders stay only when they were here before.
"${apt[@]}" purge verificaecf >"$tmp/purge.log" 2>&1 || { cat "$tmp/purge.log"; falha "the package does not purge"; }
instalado=
restos=0
while read -r caminho; do
  if [ -e "$caminho" ] && [ -z "${existia[$caminho]:-}" ]; then
    echo "package-check:      left behind: $caminho"; restos=$((restos + 1))
  fi
done <"$tmp/arquivos"
[ "$restos" = 0 ] && ok "purged: none of its $(wc -l <"$tmp/arquivos") paths left behind" || falha "purge left $restos path(s) behind"

if [ "$falhas" = 0 ]; then
  echo "package-check: PASS in $((SECONDS - inicio)) s"
else
  echo "package-check: FAIL, $falhas check(s) failed, in $((SECONDS - inicio)) s"
  exit 1
fi
