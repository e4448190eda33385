#!/usr/bin/env bash
# Installs what is missing, builds Loftan and runs its tests, stage by stage (--list names them).
# With no stage, every stage in order: the normal build and its suites, the layer and script
# checks, the web page in a real browser, the build with AddressSanitizer and
# UndefinedBehaviorSanitizer, the Debian package and its checks, the arm64 and armhf builds and
# packages under emulation, a bounded run of each fuzz target, the Windows build under Wine, and
# a release folder made of what was built (no second build).
#
#   scripts/test.sh [STAGE...]   the stages named, in the order given
#   scripts/test.sh --list       every stage, one a line, with what it does
#
# A stage run alone installs only what it needs and builds what it takes from another stage
# (web builds the native loftan-headless, arm64 and armhf the native package); release only
# collects, and names the stages to run first when something is missing.
set -euo pipefail
source "$(dirname "$0")/common.sh"

# name | what it does (for --list), in the order a whole run takes them.
stage_table='
native|the native build: unit, scenario, window and documentation suites
layers|the layer check over the includes (scripts/check_layers.sh)
scripts|the scripts checks (scripts/test_scripts.sh)
web|the web page, built and tested in a real browser against loftan-headless
sanitize|the native suites built with AddressSanitizer and UndefinedBehaviorSanitizer
package|the Debian package: lintian, validators, the launcher, the typed shot under Xvfb
arm64|the arm64 build: its suites under qemu, then its package against the native one
armhf|the armhf build: its suites under qemu, then its package against the native one
fuzz|each fuzz target for LOFTAN_FUZZ_SECONDS (default 60) seconds
windows|the Windows cross-build: its suites under Wine, the zip, the installer
release|a release folder collected from the builds above (build-release/<version>/) and checked
'
all_stages=()
while IFS='|' read -r name _; do
  [ -n "$name" ] && all_stages+=("$name")
done <<<"$stage_table"
# Stages a whole run leaves out: each runs only when named.
named_table='
wpe|the web page in WPE WebKit 2.38 (cog, headless): saving keeps the run (named only)
'
named_stages=()
while IFS='|' read -r name _; do
  [ -n "$name" ] && named_stages+=("$name")
done <<<"$named_table"

stage_usage() { usage "[--list | STAGE...]  (stages: ${all_stages[*]} ${named_stages[*]})"; }

# The stages run so far in this invocation: a later stage builds what it takes from an earlier
# one only when that one did not run.
ran=" "
ran() { [[ "$ran" == *" $1 "* ]]; }

# The native runner (the web page's and the ARM packages' reference pictures), alone.
need_native_headless() {
  ran native && return 0
  echo "-- the native loftan-headless (stage native builds it with its suites)"
  configure_native build
  cmake --build build -j"$jobs" --target loftan-headless
}
# The native package the ARM packages must match file for file.
need_native_package() {
  ran package && return 0
  echo "-- the native package (stage package builds and checks it)"
  scripts/package.sh
}

stage_native() {
  scripts/deps.sh native
  need_disk 1 build
  echo "== build and test"
  configure_native build
  cmake --build build -j"$jobs"
  ctest --test-dir build --output-on-failure --no-tests=error -j"$jobs"
}

stage_layers() {
  scripts/deps.sh layers
  echo "== layer check"
  scripts/check_layers.sh
}

stage_scripts() {
  scripts/deps.sh scripts
  need_disk 1
  echo "== scripts checks"
  scripts/test_scripts.sh
}

stage_web() {
  scripts/deps.sh web-test
  need_disk 1 build build-host build-web
  need_native_headless
  echo "== web page: build, then the real-browser tests"
  LOFTAN_JOBS=$jobs scripts/web.sh
  # Chromium runs every case; WebKitGTK and Firefox the core table.
  local engine
  for engine in chromium webkitgtk firefox; do
    echo "-- $engine"
    $python tests/web/browser_test.py --site build-web/site --single build-web/loftan.html \
      --headless build/loftan-headless --engine "$engine" --output "build-web/test-output/$engine"
  done
}

# WPE WebKit is an older engine (as older iPads carry) whose module start now and then faults
# (bench/web_wpe.py counts it): only the case of saving where nothing downloads runs here.
stage_wpe() {
  scripts/deps.sh wpe-test
  need_disk 1 build build-host build-web
  need_native_headless
  echo "== web page in WPE WebKit (cog)"
  LOFTAN_JOBS=$jobs scripts/web.sh
  $python tests/web/browser_test.py --site build-web/site --single build-web/loftan.html \
    --headless build/loftan-headless --engine wpe --output build-web/test-output/wpe \
    Saving.test_saving_for_real_keeps_the_run_and_shows_the_file_only_where_none_downloads
}

stage_sanitize() {
  scripts/deps.sh sanitize
  need_disk 1 build-sanitize
  echo "== build and test with sanitizers"
  configure sanitize
  cmake --build build-sanitize -j"$jobs"
  ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j"$jobs"
}

stage_package() {
  scripts/deps.sh package-test
  need_disk 1 build-host build-package
  echo "== Debian package: build, lintian, validators, the launcher"
  scripts/package.sh
  tests/package/check_package.sh build-package/loftan_*_"$(dpkg --print-architecture)".deb
}

# Each ARM build is made once, as its package is, with the tests: the whole suite (window
# included) under qemu, then the package's checks with the packaged programs under qemu.
arm_stage() {
  local arch=$1
  if [ "$(dpkg --print-architecture)" != amd64 ]; then
    echo "== $arch: skipped (the ARM builds are cross-built and emulated on x86-64 only)"
    return 0
  fi
  scripts/deps.sh "$arch-test"
  need_disk 1 "build-package-$arch" build build-host build-package
  need_native_headless
  need_native_package
  echo "== $arch: build and package, tests under qemu, the package's checks"
  LOFTAN_JOBS=$jobs scripts/package.sh --arch "$arch" -DLOFTAN_TESTS=ON
  ctest --test-dir "build-package-$arch" --output-on-failure --no-tests=error -j"$jobs"
  tests/package/check_package.sh --headless build/loftan-headless \
    --same-files-as build-package/loftan_*_amd64.deb build-package-"$arch"/loftan_*_"$arch".deb
}
stage_arm64() { arm_stage arm64; }
stage_armhf() { arm_stage armhf; }

stage_fuzz() {
  local fuzz_seconds=${LOFTAN_FUZZ_SECONDS:-60} target name corpus seeds
  scripts/deps.sh fuzz
  need_disk 1 build-fuzz
  echo "== fuzz (${fuzz_seconds} s each)"
  configure fuzz
  cmake --build build-fuzz -j"$jobs"
  for target in build-fuzz/fuzz/*_fuzz; do
    name=$(basename "$target")
    corpus=$(mktemp -d)
    seeds=fuzz/corpus/${name%_fuzz}
    [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
    echo "-- $name"
    "$target" -max_total_time="$fuzz_seconds" -timeout=10 -print_final_stats=1 "$corpus" 2>&1 | tail -n 12
    rm -rf "$corpus"
  done
}

stage_windows() {
  scripts/deps.sh windows-test
  need_disk 2 build-host build-windows
  echo "== Windows: cross-build, tests under Wine, package"
  scripts/windows.sh --test
}

# Collects only: building here again would hide a stage's failure behind a fresh build.
stage_release() {
  local version missing=() file
  scripts/deps.sh release-check
  need_disk 1 build-release
  version=$(project_version)
  for file in "build-package/loftan_${version}_amd64.deb:package" \
    "build-package/loftan_${version}_arm64.deb:arm64" "build-package/loftan_${version}_armhf.deb:armhf" \
    "build-windows/loftan-${version}-win64.msi:windows" "build-web/loftan.html:web"; do
    [ -s "${file%:*}" ] || missing+=("${file##*:}")
  done
  if [ ${#missing[@]} -ne 0 ]; then
    echo "$0: the release stage collects what other stages built; run first:" \
      "scripts/test.sh ${missing[*]}" >&2
    exit 1
  fi
  echo "== release: the artifacts built above, collected into build-release/ and checked"
  scripts/release.sh --from-builds
  tests/release/check_release_test.sh "build-release/$(release_name)"
}

if [ "${1:-}" = --list ]; then
  [ $# -eq 1 ] || stage_usage
  while IFS='|' read -r name what; do
    [ -n "$name" ] && printf '%-9s %s\n' "$name" "$what"
  done <<<"$stage_table$named_table"
  exit 0
fi
stages=("$@")
for stage in "${stages[@]}"; do
  [[ " ${all_stages[*]} ${named_stages[*]} " == *" $stage "* ]] || stage_usage
done
if [ ${#stages[@]} -eq 0 ]; then
  stages=("${all_stages[@]}")
  # Everything at once: one install and one look at the disk for the whole run.
  scripts/deps.sh test
  need_disk 5 build build-host build-sanitize build-web build-package build-package-arm64 \
    build-package-armhf build-fuzz build-windows build-release
fi
for stage in "${stages[@]}"; do
  "stage_$stage"
  ran+="$stage "
done
if [ $# -eq 0 ]; then
  echo "all tests passed"
else
  echo "passed: ${stages[*]}"
fi
