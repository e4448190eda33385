#!/usr/bin/env bash
# Builds Loftan's web page with emscripten: build-web/site/ (index.html, loftan.js, loftan.wasm)
# for any static web server, and build-web/loftan.html, one self-contained file that also
# works opened from disk. Installs what is missing first.
#
#   scripts/web.sh            build both
#   scripts/web.sh --serve    build, then serve build-web/site on 127.0.0.1 (LOFTAN_WEB_PORT,
#                             default 8080) until interrupted
set -euo pipefail
source "$(dirname "$0")/common.sh"

serve=false
case "$#:${1:-}" in
  0:) ;;
  1:--serve) serve=true ;;
  *) usage "[--serve]" ;;
esac

scripts/deps.sh web

# Debian's emscripten finds its JavaScript parser (node-acorn) only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# Boost's headers come from the build machine, through a folder that holds only boost/
# (CMakeLists.txt makes it in build-web), so none of its C headers reach the wasm build.
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=MinSizeRel -DLOFTAN_WERROR="$werror" >/dev/null
cmake --build build-web -j"$jobs"
echo "web page: build-web/site/ and build-web/loftan.html"

if $serve; then
  port=${LOFTAN_WEB_PORT:-8080}
  echo "serving build-web/site (Ctrl+C stops):"
  exec $python scripts/web_serve.py build-web/site "$port"
fi
