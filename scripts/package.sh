#!/usr/bin/env bash
# Installs what is missing, builds Loftan with Debian's compiler flags and makes the Debian
# package build-package/loftan_<version>_<arch>.deb (and the screenshot its AppStream data
# points at, build-package/loftan-screenshot.png, for publishing).
set -euo pipefail
source "$(dirname "$0")/common.sh"
for arg in "$@"; do
  case "$arg" in
    -D*) ;;  # passed on to CMake (LOFTAN_APP_ID, LOFTAN_HOMEPAGE, ...)
    *) usage "[-DNAME=VALUE ...]" ;;
  esac
done
scripts/deps.sh package

build="build-package"
# The flags Debian builds its own packages with: optimised, hardened, no debug-only checks.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=None -DLOFTAN_TESTS=OFF -DLOFTAN_BENCH=OFF \
  -DLOFTAN_DESKTOP=ON -DCMAKE_INSTALL_PREFIX=/usr -DLOFTAN_WERROR="$werror" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" "$@" >/dev/null
cmake --build "$build" -j"$jobs"
rm -f "$build"/loftan_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
cp "$build/packaging/screenshot.png" "$build/loftan-screenshot.png"
ls "$build"/loftan_*.deb
