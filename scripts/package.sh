#!/usr/bin/env bash
# Installs what is missing, builds Loftan with Debian's compiler flags and makes the Debian
# package build-package/loftan_<version>_<arch>.deb (and the screenshot its AppStream data
# points at, build-package/loftan-screenshot.png, for publishing). --arch arm64 or armhf
# cross-builds in build-package-<arch>/, running what the build runs itself under qemu, and
# copies the package to build-package/ beside the others.
set -euo pipefail
source "$(dirname "$0")/common.sh"
native=$(dpkg --print-architecture)
arch=$native
cmake_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --arch) [ $# -ge 2 ] || usage "[--arch amd64|arm64|armhf] [-DNAME=VALUE ...]"; arch=$2; shift ;;
    --arch=*) arch=${1#--arch=} ;;
    -D*) cmake_args+=("$1") ;;  # passed on to CMake (LOFTAN_APP_ID, LOFTAN_HOMEPAGE, ...)
    *) usage "[--arch amd64|arm64|armhf] [-DNAME=VALUE ...]" ;;
  esac
  shift
done

case "$arch" in
  amd64 | arm64 | armhf) ;;
  *) usage "[--arch amd64|arm64|armhf] [-DNAME=VALUE ...]" ;;
esac
# The presets (CMakePresets.json) of each architecture built here from another one carry its
# toolchain file.
packages="build-package"
if [ "$arch" = "$native" ]; then
  scripts/deps.sh package
  preset=package
  build=$packages
else
  case "$arch" in
    arm64 | armhf) ;;
    *)
      echo "$0: cannot build for $arch on $native: there is no cross toolchain for it here" >&2
      exit 1
      ;;
  esac
  scripts/deps.sh "package-$arch"
  preset=package-$arch
  build=build-package-$arch
fi
# The icons are drawn by the host's icon program, also for a cross build.
build_host_tools

# The archive times: release.sh sets them to the commit's; without it, the commit's too, so the
# test command's packages are the release's, byte for byte.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH

# The flags Debian builds its own packages with, for the package's architecture: optimised,
# hardened, no debug-only checks. DEB_HOST_ARCH also tells dpkg-shlibdeps (run by cpack)
# which architecture's libraries the executables link.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export DEB_HOST_ARCH=$arch
configure "$preset" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" "${cmake_args[@]}"
cmake --build "$build" -j"$jobs"
rm -f "$build"/loftan_*_"$arch".deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/loftan_*_"$arch".deb)
mkdir -p "$packages"
if [ "$build" != "$packages" ]; then
  rm -f "$packages"/loftan_*_"$arch".deb
  cp "$deb" "$packages/"
fi
cp "$build/packaging/screenshot.png" "$packages/loftan-screenshot.png"
ls "$packages/$(basename "$deb")"
