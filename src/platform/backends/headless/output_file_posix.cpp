// The runner's output files on POSIX systems: fopen's exclusive mode and access(2).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/backends/headless/output_file.h"

namespace loftan::headless {

std::FILE* CreateNew(const std::filesystem::path& path) {
  // "x": exclusive creation; "e": close on exec. The mode is the usual one, after the umask.
  return std::fopen(path.c_str(), "wbxe");
}

int WriteAccess(const std::filesystem::path& path) {
  // Without any write bit a file is read-only, even for root, who could override it.
  constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
      (status.st_mode & kAnyWriteBit) == 0) {
    return EACCES;
  }
  return ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
}

}  // namespace loftan::headless
