#!/usr/bin/env bash
# Runs a Windows executable under Wine for CTest: wine-run.sh PREFIX PROGRAM.exe ARGS...
# The prefix is made once (wineboot -i, about 5 s), under a lock, since CTest starts tests in
# parallel. No Wine messages: test output is the program's own.
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=$prefix WINEDEBUG=-all WINEARCH=win64
# No window for the prefix's first start, and no Mono or Gecko installer prompts.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
[ -x "$wine" ] || { echo "wine-run.sh: wine64 is not installed (scripts/deps.sh windows)" >&2; exit 127; }

if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
      "$wine" wineboot -i >/dev/null 2>&1 || true
      [ -f "$prefix/system.reg" ] || { echo "wine-run.sh: wineboot -i made no prefix in $prefix" >&2; exit 1; }
    fi
  ) 9>"$prefix.lock"
fi
exec "$wine" "$@"
