#!/usr/bin/env bash
# Installs the Debian packages Loftan needs that are missing. "run": what building and running
# the program takes; "test": that plus everything every stage of scripts/test.sh uses; one group
# per test stage ("native", "layers", "scripts", "web-test", "sanitize", "package-test",
# "arm64-test", "armhf-test", "fuzz", "windows-test", "release-check"; "wpe-test" for the stage
# run only when named); "package": what making the Debian package takes ("package-arm64",
# "package-armhf": for that architecture, cross-built on this machine); "web": what building the
# web page takes; "windows": cross-building for Windows; "release": everything a release builds
# and checks, and diffoscope.
set -euo pipefail

# libboost1.81-dev: the extended arithmetic needs Boost 1.81 or newer; it replaces Debian's
# default libboost1.74-dev (the two conflict, and apt-get removes the old one).
run_packages=(g++ cmake make pkg-config libpng-dev libgif-dev libsdl2-dev libboost1.81-dev)
# The native suites: libmpfr-dev checks the extended arithmetic; the window tests run under Xvfb,
# typed into with xdotool, captured with ImageMagick; setxkbmap: the window's keypad test types
# under a layout with a decimal comma; the native build makes the desktop files too (the
# changelog and manual page by Python, Python-Markdown, dpkg-architecture); the Python test
# support's own test reads pictures with PIL; the flights table is opened in LibreOffice Calc;
# the catalogues' test runs gettext's tools.
native_packages=("${run_packages[@]}" libgtest-dev libbenchmark-dev libx11-dev xvfb xdotool imagemagick
  libmpfr-dev x11-xkb-utils python3 python3-markdown dpkg-dev python3-pil libreoffice-calc-nogui
  gettext)
# The fuzz targets build with clang's libFuzzer.
fuzz_packages=("${run_packages[@]}" clang libclang-rt-14-dev)
test_packages=("${native_packages[@]}" "${fuzz_packages[@]}")
# The web page: emscripten (with the Boost headers the program's arithmetic needs) and Python
# for serving it; its tests drive Debian's Chromium with Selenium and read pictures with PIL.
# Its icons come from the native icon program (the "run" tools), its manual page from
# python3-markdown, its GIF encoder through npm (in the nodejs package here), its texts in
# other languages from po/ through gettext's tools.
web_packages=(emscripten libboost1.81-dev python3 "${run_packages[@]}" python3-markdown nodejs gettext)
web_test_packages=("${native_packages[@]}" "${web_packages[@]}" chromium chromium-driver python3-selenium
  python3-pil poppler-utils)
# The same tests in WebKitGTK (its MiniBrowser through WebKitWebDriver, on an Xvfb display) and
# Firefox ESR (over WebDriver BiDi through puppeteer-core from npm), all playing into a private
# PulseAudio null sink that parec records.
web_test_packages+=(webkit2gtk-driver xvfb firefox-esr pulseaudio pulseaudio-utils)
test_packages+=("${web_test_packages[@]}")
# WPE WebKit's cog and its WebDriver: the stage run only when named (not in "test").
wpe_test_packages=("${web_test_packages[@]}" cog wpewebkit-driver)
# Making the Debian package (dpkg-shlibdeps, dpkg-buildflags), and checking it.
# python3: the Debian changelog and AppStream releases come from CHANGELOG.md (scripts/changelog.py);
# gettext: the launcher's catalogues and the translated desktop entry and AppStream data.
package_packages=("${run_packages[@]}" dpkg-dev python3 python3-markdown gettext)
# procps: pgrep finds the program the launcher started; the typed shot runs under Xvfb, driven
# by the Python test support (which reads the pictures with PIL).
package_test_packages=("${package_packages[@]}" lintian desktop-file-utils appstream procps xvfb xdotool
  imagemagick python3-pil)
test_packages+=("${package_test_packages[@]}")
# A package for another architecture: its cross compiler, its libraries beside the native ones
# (multiarch), and qemu for the programs the build runs itself (icons, the screenshot).
cross_package_packages() {
  local arch=$1 compiler=$2
  echo "${package_packages[@]}" "$compiler" qemu-user-static "libsdl2-dev:$arch" \
    "libpng-dev:$arch" "libgif-dev:$arch" "libstdc++6:$arch"
}
read -r -a arm64_package_packages <<<"$(cross_package_packages arm64 g++-aarch64-linux-gnu)"
read -r -a armhf_package_packages <<<"$(cross_package_packages armhf g++-arm-linux-gnueabihf)"
# On x86-64 the arm64 and armhf builds run their suites (window tests too) under emulation and
# make their packages; the window tests talk to X through libx11-dev.
# Their checks compare with the native package and the native runner's pictures.
arm64_test_packages=("${package_test_packages[@]}" "${native_packages[@]}" "${arm64_package_packages[@]}"
  libgtest-dev:arm64 libx11-dev:arm64)
armhf_test_packages=("${package_test_packages[@]}" "${native_packages[@]}" "${armhf_package_packages[@]}"
  libgtest-dev:armhf libx11-dev:armhf)
if [ "$(dpkg --print-architecture)" = amd64 ]; then
  test_packages+=("${arm64_test_packages[@]}" "${armhf_test_packages[@]}")
fi
# The Boost headers are the build machine's: they are headers only.
windows_packages=(cmake make g++-mingw-w64-x86-64-posix libboost1.81-dev)
# A native build of the icon program draws the Windows icon (and the tests compare its GIFs with
# the Linux runner's); the HTML manual needs Python-Markdown, the installer wixl and msibuild
# (msitools), the Start-menu entries' translations gettext's tools.
windows_packages+=(g++ pkg-config libpng-dev libgif-dev python3 python3-markdown wixl msitools
  gettext)
# googletest: its sources, built for Windows; the X libraries Wine's display driver loads;
# locales: the definitions the installer's test compiles to run Wine in other languages.
windows_test_packages=("${windows_packages[@]}" googletest wine64 xvfb xdotool imagemagick
  python3 python3-pil libxrender1 libxrandr2 libxi6 libxcursor1 libxinerama1 locales)
# Checking a release (tests/release/check_release.sh): the MSI's tables (msiinfo), Wine and
# qemu to run each loftan-headless for its --version.
release_check_packages=(python3 cmake msitools wine64)
if [ "$(dpkg --print-architecture)" = amd64 ]; then
  release_check_packages+=(qemu-user-static)
fi
# A release: every artifact with its checks; python3-markdown for manual.html, wixl for the
# MSI; diffoscope shows where two releases of one commit differ (release.sh --twice).
release_packages=("${test_packages[@]}" "${windows_test_packages[@]}" "${release_check_packages[@]}"
  python3-markdown wixl diffoscope)

case "${1:-run}" in
  run) wanted=("${run_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  native | scripts | sanitize) wanted=("${native_packages[@]}") ;;
  layers) wanted=() ;;  # grep and sed only
  web-test) wanted=("${web_test_packages[@]}") ;;
  wpe-test) wanted=("${wpe_test_packages[@]}") ;;
  package-test) wanted=("${package_test_packages[@]}") ;;
  arm64-test) wanted=("${arm64_test_packages[@]}") ;;
  armhf-test) wanted=("${armhf_test_packages[@]}") ;;
  fuzz) wanted=("${fuzz_packages[@]}") ;;
  web) wanted=("${web_packages[@]}") ;;
  package) wanted=("${package_packages[@]}") ;;
  package-arm64) wanted=("${arm64_package_packages[@]}") ;;
  package-armhf) wanted=("${armhf_package_packages[@]}") ;;
  windows) wanted=("${windows_packages[@]}") ;;
  windows-test) wanted=("${windows_test_packages[@]}") ;;
  release-check) wanted=("${release_check_packages[@]}") ;;
  release) wanted=("${release_packages[@]}") ;;
  *)
    groups="run|test|native|layers|scripts|web-test|wpe-test|sanitize|package-test|arm64-test|armhf-test|fuzz"
    groups+="|windows-test|release-check|web|package|package-arm64|package-armhf|windows|release"
    echo "usage: $0 [$groups]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
# arm64 and armhf packages install beside the native ones once dpkg knows the architecture.
for arch in arm64 armhf; do
  if [[ " ${missing[*]}" == *":$arch"* ]] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    "${as_root[@]}" dpkg --add-architecture "$arch"
  fi
done
if dpkg-query -W -f='${Status}' libboost1.74-dev 2>/dev/null | grep -q 'install ok installed' &&
  [[ " ${missing[*]} " == *" libboost1.81-dev "* ]]; then
  echo "libboost1.81-dev replaces libboost1.74-dev (and libboost-dev, if installed)"
fi
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
