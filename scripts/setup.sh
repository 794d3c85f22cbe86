#!/usr/bin/env bash
# Installs, only where missing, every Debian package the project needs, makes sure the
# pt_BR.UTF-8 locale exists, then configures and builds into build/ (or $BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config
  qt6-base-dev libmariadb-dev mariadb-server mariadb-client
  libgtest-dev googletest libbenchmark-dev
  xvfb xauth imagemagick x11-apps xdotool fonts-dejavu-core fonts-wine qt6-translations-l10n locales
  clang libclang-rt-14-dev clang-format
  libcli11-dev nlohmann-json3-dev
  dpkg-dev file man-db lintian desktop-file-utils appstream
  libxlsxwriter-dev poppler-utils unzip libssl-dev openssl zlib1g-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  # Installing mariadb-server must not start a system database server: a policy-rc.d that
  # refuses every service start holds it down for the length of the install.
  politica=""
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    politica=/usr/sbin/policy-rc.d
    trap '"${sudo_cmd[@]}" rm -f "$politica"' EXIT
    printf '#!/bin/sh\nexit 101\n' | "${sudo_cmd[@]}" tee "$politica" >/dev/null
    "${sudo_cmd[@]}" chmod +x "$politica"
  fi
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
  [ -z "$politica" ] || "${sudo_cmd[@]}" rm -f "$politica"
fi

if ! locale -a 2>/dev/null | grep -qi '^pt_BR\.utf-\?8$'; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "setup: generating the pt_BR.UTF-8 locale"
  if [ -f /etc/locale.gen ] && grep -q '^# *pt_BR.UTF-8' /etc/locale.gen; then
    "${sudo_cmd[@]}" sed -i 's/^# *\(pt_BR.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    "${sudo_cmd[@]}" locale-gen >/dev/null
  else
    "${sudo_cmd[@]}" localedef -i pt_BR -f UTF-8 pt_BR.UTF-8
  fi
fi

build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
