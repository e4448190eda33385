#!/usr/bin/env bash
# Installs the Debian packages Loftan needs that are missing. "run": what building and running
# the program takes; "test": that plus the test, sanitizer, fuzzing and window-test tools;
# "package": what making the Debian package takes.
set -euo pipefail

run_packages=(g++ cmake make pkg-config libpng-dev libsdl2-dev)
test_packages=("${run_packages[@]}" libgtest-dev libbenchmark-dev clang libclang-rt-14-dev libx11-dev
  xvfb xdotool imagemagick)
# Making the Debian package (dpkg-shlibdeps, dpkg-buildflags), and checking it.
package_packages=("${run_packages[@]}" dpkg-dev)
test_packages+=(dpkg-dev lintian desktop-file-utils appstream)

case "${1:-run}" in
  run) wanted=("${run_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  package) wanted=("${package_packages[@]}") ;;
  *) echo "usage: $0 [run|test|package]" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
