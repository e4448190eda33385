#!/usr/bin/env bash
# Checks the layers by the includes of every source file under src/ (and the imports of the web
# page's scripts). Fails, naming the file and the include, on any include that runs up a layer,
# into another backend, into program code it may not use, or to a native library outside the
# files allowed one. Run from the top of a tree (test_scripts.sh runs it on planted copies).
set -euo pipefail
source "$(dirname "$0")/common.sh"
[ $# -eq 0 ] || usage ""

# The layers, lowest first, each with its folder (or file) under src/. A file includes only files
# of its own layer and of the layers above it in this table. The console sits below the kernel
# because the kernel ends the program through it ("BGI Error: ..." then the halt).
layers=(
  "base       base"                 # vocabulary of our own: includes nothing else of ours
  "interface  platform/backend.h"   # what a backend provides, called by the console and kernel
  "console    platform/console"
  "kernel     platform/kernel"
  "system     platform/system"
  "common     platform/common"
  "encoders   platform/encoders"
  "backends   platform/backends"    # each backend includes no other backend
  "runner     runner"
)
# Program code sits beside the layers with a rule of its own: it includes program folders and
# only these parts of the layers.
program_folders="main config screen entry util"
program_may_include="base platform/kernel platform/console platform/system/file.h"
# What a backend or the runner may include of the program: its entry point alone.
program_entry=main/loftan.h
# The one backend the runner runs the program on.
runner_backend=headless
# Native libraries (SDL, Win32, libpng, giflib, emscripten, POSIX, ...) are named only in the
# backends and, under these layers, in files for one system (*_posix.*, *_windows.*, *.rc).
native_split_layers="system encoders runner"
# Headers of the C++ standard library and of standard C, usable everywhere; Boost only in base.
standard_headers=" algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat
  charconv chrono cinttypes climits clocale cmath codecvt compare complex concepts
  condition_variable coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring
  ctime cuchar cwchar cwctype deque exception execution expected filesystem format forward_list
  fstream functional future initializer_list iomanip ios iosfwd iostream istream iterator latch
  limits list locale map memory memory_resource mutex new numbers numeric optional ostream queue
  random ranges ratio regex scoped_allocator semaphore set shared_mutex source_location span
  sstream stack stdexcept stop_token streambuf string string_view syncstream system_error thread
  tuple type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant
  vector version assert.h ctype.h errno.h fenv.h float.h inttypes.h limits.h locale.h math.h
  setjmp.h signal.h stdarg.h stddef.h stdint.h stdio.h stdlib.h string.h time.h uchar.h wchar.h
  wctype.h "
standard_headers=${standard_headers//$'\n'/ }  # each name between spaces, at line ends too

failures=0
fail() {
  echo "layer check: $*" >&2
  failures=$((failures + 1))
}

# layer_of PATH (relative to src/): sets layer, rank (its index in the table; -1 for program code,
# -2 for none) and room (the backend's name, for a backend).
layer_of() {
  local path=$1 i name folder
  layer="" rank=-2 room=""
  for ((i = 0; i < ${#layers[@]}; i++)); do
    read -r name folder <<<"${layers[$i]}"
    if [ "$path" = "$folder" ] || [[ $path == "$folder"/* ]]; then
      layer=$name rank=$i
      if [ "$name" = backends ]; then
        room=${path#"$folder"/}
        room=${room%%/*}
      fi
      return
    fi
  done
  for folder in $program_folders; do
    if [[ $path == "$folder"/* ]]; then
      layer=program rank=-1
      return
    fi
  done
}

# normalize PATH: $normalized is PATH with its "." and ".." parts resolved ("" when it climbs
# out of the top).
normalize() {
  local part
  local -a parts=() split
  IFS=/ read -ra split <<<"$1"
  for part in "${split[@]}"; do
    case "$part" in
      "" | .) ;;
      ..)
        if [ ${#parts[@]} -eq 0 ]; then
          normalized=""
          return
        fi
        unset 'parts[${#parts[@]}-1]'
        ;;
      *) parts+=("$part") ;;
    esac
  done
  local IFS=/
  normalized="${parts[*]}"
}

# may_include FILE TARGET: whether FILE's layer may include TARGET (both relative to src/); sets
# why when not.
may_include() {
  local file=$1 target=$2 from from_rank from_room allowed
  layer_of "$file"
  from=$layer from_rank=$rank from_room=$room
  layer_of "$target"
  why=""
  if [ "$from" = program ]; then
    [ "$layer" = program ] && return 0
    for allowed in $program_may_include; do
      if [ "$target" = "$allowed" ] || [[ $target == "$allowed"/* ]]; then return 0; fi
    done
    why="program code includes only program folders and ${program_may_include// /, }"
    return 1
  fi
  if [ "$layer" = program ]; then
    if [ "$target" = "$program_entry" ] && ((from_rank >= backends_rank)); then return 0; fi
    why="the $from layer includes no program code (backends and the runner: $program_entry alone)"
    return 1
  fi
  if ((rank > from_rank)); then
    why="$target is in the $layer layer, above $from"
    return 1
  fi
  if [ "$from" = backends ] && [ "$layer" = backends ] && [ "$room" != "$from_room" ]; then
    why="the $from_room backend includes no other backend"
    return 1
  fi
  if [ "$from" = runner ] && [ "$layer" = backends ] && [ "$room" != "$runner_backend" ]; then
    why="the runner includes no backend but $runner_backend"
    return 1
  fi
  return 0
}

# check_quoted FILE NAME: NAME is looked up as the compiler does, beside FILE first, then in src/.
# A bare name found in neither is a file the build makes when the CMakeLists.txt beside FILE
# names it (a backend's icon, the Windows version header).
check_quoted() {
  local file=$1 name=$2 dir target
  dir=${file%/*}
  normalize "$dir/$name"
  if [ -n "$normalized" ] && [ -f "src/$normalized" ]; then
    target=$normalized
  elif normalize "$name" && [ -n "$normalized" ] && [ -f "src/$normalized" ]; then
    target=$normalized
  else
    if [[ $name != */* ]] && [ -f "src/$dir/CMakeLists.txt" ] &&
      grep -qF "$name" "src/$dir/CMakeLists.txt"; then
      return
    fi
    fail "src/$file includes \"$name\", which is no file of src/ nor one its folder's build makes"
    return
  fi
  layer_of "$target"
  if [ "$rank" -eq -2 ]; then
    fail "src/$file includes \"$name\", which is in no layer (add its folder to the table)"
  elif ! may_include "$file" "$target"; then
    fail "src/$file includes \"$name\": $why"
  fi
}

# check_angle FILE HEADER: standard headers anywhere, Boost in base, native ones where allowed.
check_angle() {
  local file=$1 header=$2 base
  [[ $standard_headers == *" $header "* ]] && return
  layer_of "$file"
  if [[ $header == boost/* ]]; then
    [ "$layer" = base ] && return
    fail "src/$file includes <$header>: Boost is named only in base (base/extended.h)"
    return
  fi
  [ "$layer" = backends ] && return
  base=${file##*/}
  if [[ " $native_split_layers " == *" $layer "* ]] &&
    [[ $base == *_posix.* || $base == *_windows.* || $base == *.rc ]]; then
    return
  fi
  fail "src/$file includes <$header>: native headers only in the backends and in the" \
    "_posix / _windows files of ${native_split_layers// /, }"
}

# check_script FILE: a web script imports only scripts of its own backend, or a package by name.
check_script() {
  local file=$1 line name dir
  dir=${file%/*}
  while IFS= read -r line; do
    name=$(sed -E "s/.*(from|import|require\(|importScripts\()[[:space:]]*['\"]([^'\"]+)['\"].*/\2/" \
      <<<"$line")
    [[ $name == ./* || $name == ../* || $name == /* ]] || continue  # a package (npm) by name
    normalize "$dir/$name"
    layer_of "$normalized"
    if [ "$name" = "${name#/}" ] && [ "$layer" = backends ] && [ "$room" = "$file_room" ]; then
      continue
    fi
    fail "src/$file imports \"$name\": a backend's scripts import only its own files"
  done < <(grep -E "^[[:space:]]*import[[:space:]].*['\"]|^[[:space:]]*export[[:space:]].*from[[:space:]]*['\"]|(require|importScripts)\([[:space:]]*['\"]" \
    "src/$file" || true)
}

backends_rank=-1
for ((i = 0; i < ${#layers[@]}; i++)); do
  [[ ${layers[$i]} == backends* ]] && backends_rank=$i
done

files=0
while IFS= read -r path; do
  file=${path#src/}
  files=$((files + 1))
  layer_of "$file"
  if [ "$rank" -eq -2 ]; then
    fail "$path is in no layer (add its folder to the table in $0)"
    continue
  fi
  if [[ $file == *.js ]]; then
    file_room=$room
    check_script "$file"
    continue
  fi
  while IFS= read -r line; do
    case "$line" in
      *'"'*) name=${line#*\"}; check_quoted "$file" "${name%%\"*}" ;;
      *'<'*) name=${line#*<}; check_angle "$file" "${name%%>*}" ;;
    esac
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$path" || true)
done < <(find src -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.cxx' \
  -o -name '*.h' -o -name '*.hh' -o -name '*.hpp' -o -name '*.inc' -o -name '*.rc' \
  -o -name '*.js' \) -not -path '*/node_modules/*' | LC_ALL=C sort)

if [ "$files" -eq 0 ]; then
  echo "layer check: no source files under src/ (run from the top of the tree)" >&2
  exit 1
fi
if [ "$failures" -gt 0 ]; then
  echo "layer check: $failures include(s) cross a layer" >&2
  exit 1
fi
echo "layer check: every include of $files files stays within its layer"
