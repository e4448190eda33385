// The standard descriptors made sure open at start, with a note of those that were closed, so
// that a runner can refuse to write its output to a stream that was never there. POSIX streams
// are binary already.
#include "platform/system/streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace loftan {
namespace {

constexpr int kStandardCount = 3;  // standard input, output and error
std::array<bool, kStandardCount> was_closed{};

bool IsClosed(int fd) { return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

// A descriptor that holds the number: /dev/null, or where even that is missing, the root
// folder, on which every read and write fails harmlessly.
int OpenPlaceholder(int fd) {
  const int null_flags = (fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) | O_NOCTTY;
  int opened = ::open("/dev/null", null_flags);
  if (opened < 0) opened = ::open("/", O_RDONLY | O_DIRECTORY);
  return opened;
}

}  // namespace

void OpenStandardStreams() {
  for (int fd = 0; fd < kStandardCount; ++fd) {
    if (!IsClosed(fd)) continue;
    was_closed[static_cast<std::size_t>(fd)] = true;
    // The lowest free number is taken, and every lower one is open by now: normally fd itself.
    const int opened = OpenPlaceholder(fd);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

bool StandardStreamWasClosed(int fd) {
  return fd >= 0 && fd < kStandardCount && was_closed[static_cast<std::size_t>(fd)];
}

void UseBinaryStandardStreams() {}

bool WriteToConsole(std::FILE* /*stream*/, std::string_view /*utf8*/) { return false; }

}  // namespace loftan
