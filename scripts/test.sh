#!/usr/bin/env bash
# Installs what is missing, builds Loftan and runs every test: the normal build, the build with
# AddressSanitizer and UndefinedBehaviorSanitizer, the web page in a real browser, the Debian
# package and its checks, the arm64 and armhf builds and packages under emulation, a bounded
# run of each fuzz target, the Windows build under Wine, and a release folder made of what was
# built (no second build).
set -euo pipefail
source "$(dirname "$0")/common.sh"
[ $# -eq 0 ] || usage ""
scripts/deps.sh test
need_disk 5 build build-sanitize build-web build-web-icons build-package build-package-arm64 \
  build-package-armhf build-fuzz build-windows build-release

fuzz_seconds=${LOFTAN_FUZZ_SECONDS:-60}

echo "== build and test"
configure_native build
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure --no-tests=error -j"$jobs"
scripts/check_layers.sh
scripts/test_scripts.sh

echo "== web page: build, then the real-browser tests"
LOFTAN_JOBS=$jobs scripts/web.sh
$python tests/web/browser_test.py --site build-web/site --single build-web/loftan.html \
  --headless build/loftan-headless --output build-web/test-output

echo "== build and test with sanitizers"
cmake -S . -B build-sanitize -DLOFTAN_SANITIZE=ON -DLOFTAN_TESTS=ON -DLOFTAN_BENCH=OFF \
  -DLOFTAN_WERROR="$werror" >/dev/null
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j"$jobs"

echo "== Debian package: build, lintian, validators, the launcher"
scripts/package.sh
tests/package/check_package.sh build-package/loftan_*_"$(dpkg --print-architecture)".deb

# Each ARM build is made once, as its package is, with the tests: the whole suite (window
# included) under qemu, then the package's checks with the packaged programs under qemu.
if [ "$(dpkg --print-architecture)" = amd64 ]; then
  for arch in arm64 armhf; do
    echo "== $arch: build and package, tests under qemu, the package's checks"
    LOFTAN_JOBS=$jobs scripts/package.sh --arch "$arch" -DLOFTAN_TESTS=ON
    ctest --test-dir "build-package-$arch" --output-on-failure --no-tests=error -j"$jobs"
    tests/package/check_package.sh --headless build/loftan-headless \
      --same-files-as build-package/loftan_*_amd64.deb build-package-"$arch"/loftan_*_"$arch".deb
  done
fi

echo "== fuzz (${fuzz_seconds} s each)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DLOFTAN_FUZZ=ON -DLOFTAN_SDL=OFF -DLOFTAN_TESTS=OFF \
  -DLOFTAN_BENCH=OFF -DLOFTAN_WERROR="$werror" >/dev/null
cmake --build build-fuzz -j"$jobs"
for target in build-fuzz/fuzz/*_fuzz; do
  name=$(basename "$target")
  corpus=$(mktemp -d)
  seeds=fuzz/corpus/${name%_fuzz}
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  echo "-- $name"
  "$target" -max_total_time="$fuzz_seconds" -timeout=10 -print_final_stats=1 "$corpus" 2>&1 | tail -n 12
  rm -rf "$corpus"
done
echo "== Windows: cross-build, tests under Wine, package"
scripts/windows.sh --test

echo "== release: the artifacts built above, collected into build-release/ and checked"
scripts/release.sh --from-builds
tests/release/check_release_test.sh "build-release/$(project_version)"

echo "all tests passed"
