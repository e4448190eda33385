#!/usr/bin/env bash
# Checks the scripts themselves: whatever state a build folder was left in (by run.sh, by hand),
# the test command's configure still yields the native suites, a test folder without tests
# fails ctest, run.sh builds and runs only in build-run/, and every script refuses an unknown
# argument with status 2.
set -euo pipefail
source "$(dirname "$0")/common.sh"
[ $# -eq 0 ] || usage ""

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source tests/support/checks.sh

# Earlier states of the folder: none, run.sh's options, everything off by hand.
states=(
  "fresh|"
  "run.sh|-DLOFTAN_TESTS=OFF -DLOFTAN_BENCH=OFF -DLOFTAN_DESKTOP=OFF"
  "all off|-DLOFTAN_TESTS=OFF -DLOFTAN_BENCH=OFF -DLOFTAN_SDL=OFF -DLOFTAN_GIF=OFF"
)
for state in "${states[@]}"; do
  name=${state%%|*}
  read -r -a options <<<"${state#*|}"
  dir=$work/${name// /-}
  if [ ${#options[@]} -gt 0 ]; then
    cmake -S . -B "$dir" "${options[@]}" >/dev/null
  fi
  configure_native "$dir"
  for option in LOFTAN_TESTS LOFTAN_BENCH LOFTAN_SDL; do
    grep -q "^$option:BOOL=ON$" "$dir/CMakeCache.txt" || fail "after '$name': $option is not ON"
  done
  count=$(ctest --test-dir "$dir" -N --no-tests=error | sed -n 's/^Total Tests: //p') || count=0
  [ "${count:-0}" -gt 0 ] || fail "after '$name': no tests are listed"
done

# One Python: with another python3 first on PATH (a virtual environment's, pyenv's), the build
# still runs the system's. The planted one records that it ran and fails.
mkdir -p "$work/planted"
printf '#!/bin/sh\necho "$0 $*" >>"%s"\nexit 1\n' "$work/planted-ran" >"$work/planted/python3"
chmod +x "$work/planted/python3"
ln -s python3 "$work/planted/python"
status=0
# A configure runs the changelog script (the desktop files); the tests name their interpreter.
PATH=$work/planted:$PATH configure_native "$work/python" >"$work/python.out" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "configure with another python3 on PATH: status $status: $(tail -n 5 "$work/python.out")"
[ ! -e "$work/planted-ran" ] || fail "the build ran python3 from PATH: $(cat "$work/planted-ran")"
if grep -n "$work/planted" "$work/python/CMakeCache.txt" >"$work/python.cached"; then
  fail "CMake found python3 on PATH: $(cat "$work/python.cached")"
fi
interpreters=$(ctest --test-dir "$work/python" --no-tests=error --show-only=json-v1 | $python -c '
import json, os, sys
tests = json.load(sys.stdin)["tests"]
# The program of every test that runs Python or a Python file (an empty interpreter variable
# leaves the file itself as the program).
print(*sorted({t["command"][0] for t in tests if "command" in t and (
    os.path.basename(t["command"][0]).startswith("python")
    or any(word.endswith(".py") for word in t["command"]))}))') ||
  fail "CTest cannot list the tests of $work/python"
[ "$interpreters" = /usr/bin/python3 ] ||
  fail "the tests run Python as '$interpreters', not /usr/bin/python3 alone"
# A Python program started by name runs the system's too.
for script in $(git ls-files '*.py'); do
  first=$(head -n 1 "$script")
  [[ "$first" != '#!'* ]] || [ "$first" = '#!/usr/bin/python3' ] ||
    fail "$script: starts with '$first', not #!/usr/bin/python3"
done

# A folder without tests must fail the test command's ctest, not pass it.
cmake -S . -B "$work/none" -DLOFTAN_TESTS=OFF -DLOFTAN_BENCH=OFF >/dev/null
if ctest --test-dir "$work/none" --no-tests=error >/dev/null 2>&1; then
  fail "ctest --no-tests=error passed with no tests"
fi

# run.sh, run in a copy of the scripts with cmake and deps.sh standing in: it builds only in
# build-run/ (never in the test folder) and runs the program built there in build-run/run with
# the sample loftan.ini, ending with the program's status.
tree=$work/run-tree
mkdir -p "$tree/scripts" "$work/stub"
cp scripts/run.sh scripts/common.sh "$tree/scripts/"
cp loftan.ini CMakeLists.txt "$tree/"
[ -f CMakePresets.json ] && cp CMakePresets.json "$tree/"
printf '#!/bin/sh\necho "deps.sh $*" >>"$STUB_LOG/calls"\n' >"$tree/scripts/deps.sh"
cat >"$work/stub/cmake" <<'EOF'
#!/bin/bash
# Records the call and the build folder it names (-B, --build or a preset's binaryDir); a build
# leaves a program there that records where it ran and with which settings.
echo "cmake $*" >>"$STUB_LOG/calls"
preset_folder() {  # configure|build NAME
  /usr/bin/python3 -c 'import json, sys
presets = json.load(open("CMakePresets.json"))
def find(kind, name):
    return next(p for p in presets.get(kind, []) if p["name"] == name)
kind, name = sys.argv[1:]
preset = find("configurePresets", find("buildPresets", name)["configurePreset"]
              if kind == "build" else name)
while "binaryDir" not in preset:
    parent = preset["inherits"]
    preset = find("configurePresets", parent if isinstance(parent, str) else parent[0])
print(preset["binaryDir"].replace("${sourceDir}/", ""))' "$@"
}
folder= build=
while [ $# -gt 0 ]; do
  case $1 in
    -B) folder=$2; shift ;;
    --build)
      build=1
      if [ "$2" = --preset ]; then folder=$(preset_folder build "$3"); shift; else folder=$2; fi
      shift ;;
    --preset) folder=$(preset_folder configure "$2"); shift ;;
  esac
  shift
done
echo "folder ${folder:-none}" >>"$STUB_LOG/calls"
if [ -n "$build" ] && [ -n "$folder" ]; then
  mkdir -p "$folder"
  printf '#!/bin/sh\npwd >"%s/ran"\ncat loftan.ini >"%s/ran.ini"\nexit 7\n' "$STUB_LOG" \
    "$STUB_LOG" >"$folder/loftan"
  chmod +x "$folder/loftan"
fi
EOF
chmod +x "$tree/scripts/deps.sh" "$work/stub/cmake"
status=0
STUB_LOG=$work PATH=$work/stub:$PATH "$tree/scripts/run.sh" >"$work/run.out" 2>&1 </dev/null ||
  status=$?
check "run.sh ends with its program's status, 7 (got $status)" test "$status" -eq 7
check "run.sh installs the run group" grep -qx 'deps.sh run' "$work/calls"
folders=$(sed -n 's/^folder //p' "$work/calls" | sort -u | tr '\n' ' ')
check "run.sh configures and builds only in build-run/ (got: $folders)" test "$folders" = "build-run "
check "run.sh runs the program in build-run/run" test "$(cat "$work/ran" 2>/dev/null)" = "$tree/build-run/run"
check "run.sh runs it with the sample loftan.ini" cmp -s loftan.ini "$work/ran.ini"

for script in run.sh test.sh web.sh windows.sh package.sh deps.sh release.sh check_layers.sh; do
  if [ ! -f "scripts/$script" ]; then
    fail "$script is missing"
    continue
  fi
  status=0
  "scripts/$script" --no-such-option >/dev/null 2>"$work/err" </dev/null || status=$?
  [ "$status" -eq 2 ] || fail "$script --no-such-option: status $status, not 2"
  grep -q '^usage: ' "$work/err" || fail "$script --no-such-option: no usage line"
done

# Too little disk is said at the start, with what to do; the folders a run reuses count as free.
status=0
# As a script calls it: under set -euo pipefail, where a failed command in it would end the run.
need_disk_as_scripts() { bash -euo pipefail -c 'source scripts/common.sh; need_disk "$@"' need_disk "$@"; }
need_disk_as_scripts 1048576 >/dev/null 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || fail "need_disk with too little free: status $status, not 1"
grep -q 'needs about 1048576 GiB of free disk space in .*MiB is free. Free some space' "$work/err" ||
  fail "need_disk with too little free says: $(cat "$work/err")"
mkdir "$work/reused"
fallocate -l 2G "$work/reused/build" 2>/dev/null || head -c 2G /dev/zero >"$work/reused/build"
# One GiB more than is free: enough only with the folder's 2 GiB.
reused=$(($(df -Pk . | awk 'NR == 2 { print $4 }') / 1024 / 1024 + 1))
need_disk_as_scripts "$reused" "$work/not-made-yet" "$work/reused" 2>"$work/err" ||
  fail "need_disk did not count a reused folder as free: $(cat "$work/err")"
rm -rf "$work/reused"

# The changelog every package's history comes from: the real one is well formed and its newest
# section is the release version; a broken one is refused with the line at fault.
$python scripts/changelog.py CHANGELOG.md check --version "$(project_version)" ||
  fail "CHANGELOG.md: its newest section is not $(project_version)"
# name | CHANGELOG.md (printf format) | command | what the refusal says
changelog_cases='
heading without a date|## 2.0\n\n- a change\n|check --version 2.0|CHANGELOG.md:1: a section heading must read
impossible date|## 2.0 (2026-02-30)\n\n- a change\n|check --version 2.0|CHANGELOG.md:1: day is out of range
a change without its dash|## 2.0 (2026-01-02)\n\nA change\n|check --version 2.0|CHANGELOG.md:3: a change starts with
a section without changes|## 2.0 (2026-01-02)\n|check --version 2.0|version 2.0 lists no change
newest section not the version|## 2.0 (2026-01-02)\n\n- a change\n|check --version 2.1|the newest section is 2.0, but the version is 2.1
notes of a missing version|## 2.0 (2026-01-02)\n\n- a change\n|notes --version 1.9|has no section for version 1.9
'
while IFS='|' read -r name content command want; do
  [ -n "$name" ] || continue
  # shellcheck disable=SC2059  # the table's texts are printf formats
  printf "$content" >"$work/CHANGELOG.md"
  status=0
  # shellcheck disable=SC2086  # the command's words
  (cd "$work" && $python "$OLDPWD/scripts/changelog.py" CHANGELOG.md $command) >/dev/null \
    2>"$work/err" || status=$?
  [ "$status" -eq 1 ] || fail "changelog.py, $name: status $status, not 1"
  grep -qF -- "$want" "$work/err" || fail "changelog.py, $name: no '$want' in: $(cat "$work/err")"
done <<<"$changelog_cases"

# The layer check passes on the tree and fails on each crossing planted in a copy of it, saying
# the file and the include.
scripts/check_layers.sh >/dev/null 2>"$work/err" || fail "check_layers.sh fails on the tree: $(cat "$work/err")"
# name | file (made when missing) | line planted at its end | what the refusal says
layer_cases='
native header in program code|src/main/flight.cpp|#include <SDL2/SDL.h>|src/main/flight.cpp includes <SDL2/SDL.h>
kernel up to common|src/platform/kernel/graph.cpp|#include "platform/common/window.h"|src/platform/kernel/graph.cpp includes "platform/common/window.h"
kernel header to program code|src/platform/kernel/graph.h|#include "util/mycrt.h"|src/platform/kernel/graph.h includes "util/mycrt.h"
backend to a program header|src/platform/backends/sdl/window.cpp|#include "main/globals.h"|src/platform/backends/sdl/window.cpp includes "main/globals.h"
a .c file|src/platform/console/planted.c|#include "platform/kernel/graph.h"|src/platform/console/planted.c includes "platform/kernel/graph.h"
base up to the platform|src/base/wrap.h|#include "platform/console/crt.h"|src/base/wrap.h includes "platform/console/crt.h"
base up to the program|src/base/short_string.h|#include "util/mycrt.h"|src/base/short_string.h includes "util/mycrt.h"
backend to another backend|src/platform/backends/sdl/window.cpp|#include "platform/backends/win32/window.h"|src/platform/backends/sdl/window.cpp includes "platform/backends/win32/window.h"
the runner to a window backend|src/runner/main.cpp|#include "platform/backends/sdl/window.h"|src/runner/main.cpp includes "platform/backends/sdl/window.h"
up by a relative path|src/main/loftan.cpp|#include "../platform/common/window.h"|src/main/loftan.cpp includes "../platform/common/window.h"
program to a system file other than file.h|src/config/config.cpp|#include "platform/system/streams.h"|src/config/config.cpp includes "platform/system/streams.h"
native header in a system file for both systems|src/platform/system/file.h|#include <unistd.h>|src/platform/system/file.h includes <unistd.h>
Boost outside base|src/entry/convert.cpp|#include <boost/multiprecision/cpp_int.hpp>|src/entry/convert.cpp includes <boost/multiprecision/cpp_int.hpp>
a quoted name that is no file|src/screen/chart.cpp|#include "SDL.h"|src/screen/chart.cpp includes "SDL.h"
a folder in no layer|src/extra/planted.cpp|#include <cstdint>|src/extra/planted.cpp is in no layer
a web script importing outside its backend|src/platform/backends/web/page/planted.js|import { Keys } from "../../sdl/keys.js";|src/platform/backends/web/page/planted.js imports "../../sdl/keys.js"
'
while IFS='|' read -r name file line want; do
  [ -n "$name" ] || continue
  rm -rf "$work/tree"
  mkdir "$work/tree"
  cp -r src scripts "$work/tree/"
  mkdir -p "$(dirname "$work/tree/$file")"
  echo "$line" >>"$work/tree/$file"
  status=0
  (cd "$work/tree" && scripts/check_layers.sh) >/dev/null 2>"$work/err" || status=$?
  [ "$status" -eq 1 ] || fail "check_layers.sh, $name: status $status, not 1"
  grep -qF -- "$want" "$work/err" || fail "check_layers.sh, $name: no '$want' in: $(cat "$work/err")"
done <<<"$layer_cases"
rm -rf "$work/tree"

# release.sh with stand-in builds: tries in folders of their own, releases replaced only whole.
check "release.sh: tries and whole releases (tests/release/release_script_test.sh)" \
  tests/release/release_script_test.sh

if [ "$failures" -ne 0 ]; then
  echo "script checks: $failures failed" >&2
  exit 1
fi
echo "script checks passed"
