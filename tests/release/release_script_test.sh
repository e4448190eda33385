#!/usr/bin/env bash
# Checks scripts/release.sh itself, in a small scratch repository whose build scripts stand in
# for the real ones (each makes its artifacts' files in a moment, from a source file, so a
# change shows in what was built): a try (--dirty) goes to a folder of its own, says it is not
# a release and carries the tree it was built from; a release folder is replaced only whole, so
# an interrupted or failed run leaves the previous one as it was and nothing half-made beside it.
#
# usage: tests/release/release_script_test.sh [RELEASE_SH]   (default: scripts/release.sh)
set -euo pipefail

source_dir=$(readlink -f -- "$(dirname -- "$0")/../..")
release_sh=$(readlink -f -- "${1:-$source_dir/scripts/release.sh}")
source "$source_dir/tests/support/checks.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/loftan-release-script.XXXXXX")
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL -- "-$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

repo=$work/loftan
mkdir -p "$repo/scripts" "$repo/docs" "$repo/src" "$repo/tests/release" "$repo/tests/package"
cp "$release_sh" "$repo/scripts/release.sh"
for file in scripts/common.sh scripts/changelog.py scripts/manual_html.py scripts/repro_zip.py \
  CHANGELOG.md LICENSE; do
  cp "$source_dir/$file" "$repo/$file"
done
# The free disk is not what is checked here.
echo 'need_disk() { :; }' >>"$repo/scripts/common.sh"
version=$(cd "$source_dir" && bash -c 'source scripts/common.sh; project_version')
printf 'project(loftan VERSION %s LANGUAGES CXX)\n' "$version" >"$repo/CMakeLists.txt"
printf '# Loftan manual\n\nA page.\n' >"$repo/docs/manual.md"
printf '# Uputstvo za Loftan\n\nStrana.\n' >"$repo/docs/manual.sr.md"
printf '/build*/\n/dist/\n' >"$repo/.gitignore"
echo "the program as committed" >"$repo/src/program.txt"

# The stand-ins (the scripts' with their common rules). A "build" is the program's text with
# the artifact's name.
stand_in() {
  local common=
  [[ "$1" == scripts/* ]] && common='source "$(dirname "$0")/common.sh"'
  printf '#!/usr/bin/env bash\nset -euo pipefail\n%s\n%s\n' "$common" "$2" >"$repo/$1"
  chmod +x "$repo/$1"
}
stand_in scripts/deps.sh 'exit 0'
# (supports --arch, as release.sh asks)
# STUB_UNREPRODUCIBLE: the packages carry the time they were built.
stand_in scripts/package.sh 'arch=$(dpkg --print-architecture); [ "${1:-}" = --arch ] && arch=$2
mkdir -p build-package
{ echo "deb $arch"; cat src/program.txt; [ -z "${STUB_UNREPRODUCIBLE:-}" ] || date +%s%N; } \
  >"build-package/loftan_$(project_version)_$arch.deb"'
stand_in scripts/windows.sh 'mkdir -p build-windows
v=$(project_version)
{ echo msi; cat src/program.txt; } >"build-windows/loftan-$v-win64.msi"
$python -c "import sys, zipfile
with zipfile.ZipFile(sys.argv[1], \"w\") as z: z.writestr(\"loftan.exe\", open(\"src/program.txt\").read())" \
  "build-windows/loftan-$v-win64.zip"'
stand_in scripts/web.sh 'mkdir -p build-web/site
cp src/program.txt build-web/site/index.html
cp src/program.txt build-web/loftan.html'
# The release checks: STUB_CHECK_PAUSE names a file made when they start, then they wait to be
# interrupted; STUB_CHECK_FAIL makes them fail.
stand_in tests/release/check_release.sh 'if [ -n "${STUB_CHECK_PAUSE:-}" ]; then
  touch "$STUB_CHECK_PAUSE"
  sleep 60
fi
[ -z "${STUB_CHECK_FAIL:-}" ]'
stand_in tests/package/check_package.sh 'exit 0'
git -C "$repo" init -q
git -C "$repo" add -A
GIT_AUTHOR_DATE=@1700000000 GIT_COMMITTER_DATE=@1700000000 git -C "$repo" -c user.name=test \
  -c user.email=test@example.invalid commit -qm "a release"
short=$(git -C "$repo" rev-parse --short HEAD)

# release ARGS...: release.sh in the scratch repository, its output kept in $work/out.
release() {
  local status=0
  (cd "$repo" && LOFTAN_JOBS=2 scripts/release.sh "$@") >"$work/out" 2>&1 || status=$?
  return "$status"
}
sums_of() { cat "$1/SHA256SUMS" 2>/dev/null || echo "(no SHA256SUMS in $1)"; }
# Nothing but the folders named is left in FOLDER: no collecting folder, no .part file.
only_these_in() {
  local folder=$1
  shift
  [ "$(cd "$folder" && find . -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | tr '\n' ' ')" = "$* " ] &&
    [ -z "$(find "$folder" -name '*.part')" ]
}

echo "== a release, then a try with changes"
check "release.sh makes dist/$version" release --skip-checks
sums_of "$repo/dist/$version" >"$work/release.sums"
check "a release's notes do not call it a try" \
  bash -c '! grep -q "Not a release" "$1"' _ "$repo/dist/$version/RELEASE-NOTES.md"
echo "the program with a change" >"$repo/src/program.txt"
echo "a file not yet added" >"$repo/src/new.txt"
status=0
release --dirty --skip-checks || status=$?
check "release.sh --dirty succeeds (status $status)" test "$status" -eq 0
try=$repo/dist/$version-dirty-$short
check "the try is in dist/$version-dirty-$short" test -f "$try/SHA256SUMS"
check "the try leaves dist/$version as it was" cmp -s "$work/release.sums" <(sums_of "$repo/dist/$version")
check "the try's notes say it is not a release" \
  bash -c 'head -n 1 "$1" | grep -q "^\*\*Not a release\.\*\*"' _ "$try/RELEASE-NOTES.md"
check "the try's notes are still the version's" grep -q "^# Loftan $version (" "$try/RELEASE-NOTES.md"
archived=$(tar -xzOf "$try/loftan-$version.tar.gz" "loftan-$version/src/program.txt" 2>/dev/null || true)
check "the try's source archive holds the changed file (got '$archived')" \
  test "$archived" = "the program with a change"
check "the try's source archive holds the file not yet added" \
  bash -c 'tar -tzf "$1" | grep -qx "loftan-$2/src/new.txt"' _ "$try/loftan-$version.tar.gz" "$version"
check "the try's package was built from the same tree" \
  grep -qx "the program with a change" "$try/loftan_${version}_amd64.deb"
status=0
release --dirty --skip-checks --out "$repo/dist/$version" || status=$?
check "a try cannot be put in dist/$version (status $status)" test "$status" -eq 2
check "the test command's collection in a changed tree is a try too" release --from-builds
check "... in build-release/$version-dirty-$short" test -f "$repo/build-release/$version-dirty-$short/SHA256SUMS"

echo "== a release folder is replaced whole or not at all"
git -C "$repo" checkout -q -- src/program.txt
rm "$repo/src/new.txt"
check "release.sh --from-builds makes build-release/$version" release --from-builds
sums_of "$repo/build-release/$version" >"$work/collected.sums"
# A later build, whose collection must not replace that release until it is whole and checked.
echo "built again" >>"$repo/build-package/loftan_${version}_amd64.deb"
# Interrupted while checking, after every file is collected: the moment the previous release
# would be lost if it were taken away first. A terminal starts it with the interrupt at its
# default; a background job of a script (this one's, or this test's own starter's) inherits it
# ignored, and a shell cannot trap a signal ignored at its start.
(cd "$repo" && STUB_CHECK_PAUSE=$work/paused LOFTAN_JOBS=2 \
  exec setsid env --default-signal=INT scripts/release.sh --from-builds) \
  >"$work/out" 2>&1 &
pid=$!
for _ in $(seq 300); do [ -e "$work/paused" ] && break; sleep 0.1; done
check "the collection reached its checks" test -e "$work/paused"
kill -INT -- "-$pid" 2>/dev/null || true
status=0
wait "$pid" || status=$?
pid=
check "an interrupted run fails (status $status)" test "$status" -ne 0
check "an interrupted run leaves the previous release as it was" \
  cmp -s "$work/collected.sums" <(sums_of "$repo/build-release/$version")
# (clone-1: where the first release was built)
check "an interrupted run leaves nothing half-made beside it (found: $(ls -A "$repo/build-release" | xargs))" \
  only_these_in "$repo/build-release" "$version" "$version-dirty-$short" clone-1
status=0
(cd "$repo" && STUB_CHECK_FAIL=1 LOFTAN_JOBS=2 scripts/release.sh --from-builds) >"$work/out" 2>&1 ||
  status=$?
check "a run whose checks fail fails (status $status)" test "$status" -ne 0
check "a run whose checks fail leaves the previous release as it was" \
  cmp -s "$work/collected.sums" <(sums_of "$repo/build-release/$version")
check "... and what it made in build-release/$version.failed" test -f "$repo/build-release/$version.failed/SHA256SUMS"
check "... and says so" grep -q "build-release/$version.failed" "$work/out"

echo "== --twice: two releases and the test command's collection of the first one's builds"
rm -rf "$repo/dist" "$repo/build-release"
check "release.sh --twice succeeds" release --twice --skip-checks
check "... collects the first release's builds in build-release/collected/$version" \
  test -f "$repo/build-release/collected/$version/SHA256SUMS"
check "... and finds the three the same" grep -qx "the three releases are the same" "$work/out"
status=0
STUB_UNREPRODUCIBLE=1 release --twice --skip-checks || status=$?
check "--twice with builds that differ fails (status $status)" test "$status" -eq 1
check "... and names the file that differs" \
  grep -q "^  loftan_${version}_amd64.deb: .*diffoscope-clone-2-" "$work/out"

if [ "$failures" -ne 0 ]; then
  echo "$failures release script check(s) failed; the last run said:" >&2
  sed 's/^/    /' "$work/out" >&2
  exit 1
fi
echo "release script checks passed"
