// How the program ends the process: the backend finishes first (trace flushed, screenshot
// written, window closed), then the status goes to the OS, which keeps its low 8 bits (333
// becomes 77). Closing a window ends through Halt too. The headless runner also ends the
// process itself: its backend at the idle end and when an output failed, its main on bad usage
// or when memory runs out.
#pragma once

#include <string_view>

#include "base/translation.h"

namespace loftan {

[[noreturn]] void Halt(int status);

// Why the program is about to stop, noted just before its console line, for a backend that
// explains a stop to its user (the Windows message box). The console line does not change.
enum class StopKind : unsigned char {
  kNone,
  kConfigNotOpened,  // file could not be opened (file::LastOpenFailure says why)
  kConfigFormat,     // file was read, and line is not what expected says
};
struct StopCause {
  StopKind kind = StopKind::kNone;
  const char* file = "";            // as the program named it (a static string)
  std::string_view diagnosis = {};  // what is wrong and what to do, in plain words (UTF-8), in
                                    // the current language
};
// Keeps a copy of the diagnosis text.
void NoteStopCause(const StopCause& cause);
const StopCause& LastStopCause();
// The same diagnosis in each language there are texts for (a copy is kept), for a backend whose
// user may change the language after the end (the web page's menu).
void NoteDiagnosisIn(Language language, std::string_view diagnosis);
std::string_view DiagnosisIn(Language language);
// The run-time error line "Runtime error NNN at LOCATION." on the console, then Halt(code).
[[noreturn]] void RunError(int code, std::string_view location);

}  // namespace loftan
