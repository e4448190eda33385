// The runner's output files on POSIX systems: fopen's exclusive mode and access(2).
#include <unistd.h>

#include <cerrno>

#include "platform/backends/headless/output_file.h"

namespace loftan::headless {

std::FILE* CreateNew(const std::filesystem::path& path) {
  // "x": exclusive creation; "e": close on exec. The mode is the usual one, after the umask.
  return std::fopen(path.c_str(), "wbxe");
}

int WriteAccess(const std::filesystem::path& path) {
  return ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
}

}  // namespace loftan::headless
