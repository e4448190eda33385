// Keeps libraries' messages off the console: while a QuietStderr lives, whatever anything in
// the process writes to the standard error stream goes to /dev/null. The program's own lines
// are never written while one lives.
#pragma once

namespace loftan::sdl {

class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_fd_ = -1;
};

}  // namespace loftan::sdl
