#!/usr/bin/env bash
# The real window's figures in one run: bench/sdl_pacing.sh at 640x480, 1920x1080 and
# 3840x2160, each without a window manager and with openbox, for one build folder (or two,
# one after the other, so before and after come from the same run).
#
#   bench/window_figures.sh [BUILD_DIR [OTHER_BUILD_DIR]]     (default: build)
#
# Takes about 25 s a case. LOFTAN_BENCH_SCREENS and LOFTAN_BENCH_WMS ("none openbox") narrow it.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
screens=${LOFTAN_BENCH_SCREENS:-640x480 1920x1080 3840x2160}
wms=${LOFTAN_BENCH_WMS:-none openbox}

for build in "${1:-$here/../build}" ${2:+"$2"}; do
  echo "== $build"
  for screen in $screens; do
    for wm in $wms; do
      [ "$wm" = none ] && wm=
      LOFTAN_BENCH_SCREEN=$screen LOFTAN_BENCH_WM=$wm "$here/sdl_pacing.sh" "$build" |
        grep -E 'first picture|ratio|CPU' || echo "screen $screen, window manager ${wm:-none}: failed"
    done
  done
done
