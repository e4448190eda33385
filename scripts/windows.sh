#!/usr/bin/env bash
# Installs what is missing, cross-builds Loftan for 64-bit Windows with mingw-w64 and makes
# build-windows/loftan-<version>-win64.zip (loftan.exe, loftan-headless.exe, loftan.ini, the
# manual) and the per-user installer build-windows/loftan-<version>-win64.msi (wixl). With
# --test it also builds the test suite and runs it under Wine (the headless suite and the real
# window under Xvfb), then runs the unzipped package once more and tests the installer, the
# message boxes and the GIFs.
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
# The icon program (and, for the tests, the Linux runner) built natively in a helper folder:
# the icon is drawn on this machine, then compiled into both executables.
host=$build/host
cmake -S . -B "$host" -DLOFTAN_SDL=OFF -DLOFTAN_TESTS=OFF -DLOFTAN_BENCH=OFF \
  -DLOFTAN_DESKTOP=OFF -DLOFTAN_FUZZ=OFF -DLOFTAN_SANITIZE=OFF -DLOFTAN_WERROR="$werror" >/dev/null
cmake --build "$host" -j"$jobs" --target loftan-icon loftan-headless
mkdir -p "$build"
"$host/loftan-icon" --ico "$build/loftan.ico"

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake \
  -DLOFTAN_TESTS="$tests" -DLOFTAN_WERROR="$werror" -DLOFTAN_ICO="$PWD/$build/loftan.ico" >/dev/null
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

# make_msi VERSION FILE: the installer of the files in the zip (stripped as there), then what
# wixl cannot say (see packaging/windows/loftan.wxs.in) set in its tables with msibuild: the
# settings component is never overwritten (attribute 128), an upgrade removes the older version
# only after the new one is installed (after InstallFinalize), and uninstalling removes
# %LOCALAPPDATA%\Programs when it is left empty.
make_msi() {
  local out
  out=$(realpath -m "$2")
  (cd "$build" && wixl -a x64 -D Version="$1" -o "$out" loftan.wxs)
  msibuild "$out" -q "UPDATE Component SET Attributes = 128 WHERE Component = 'Settings'"
  msibuild "$out" -q \
    "UPDATE InstallExecuteSequence SET Sequence = 6650 WHERE Action = 'RemoveExistingProducts'"
  msibuild "$out" -q \
    "UPDATE RemoveFile SET DirProperty = 'UserPrograms' WHERE FileKey = 'RemoveUserPrograms'"
}
rm -rf "$build/stage"
cmake --install "$build" --prefix "$build/stage" --strip >/dev/null
msi=$build/loftan-$version-win64.msi
make_msi "$version" "$msi"
echo "made $msi ($(du -k "$msi" | cut -f1) KB)"

if [ "$tests" = ON ]; then
  # The package as a user gets it: unzipped, it runs the whole program with the same picture.
  unzipped=$build/unzipped
  rm -rf "$unzipped"
  cmake -E make_directory "$unzipped"
  (cd "$unzipped" && cmake -E tar xf "../$(basename "$zip")")
  $python tests/win32/real_window_test.py "$unzipped/loftan-$version-win64" "$build" \
    RealWindow.test_typed_shot_shows_the_headless_picture_and_escape_ends
  cmake/wine-run.sh --stop "$build/wine"
  # The message boxes, the double-clicked runner and GIFs against the Linux runner's.
  $python tests/win32/boxes_and_gifs_test.py "$unzipped/loftan-$version-win64" "$build" \
    "$host/loftan-headless"
  cmake/wine-run.sh --stop "$build/wine"
  # The installer in a fresh prefix of its own: install, shortcuts, upgrade, uninstall.
  older=$build/loftan-0.9-win64.msi
  make_msi 0.9 "$older"
  $python tests/win32/msi_test.py "$msi" "$older" "$build"
fi
