// The Windows runner started from Explorer: a console window that closes as soon as the runner
// ends would show nothing, so a box shows the usage instead.
#include <windows.h>

#include <array>
#include <string>

#include "runner/double_click.h"
#include "platform/backends/headless/say.h"
#include "platform/system/message_box.h"
#include "platform/system/wide.h"

namespace loftan::headless {
namespace {

bool IsStream(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

bool StartedByDoubleClick() {
  std::array<DWORD, 2> processes{};
  const DWORD count = GetConsoleProcessList(processes.data(), processes.size());
  if (count == 1) return true;  // a console made for this process alone
  return count == 0 && !IsStream(STD_INPUT_HANDLE) && !IsStream(STD_OUTPUT_HANDLE) &&
         !IsStream(STD_ERROR_HANDLE);
}

void ShowUsageBox(std::string_view usage) {
  std::string utf8 = Say("headless.doubleClick",
                         "loftan-headless is Loftan's command-line runner: it plays Loftan on "
                         "scripted keys and writes pictures (PNG), animations (GIF) and a trace, "
                         "for tests and for making pictures of a session. It has no window of its "
                         "own.\n\n"
                         "To play Loftan, start loftan.exe (\"Loftan\" in the Start menu).\n\n"
                         "To use the runner, open a Command Prompt in this folder and type, for "
                         "example:\n"
                         "  loftan-headless --type \"200\\r60\\r\" --screenshot shot.png\n\n");
  utf8 += usage;
  // A translation's letters are UTF-8, and the box's line ends CR LF.
  std::wstring text;
  for (const wchar_t c : file::WideFromUtf8(utf8)) {
    if (c == L'\n') text += L'\r';
    text += c;
  }
  system::ShowMessageBox(text, /*error=*/false);
}

}  // namespace loftan::headless
