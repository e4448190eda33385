// The one way the process ends: the backend finishes first (trace flushed, screenshot written,
// window closed), then the status goes to the OS, which keeps its low 8 bits (333 becomes 77).
#pragma once

#include <string_view>

namespace loftan {

[[noreturn]] void Halt(int status);
// The run-time error line "Runtime error NNN at LOCATION." on the console, then Halt(code).
[[noreturn]] void RunError(int code, std::string_view location);

}  // namespace loftan
