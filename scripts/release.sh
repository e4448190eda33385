#!/usr/bin/env bash
# Builds every artifact of a release into dist/<version>/ with SHA256SUMS, runs each one's own
# checks, then checks the release as a whole (tests/release/check_release.sh). Installs what
# is missing first. The version is project(VERSION) in CMakeLists.txt; SOURCE_DATE_EPOCH is
# the commit's time, so two runs on one commit give the same files.
#
#   scripts/release.sh                a release of the commit checked out, built in a fresh
#                                     clone (build-release/clone-1), so neither uncommitted
#                                     changes nor old build folders reach it; refuses a tree
#                                     with uncommitted changes
#   scripts/release.sh --dirty        a try with the changes: built in this tree, whose
#                                     build-host, build-package, build-windows and build-web
#                                     start afresh, into dist/<version>-dirty-<commit>/ (its
#                                     notes say it is not a release; its source archive holds
#                                     the tree as built)
#   scripts/release.sh --from-builds  no building: collects what the test command built
#                                     (build-package, build-windows, build-web) into
#                                     build-release/<version>/ and checks it; from a tree with
#                                     uncommitted changes, a try as --dirty makes, in
#                                     build-release/<version>-dirty-<commit>/
#   scripts/release.sh --twice        a release, then a second one in another fresh clone
#                                     (build-release/clone-2) at another time, and a third
#                                     collected by --from-builds from the first one's builds
#                                     (build-release/collected), the three SHA256SUMS compared
#                                     and diffoscope run on every file that differs
#                                     (build-release/diffoscope-*.txt)
#   --out DIR                         the release folder (default dist/<version>)
#   --skip-checks                     no artifact checks (what --twice's second run uses)
#   --here                            build in this tree (what the clones run)
#
# A release folder appears whole or not at all: it is collected and checked in a folder
# beside it, which replaces the previous one only at the end. One that fails its checks is
# left as DIR.failed, the previous release untouched.
set -euo pipefail
source "$(dirname "$0")/common.sh"

dirty=false
from_builds=false
twice=false
skip_checks=false
here=false
out=
while [ $# -gt 0 ]; do
  case "$1" in
    --dirty) dirty=true ;;
    --from-builds) from_builds=true ;;
    --twice) twice=true ;;
    --skip-checks) skip_checks=true ;;
    --here) here=true ;;
    --out)
      [ $# -ge 2 ] || usage "[--dirty] [--from-builds | --twice] [--skip-checks] [--out DIR]"
      out=$2
      shift
      ;;
    *) usage "[--dirty] [--from-builds | --twice] [--skip-checks] [--out DIR]" ;;
  esac
  shift
done
if $from_builds && $twice; then
  usage "[--dirty] [--from-builds | --twice] [--skip-checks] [--out DIR]"
fi

version=$(project_version)
[ -n "$version" ] || { echo "release.sh: no project(loftan VERSION ...) in CMakeLists.txt" >&2; exit 1; }
git rev-parse --verify -q HEAD >/dev/null ||
  { echo "release.sh: needs a git checkout with a commit (the source archive comes from it)" >&2; exit 1; }
if ! $dirty && ! $from_builds && ! $here && [ -n "$(git status --porcelain)" ]; then
  echo "release.sh: the tree has uncommitted changes; commit them, or use --dirty for a try:" >&2
  git status --short >&2
  exit 1
fi
if $twice && $dirty; then
  echo "release.sh: --twice compares two releases of one commit; it cannot take --dirty" >&2
  exit 2
fi
# A try (built with uncommitted changes) must never pass for the release of its version.
if $here; then
  name=$version  # a clone of the commit
elif $dirty; then
  name=$(release_name --try)
else
  name=$(release_name)
fi
try=false
[ "$name" = "$version" ] || try=true
if [ -z "$out" ]; then
  if $from_builds; then out=build-release/$name; else out=dist/$name; fi
fi
[ "$(basename -- "$out")" = "$name" ] ||
  { echo "release.sh: the release folder must be named $name (not $out)" >&2; exit 2; }
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
# Times that reach files (tar, zip, the packages) do not depend on the machine's zone.
export TZ=UTC LC_ALL=C.UTF-8
umask 022
start=$(date +%s)

if $from_builds; then
  scripts/deps.sh release-check
else
  scripts/deps.sh release
fi
# Every artifact is built afresh: in a fresh clone, or in this tree with --dirty (and a second
# clone with --twice).
if ! $from_builds && ! $here; then
  if $dirty; then
    need_disk 4 build-host build-package build-package-arm64 build-package-armhf build-windows build-web
  elif $twice; then
    need_disk 6 build-release
  else
    need_disk 4 build-release
  fi
fi

# ---- a release from fresh clones ---------------------------------------------------------------
# clone_release FOLDER ARGS...: the commit cloned into FOLDER/loftan, and its release.sh run there.
clone_release() {
  local folder=$1
  shift
  rm -rf "$folder"
  mkdir -p "$folder"
  git clone -q --no-hardlinks . "$folder/loftan"
  git -C "$folder/loftan" checkout -q --detach "$commit"
  (cd "$folder/loftan" && LOFTAN_JOBS=$jobs scripts/release.sh --here "$@")
}
if ! $from_builds && ! $dirty && ! $here; then
  # The commit is taken once: a commit made while the first release builds must not become the
  # second one's.
  commit=$(git rev-parse HEAD)
  out=$(realpath -m -- "$out")
  status=0
  clone_release build-release/clone-1 --out "$out" $($skip_checks && echo --skip-checks) || status=$?
  # An incomplete release is still compared: what is there must be reproducible too.
  first=$out
  [ "$status" -ne 0 ] && [ -d "$out.failed" ] && first=$out.failed
  if $twice && [ -f "$first/SHA256SUMS" ]; then
    second=$PWD/build-release/clone-2
    echo "== the second release, in $second"
    clone_release "$second" --skip-checks --out "$second/$version" || status=1
    # What the test command does: collect the builds, here the first release's.
    collected=$PWD/build-release/collected
    echo "== the first release's builds collected as the test command does, in $collected"
    rm -rf "$collected"
    (cd build-release/clone-1/loftan && LOFTAN_JOBS=$jobs scripts/release.sh --from-builds \
      --out "$collected/$version") || status=1
    for other in "$second/$version" "$collected/$version"; do
      if [ ! -f "$other/SHA256SUMS" ]; then
        echo "release.sh: $other has no SHA256SUMS" >&2
        status=1
      elif cmp -s "$first/SHA256SUMS" "$other/SHA256SUMS"; then
        echo "the same as $first: $other"
      else
        echo "$first and $other differ:" >&2
        diff "$first/SHA256SUMS" "$other/SHA256SUMS" >&2 || true
        while read -r _ file; do
          if [ -f "$other/$file" ] && ! cmp -s "$first/$file" "$other/$file"; then
            report=$PWD/build-release/diffoscope-$(basename "$(dirname "$other")")-$file.txt
            diffoscope --text "$report" "$first/$file" "$other/$file" >/dev/null 2>&1 || true
            echo "  $file: $report" >&2
          fi
        done <"$first/SHA256SUMS"
        status=1
      fi
    done
    [ "$status" -eq 0 ] && echo "the three releases are the same"
  fi
  echo "release.sh: $(( $(date +%s) - start )) s in all"
  exit "$status"
fi

missing=()
# need FILE SCRIPT: FILE must exist; otherwise the release is incomplete, and says who makes it.
need() {
  if [ -s "$1" ]; then return 0; fi
  missing+=("$1 (made by $2)")
  return 1
}
supports() { grep -q -- "$2" "$1" 2>/dev/null; }
arches=(amd64 arm64 armhf)
native=$(dpkg --print-architecture)

# ---- building ----------------------------------------------------------------------------------
if ! $from_builds; then
  echo "== release $version from $(git rev-parse --short HEAD), SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"
  # Fresh build folders: a cache left with other settings (a home page, flags) would change
  # the release.
  rm -rf build-host build-package build-package-* build-windows build-web

  echo "== Debian packages"
  for arch in "${arches[@]}"; do
    if supports scripts/package.sh --arch; then
      LOFTAN_JOBS=$jobs scripts/package.sh --arch "$arch"
    elif [ "$arch" = "$native" ]; then
      LOFTAN_JOBS=$jobs scripts/package.sh
    fi
  done
  if ! $skip_checks && [ -s "build-package/loftan_${version}_${native}.deb" ]; then
    tests/package/check_package.sh "build-package/loftan_${version}_${native}.deb"
  fi

  echo "== Windows"
  if $skip_checks; then LOFTAN_JOBS=$jobs scripts/windows.sh; else LOFTAN_JOBS=$jobs scripts/windows.sh --test; fi

  echo "== web page"
  LOFTAN_JOBS=$jobs scripts/web.sh
  if ! $skip_checks; then
    # The browser tests hold the page's pictures against loftan-headless's.
    $python tests/web/browser_test.py --site build-web/site --single build-web/loftan.html \
      --headless build-package/loftan-headless --output build-web/test-output
  fi
fi

# ---- collecting --------------------------------------------------------------------------------
# Collected into a folder beside the release's, which takes its place only when whole and
# checked: an interrupted or failed run leaves the previous release as it was.
echo "== collecting into $out"
parent=$(dirname -- "$out")
mkdir -p "$parent"
final=$out
out=$(mktemp -d "$parent/.$name.XXXXXX")
chmod 755 "$out"
previous=
# The previous release goes back where it was if the run ends between the two renames.
finish() {
  rm -rf "$out"
  if [ -n "$previous" ] && [ -d "$previous" ] && [ ! -e "$final" ]; then mv "$previous" "$final"; fi
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP
for arch in "${arches[@]}"; do
  deb=build-package/loftan_${version}_${arch}.deb
  maker="scripts/package.sh --arch $arch"
  [ "$arch" = "$native" ] && maker=scripts/package.sh
  need "$deb" "$maker" && cp "$deb" "$out/"
done
msi=build-windows/loftan-$version-win64.msi
need "$msi" "scripts/windows.sh" && cp "$msi" "$out/"
# The zip again with sorted members and the commit's time: CPack takes the files' own.
zip=build-windows/loftan-$version-win64.zip
need "$zip" "scripts/windows.sh" && $python scripts/repro_zip.py --zip "$zip" "$out/$(basename "$zip")"
if need build-web/site/index.html "scripts/web.sh"; then
  # Without the gzip copies: only the classroom server sends them, and a school's own server
  # compresses by itself or not at all.
  $python scripts/repro_zip.py --folder build-web/site --prefix "loftan-$version-web" \
    --leave-out '*.gz' "$out/loftan-$version-web.zip"
fi
need build-web/loftan.html "scripts/web.sh" && cp build-web/loftan.html "$out/loftan-$version.html"
# The source as committed; git gives every member the commit's time and root's ownership. A
# try's is the tree as built (untracked files too, as the build sees them), through a commit
# made for it alone with the same time.
source=HEAD
if $try; then
  index=$(mktemp)
  cp "$(git rev-parse --git-path index)" "$index"
  GIT_INDEX_FILE=$index git add -A
  source=$(GIT_AUTHOR_NAME=release.sh GIT_AUTHOR_EMAIL=none GIT_COMMITTER_NAME=release.sh \
    GIT_COMMITTER_EMAIL=none GIT_AUTHOR_DATE="@$SOURCE_DATE_EPOCH" GIT_COMMITTER_DATE="@$SOURCE_DATE_EPOCH" \
    git commit-tree -p HEAD -m "the tree a try was built from" "$(GIT_INDEX_FILE=$index git write-tree)")
  rm -f "$index"
fi
git archive --format=tar --prefix="loftan-$version/" "$source" | gzip -9n >"$out/loftan-$version.tar.gz"
# The manual in each of its languages (manual.sr.html: Serbian), beside the single page that
# links the one of its language.
$python scripts/manual_html.py docs/manual.md "$out/manual.html"
$python scripts/manual_html.py docs/manual.sr.md "$out/manual.sr.html"
if $try; then
  {
    echo "**Not a release.** A try of Loftan $version, built from commit $(git rev-parse --short HEAD)"
    echo "with uncommitted changes (its source archive holds the tree as built); do not publish it."
    echo
  } >"$out/RELEASE-NOTES.md"
fi
$python scripts/changelog.py CHANGELOG.md notes --version "$version" --output "$out/notes.part"
cat "$out/notes.part" >>"$out/RELEASE-NOTES.md"
rm "$out/notes.part"
(cd "$out" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | LC_ALL=C sort |
  xargs -d '\n' sha256sum >SHA256SUMS)

echo "== release checks"
status=0
LOFTAN_RELEASE_WINE_PREFIX=$PWD/build-windows/wine tests/release/check_release.sh "$out" "$version" || status=$?
if [ ${#missing[@]} -ne 0 ]; then
  echo "release.sh: the release is incomplete; missing:" >&2
  printf '  %s\n' "${missing[@]}" >&2
  status=1
fi
listing=$(cd "$out" && ls -l --time-style=+ | awk 'NR > 1 { printf "  %10d  %s\n", $5, $NF }')
if [ "$status" -eq 0 ]; then
  if [ -e "$final" ]; then
    previous=$(mktemp -u "$parent/.$name.previous.XXXXXX")
    mv "$final" "$previous"
  fi
  mv "$out" "$final"
  rm -rf "$previous" "$final.failed"
  previous=
  echo "== $final ($(( $(date +%s) - start )) s)"
else
  rm -rf "$final.failed"
  mv "$out" "$final.failed"
  echo "release.sh: not a release; what was made is in $final.failed" \
    "($([ -e "$final" ] && echo "$final is as it was" || echo "no $final was made"))" >&2
  echo "== $final.failed ($(( $(date +%s) - start )) s)"
fi
echo "$listing"
exit "$status"
