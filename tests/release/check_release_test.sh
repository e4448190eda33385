#!/usr/bin/env bash
# Checks the release checker: the release folder as made must pass it, and copies of it, each
# spoilt in one way a real release could be (a changed byte, a file left out, a package of
# another version, the English manual as the Serbian one, the single page without its licence,
# a file the sums do not list, a web page without its offline cache or with an earlier
# release's), must each fail with the check that names the fault.
#
# usage: tests/release/check_release_test.sh RELEASE_DIR   (e.g. build-release/<version>)
set -euo pipefail

source_release=$(readlink -f -- "${1:?usage: $0 RELEASE_DIR}")
version=$(basename -- "$source_release")
version=${version%%-dirty-*}  # a try's folder
checker=$(readlink -f -- "$(dirname -- "$0")/check_release.sh")
source "$(dirname -- "$0")/../support/checks.sh"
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
# spoil_zip ZIP MEMBER [SED-SCRIPT]: the zip again without its file named MEMBER, or with that
# file edited by sed.
spoil_zip() {
  /usr/bin/python3 - "$@" <<'EOF'
import subprocess, sys, zipfile
path, member, script = sys.argv[1], sys.argv[2], (sys.argv[3:] or [None])[0]
with zipfile.ZipFile(path) as old:
    items = [(info, old.read(info)) for info in old.infolist()]
found = False
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as new:
    for info, data in items:
        if info.filename.rsplit("/", 1)[-1] == member:
            found = True
            if script is None:
                continue
            data = subprocess.run(["sed", script], input=data, capture_output=True,
                                  check=True).stdout
        new.writestr(info, data)
sys.exit(0 if found else "%s holds no %s" % (path, member))
EOF
}

# The release as made passes, or a spoilt copy's failure would prove nothing.
status=0
"$checker" "$source_release" >"$work/as-made.out" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  fail "the release as made fails the checker (status $status):"
  sed 's/^/    /' "$work/as-made.out" >&2
  exit 1
fi
pass "the release as made passes"

# name | how the copy is spoilt (a shell command run in it) | the failing check's words
cases="
changed byte|flip_byte loftan-$version-web.zip|FAIL - sha256sum -c SHA256SUMS
file left out|rm manual.html; resum .|FAIL - manual.html is missing
English manual as the Serbian one|cp manual.html manual.sr.html; resum .|FAIL - manual.sr.html: a page in the language sr-Latn
package of another version|other_version_deb loftan_${version}_amd64.deb; resum .|FAIL - loftan_${version}_amd64.deb: Version $version
single page without its licence|sed -i '2,/^-->/d' loftan-$version.html; resum .|FAIL - loftan-$version.html: the MIT licence at the top
file the sums do not list|echo extra >extra.txt|FAIL - SHA256SUMS lists every file of the release, once
web page without its offline cache|spoil_zip loftan-$version-web.zip sw.js; resum .|FAIL - loftan-$version-web.zip: the page keeps an offline cache
cache of an earlier release|spoil_zip loftan-$version-web.zip sw.js 's/${version//./\\.}/0.9/g'; resum .|FAIL - loftan-$version-web.zip: sw.js names its cache after $version
"
while IFS='|' read -r name spoil want; do
  [ -n "$name" ] || continue
  copy=$work/${name// /-}/$version
  mkdir -p "$(dirname "$copy")"
  cp -r "$source_release" "$copy"
  (cd "$copy" && eval "$spoil")
  status=0
  "$checker" "$copy" >"$copy.out" 2>&1 || status=$?
  if [ "$status" -ne 0 ] && grep -qF -- "$want" "$copy.out"; then
    pass "$name: '$want'"
  else
    fail "$name: status $status, and no '$want' in:"
    sed 's/^/    /' "$copy.out" >&2
  fi
done <<<"$cases"
[ "$failures" -eq 0 ] || { echo "$failures release checker test(s) failed" >&2; exit 1; }
echo "release checker tests passed"
