// loftan-headless: the program with scripted keys, a virtual clock, a trace and screenshots,
// for tests and for rendering a session as pictures.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <span>

#include "main/loftan.h"
#include "platform/console/crt.h"
#include "platform/system/file.h"
#include "platform/backends/headless/command_line.h"
#include "platform/backends/headless/double_click.h"
#include "platform/backends/headless/runner.h"
#include "platform/system/streams.h"

namespace {

// Out of memory anywhere in the runner (a huge script, a huge trace): one line and the status
// of a run that could not be carried out, never an abort.
void OnOutOfMemory() {
  std::fputs("loftan-headless: out of memory\n", stderr);
  loftan::headless::DiscardUnfinishedOutputs();
  std::_Exit(loftan::headless::kUsageStatus);
}

}  // namespace

int main(int argc, char** argv) {
  loftan::OpenStandardStreams();
  // Traces, key scripts and console lines are the same bytes on every system.
  loftan::file::UseBinaryStandardStreams();
  std::set_new_handler(OnOutOfMemory);
  // A write to a closed pipe, or past a file size limit, fails like a full disk and is
  // reported as such, instead of killing the runner before it can say which output failed.
  // (Windows has neither signal: there the write just fails.)
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  const std::size_t count = argc > 0 ? static_cast<std::size_t>(argc) - 1 : 0;
  if (count == 0 && loftan::headless::StartedByDoubleClick()) {
    loftan::headless::ShowUsageBox(loftan::headless::UsageText());
    return loftan::headless::kUsageStatus;
  }
  const std::span<const char* const> args(argv + 1, count);
  if (const std::optional<int> status = loftan::headless::PrepareRun(args, stdout, stderr)) {
    return *status;
  }
  loftan::crt::Start();
  loftan::LoftanMain();
}
