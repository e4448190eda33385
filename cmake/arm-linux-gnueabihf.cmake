# Cross-build for 32-bit ARM Linux (armhf: a Raspberry Pi running the 32-bit system) with
# Debian's cross compiler (g++-arm-linux-gnueabihf); the libraries are Debian's armhf packages
# installed beside the native ones through multiarch (dpkg --add-architecture armhf;
# libsdl2-dev:armhf, libpng-dev:armhf, libgif-dev:armhf, libgtest-dev:armhf, libstdc++6:armhf).
#   cmake --preset package-armhf (CMakePresets.json), or scripts/test.sh armhf
# Tests and other built programs run under qemu-arm-static when it is installed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

# pkg-config must describe the armhf libraries, not the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Programs the build runs itself (tests, their discovery, the icons and the screenshot of the
# package) go through user-mode emulation, with the dynamic loader and every run-time library
# from the armhf packages: the cross compiler's own copies under /usr/arm-linux-gnueabihf are
# of another release of the C library, and mixing the two hangs forked children.
# The CPU emulated is the Raspberry Pi 2's Cortex-A7, the oldest that Debian's armhf (ARMv7)
# runs on, so nothing newer is relied on; the Pi 1 and Zero (ARMv6) cannot run armhf programs.
find_program(LOFTAN_QEMU_ARM NAMES qemu-arm-static qemu-arm)
if(LOFTAN_QEMU_ARM)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${LOFTAN_QEMU_ARM};-cpu;cortex-a7")
endif()
