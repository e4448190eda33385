# Cross-build for 64-bit ARM Linux with Debian's cross compiler (g++-aarch64-linux-gnu); the
# libraries are Debian's arm64 packages installed beside the native ones through multiarch
# (dpkg --add-architecture arm64; libsdl2-dev:arm64, libpng-dev:arm64, libgif-dev:arm64,
# libstdc++6:arm64, and libgtest-dev:arm64 for the tests).
#   cmake --preset package-arm64 (CMakePresets.json), or scripts/test.sh arm64
# Tests and other built programs run under qemu-aarch64-static when it is installed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# pkg-config must describe the arm64 libraries, not the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Programs the build runs itself (tests, their discovery) go through user-mode emulation, with
# the dynamic loader and every run-time library from the arm64 packages (libc6:arm64,
# libstdc++6:arm64): the cross compiler's own copies under /usr/aarch64-linux-gnu are of another
# release of the C library, and mixing the two hangs forked children. Every feature of the CPU
# is emulated (qemu's default, named so the tests' qemu rule can be held against it).
find_program(LOFTAN_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64)
if(LOFTAN_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${LOFTAN_QEMU_AARCH64};-cpu;max")
endif()
