#!/usr/bin/env bash
# Shots per second of loftan-headless over a batch of 1,000 shots (1000 m/s at 45 degrees, each
# a 210-step flight, sound off, a screenshot at the end), the best of a few runs. Given a second
# build folder, runs its loftan-headless on the same keys in the same run and reports the ratio.
#
#   bench/headless_batch.sh [BUILD_DIR [OTHER_BUILD_DIR]]    (default: build)
#
# LOFTAN_BENCH_SHOTS (default 1000), LOFTAN_BENCH_RUNS (default 3).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
other=${2:+$(cd "$2" && pwd)}
shots=${LOFTAN_BENCH_SHOTS:-1000}
runs=${LOFTAN_BENCH_RUNS:-3}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'CURSOR = H\r\nSOUND = N\r\n' >"$work/loftan.ini"
for _ in $(seq "$shots"); do printf 'type 1000\\r45\\r\n'; done >"$work/keys"

# The best wall time of the runs, in seconds.
BestSeconds() {
  local exe=$1 best= start end seconds
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    (cd "$work" && "$exe" --keys keys --screenshot shot.png)
    end=$(date +%s%N)
    seconds=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.4f", ns / 1e9 }')
    if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$seconds
    fi
  done
  echo "$best"
}

Report() {
  local name=$1 seconds=$2
  awk -v name="$name" -v s="$seconds" -v n="$shots" \
    'BEGIN { printf "%s: %d shots in %.3f s: %.0f shots a second, %.3f ms a shot\n", name, n, s, n / s, 1000 * s / n }'
}

seconds=$(BestSeconds "$build/loftan-headless")
Report "$build" "$seconds"
if [ -n "$other" ]; then
  other_seconds=$(BestSeconds "$other/loftan-headless")
  Report "$other" "$other_seconds"
  awk -v a="$seconds" -v b="$other_seconds" \
    'BEGIN { printf "ratio: %.2f x the shots a second of the second build\n", b / a }'
fi
