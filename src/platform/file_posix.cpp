// File access on POSIX systems: open(2) and read(2), with the standard streams already binary.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file.h"

namespace loftan::file {

int OpenExisting(const char* name, std::int64_t* size) {
  // Non-blocking so that a FIFO of that name cannot hang the open; it is refused below anyway.
  const int fd = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return kNoFile;
  struct stat info {};
  constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
  // Root opens any file for writing, so a file without write bits would pass for root alone;
  // the bits themselves say read-only. A directory, FIFO or device is not a configuration file.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & kAnyWriteBit) == 0) {
    ::close(fd);
    return kNoFile;
  }
  *size = static_cast<std::int64_t>(info.st_size);
  return fd;
}

int Read(int handle, char* buffer, int count) {
  for (;;) {
    const ssize_t got = ::read(handle, buffer, static_cast<std::size_t>(count));
    if (got >= 0) return static_cast<int>(got);
    if (errno != EINTR) return -1;
  }
}

void Close(int handle) { ::close(handle); }

void UseBinaryStandardStreams() {}

}  // namespace loftan::file
