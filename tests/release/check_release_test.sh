#!/usr/bin/env bash
# Checks the release checker: copies of a release folder, each spoilt in one way a real
# release could be (a changed byte, a file left out, a package of another version, the single
# page without its licence, a file the sums do not list), must each fail with the check that
# names the fault.
#
# usage: tests/release/check_release_test.sh RELEASE_DIR   (e.g. build-release/<version>)
set -euo pipefail

source_release=$(readlink -f -- "${1:?usage: $0 RELEASE_DIR}")
version=$(basename -- "$source_release")
checker=$(readlink -f -- "$(dirname -- "$0")/check_release.sh")
work=$(mktemp -d "${TMPDIR:-/tmp}/loftan-release-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

resum() { (cd "$1" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | LC_ALL=C sort |
  xargs -d '\n' sha256sum >SHA256SUMS); }
flip_byte() { printf 'X' | dd of="$1" bs=1 seek=100 conv=notrunc status=none; }
other_version_deb() {
  local deb=$1 unpacked=$work/unpacked
  rm -rf "$unpacked"
  dpkg-deb -R "$deb" "$unpacked"
  sed -i "s/^Version: .*/Version: 0.9/" "$unpacked/DEBIAN/control"
  dpkg-deb --root-owner-group -b "$unpacked" "$deb" >/dev/null
}

# name | how the copy is spoilt (a shell command run in it) | the failing check's words
cases="
changed byte|flip_byte loftan-$version-web.zip|FAIL - sha256sum -c SHA256SUMS
file left out|rm manual.html; resum .|FAIL - manual.html is missing
package of another version|other_version_deb loftan_${version}_amd64.deb; resum .|FAIL - loftan_${version}_amd64.deb: Version $version
single page without its licence|sed -i '2,/^-->/d' loftan-$version.html; resum .|FAIL - loftan-$version.html: the MIT licence at the top
file the sums do not list|echo extra >extra.txt|FAIL - SHA256SUMS lists every file of the release, once
"
failures=0
while IFS='|' read -r name spoil want; do
  [ -n "$name" ] || continue
  copy=$work/${name// /-}/$version
  mkdir -p "$(dirname "$copy")"
  cp -r "$source_release" "$copy"
  (cd "$copy" && eval "$spoil")
  status=0
  "$checker" "$copy" >"$copy.out" 2>&1 || status=$?
  if [ "$status" -ne 0 ] && grep -qF -- "$want" "$copy.out"; then
    echo "ok - $name: '$want'"
  else
    echo "FAIL - $name: status $status, and no '$want' in:" >&2
    sed 's/^/    /' "$copy.out" >&2
    failures=$((failures + 1))
  fi
done <<<"$cases"
[ "$failures" -eq 0 ] || { echo "$failures release checker test(s) failed" >&2; exit 1; }
echo "release checker tests passed"
