#!/usr/bin/env bash
# Checks the layers by their includes: program code (main, config, screen, entry, util) uses only
# the graphics kernel, the console module and the file layer of the platform; the platform layer
# above the backends includes no backend; no backend includes another backend's files.
set -euo pipefail
source "$(dirname "$0")/common.sh"
[ $# -eq 0 ] || usage ""

failures=0
# check_includes FILE ALLOWED_REGEX: every quoted include of FILE must match ALLOWED_REGEX.
check_includes() {
  local file=$1 allowed=$2 line header
  while IFS= read -r line; do
    header=${line#*\"}
    header=${header%%\"*}
    if ! [[ $header =~ $allowed ]]; then
      echo "layer check: $file includes \"$header\"" >&2
      failures=$((failures + 1))
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
}

program='^(base|main|config|screen|entry|util)/'
platform_for_program='^platform/(kernel/|console/|system/file\.h$)'
for file in $(find src/main src/config src/screen src/entry src/util -name '*.h' -o -name '*.cpp'); do
  check_includes "$file" "$program|$platform_for_program"
done

for file in $(find src/platform/kernel src/platform/console src/platform/system src/platform/common \
                -name '*.h' -o -name '*.cpp') src/platform/backend.h; do
  check_includes "$file" '^(base/|util/|platform/(kernel|console|system|common)/|platform/backend\.h$)'
done

for dir in src/platform/backends/*/; do
  name=$(basename "$dir")
  for file in $(find "$dir" -name '*.h' -o -name '*.cpp'); do
    # A bare *.inc is a file the backend's own build generates (the window's icon).
    check_includes "$file" "^(base/|main/|util/|platform/(kernel|console|system|common|encoders)/|platform/backend\.h$|platform/backends/$name/|[a-z_]+\.inc$)"
  done
done

# The encoders sit above the shared platform layer and below the backends.
for file in $(find src/platform/encoders -name '*.h' -o -name '*.cpp'); do
  check_includes "$file" '^(base/|util/|platform/(kernel|console|system|common|encoders)/)'
done

# The runner sits above everything: only the headless backend of the backends.
for file in $(find src/runner -name '*.h' -o -name '*.cpp'); do
  check_includes "$file" '^(main/loftan\.h$|base/|util/|platform/(kernel|console|system|common|encoders)/|platform/backend\.h$|platform/backends/headless/|runner/)'
done

if [ "$failures" -gt 0 ]; then
  echo "layer check: $failures include(s) cross a layer" >&2
  exit 1
fi
echo "layer check: every include stays within its layer"
