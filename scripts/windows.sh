#!/usr/bin/env bash
# Installs what is missing, cross-builds Loftan for 64-bit Windows with mingw-w64 and makes
# build-windows/loftan-<version>-win64.zip (loftan.exe, loftan-headless.exe, loftan.ini, the
# manual) and the per-user installer build-windows/loftan-<version>-win64.msi (wixl). With
# --test it also builds the test suite and runs it under Wine (the headless suite and the real
# window under Xvfb), then runs the unzipped package once more, tests the message boxes and the
# GIFs, makes the installer a second time from a fresh stage (it must be the same file) and
# tests it.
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
# The time written into the executables' headers (by the linker and strip) and the installer:
# release.sh sets it to the commit's; without it, the commit's time or else this run's, so
# that the same files staged twice give the same installer here too.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH
# The icon program (and, for the tests, the Linux runner) built natively in build-host: the
# icon is drawn on this machine, then compiled into both executables.
host=build-host
build_host_tools
mkdir -p "$build"
"$host/loftan-icon" ico "$build/loftan.ico"

configure windows -DLOFTAN_TESTS="$tests"
cmake --build "$build" -j"$jobs"

if [ "$tests" = ON ]; then
  # Now and then (one start in about 5,000) Wine ends a program 20-50 ms after its start,
  # status 1, before the program runs: "err:virtual:virtual_alloc_first_teb wine: failed to map
  # the shared user data: c0000018". Linux starts a program's heap at a random place up to
  # 1 GB above its end; Debian's Wine 8.0 loader sits at 0x7d000000 and has no preloader to
  # reserve Wine's fixed page at 0x7ffe0000 first, so when the heap starts just below that
  # page, its first growth takes it. It is Wine's, not the test's (under setarch -R, without
  # address randomization, the heap starts right after the loader and it cannot happen).
  # So a failed test runs once more; one that fails twice fails the suite, and
  # every test that needed the second run is named below. The portable tests also run
  # natively, on arm64 and armhf, and under the sanitizers, with no second run.
  log=$build/ctest-wine.log
  status=0
  ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$jobs" \
    --repeat until-pass:2 2>&1 | tee "$log" || status=$?
  cmake/wine-run.sh --stop "$build/wine"
  # CTest prints a passing second run without the "N/M" count its first runs have.
  sed -n 's/^ *Test *#[0-9]*: \(.*[^ .]\) [. ]*Passed .*/passed when run again under Wine: \1/p' "$log"
  [ "$status" -eq 0 ] || exit "$status"
fi

(cd "$build" && cpack -G ZIP >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
zip=$build/loftan-$version-win64.zip
echo "made $zip ($(du -k "$zip" | cut -f1) KB)"

# make_msi VERSION FILE: the installer of the files in the zip (stripped as there), then what
# wixl cannot say (see packaging/windows/loftan.wxs.in) set in its tables with msibuild: the
# settings component of earlier versions is never overwritten (attribute 128) and is installed
# only where an earlier installer installed it (a component search is its condition); the
# install's registry key follows its scope (HKMU, -1: wixl writes HKMU as 4); the searches and
# the scope's actions run first, before the upgrade search, and the help link once the folder is
# known; an upgrade removes the older version only after the new one is installed (after
# InstallFinalize); and uninstalling removes %LOCALAPPDATA%\Programs when it is left empty.
#
# The same files give the same MSI: the staged files' times (which the cabinet records) and the
# summary's creation and save times are SOURCE_DATE_EPOCH (see above), the ProductCode is named
# after the version, and the package code, which must differ for every different package, is
# named after the digest of the package made with a zero one.
make_msi() {
  local out epoch=$SOURCE_DATE_EPOCH namespace summary
  out=$(realpath -m "$2")
  namespace=$(sed -n 's/.*UpgradeCode="\([^"]*\)".*/\1/p' "$build/loftan.wxs")
  find "$build/stage" -exec touch -h -d "@$epoch" {} +
  (cd "$build" && TZ=UTC wixl -a x64 -D Version="$1" \
    -D ProductCode="$(name_uuid "$namespace" "ProductCode $1")" -o "$out" loftan.wxs)
  msibuild "$out" -q "UPDATE Component SET Attributes = 128 WHERE Component = 'Settings'"
  msibuild "$out" -q \
    'CREATE TABLE `CompLocator` (`Signature_` CHAR(72) NOT NULL, `ComponentId` CHAR(38) NOT NULL, `Type` SHORT PRIMARY KEY `Signature_`)'
  msibuild "$out" -q "INSERT INTO \`CompLocator\` (\`Signature_\`, \`ComponentId\`, \`Type\`) \
    VALUES ('EarlierSettings', '{2F7C1A64-3B9E-4C55-8D21-7A4E0C9B6D31}', 1)"
  msibuild "$out" -q "INSERT INTO \`AppSearch\` (\`Property\`, \`Signature_\`) \
    VALUES ('EARLIERSETTINGS', 'EarlierSettings')"
  msibuild "$out" -q \
    "UPDATE Component SET Condition = 'EARLIERSETTINGS' WHERE Component = 'Settings'"
  msibuild "$out" -q "UPDATE Registry SET Root = -1 WHERE Component_ = 'StartMenu'"
  msibuild "$out" -q "DELETE FROM InstallExecuteSequence WHERE Action = 'AppSearch'"
  local row action condition sequence
  for row in AppSearch::5 RememberedPerMachine:MACHINEFOLDER:6 PerMachineFolder:ALLUSERS=1:7 \
    PerMachineMenu:ALLUSERS=1:8 HelpLink::1001; do
    IFS=: read -r action condition sequence <<<"$row"
    msibuild "$out" -q "INSERT INTO InstallExecuteSequence (Action, Condition, Sequence) \
      VALUES ('$action', '$condition', $sequence)"
  done
  msibuild "$out" -q \
    "UPDATE InstallExecuteSequence SET Sequence = 6650 WHERE Action = 'RemoveExistingProducts'"
  msibuild "$out" -q \
    "UPDATE RemoveFile SET DirProperty = 'UserPrograms' WHERE FileKey = 'RemoveUserPrograms'"
  # The Start-menu entries' names and tips in each user's language: loftan.exe's string
  # resources ([#LoftanExe]: its installed path), which Windows picks by the user's UI
  # language; the Name and Description columns stay, in English, where none is found.
  local ids shortcut name_id description_id langids langid condition=
  ids=$($python scripts/windows_strings.py ids packaging/windows/shortcuts.rc.in)
  while read -r shortcut name_id description_id; do
    msibuild "$out" -q "UPDATE Shortcut SET DisplayResourceDLL = '[#LoftanExe]', \
      DisplayResourceId = $name_id, DescriptionResourceDLL = '[#LoftanExe]', \
      DescriptionResourceId = $description_id WHERE Shortcut = '$shortcut'"
  done <<<"$ids"
  # The manual's entry and the help link open the Serbian manual for a Serbian user (the
  # installing one's language: Windows Installer knows no other).
  langids=$($python scripts/windows_strings.py langids sr)
  for langid in $langids; do
    condition+="${condition:+ OR }UserLanguageID = $langid"
  done
  [ -n "$condition" ] || { echo "windows.sh: no Windows language ids for Serbian" >&2; exit 1; }
  msibuild "$out" -q "INSERT INTO InstallExecuteSequence (Action, Condition, Sequence) \
    VALUES ('SerbianManual', '$condition', 9)"
  summary=$build/summary
  mkdir -p "$summary"
  set_summary "$out" "$summary" "$epoch" 00000000-0000-0000-0000-000000000000
  set_summary "$out" "$summary" "$epoch" \
    "$(name_uuid "$namespace" "PackageCode $(sha256sum "$out" | cut -d' ' -f1)")"
}
# name_uuid NAMESPACE NAME: the name-based (SHA-1, version 5) UUID, in capitals as MSI writes it.
name_uuid() {
  $python -c \
    'import sys, uuid; print(str(uuid.uuid5(uuid.UUID(sys.argv[1]), sys.argv[2])).upper())' \
    "$1" "$2"
}
# set_summary MSI FOLDER EPOCH UUID: the summary's package code (revision number) and its
# creation and last-save times, imported as a table; the other summary fields stay.
set_summary() {
  local when table=$2/_SummaryInformation.idt
  when=$(date -u -d "@$3" '+%Y/%m/%d %H:%M:%S')
  printf 'PropertyId\tValue\r\ni2\tl255\r\n_SummaryInformation\tPropertyId\r\n' >"$table"
  printf '9\t{%s}\r\n12\t%s\r\n13\t%s\r\n' "$4" "$when" "$when" >>"$table"
  TZ=UTC msibuild "$1" -i "$table"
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
  # The same files staged again, a second later, give the same installer (a release built
  # twice must); diffoscope, when there, says where they differ.
  sleep 1
  rm -rf "$build/stage"
  cmake --install "$build" --prefix "$build/stage" --strip >/dev/null
  again=$build/loftan-again.msi
  make_msi "$version" "$again"
  if ! cmp -s "$msi" "$again"; then
    echo "windows.sh: the installer made twice from the same files differs: $msi $again" >&2
    if command -v diffoscope >/dev/null; then diffoscope "$msi" "$again" | head -40 >&2 || true; fi
    exit 1
  fi
  # The installer in a fresh prefix of its own: install, shortcuts, upgrade, uninstall.
  older=$build/loftan-0.9-win64.msi
  make_msi 0.9 "$older"
  $python tests/win32/msi_test.py "$msi" "$older" "$build"
fi
