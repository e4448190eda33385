// The runner's own file calls for its outputs, apart from the program's file layer: exclusive
// creation of a temporary file and the check that an existing file may be replaced. The build
// links the implementation for the system it targets (output_file_posix.cpp or
// output_file_windows.cpp).
#pragma once

#include <cstdio>
#include <filesystem>

namespace loftan::headless {

// Creates path as a new file for writing bytes, never one that exists already (then null with
// errno EEXIST), and not inherited by programs the process starts.
std::FILE* CreateNew(const std::filesystem::path& path);
// 0 when the existing file at path may be written, otherwise the errno value that says why not.
int WriteAccess(const std::filesystem::path& path);

}  // namespace loftan::headless
