// What outputs written whole or not at all need from the system beyond the standard library:
// exclusive creation of a temporary file, the check that an existing file may be replaced, which
// links may be followed, which paths are open descriptors, the attributes a replaced file keeps,
// and the temporary files removed when a signal stops the run. The build links the
// implementation for the system it targets (output_system_posix.cpp or _windows.cpp).
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace loftan::file {

// Creates path as a new file for writing bytes, never one that exists already (then null with
// errno EEXIST), and not inherited by programs the process starts.
std::FILE* CreateNew(const std::filesystem::path& path);
// 0 when the existing file at path may be written, otherwise the errno value that says why not.
int WriteAccess(const std::filesystem::path& path);


struct PathFacts {
  // Not empty: a link on the way that another user put in a sticky, world-writable folder
  // (such as /tmp), which the system's own rule for such links would not follow either.
  std::string planted_link;
  std::string planted_in;  // that link's folder
  // The path names an open descriptor (/dev/fd/N, /dev/stdout, /proc/PID/fd/N...).
  bool names_descriptor = false;
};

// What the path goes through on its way to the file, every link followed as the system would.
PathFacts ExaminePath(const std::string& path);
// The path leads to the file the standard output is open on.
bool SameFileAsStandardOutput(const std::string& path);

// Before a file replaces target: gives file target's permissions, and its owner and group
// where the caller may set them. Nothing when target does not exist.
void KeepAttributes(std::FILE* file, const std::filesystem::path& target);

// Temporary files that a stopping signal removes (see StopOnSignals).
void RememberTemporary(const std::filesystem::path& path);
void ForgetTemporary(const std::filesystem::path& path);
// SIGTERM, SIGHUP and SIGINT (each unless ignored when the runner started) remove the
// remembered temporary files, then end the runner by the same signal, as if it had no handler.
void StopOnSignals();

}  // namespace loftan::file
