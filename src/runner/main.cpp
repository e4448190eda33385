// loftan-headless: the program with scripted keys, a virtual clock, a trace and screenshots,
// for tests and for rendering a session as pictures.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/translation.h"
#include "main/loftan.h"
#include "platform/console/crt.h"
#include "platform/system/file.h"
#include "platform/system/language.h"
#include "platform/system/paths.h"
#include "runner/command_line.h"
#include "runner/double_click.h"
#include "platform/backends/headless/output.h"
#include "platform/system/output_system.h"
#include "platform/backends/headless/runner.h"
#include "platform/system/streams.h"

namespace {

// Out of memory anywhere in the runner (a huge script, a huge trace): one line and the status
// of a run that could not be carried out, never an abort.
void OnOutOfMemory() {
  loftan::headless::Complain(loftan::Tr("headless.outOfMemory", "out of memory"));
  loftan::headless::DiscardUnfinishedOutputs();
  std::_Exit(loftan::headless::kUsageStatus);
}

}  // namespace

int main(int argc, char** argv) {
  loftan::OpenStandardStreams();
  // The runner's own messages in the user's language; the program's own lines never change.
  loftan::SetLanguage(loftan::system::SystemLanguage());
  // Traces, key scripts and console lines are the same bytes on every system.
  loftan::UseBinaryStandardStreams();
  std::set_new_handler(OnOutOfMemory);
  // Not crt::Start, which makes the interrupt signal a Ctrl-Break: on the virtual clock it would
  // land at no moment anyone could name (the script's "break" is the Ctrl-Break). The signals
  // that stop a run remove its unfinished files and end it as they would any program.
  loftan::file::StopOnSignals();
  // A write to a closed pipe, or past a file size limit, fails like a full disk and is
  // reported as such, instead of killing the runner before it can say which output failed.
  // (Windows has neither signal: there the write just fails.)
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  // UTF-8 from here on, whatever the system's code page (file names in Cyrillic, CJK...).
  const std::vector<std::string> arguments = loftan::file::Utf8Arguments(argc, argv);
  std::vector<const char*> pointers;
  for (std::size_t i = 1; i < arguments.size(); ++i) pointers.push_back(arguments[i].c_str());
  const std::span<const char* const> args(pointers.data(), pointers.size());
  if (pointers.empty() && loftan::headless::StartedByDoubleClick()) {
    loftan::headless::ShowUsageBox(loftan::headless::UsageText());
    return loftan::headless::kUsageStatus;
  }
  if (const std::optional<int> status = loftan::headless::PrepareRun(args, stdout, stderr)) {
    return *status;
  }
  loftan::LoftanMain();
}
