#!/usr/bin/env bash
# Runs a Windows executable under Wine for CTest: wine-run.sh PREFIX PROGRAM.exe ARGS...
# The prefix is the build's own (never ~/.wine), made once with wineboot -i (about 5 s). Wine's
# own background processes (services, devices) are started here with no terminal or pipe of
# ours: started by a test they would hold its output pipes open, and CTest would wait seconds
# for each test. wine-run.sh --stop PREFIX ends them.
set -euo pipefail

if [ "${1:-}" = "--stop" ]; then
  stopping=1
  shift
fi
prefix=$(realpath -m "$1")
shift
# Wine's messages stay out of the tests' output, all but its memory errors: the one it ends a
# program with at its start (scripts/windows.sh) then says why the program printed nothing.
export WINEPREFIX=$prefix WINEDEBUG=-all,err+virtual WINEARCH=win64
# No Mono or Gecko installer prompts.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# The server outlives the last test by this long, so a suite does not boot Wine per test.
persist_seconds=20

wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
[ -x "$wine" ] || { echo "wine-run.sh: wine64 is not installed (scripts/deps.sh windows)" >&2; exit 127; }
wineserver=$(dirname "$(readlink -f "$wine")")/wineserver

if [ -n "${stopping:-}" ]; then
  if [ -d "$prefix" ]; then
    "$wineserver" -k </dev/null >/dev/null 2>&1 || true
    # -k stops waiting after about two seconds, and a program started while the old server is
    # still on its way out joins that dying session (with the last display's screen size).
    timeout 30 "$wineserver" -w </dev/null >/dev/null 2>&1 || true
  fi
  exit 0
fi

mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -f "$prefix/system.reg" ]; then
    "$wine" wineboot -i </dev/null >/dev/null 2>&1 9>&- || true
    # The registry reaches the prefix's files when the server ends.
    "$wineserver" -w </dev/null >/dev/null 2>&1 9>&- || true
    [ -f "$prefix/system.reg" ] || { echo "wine-run.sh: wineboot -i made no prefix in $prefix" >&2; exit 1; }
  fi
  # Status 0: no server was running and one has just started; boot the session on /dev/null.
  # What stays running must not hold the lock (9>&-).
  if "$wineserver" -p"$persist_seconds" </dev/null >/dev/null 2>&1 9>&-; then
    "$wine" wineboot </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$prefix.lock"
exec "$wine" "$@"
