#!/usr/bin/env bash
# Builds Loftan's web page with emscripten: build-web/site/ (index.html, loftan.js, loftan.wasm)
# for any static web server, and build-web/loftan.html, one self-contained file that also
# works opened from disk. Installs what is missing first.
#
#   scripts/web.sh            build both
#   scripts/web.sh --serve    build, then serve build-web/site on 127.0.0.1 (LOFTAN_WEB_PORT,
#                             default 8080) until interrupted
set -euo pipefail
cd "$(dirname "$0")/.."

serve=false
case "${1:-}" in
  "") ;;
  --serve) serve=true ;;
  *) echo "usage: $0 [--serve]" >&2; exit 2 ;;
esac

scripts/deps.sh web

jobs=${LOFTAN_JOBS:-$(nproc)}
werror=OFF
[ -n "${CI:-}" ] && werror=ON
# Debian's emscripten finds its JavaScript parser (node-acorn) only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# The wasm build must see Boost's headers but none of the host's C headers beside them in
# /usr/include, so it gets a folder that holds only boost/.
boost_headers=$(dirname "$(find /usr/include -maxdepth 3 -path '*/boost/version.hpp' -print -quit)")
[ -d "$boost_headers" ] || { echo "web.sh: Boost headers not found" >&2; exit 1; }
mkdir -p build-web/boost-include
ln -sfn "$boost_headers" build-web/boost-include/boost

emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=MinSizeRel -DLOFTAN_WERROR="$werror" \
  -DLOFTAN_BOOST_INCLUDE_DIR="$PWD/build-web/boost-include" >/dev/null
cmake --build build-web -j"$jobs"
echo "web page: build-web/site/ and build-web/loftan.html"

if $serve; then
  port=${LOFTAN_WEB_PORT:-8080}
  echo "serving build-web/site (Ctrl+C stops):"
  exec python3 scripts/web_serve.py build-web/site "$port"
fi
