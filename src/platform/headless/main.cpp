// loftan-headless: the program with scripted keys, a virtual clock, a trace and screenshots,
// for tests and for rendering a session as pictures.
#include <cstdio>
#include <optional>
#include <span>

#include "main/loftan.h"
#include "platform/crt.h"
#include "platform/file.h"
#include "platform/headless/command_line.h"

int main(int argc, char** argv) {
  // Traces, key scripts and console lines are compared byte for byte on every system.
  loftan::file::UseBinaryStandardStreams();
  const std::size_t count = argc > 0 ? static_cast<std::size_t>(argc) - 1 : 0;
  const std::span<const char* const> args(argv + 1, count);
  if (const std::optional<int> status = loftan::headless::PrepareRun(args, stdout, stderr)) {
    return *status;
  }
  loftan::crt::Start();
  loftan::LoftanMain();
}
