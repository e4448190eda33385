// How the program ends the process: the backend finishes first (trace flushed, screenshot
// written, window closed), then the status goes to the OS, which keeps its low 8 bits (333
// becomes 77). Closing a window ends through Halt too. The headless runner also ends the
// process itself: its backend at the idle end and when an output failed, its main on bad usage
// or when memory runs out.
#pragma once

#include <string_view>

namespace loftan {

[[noreturn]] void Halt(int status);
// The run-time error line "Runtime error NNN at LOCATION." on the console, then Halt(code).
[[noreturn]] void RunError(int code, std::string_view location);

}  // namespace loftan
