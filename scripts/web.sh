#!/usr/bin/env bash
# Builds Loftan's web page with emscripten: build-web/site/ (the page, its module, manual,
# manifest, icons and service worker) for any static web server, and build-web/loftan.html,
# one self-contained file that also works opened from disk. Installs what is missing first;
# the page's icons come from the native icon program (built in build-host) and its GIF
# encoder from the npm registry, pinned by src/platform/backends/web/page/package-lock.json.
#
#   scripts/web.sh                           build both
#   scripts/web.sh --serve [--host ADDRESS]  build, then serve build-web/site on ADDRESS
#                                            (default 127.0.0.1; LOFTAN_WEB_PORT, default
#                                            8080) until interrupted
set -euo pipefail
source "$(dirname "$0")/common.sh"

serve=false
host=127.0.0.1
case "$#:${1:-}:${2:-}" in
  0::) ;;
  1:--serve:) serve=true ;;
  3:--serve:--host) serve=true; host=$3 ;;
  *) usage "[--serve [--host ADDRESS]]" ;;
esac

scripts/deps.sh web

# The icon program draws with the graphics kernel natively (build-host).
build_host_tools

# The GIF encoder, and axe-core for the browser tests (never in the page), exactly as the lock
# file names them (npm ci checks their integrity hashes); done again only when the lock file
# changed.
npm_dir=build-web/npm
lock=src/platform/backends/web/page/package-lock.json
mkdir -p "$npm_dir"
if ! cmp -s "$lock" "$npm_dir/package-lock.json" || [ ! -f "$npm_dir/node_modules/omggif/omggif.js" ]; then
  cp src/platform/backends/web/page/package.json "$lock" "$npm_dir/"
  npm ci --prefix "$npm_dir" --ignore-scripts --no-audit --no-fund >/dev/null
fi

# Debian's emscripten finds its JavaScript parser (node-acorn) only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# Boost's headers come from the build machine, through a folder that holds only boost/
# (CMakeLists.txt makes it in build-web), so none of its C headers reach the wasm build.
emcmake cmake --preset web -DLOFTAN_WERROR="$werror" >/dev/null
cmake --build build-web -j"$jobs"
echo "web page: build-web/site/ and build-web/loftan.html"

if $serve; then
  port=${LOFTAN_WEB_PORT:-8080}
  echo "serving build-web/site (Ctrl+C stops); pupils open the address below:"
  exec $python scripts/web_serve.py --host "$host" build-web/site "$port"
fi
