#!/usr/bin/env bash
# Installs what is missing, builds Loftan, and runs it in build-run/run with the sample
# loftan.ini. Its own build folder: the test build's settings (tests on) are never touched.
set -euo pipefail
source "$(dirname "$0")/common.sh"
[ $# -eq 0 ] || usage ""
scripts/deps.sh run
configure run
cmake --build build-run -j"$jobs" --target loftan loftan-headless
mkdir -p build-run/run
cp loftan.ini build-run/run/loftan.ini
cd build-run/run
exec ../loftan
