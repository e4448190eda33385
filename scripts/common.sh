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

# The native build with every suite (unit, scenario, window, benchmarks): each option named on
# every configure, so a folder configured before with tests off cannot hide them.
configure_native() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DLOFTAN_TESTS=ON -DLOFTAN_BENCH=ON -DLOFTAN_SDL=ON \
    -DLOFTAN_GIF=ON -DLOFTAN_SANITIZE=OFF -DLOFTAN_FUZZ=OFF -DLOFTAN_WERROR="$werror" "$@" >/dev/null
}

# The release version, from project(VERSION) in CMakeLists.txt: the one place it is written.
project_version() {
  sed -n 's/^project(loftan VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt
}
