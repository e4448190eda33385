#!/usr/bin/env bash
# Checks the Debian package the way a user's system meets it: lintian, the desktop entry and
# AppStream validators, the installed files where the entry points, and the installed launcher
# run in a scratch root: first under Xvfb with fresh settings, then with broken settings and
# stand-in dialog programs that record what they are asked to show. Under Xvfb a typed shot
# must show the picture a native loftan-headless draws for the same keys, pixel for pixel. A
# package of another architecture (arm64, armhf) runs its programs under qemu.
#
# usage: tests/package/check_package.sh [--headless NATIVE_LOFTAN_HEADLESS]
#          [--same-files-as OTHER.deb] build-package/loftan_<version>_<arch>.deb
# --headless: the build machine's runner, for the reference picture (default: the package's own,
#   when the package is of the build machine's architecture).
# --same-files-as: a package of another architecture that must hold exactly the same files.
set -euo pipefail

usage_line="usage: $0 [--headless NATIVE_LOFTAN_HEADLESS] [--same-files-as OTHER.deb] PACKAGE.deb"
headless=
same_as=
while [ $# -gt 1 ]; do
  case "$1" in
    --headless) headless=$(readlink -f -- "$2") ;;
    --same-files-as) same_as=$(readlink -f -- "$2") ;;
    *) echo "$usage_line" >&2; exit 2 ;;
  esac
  shift 2
done
[ $# -eq 1 ] || { echo "$usage_line" >&2; exit 2; }
deb=$(readlink -f -- "$1")
source_dir=$(readlink -f -- "$(dirname -- "$0")/../..")
deb_arch=$(dpkg-deb -f "$deb" Architecture)
native_arch=$(dpkg --print-architecture)
if [ -z "$headless" ] && [ "$deb_arch" != "$native_arch" ]; then
  echo "$0: the $deb_arch package's reference picture needs --headless NATIVE_LOFTAN_HEADLESS" >&2
  echo "$usage_line" >&2
  exit 2
fi
build=$(dirname -- "$deb")
scratch=$build/package-check
readonly window_title='^Loftan v1\.0$'
readonly limit_s=30  # generous: only bounds a failure; every wait stops as soon as it can
readonly icon_sizes=(16 24 32 48 64 128 256)

source "$source_dir/tests/support/checks.sh"
# The X screen, the keys, the captures and the qemu rule: the Python tests' own driver.
support() { /usr/bin/python3 "$source_dir/tests/support/loftan_support.py" "$@"; }

xvfb_pid=
cleanup() {
  [ -n "${launcher_pid:-}" ] && kill -KILL -- "-$launcher_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null || true
}
trap cleanup EXIT

rm -rf "$scratch"
mkdir -p "$scratch"
root=$scratch/root

echo "== lintian"
# Errors and warnings fail; the info tags that remain are listed for the record.
check "lintian reports no errors or warnings" lintian --fail-on error,warning --display-info "$deb"

echo "== installed files"
dpkg -x "$deb" "$root"
desktop_files=("$root"/usr/share/applications/*.desktop)
metainfo_files=("$root"/usr/share/metainfo/*.metainfo.xml)
check "one desktop entry and one AppStream file" \
  test ${#desktop_files[@]} -eq 1 -a -f "${desktop_files[0]}" -a ${#metainfo_files[@]} -eq 1 \
  -a -f "${metainfo_files[0]}"
desktop=${desktop_files[0]}
metainfo=${metainfo_files[0]}
check "desktop-file-validate" desktop-file-validate "$desktop"
# Its hints too: two main categories put the entry in two menus.
check "desktop-file-validate gives no hints" test -z "$(desktop-file-validate "$desktop" 2>&1)"
check "appstreamcli validate" appstreamcli validate --no-net "$metainfo"
check "appstreamcli validate-tree" appstreamcli validate-tree --no-net "$root"
# Addresses point somewhere real or are left out: no placeholder domain anywhere in the package.
placeholders() { { dpkg-deb -f "$deb"; zcat -f "$root"/usr/share/doc/loftan/*; cat "$metainfo" \
  "$desktop"; } | grep -c 'example\.org' || true; }
check "no placeholder address (example.org) in the package (got $(placeholders))" \
  test "$(placeholders)" -eq 0

entry() { sed -n "s/^$1=//p" "$desktop" | head -n 1; }
exec_program=$(entry Exec | cut -d' ' -f1)
check "Exec ($exec_program) is an installed program" test -x "$root/usr/bin/$exec_program"
check "TryExec is the same program" test "$(entry TryExec)" = "$exec_program"
main_categories='AudioVideo Audio Video Development Education Game Graphics Network Office Science
Settings System Utility'
# shellcheck disable=SC2086  # one word a line
mains=$(entry Categories | tr ';' '\n' | grep -xF "$(printf '%s\n' $main_categories)" || true)
check "one main category, Education (got: ${mains//$'\n'/ })" test "$mains" = Education
icon=$(entry Icon)
for size in "${icon_sizes[@]}"; do
  file=$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
  check "icon $icon at ${size}x${size}" \
    test -f "$file" -a "$(identify -format '%wx%h' "$file" 2>/dev/null)" = "${size}x${size}"
done
id=$(basename "$metainfo" .metainfo.xml)
check "AppStream id $id launches the desktop entry" \
  grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "$metainfo"
check "AppStream id names the desktop entry" test "$(basename "$desktop" .desktop)" = "$id"
for program in "$root"/usr/bin/*; do
  name=$(basename "$program")
  check "manual page for $name" test -e "$root/usr/share/man/man6/$name.6.gz"
done
check "the manual as HTML, declared UTF-8" \
  grep -q '<meta charset="utf-8">' "$root/usr/share/doc/loftan/manual.html"
check "the launcher's sample settings are the sample" \
  cmp -s "$source_dir/loftan.ini" "$root/usr/share/loftan/loftan.ini"
# The picture the AppStream data shows is the one the README shows.
screenshot=$build/packaging/screenshot.png
check "the AppStream screenshot is docs/screenshot.png" \
  test "$(compare -metric AE "$screenshot" "$source_dir/docs/screenshot.png" null: 2>&1)" = 0
if [ -n "$same_as" ]; then
  files() { dpkg-deb -c "$1" | awk '{ print $1, $6 }' | sort; }
  check "the same files as $(basename "$same_as")" \
    diff -u <(files "$same_as") <(files "$deb")
fi

# ---- another architecture's programs under qemu ---------------------------------------------
# Unless the kernel already hands them to qemu (binfmt_misc), the packaged loftan is moved aside
# and a stand-in of the same name runs it under qemu, by the tests' one rule for that.
if [ "$deb_arch" != "$native_arch" ]; then
  if support binfmt "$deb_arch"; then
    echo "($deb_arch programs run through the kernel's binfmt_misc entry)"
  else
    qemu_words=$(support qemu "$deb_arch") || exit 1
    mapfile -t qemu_words <<<"$qemu_words"
    mkdir -p "$scratch/emulated"
    mv "$root/usr/bin/loftan" "$scratch/emulated/loftan"
    { printf '#!/bin/bash\nexec'; printf ' %q' "${qemu_words[@]}" "$scratch/emulated/loftan"
      printf ' "$@"\n'; } >"$root/usr/bin/loftan"
    chmod +x "$root/usr/bin/loftan"
    echo "($deb_arch programs run under ${qemu_words[*]})"
  fi
fi

# ---- the launcher ----------------------------------------------------------------------------
launcher=$root/usr/bin/loftan-launch
sample=$root/usr/share/loftan/loftan.ini

# A case folder with a home, a bin folder for stand-in programs put first on PATH, and a
# stand-in dialog program (for LOFTAN_DIALOG) that records its title and text.
new_case() {
  local dir=$scratch/cases/$1
  mkdir -p "$dir/home" "$dir/bin"
  cat >"$dir/record-dialog" <<EOF
#!/bin/sh
printf '%s' "\$1" >"$dir/dialog.title"
printf '%s' "\$2" >"$dir/dialog.text"
EOF
  chmod +x "$dir/record-dialog"
  echo "$dir"
}
# stand_in DIR NAME STATUS [COMPLAINT]: a program NAME in DIR/bin that records its arguments
# and standard input, writes COMPLAINT on standard error and ends with STATUS.
stand_in() {
  cat >"$1/bin/$2" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >"$1/$2.args"
cat >"$1/$2.input"
printf '%s\n' "${4:-}" >&2
exit $3
EOF
  chmod +x "$1/bin/$2"
}
# launch DIR VAR=VALUE...: runs the installed launcher with only these variables (and PATH),
# no terminal, its output streams to DIR; sets $status. A launcher that hangs (a window waiting
# for keys where none should open) is ended, with all it started, as status 124.
launch() {
  local dir=$1
  shift
  status=0
  timeout -k 5 "$limit_s" env -i PATH="$dir/bin:/usr/bin:/bin" "$@" "$launcher" </dev/null \
    >"$dir/out" 2>"$dir/err" || status=$?
}

echo "== launcher under Xvfb"
# The picture's own size: full screen then shows it 1:1, to compare pixel for pixel.
read -r display xvfb_pid < <(support xvfb 640x480) || true
[ -n "${xvfb_pid:-}" ] || { echo "$0: no X screen for the launcher's checks" >&2; exit 1; }

# start_window DIR VAR=VALUE...: starts the launcher on the display in a process group of its
# own (so a test can interrupt it like a terminal would, and nothing outlives the checks), then
# waits for its window; sets $launcher_pid and $window (empty if none appeared).
launcher_pid=
start_window() {
  local dir=$1
  shift
  # A terminal starts a program with the interrupt and QUIT at their defaults; bash's background
  # job would have them ignored.
  setsid env --default-signal=INT,QUIT -i PATH=/usr/bin:/bin DISPLAY="$display" SDL_AUDIODRIVER=dummy \
    "$@" "$launcher" \
    </dev/null >"$dir/out" 2>"$dir/err" &
  launcher_pid=$!
  window=$(support window "$display" --while "$launcher_pid" --limit "$limit_s" \
    --title "$window_title") || window=
}
# Waits for the launcher to end; sets $status (124 if it had to be killed).
finish_window() {
  for _ in $(seq $((limit_s * 10))); do
    kill -0 "$launcher_pid" 2>/dev/null || break
    sleep 0.1
  done
  status=0
  if kill -0 "$launcher_pid" 2>/dev/null; then
    kill -KILL -- "-$launcher_pid" 2>/dev/null || true
    wait "$launcher_pid" || true
    status=124
  else
    wait "$launcher_pid" || status=$?
  fi
  launcher_pid=
}

dir=$(new_case fresh)
config=$dir/config/nested  # not there yet, nor its parent
start_window "$dir" HOME="$dir/home" XDG_CONFIG_HOME="$config" LOFTAN_DIALOG="$dir/record-dialog"
check "fresh settings: the window appears" test -n "$window"
check "fresh settings: the settings folder is made" test -d "$config/loftan"
check "fresh settings: the sample settings are put in it" \
  cmp -s "$sample" "$config/loftan/loftan.ini"
check "fresh settings: the file is writable (loftan refuses a read-only one)" \
  test -w "$config/loftan/loftan.ini"
# A typed shot, then what loftan-headless shows after the same keys (with the same settings):
# the screen is captured until it matches, as the cursor blinks and qemu may be slow.
shown=false
if [ -n "$window" ]; then
  mkdir -p "$dir/reference"
  cp "$sample" "$dir/reference/loftan.ini"
  [ -n "$headless" ] || headless=$root/usr/bin/loftan-headless
  if (cd "$dir/reference" && "$headless" --type '50\r45\r' --screenshot shot.png); then
    support keys "$display" "$window" 5 0 Return 4 5 Return || true
    support shows "$display" "$dir/reference/shot.png" "$dir/capture.png" --limit "$limit_s" &&
      shown=true
  fi
fi
check "fresh settings: a typed shot shows the headless picture (last capture: $dir/capture.png)" \
  "$shown"
[ -n "$window" ] && { support keys "$display" "$window" Escape || true; }
finish_window
check "fresh settings: Escape ends it with status 1 (got $status)" test "$status" -eq 1
check "fresh settings: no dialog after Escape" test ! -e "$dir/dialog.text"

# An interrupt from the terminal reaches the whole group; Loftan answers it, not the launcher.
dir=$(new_case interrupt)
start_window "$dir" HOME="$dir/home" LOFTAN_DIALOG="$dir/record-dialog"
check "interrupt: the window appears" test -n "$window"
[ -n "$window" ] && kill -INT -- "-$launcher_pid"
finish_window
check "interrupt: Loftan's ^C and status 255 (got $status)" \
  test "$status" -eq 255 -a "$(cat "$dir/err")" = "^C"
check "interrupt: no dialog" test ! -e "$dir/dialog.text"

# A signal sent to the launcher alone (a session's end, a task manager) reaches Loftan, and the
# launcher ends with Loftan's status, with no dialog, nothing left running and its temporary
# folder gone. A signal this check was started with ignored (nohup ignores HUP) is ignored by the
# launcher and Loftan too, as it should be: that row is skipped, not failed. INT and QUIT are
# given their defaults by start_window, as a terminal gives them.
group_gone() { ! kill -0 -- "-$1" 2>/dev/null; }
# env_lacks PID NAME: the process runs and NAME is not in its environment.
env_lacks() { [ -r "/proc/$1/environ" ] && ! tr '\0' '\n' <"/proc/$1/environ" | grep -q "^$2="; }
# ignored_here SIGNAL: this shell was started with SIGNAL ignored (so is everything it starts).
ignored_here() {
  local mask number
  mask=$(sed -n 's/^SigIgn:[[:space:]]*//p' "/proc/$$/status")
  number=$(kill -l "$1")
  (((0x$mask >> (number - 1)) & 1))
}
# signal | status | console
signal_cases='
TERM|143|
HUP|129|
INT|255|^C
QUIT|131|
USR1|138|
USR2|140|
PIPE|141|
ALRM|142|
'
while IFS='|' read -r signal want_status want_console; do
  [ -n "$signal" ] || continue
  if [ "$signal" != INT ] && [ "$signal" != QUIT ] && ignored_here "$signal"; then
    echo "skipped: $signal ignored by the caller"
    continue
  fi
  dir=$(new_case "signal-$signal")
  mkdir -p "$dir/tmp"
  start_window "$dir" HOME="$dir/home" LOFTAN_DIALOG="$dir/record-dialog" TMPDIR="$dir/tmp"
  check "signal $signal: the window appears" test -n "$window"
  group=$launcher_pid
  [ -n "$window" ] && kill "-$signal" "$launcher_pid"
  finish_window
  check "signal $signal: status $want_status (got $status)" test "$status" -eq "$want_status"
  check "signal $signal: Loftan ended too" group_gone "$group"
  kill -KILL -- "-$group" 2>/dev/null || true
  # Under qemu-user the emulator itself reports a signal that ends the program it runs
  # ("qemu: uncaught target signal 3 (Quit) - core dumped"): that line is not Loftan's.
  check "signal $signal: the console" \
    test "$(grep -v '^qemu: uncaught target signal' "$dir/err" || true)" = "$want_console"
  check "signal $signal: no dialog" test ! -e "$dir/dialog.text"
  check "signal $signal: the temporary folder is removed" test -z "$(ls -A "$dir/tmp")"
done <<<"$signal_cases"

# A relative XDG_CONFIG_HOME is ignored for Loftan's libraries too: they must not take the
# settings folder, where Loftan runs, for their own.
dir=$(new_case relative-config-child)
start_window "$dir" HOME="$dir/home" XDG_CONFIG_HOME=relative/config
check "relative XDG_CONFIG_HOME: the window appears" test -n "$window"
# Under the qemu stand-in the process is the emulator running the packaged program (whose
# environment it passes on unchanged).
program_pid=$({ pgrep -g "$launcher_pid" -x loftan || pgrep -g "$launcher_pid" -f "$scratch/emulated/loftan"; } |
  head -n 1) || true
check "relative XDG_CONFIG_HOME: not in Loftan's environment" \
  env_lacks "${program_pid:-none}" XDG_CONFIG_HOME
[ -n "$window" ] && { support keys "$display" "$window" Escape || true; }
finish_window

echo "== launcher, broken settings: the dialog gets the console line"
# name | settings file (printf format) | mode | exit status | console line | the diagnosis begins
broken_cases='
lf-line-ends|CURSOR = H\nSOUND = Y\n|644|77|LOFTAN: Configuration error. Please consult the manual.|Line 1: The line ends with LF alone
comment-after-value|CURSOR = V ; bar\r\nSOUND = Y\r\n|644|77|LOFTAN: Configuration error. Please consult the manual.|Line 1: A semicolon in the CURSOR value
read-only|CURSOR = H\r\nSOUND = Y\r\n|444|77|LOFTAN: Configuration error. Please consult the manual.|The file is read-only
empty||644|100|Runtime error 100 at 0001:0001.|Line 1: The file is empty.
ends-after-first-line|CURSOR = H\r\n|644|100|Runtime error 100 at 0003:0004.|Line 2: The file ends after the CURSOR line
'
while IFS='|' read -r name content mode want_status want_line want_cause; do
  [ -n "$name" ] || continue
  dir=$(new_case "$name")
  mkdir -p "$dir/config/loftan"
  settings=$dir/config/loftan/loftan.ini
  # shellcheck disable=SC2059  # the table's texts are printf formats
  printf "$content" >"$settings"
  chmod "$mode" "$settings"
  cp -p "$settings" "$dir/settings.before"
  launch "$dir" HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" DISPLAY="$display" \
    LOFTAN_DIALOG="$dir/record-dialog"
  check "$name: status $want_status (got $status)" test "$status" -eq "$want_status"
  check "$name: the dialog's first line is the console line" \
    test "$(head -n 1 "$dir/dialog.text" 2>/dev/null)" = "$want_line"
  check "$name: the dialog names the file to fix" grep -qF "$settings" "$dir/dialog.text"
  # The console line, an empty line, then the diagnosis.
  check "$name: the dialog says what is wrong: $want_cause" \
    test "$(sed -n 3p "$dir/dialog.text" 2>/dev/null | cut -c "1-${#want_cause}")" = "$want_cause"
  check "$name: the dialog is titled Loftan" test "$(cat "$dir/dialog.title")" = Loftan
  check "$name: the console line still reaches standard error" grep -qxF "$want_line" "$dir/err"
  check "$name: the user's file is left as it was" cmp -s "$dir/settings.before" "$settings"
done <<<"$broken_cases"

# The diagnosis in the desktop's language: the program chooses from the variables gettext reads
# (LANGUAGE, LC_ALL, LC_MESSAGES, LANG); the console line stays the program's.
# name | variables | the diagnosis begins
language_cases='
german|LANG=de_DE.UTF-8|Zeile 1: Die Zeile endet mit LF allein, ohne CR:
serbian-latin|LANG=de_DE.UTF-8 LANGUAGE=sr@latin:de|Red 1: Red se završava samim LF, bez CR:
serbian-cyrillic|LC_MESSAGES=sr_RS.UTF-8|Ред 1: Ред се завршава самим LF, без CR:
c-locale|LANGUAGE=de LC_ALL=C.UTF-8|Line 1: The line ends with LF alone, without CR:
'
# begins_with TEXT START (characters, whatever this shell's locale)
begins_with() { case $1 in "$2"*) return 0 ;; esac; return 1; }
while IFS='|' read -r name variables want_cause; do
  [ -n "$name" ] || continue
  dir=$(new_case "language-$name")
  mkdir -p "$dir/config/loftan"
  printf 'CURSOR = H\nSOUND = Y\n' >"$dir/config/loftan/loftan.ini"
  # shellcheck disable=SC2086  # the table's variables, one word each
  launch "$dir" HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" DISPLAY="$display" \
    LOFTAN_DIALOG="$dir/record-dialog" $variables
  check "$name: status 77 (got $status)" test "$status" -eq 77
  check "$name: the dialog's first line is the console line" \
    test "$(head -n 1 "$dir/dialog.text" 2>/dev/null)" = \
    "LOFTAN: Configuration error. Please consult the manual."
  check "$name: the dialog says what is wrong: $want_cause" \
    begins_with "$(sed -n 3p "$dir/dialog.text" 2>/dev/null)" "$want_cause"
done <<<"$language_cases"

echo "== launcher, where the message goes"
empty_rest='It must hold the line CURSOR = H (or V), then the line SOUND = Y (sound on) or SOUND = N (sound off), each ended by CR LF (Windows line ends, as Notepad writes them).'
# The first dialog program cannot open the display: the next one shows the message.
dir=$(new_case zenity-fails)
mkdir -p "$dir/config/loftan"
printf 'CURSOR = H\n' >"$dir/config/loftan/loftan.ini"
stand_in "$dir" zenity 1 "cannot open display: $display"
stand_in "$dir" kdialog 0
launch "$dir" HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" DISPLAY="$display"
check "zenity is tried first" test -e "$dir/zenity.args"
check "kdialog shows the console line when zenity cannot" \
  grep -qxF "LOFTAN: Configuration error. Please consult the manual." "$dir/kdialog.args"

# No display and no terminal: the system log.
dir=$(new_case no-display)
mkdir -p "$dir/config/loftan"
: >"$dir/config/loftan/loftan.ini"
stand_in "$dir" logger 0
stand_in "$dir" zenity 0
launch "$dir" HOME="$dir/home" XDG_CONFIG_HOME="$dir/config"
check "status 100 (got $status)" test "$status" -eq 100
check "no dialog program without a display" test ! -e "$dir/zenity.args"
check "the system log gets the console line" \
  grep -qxF "Runtime error 100 at 0001:0001." "$dir/logger.input"
check "the system log gets what is wrong" \
  grep -qxF "Line 1: The file is empty. $empty_rest" "$dir/logger.input"

# No system log socket: logger takes the message and ends with 0 unless asked to report that;
# the message must then go to the standard error (the session's log) instead of nowhere.
dir=$(new_case no-log-socket)
mkdir -p "$dir/config/loftan"
: >"$dir/config/loftan/loftan.ini"
printf '#!/bin/sh\nexec /usr/bin/logger --socket "%s/no-such-socket" "$@"\n' "$dir" >"$dir/bin/logger"
chmod +x "$dir/bin/logger"
launch "$dir" HOME="$dir/home" XDG_CONFIG_HOME="$dir/config"
check "no log socket: status 100 (got $status)" test "$status" -eq 100
check "no log socket: what to do reaches the standard error" \
  grep -qF "Loftan's settings are in $dir/config/loftan/loftan.ini." "$dir/err"

# xmessage, the last resort on X, shows long lines cut at its edge: they are wrapped first.
dir=$(new_case xmessage)
mkdir -p "$dir/config/loftan"
: >"$dir/config/loftan/loftan.ini"
stand_in "$dir" xmessage 0
launch "$dir" HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" DISPLAY="$display"
check "xmessage: status 100 (got $status)" test "$status" -eq 100
widest=$(awk '{ if (length($0) > w) w = length($0) } END { print w + 0 }' "$dir/xmessage.input")
check "xmessage: no line wider than 64 columns (got $widest)" test "$widest" -le 64
check "xmessage: the whole text, to its last word" \
  grep -qF 'sample settings.' "$dir/xmessage.input"

# A terminal and no display: the console line once, then what to do; nothing is logged.
dir=$(new_case terminal)
mkdir -p "$dir/config/loftan"
: >"$dir/config/loftan/loftan.ini"
stand_in "$dir" logger 0
command=$(printf '%q ' env -i PATH="$dir/bin:/usr/bin:/bin" HOME="$dir/home" \
  XDG_CONFIG_HOME="$dir/config" "$launcher")
status=0
timeout -k 5 "$limit_s" script -qec "$command" /dev/null </dev/null | tr -d '\r' >"$dir/terminal" ||
  status=${PIPESTATUS[0]}
check "terminal: status 100 (got $status)" test "$status" -eq 100
check "terminal: the console line, once" \
  test "$(grep -cxF "Runtime error 100 at 0001:0001." "$dir/terminal")" -eq 1
check "terminal: the file to fix" grep -qF "$dir/config/loftan/loftan.ini" "$dir/terminal"
check "terminal: what is wrong" grep -qxF "Line 1: The file is empty. $empty_rest" "$dir/terminal"
check "terminal: nothing in the system log" test ! -e "$dir/logger.args"

# No XDG_CONFIG_HOME (or a relative one): ~/.config/loftan; no display: the window's failure.
for variant in unset relative; do
  dir=$(new_case "graphics-fail-$variant")
  extra=()
  [ "$variant" = relative ] && extra=(XDG_CONFIG_HOME=relative/config)
  launch "$dir" HOME="$dir/home" SDL_VIDEODRIVER=x11 LOFTAN_DIALOG="$dir/record-dialog" \
    "${extra[@]}"
  check "$variant XDG_CONFIG_HOME: settings made in ~/.config/loftan" \
    cmp -s "$sample" "$dir/home/.config/loftan/loftan.ini"
  check "$variant XDG_CONFIG_HOME: no window, status 1 (got $status)" test "$status" -eq 1
  check "$variant XDG_CONFIG_HOME: the dialog gets the graphics failure line" \
    test "$(head -n 1 "$dir/dialog.text" 2>/dev/null)" = \
    "BGI Error: Graphics not initialized (use InitGraph)"
done

# The launcher's own texts follow the desktop's language (its catalogues in the package); the
# program's line stays the program's.
for language in de sr sr@latin; do
  check "the launcher's catalogue for $language" \
    test -s "$root/usr/share/locale/$language/LC_MESSAGES/loftan.mo"
  check "the desktop entry in $language" grep -q "^GenericName\[$language\]=" "$desktop"
  check "the AppStream data in $language" grep -q "<summary xml:lang=\"$language\">" "$metainfo"
done
languages=(
  "de|Loftan konnte sein Fenster auf dieser Anzeige nicht öffnen."
  "sr|Loftan није могао да отвори свој прозор на овом екрану."
  "sr@latin|Loftan nije mogao da otvori svoj prozor na ovom ekranu."
  "fr:sr@latin|Loftan nije mogao da otvori svoj prozor na ovom ekranu."
  "fr|Loftan could not open its window on this display."
)
for case in "${languages[@]}"; do
  language=${case%%|*}
  dir=$(new_case "language-${language//[:@]/-}")
  launch "$dir" HOME="$dir/home" SDL_VIDEODRIVER=x11 LANG=C.UTF-8 LANGUAGE="$language" \
    LOFTAN_DIALOG="$dir/record-dialog"
  check "LANGUAGE=$language: the program's own line" \
    test "$(head -n 1 "$dir/dialog.text" 2>/dev/null)" = \
    "BGI Error: Graphics not initialized (use InitGraph)"
  check "LANGUAGE=$language: the launcher's advice in it (got: $(tail -n 1 "$dir/dialog.text"))" \
    test "$(tail -n 1 "$dir/dialog.text" 2>/dev/null)" = "${case#*|}"
done

# Two first launches at once: each copies the sample under a name of its own and the first one
# in place wins; neither fails for the other, and the settings are the sample's. Many rounds,
# since the launches only meet now and then.
rounds=20
bad_rounds=0
for round in $(seq "$rounds"); do
  dir=$(new_case "first-launches-$round")
  pids=()
  for n in 1 2; do
    timeout -k 5 "$limit_s" env -i PATH=/usr/bin:/bin HOME="$dir/home" SDL_VIDEODRIVER=x11 \
      LOFTAN_DIALOG="$dir/record-dialog" "$launcher" </dev/null >"$dir/out$n" 2>"$dir/err$n" &
    pids+=($!)
  done
  statuses=
  for pid in "${pids[@]}"; do
    one=0
    wait "$pid" || one=$?
    statuses="$statuses $one"
  done
  leftovers=$(find "$dir/home/.config/loftan" -name '.loftan.ini.*' 2>/dev/null)
  if [ "$statuses" != " 1 1" ] || ! cmp -s "$sample" "$dir/home/.config/loftan/loftan.ini" ||
    [ -n "$leftovers" ]; then
    bad_rounds=$((bad_rounds + 1))
    echo "  round $round: statuses$statuses; $(cat "$dir/err1" "$dir/err2" | head -n 3)" >&2
  fi
done
check "two first launches at once: both run, in $rounds rounds (failed: $bad_rounds)" \
  test "$bad_rounds" -eq 0

# The settings folder cannot be made: the launcher says so itself.
dir=$(new_case folder-fails)
: >"$dir/not-a-folder"
launch "$dir" HOME="$dir/home" XDG_CONFIG_HOME="$dir/not-a-folder" \
  LOFTAN_DIALOG="$dir/record-dialog"
check "no settings folder: status 2 (got $status)" test "$status" -eq 2
check "no settings folder: the dialog names it" \
  grep -qF "$dir/not-a-folder/loftan" "$dir/dialog.text"

if [ "$failures" -ne 0 ]; then
  echo "$failures package check(s) failed; files in $scratch" >&2
  exit 1
fi
echo "package checks passed"
