# Cross-building for 64-bit Windows with Debian's mingw-w64. The -posix compilers, because the
# default (win32) thread model has no std::thread; everything linked statically, so the
# executables need only the DLLs every Windows has. Tests run under Wine (cmake/wine-run.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LOFTAN_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LOFTAN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LOFTAN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${LOFTAN_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${LOFTAN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No link time in the PE header, so two builds of one commit are the same file.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")

# CTest and gtest_discover_tests run the test executables through this wrapper, with a Wine
# prefix of the build's own (never the user's ~/.wine).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wine)
