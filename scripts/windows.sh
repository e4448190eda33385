#!/usr/bin/env bash
# Installs what is missing, cross-builds Loftan for 64-bit Windows with mingw-w64 and makes
# build-windows/loftan-<version>-win64.zip (loftan.exe, loftan-headless.exe, loftan.ini, the
# manual). With --test it also builds the test suite and runs it under Wine (the headless suite
# and the real window under Xvfb), then runs the unzipped package once more.
set -euo pipefail
source "$(dirname "$0")/common.sh"

tests=OFF
case "$#:${1:-}" in
  0:) ;;
  1:--test) tests=ON ;;
  *) usage "[--test]" ;;
esac
if [ "$tests" = ON ]; then scripts/deps.sh windows-test; else scripts/deps.sh windows; fi

build=build-windows
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake \
  -DLOFTAN_TESTS="$tests" -DLOFTAN_WERROR="$werror" >/dev/null
cmake --build "$build" -j"$jobs"

if [ "$tests" = ON ]; then
  status=0
  ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$jobs" || status=$?
  cmake/wine-run.sh --stop "$build/wine"
  [ "$status" -eq 0 ] || exit "$status"
fi

(cd "$build" && cpack -G ZIP >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
zip=$build/loftan-$version-win64.zip
echo "made $zip ($(du -k "$zip" | cut -f1) KB)"

if [ "$tests" = ON ]; then
  # The package as a user gets it: unzipped, it runs the whole program with the same picture.
  unzipped=$build/unzipped
  rm -rf "$unzipped"
  cmake -E make_directory "$unzipped"
  (cd "$unzipped" && cmake -E tar xf "../$(basename "$zip")")
  $python tests/win32/real_window_test.py "$unzipped/loftan-$version-win64" "$build" \
    RealWindow.test_typed_shot_shows_the_headless_picture_and_escape_ends
  cmake/wine-run.sh --stop "$build/wine"
fi
