// File access on POSIX systems: open(2) and read(2).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <string_view>

#include "platform/system/file.h"

namespace loftan::file {
namespace {

// A regular file with a write permission bit. Root opens any file for writing, so a file
// without write bits would pass for root alone; the bits themselves say read-only. A directory,
// FIFO or device is not a configuration file.
bool IsConfigFile(const struct stat& info) {
  constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
  return S_ISREG(info.st_mode) && (info.st_mode & kAnyWriteBit) != 0;
}

OpenFailure last_failure = OpenFailure::kNone;

constexpr const char* kDiagnosisFileVariable = "LOFTAN_DIAGNOSIS_FILE";

OpenFailure FailureOf(const struct stat& info) {
  return S_ISREG(info.st_mode) ? OpenFailure::kReadOnly : OpenFailure::kFolder;
}

}  // namespace

OpenFailure LastOpenFailure() { return last_failure; }

int OpenExisting(const char* name, std::int64_t* size) {
  last_failure = OpenFailure::kNone;
  // What the name stands for is checked before anything is opened: a link to a device or a FIFO
  // is refused without opening it (a terminal opened here could even become the controlling
  // one).
  struct stat named {};
  if (::stat(name, &named) != 0) {
    last_failure =
        errno == ENOENT || errno == ENOTDIR ? OpenFailure::kNotFound : OpenFailure::kUnreadable;
    return kNoFile;
  }
  if (!IsConfigFile(named)) {
    last_failure = FailureOf(named);
    return kNoFile;
  }
  // Non-blocking so that a FIFO put there since cannot hang the open; refused below anyway.
  const int fd = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    last_failure = OpenFailure::kUnreadable;
    return kNoFile;
  }
  // And the file opened must be the one checked, not one swapped in between.
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !IsConfigFile(opened) || opened.st_dev != named.st_dev ||
      opened.st_ino != named.st_ino) {
    last_failure = OpenFailure::kUnreadable;
    ::close(fd);
    return kNoFile;
  }
  *size = static_cast<std::int64_t>(opened.st_size);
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

void ReportDiagnosis(std::string_view text) {
  const char* name = std::getenv(kDiagnosisFileVariable);
  if (name == nullptr || *name == '\0') return;
  const int fd = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(fd, 0) == 0) {
    while (!text.empty()) {
      const ssize_t wrote = ::write(fd, text.data(), text.size());
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) break;
      text.remove_prefix(static_cast<std::size_t>(wrote));
    }
  }
  ::close(fd);
}

}  // namespace loftan::file
