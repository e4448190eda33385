#!/usr/bin/env bash
# Checks the scripts themselves: whatever state a build folder was left in (by run.sh, by hand),
# the test command's configure still yields the native suites, a test folder without tests
# fails ctest, and every script refuses an unknown argument with status 2.
set -euo pipefail
source "$(dirname "$0")/common.sh"
[ $# -eq 0 ] || usage ""

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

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
  count=$(ctest --test-dir "$dir" -N | sed -n 's/^Total Tests: //p')
  [ "${count:-0}" -gt 0 ] || fail "after '$name': ctest lists no tests"
done

# A folder without tests must fail the test command's ctest, not pass it.
cmake -S . -B "$work/none" -DLOFTAN_TESTS=OFF -DLOFTAN_BENCH=OFF >/dev/null
if ctest --test-dir "$work/none" --no-tests=error >/dev/null 2>&1; then
  fail "ctest --no-tests=error passed with no tests"
fi

# run.sh never builds in the test folder.
grep -q -- '-B build-run ' scripts/run.sh || fail "run.sh builds outside build-run/"

for script in run.sh test.sh web.sh windows.sh package.sh deps.sh release.sh check_layers.sh; do
  [ -f "scripts/$script" ] || continue
  status=0
  "scripts/$script" --no-such-option >/dev/null 2>"$work/err" </dev/null || status=$?
  [ "$status" -eq 2 ] || fail "$script --no-such-option: status $status, not 2"
  grep -q '^usage: ' "$work/err" || fail "$script --no-such-option: no usage line"
done

if [ "$failures" -ne 0 ]; then
  echo "script checks: $failures failed" >&2
  exit 1
fi
echo "script checks passed"
