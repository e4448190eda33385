#!/usr/bin/env bash
# Installs what is missing, builds Loftan, and runs it in build/run with the sample loftan.ini.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
cmake -S . -B build -DLOFTAN_TESTS=OFF -DLOFTAN_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target loftan
mkdir -p build/run
cp loftan.ini build/run/loftan.ini
cd build/run
exec ../loftan
