#!/usr/bin/env bash
# Checks a release folder as a user downloads it: every artifact is there and listed in
# SHA256SUMS, the sums hold, each artifact carries the MIT licence (and its third-party
# notices), and every version inside agrees with the folder's: package control fields, the
# MSI's ProductVersion, file names inside the zips, loftan-headless --version, the web page's
# cache name, the source's project(VERSION).
#
# usage: tests/release/check_release.sh DIR [VERSION]   (VERSION: DIR's name by default)
set -euo pipefail

[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: $0 DIR [VERSION]" >&2; exit 2; }
dir=$(readlink -f -- "$1")
# A try (release.sh --dirty) is named <version>-dirty-<commit>.
folder_name=$(basename -- "$dir")
version=${2:-${folder_name%%-dirty-*}}
[ -d "$dir" ] || { echo "$0: $1 is not a folder" >&2; exit 2; }
[[ "$version" =~ ^[0-9]+(\.[0-9]+)+$ ]] ||
  { echo "$0: '$version' is not a version; name it as the second argument" >&2; exit 2; }
source_dir=$(readlink -f -- "$(dirname -- "$0")/../..")

source "$source_dir/tests/support/checks.sh"
same() { [ "$1" = "$2" ]; }
# Which script makes each artifact, for the message when one is missing.
maker() {
  case "$1" in
    *_amd64.deb) echo "scripts/package.sh" ;;
    *.deb) echo "scripts/package.sh --arch ${1##*_}" | sed 's/\.deb$//' ;;
    *-win64.msi | *-win64.zip) echo "scripts/windows.sh" ;;
    *-web.zip | *.html) echo "scripts/web.sh" ;;
    *) echo "scripts/release.sh" ;;
  esac
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/loftan-release-check.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

artifacts=("loftan_${version}_amd64.deb" "loftan_${version}_arm64.deb" "loftan_${version}_armhf.deb"
  "loftan-${version}-win64.msi" "loftan-${version}-win64.zip" "loftan-${version}-web.zip"
  "loftan-${version}.html" "loftan-${version}.tar.gz" manual.html manual.sr.html RELEASE-NOTES.md)

echo "== $dir: the files and their sums"
present=()
for file in "${artifacts[@]}"; do
  if [ -s "$dir/$file" ]; then
    present+=("$file")
  else
    fail "$file is missing (made by $(maker "$file"))"
  fi
done
while read -r file; do
  [[ " ${artifacts[*]} SHA256SUMS " == *" $file "* ]] || fail "$file is not part of a release"
done < <(find "$dir" -maxdepth 1 -type f -printf '%f\n' | sort)
if [ -f "$dir/SHA256SUMS" ]; then
  listed=$(awk '{ sub(/^\*/, "", $2); print $2 }' "$dir/SHA256SUMS" | sort)
  actual=$(find "$dir" -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | sort)
  check "SHA256SUMS lists every file of the release, once" same "$listed" "$actual"
  check "sha256sum -c SHA256SUMS" \
    bash -c 'cd "$1" && sha256sum --quiet --strict -c SHA256SUMS' _ "$dir"
else
  fail "SHA256SUMS is missing (made by scripts/release.sh)"
fi
have() { [ -s "$dir/$1" ]; }

# archive_times FILE: every time stamp inside a .deb (its ar members, and the members of its
# control and data archives) or a .tar.gz, each once, in order.
archive_times() {
  /usr/bin/python3 - "$1" <<'EOF'
import io, sys, tarfile
path = sys.argv[1]
times = set()
def tar_times(data):
    with tarfile.open(fileobj=io.BytesIO(data)) as archive:
        times.update(member.mtime for member in archive.getmembers())
data = open(path, "rb").read()
if path.endswith(".deb"):
    at = 8  # after "!<arch>\n"
    while at + 60 <= len(data):
        header = data[at:at + 60]
        name, size = header[:16].strip(), int(header[48:58])
        times.add(int(header[16:28]))
        if name.startswith((b"control.tar", b"data.tar")):
            tar_times(data[at + 60:at + 60 + size])
        at += 60 + size + size % 2
else:
    tar_times(data)
print(*sorted(times))
EOF
}
# The source archive's time is the commit's: every package's archives carry it too
# (SOURCE_DATE_EPOCH), or the package is not the one the release script makes of that commit.
source_time=
have "loftan-${version}.tar.gz" &&
  source_time=$(archive_times "$dir/loftan-${version}.tar.gz" 2>/dev/null || true)

# ---- Debian packages -------------------------------------------------------------------------
for arch in amd64 arm64 armhf; do
  deb=loftan_${version}_${arch}.deb
  have "$deb" || continue
  echo "== $deb"
  if [ -n "$source_time" ]; then
    times=$(archive_times "$dir/$deb" 2>&1 || true)
    check "$deb: its archive times are the source's, $source_time (got $times)" \
      same "$times" "$source_time"
  fi
  check "$deb: Version $version" same "$(dpkg-deb -f "$dir/$deb" Version)" "$version"
  check "$deb: Architecture $arch" same "$(dpkg-deb -f "$dir/$deb" Architecture)" "$arch"
  root=$scratch/$arch
  dpkg-deb -x "$dir/$deb" "$root"
  copyright=$root/usr/share/doc/loftan/copyright
  check "$deb: the copyright file grants the MIT (Expat) licence" \
    grep -q '^License: Expat$' "$copyright"
  check "$deb: the copyright file names the Boost code built in" grep -q '^License: BSL-1.0$' "$copyright"
  check "$deb: the changelog's newest entry is $version" \
    bash -c 'zcat "$1" | head -n 1 | grep -q "^loftan ($2) "' _ \
    "$root/usr/share/doc/loftan/changelog.gz" "$version"
  check "$deb: the manual page's header names Loftan $version" \
    bash -c 'zcat "$1" | grep -q "^\.TH .*\"Loftan $2\""' _ "$root/usr/share/man/man6/loftan.6.gz" "$version"
  metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
  check "$deb: AppStream project_license MIT" grep -q '<project_license>MIT</project_license>' \
    "${metainfo[0]}"
  check "$deb: AppStream's newest release is $version" \
    bash -c 'grep -o "<release version=\"[^\"]*\"" "$1" | head -n 1 | grep -q "\"$2\""' _ \
    "${metainfo[0]}" "$version"
  # loftan-headless runs here natively, or under qemu by the tests' one rule for that.
  if ! words=$(/usr/bin/python3 "$source_dir/tests/support/loftan_support.py" qemu "$arch" 2>&1)
  then
    fail "$deb: cannot run its loftan-headless: $words"
  else
    runner=()
    [ -z "$words" ] || mapfile -t runner <<<"$words"
    shown=$("${runner[@]}" "$root/usr/bin/loftan-headless" --version 2>&1) || true
    check "$deb: loftan-headless --version says $version (got '$shown')" \
      same "$shown" "loftan-headless $version"
  fi
done

# ---- Windows ---------------------------------------------------------------------------------
zip=loftan-${version}-win64.zip
if have "$zip"; then
  echo "== $zip"
  names=$(/usr/bin/python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' \
    "$dir/$zip" 2>/dev/null || true)
  top=loftan-${version}-win64
  for member in loftan.exe loftan-headless.exe loftan.ini manual.html manual.sr.html LICENSE.txt \
    THIRD-PARTY.txt; do
    check "$zip: holds $top/$member" grep -qxF "$top/$member" <<<"$names"
  done
  unzipped=$scratch/windows
  mkdir -p "$unzipped"
  (cd "$unzipped" && cmake -E tar xf "$dir/$zip")
  check "$zip: LICENSE.txt is the MIT licence" grep -q "^MIT License" "$unzipped/$top/LICENSE.txt"
  check "$zip: THIRD-PARTY.txt has the mingw-w64 run-time's notice" \
    grep -q "the mingw-w64 project" "$unzipped/$top/THIRD-PARTY.txt"
  # The version resource Windows shows in the file's properties (UTF-16 strings).
  check "$zip: loftan.exe's ProductVersion is $version" \
    /usr/bin/python3 -c '
import sys
data = open(sys.argv[1], "rb").read()
key = "ProductVersion\0".encode("utf-16-le")
at = data.find(key)
if at < 0: sys.exit(1)
at += len(key)
at += at % 4  # the value starts on a 32-bit boundary
end = data.find(b"\0\0", at)
end += (end - at) % 2
sys.exit(data[at:end].decode("utf-16-le") != sys.argv[2])' "$unzipped/$top/loftan.exe" "$version"
  if [ -x "$source_dir/cmake/wine-run.sh" ] && { command -v wine64 >/dev/null || [ -x /usr/lib/wine/wine64 ]; }; then
    prefix=${LOFTAN_RELEASE_WINE_PREFIX:-$scratch/wine}
    shown=$("$source_dir/cmake/wine-run.sh" "$prefix" "$unzipped/$top/loftan-headless.exe" --version \
      2>/dev/null | tr -d '\r') || true
    "$source_dir/cmake/wine-run.sh" --stop "$prefix"
    check "$zip: loftan-headless.exe --version says $version under Wine (got '$shown')" \
      same "$shown" "loftan-headless $version"
  else
    fail "$zip: cannot run loftan-headless.exe: Wine is missing (scripts/deps.sh windows-test)"
  fi
fi
msi=loftan-${version}-win64.msi
if have "$msi"; then
  echo "== $msi"
  if command -v msiinfo >/dev/null; then
    product=$(msiinfo export "$dir/$msi" Property | tr -d '\r' | awk -F'\t' '$1 == "ProductVersion" { print $2 }')
    # Windows Installer versions have three or four numbers: 1.1 is 1.1.0.
    check "$msi: ProductVersion is $version (got '$product')" \
      bash -c '[ "$1" = "$2" ] || [ "$1" = "$2.0" ] || [ "$1" = "$2.0.0" ]' _ "$product" "$version"
    files=$(msiinfo export "$dir/$msi" File | tr -d '\r' | cut -f3 | sed 's/.*|//')
    for member in LICENSE.txt THIRD-PARTY.txt manual.html manual.sr.html; do
      check "$msi: installs $member" grep -qxF "$member" <<<"$files"
    done
  else
    fail "$msi: cannot read it: msitools is missing (scripts/deps.sh release)"
  fi
fi

# ---- the web page ----------------------------------------------------------------------------
zip=loftan-${version}-web.zip
# footer_names_mit PAGE: the page's footer shows the licence line, whose text (in the page's own
# language, English in the page's script) names the MIT licence.
footer_names_mit() {
  grep -Eq '<footer><p data-t="licence">' "$1" &&
    grep -Eq "licence: N_\\('licence', 'Loftan is free software under the MIT licen[cs]e" "$1"
}
if have "$zip"; then
  echo "== $zip"
  site=$scratch/web
  mkdir -p "$site"
  (cd "$site" && cmake -E tar xf "$dir/$zip")
  top=$site/loftan-${version}-web
  for member in index.html loftan.js loftan.wasm LICENSE.txt THIRD-PARTY.txt; do
    check "$zip: holds loftan-${version}-web/$member" test -s "$top/$member"
  done
  check "$zip: LICENSE.txt is the MIT licence" grep -q "^MIT License" "$top/LICENSE.txt"
  check "$zip: no gzip copies (only the classroom server sends them)" \
    bash -c '[ -z "$(find "$1" -name "*.gz")" ]' _ "$top"
  check "$zip: THIRD-PARTY.txt has Emscripten's notice" grep -q "Emscripten authors" "$top/THIRD-PARTY.txt"
  check "$zip: the page's footer names the MIT licence" footer_names_mit "$top/index.html"
  # The page runs offline from a cache its service worker keeps, named after the release (so a
  # new release replaces the old files).
  cached=$(grep -lE 'caches\.open|caches\.keys' -r "$top" --include='*.js' --include='*.html' || true)
  check "$zip: the page keeps an offline cache" test -n "$cached"
  for file in $cached; do
    check "$zip: $(basename "$file") names its cache after $version" grep -qF "$version" "$file"
  done
fi
html=loftan-${version}.html
if have "$html"; then
  echo "== $html"
  check "$html: the MIT licence at the top" bash -c 'head -n 5 "$1" | grep -q "^MIT License"' _ "$dir/$html"
  check "$html: Emscripten's notice in it" grep -q "Emscripten authors" "$dir/$html"
  check "$html: the footer names the MIT licence" footer_names_mit "$dir/$html"
  # It travels alone: its manuals are inside it.
  for title in "Loftan manual" "Uputstvo za Loftan"; do
    check "$html: carries the manual '$title'" grep -qF "\\u003ctitle>$title\\u003c/title>" "$dir/$html"
  done
fi

# ---- the source, the manual, the notes -------------------------------------------------------
tarball=loftan-${version}.tar.gz
if have "$tarball"; then
  echo "== $tarball"
  names=$(tar -tzf "$dir/$tarball")
  check "$tarball: everything under loftan-$version/" \
    bash -c '! grep -v "^loftan-$2/" <<<"$1"' _ "$names" "$version"
  check "$tarball: holds LICENSE" grep -qxF "loftan-$version/LICENSE" <<<"$names"
  source_version=$(tar -xzOf "$dir/$tarball" "loftan-$version/CMakeLists.txt" |
    sed -n 's/^project(loftan VERSION \([0-9.]*\).*/\1/p')
  check "$tarball: project(VERSION) is $version (got '$source_version')" same "$source_version" "$version"
  check "$tarball: CHANGELOG.md's newest section is $version" \
    bash -c 'tar -xzOf "$1" "loftan-$2/CHANGELOG.md" | grep -m1 "^## " | grep -q "^## $2 ("' _ \
    "$dir/$tarball" "$version"
fi
# Each manual in its own language: its page's language, its title, its first heading.
# file | lang | title
manuals='
manual.html|en|Loftan manual
manual.sr.html|sr-Latn|Uputstvo za Loftan
'
while IFS='|' read -r manual lang title; do
  [ -n "$manual" ] && have "$manual" || continue
  check "$manual: a page in the language $lang" grep -qxF "<html lang=\"$lang\">" "$dir/$manual"
  check "$manual: titled '$title'" grep -qxF "<title>$title</title>" "$dir/$manual"
  check "$manual: its first heading is '$title'" \
    bash -c 'grep -m1 "<h1" "$1" | grep -qF ">$2</h1>"' _ "$dir/$manual" "$title"
done <<<"$manuals"
have RELEASE-NOTES.md && check "RELEASE-NOTES.md: the notes of $version" \
  grep -q "^# Loftan $version (" "$dir/RELEASE-NOTES.md"
# A try says so first; a release does not.
if have RELEASE-NOTES.md; then
  if [[ "$folder_name" == *-dirty-* ]]; then
    check "RELEASE-NOTES.md: a try's notes start by saying it is not a release" \
      bash -c 'head -n 1 "$1" | grep -q "^\*\*Not a release\.\*\*"' _ "$dir/RELEASE-NOTES.md"
  else
    check "RELEASE-NOTES.md: a release's notes do not call it a try" \
      bash -c '! grep -q "Not a release" "$1"' _ "$dir/RELEASE-NOTES.md"
  fi
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures release check(s) failed in $dir" >&2
  exit 1
fi
echo "release checks passed: $dir"
