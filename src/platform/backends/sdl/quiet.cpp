// Redirection of file descriptor 2 around library calls that print (SDL's video drivers probing
// for a display, ALSA when there is no sound card).
#include "platform/backends/sdl/quiet.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace loftan::sdl {

QuietStderr::QuietStderr() {
  std::fflush(stderr);
  saved_fd_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved_fd_ >= 0 && null_fd >= 0) dup2(null_fd, STDERR_FILENO);
  if (null_fd >= 0) close(null_fd);
}

QuietStderr::~QuietStderr() {
  std::fflush(stderr);
  if (saved_fd_ < 0) return;
  dup2(saved_fd_, STDERR_FILENO);
  close(saved_fd_);
}

}  // namespace loftan::sdl
