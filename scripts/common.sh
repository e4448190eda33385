# Sourced by every script in scripts/: one job count, one -Werror rule, one Python, one way to
# refuse an unknown argument. Not a command of its own.
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# LOFTAN_JOBS: parallel build and test jobs (default: every core).
jobs=${LOFTAN_JOBS:-$(nproc)}
# Warnings fail the build under CI, where nobody reads them; a local build only shows them.
werror=OFF
[ -n "${CI:-}" ] && werror=ON
# The system Python, whose Debian modules (selenium, PIL, markdown) the scripts and tests use.
python=/usr/bin/python3

# usage TEXT: the script's usage line on standard error, status 2.
usage() {
  echo "usage: $0 $*" >&2
  exit 2
}

# configure PRESET [-DNAME=VALUE...]: the build folder CMakePresets.json names PRESET, with
# this run's -Werror rule and the options given on top. A preset names every option its
# artifacts depend on, so a folder configured before by hand or by an older script cannot keep
# other cached values.
configure() {
  local preset=$1
  shift
  cmake --preset "$preset" -DLOFTAN_WERROR="$werror" "$@" >/dev/null
}

# The native build with every suite (unit, scenario, window, benchmarks), in DIR.
configure_native() {
  local dir=$1
  shift
  configure native -B "$dir" "$@"
}

# The tools other builds run on this machine, built once in build-host for all of them: the
# icon program (the page's, the packages' and the Windows icons) and the native runner (the
# Windows tests' reference).
build_host_tools() {
  configure host
  cmake --build build-host -j"$jobs" --target loftan-icon loftan-headless >/dev/null
}

# The release version, from project(VERSION) in CMakeLists.txt: the one place it is written.
project_version() {
  sed -n 's/^project(loftan VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt
}

# release_name [--try]: the release folder's name for this tree: its version, or for a try (a
# tree with uncommitted changes, or --try) <version>-dirty-<commit>, which never passes for the
# release of that version.
release_name() {
  if [ "${1:-}" = --try ] || [ -n "$(git status --porcelain)" ]; then
    echo "$(project_version)-dirty-$(git rev-parse --short HEAD)"
  else
    project_version
  fi
}

# need_disk GIB FOLDER...: stops, saying what to do, when the disk holding the project has less
# than GIB GiB free, the named folders counted as free (a run rebuilds in them). A full disk
# otherwise shows up minutes later as some tool's puzzling failure (Wine's most of all).
need_disk() {
  local need=$1 free mount reuse=0
  shift
  read -r free mount < <(df -Pk . | awk 'NR == 2 { print $4, $6 }')
  if [ $# -gt 0 ]; then
    # A fresh tree has none of them yet.
    reuse=$({ du -sk "$@" 2>/dev/null || true; } | awk '{ kib += $1 } END { print kib + 0 }')
  fi
  if [ $((free + reuse)) -lt $((need * 1024 * 1024)) ]; then
    echo "$0: needs about $need GiB of free disk space in $mount;" \
      "$((free / 1024)) MiB is free. Free some space (old build folders, /tmp) and run it again." >&2
    exit 1
  fi
}
