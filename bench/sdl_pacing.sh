#!/usr/bin/env bash
# Pacing of the real window under Xvfb: a flight at 1000 m/s and 45 degrees, sound off, keys
# typed ahead. Reports the flight's wall time against the ideal (steps x 25 ms) as a ratio, and
# the program's CPU time during the flight and while a prompt blinks, as shares of one core,
# and the time from its start to its first picture on the screen. Frame times come from
# bench/present_clock.c, preloaded into loftan.
#
#   bench/sdl_pacing.sh [BUILD_DIR]      (default: build; needs loftan and loftan-headless)
#
# LOFTAN_BENCH_SCREEN (default 640x480, the picture 1:1; e.g. 1920x1080 to include scaling),
# LOFTAN_BENCH_BLINK_SECONDS (default 10), LOFTAN_BENCH_KEEP=FILE keeps the frame log,
# LOFTAN_BENCH_WM (default none; e.g. openbox: a window manager on the display first),
# LOFTAN_BENCH_SOUND (default N: the loftan.ini sound setting).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
loftan=$build/loftan
headless=$build/loftan-headless
blink_seconds=${LOFTAN_BENCH_BLINK_SECONDS:-10}
screen=${LOFTAN_BENCH_SCREEN:-640x480}
wm=${LOFTAN_BENCH_WM:-}
sound=${LOFTAN_BENCH_SOUND:-N}
step_ms=25  # the flight's pause per step; the cursor blinks at 123 ms

# The X screen, the window and the keys: the tests' own driver.
support() { /usr/bin/python3 "$here/../tests/support/loftan_support.py" "$@"; }
for tool in Xvfb xdotool import cc $wm ${wm:+xprop}; do
  command -v "$tool" >/dev/null || { echo "sdl_pacing: $tool is not installed" >&2; exit 2; }
done
for exe in "$loftan" "$headless"; do
  [ -x "$exe" ] || { echo "sdl_pacing: $exe not built" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid=
wm_pid=
loftan_pid=
cleanup() {
  [ -n "$loftan_pid" ] && kill "$loftan_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true  # not our child: no wait
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
if [ -n "${LOFTAN_BENCH_KEEP:-}" ]; then
  trap 'cp "$work/presents" "$LOFTAN_BENCH_KEEP"; cleanup' EXIT
fi

cc -O2 -shared -fPIC -o "$work/present_clock.so" "$here/present_clock.c"
cc -O2 -o "$work/stamp_exec" "$here/stamp_exec.c"
printf 'CURSOR = H\r\nSOUND = %s\r\n' "$sound" >"$work/loftan.ini"

# The number of steps, from the headless runner's trace of the same keys.
steps=$(cd "$work" && "$headless" --type '1000\r45\r' --trace - | grep -c " delay $step_ms\$")

# An X server of our own, on a display number it picks itself.
read -r display xvfb_pid < <(support xvfb "$screen") || true
[ -n "${xvfb_pid:-}" ] || { echo "sdl_pacing: Xvfb did not start" >&2; exit 1; }
export DISPLAY=$display

if [ -n "$wm" ]; then
  "$wm" >/dev/null 2>&1 &
  wm_pid=$!
  # Running once it has announced itself on the root window.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  sleep 0.5  # and done with its own start-up
fi

(cd "$work" && LD_PRELOAD="$work/present_clock.so" LOFTAN_PRESENT_LOG="$work/presents" \
  exec "$work/stamp_exec" "$loftan") &
loftan_pid=$!
window=$(support window "$DISPLAY" --while "$loftan_pid" --limit 30) ||
  { echo "sdl_pacing: no window appeared" >&2; exit 1; }
support keys "$DISPLAY" "$window"  # focused, nothing typed yet

sleep 1  # start-up settles
blink_from=$(wc -l <"$work/presents")
sleep "$blink_seconds"
blink_to=$(wc -l <"$work/presents")

support keys "$DISPLAY" "$window" 1 0 0 0 Return 4 5 Return
# Wait for the flight to end: the presents slow down to the cursor's blinking again.
sleep $(( (steps * step_ms) / 1000 + 3 ))
support keys "$DISPLAY" "$window" Escape
wait "$loftan_pid" || true
loftan_pid=

# The flight sends one frame a step, at the start of the step's pause (none while the ball is
# above the screen), so the frame of step k comes k - 1 steps after the flight began. Its first
# frame brings the cleared work area, but it and the next may wait for the display's rate
# behind the echo of the typed angle; the first frame a whole step after the one before is on
# time. The next prompt's box comes right after the last pause, followed by its cursor's
# one-row frames, blinking every 123 ms. From the on-time frame to the box is the flight but
# its first few steps. Rows are counted in picture rows (480 high), from the window rows sent.
first_picture=$(cat "$work/presents.first" 2>/dev/null || echo "none")
echo "screen $screen, window manager ${wm:-none}, sound $sound: first picture ${first_picture} ms after start (goal <= 60 ms with a window manager)"
awk -v screen="$screen" -v steps="$steps" -v step_ms="$step_ms" -v blink_from="$blink_from" \
    -v blink_to="$blink_to" '
  BEGIN { split(screen, size, "x"); shown_h = size[2]; if (size[1] * 3 < size[2] * 4) shown_h = size[1] * 3 / 4 }
  { wall[NR] = $1; cpu[NR] = $2; rows[NR] = $3 * 480 / shown_h }
  function Blink(i,  gap_ms) { gap_ms = (wall[i] - wall[i - 1]) / 1e6; return gap_ms > 115 && gap_ms < 131 }
  END {
    if (blink_to - blink_from < 2) { print "sdl_pacing: too few presents while blinking"; exit 1 }
    b1 = blink_from + 1; b2 = blink_to
    blink_cpu = (cpu[b2] - cpu[b1]) / (wall[b2] - wall[b1])
    first = 0; last = 0
    for (i = b2 + 1; i <= NR && first == 0; i++) if (rows[i] >= 200) first = i
    if (first == 0) { print "sdl_pacing: no flight seen"; exit 1 }
    for (i = first + 3; i <= NR && last == 0; i++) {
      if (Blink(i) && Blink(i - 1) && Blink(i - 2)) {
        last = i - 3
        while (last > first && rows[last] <= 2) last--
      }
    }
    if (last <= first) { print "sdl_pacing: no prompt after the flight"; exit 1 }
    frames = last - first
    on_time = first + 1
    while (on_time < last && (wall[on_time] - wall[on_time - 1]) / 1e6 < 0.8 * step_ms) on_time++
    timed = steps - (on_time - first)
    period_ms = (wall[last] - wall[on_time]) / 1e6 / timed
    flight_s = period_ms * steps / 1000
    ideal_s = steps * step_ms / 1000
    flight_cpu = (cpu[last] - cpu[first]) / (wall[last] - wall[first])
    printf "screen %s; flight: %d steps, %d frames, the last %d steps timed: %.4f ms per step\n",
           screen, steps, frames, timed, period_ms
    printf "flight wall time: %.4f s against the ideal %.4f s: ratio %.4f (goal <= 1.01)\n",
           flight_s, ideal_s, flight_s / ideal_s
    printf "CPU during the flight: %.2f %% of one core (goal < 2 %%)\n", 100 * flight_cpu
    printf "CPU while a prompt blinks: %.2f %% of one core over %.1f s (goal < 0.15 %%)\n",
           100 * blink_cpu, (wall[b2] - wall[b1]) / 1e9
  }' "$work/presents"
