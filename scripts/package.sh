#!/usr/bin/env bash
# Builds the Debian package verificaecf_VERSION_amd64.deb into build-pacote/ (or $PACOTE_DIR),
# a build of its own installed under /usr, with Debian's hardening flags and no tests or
# benchmarks. Prints the package's path on its last line.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=${PACOTE_DIR:-build-pacote}
# Debian's compiler and linker flags (fortify, stack protector, relro, now), as its packages use.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" \
  -DVERIFICAECF_TESTS=OFF -DVERIFICAECF_BENCH=OFF -DVERIFICAECF_WERROR=ON ${CMAKE_ARGS:-} >/dev/null
cmake --build "$dir" -j"$(nproc)"
rm -f "$dir"/verificaecf_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
pacote=$(ls "$dir"/verificaecf_*_amd64.deb)
echo "$pacote"
