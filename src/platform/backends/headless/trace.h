// Trace lines of the headless runner: "TIME EVENT FIELDS", single blanks between, strings
// quoted with " and \ escaped and bytes outside 32..126 written \xNN.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/backend.h"

namespace loftan::headless {

// Appends text as a quoted trace string.
void AppendQuoted(std::string_view text, std::string* out);
// Appends one trace line for event at time_ms, with its line end.
void AppendTraceLine(std::uint64_t time_ms, const backend::TraceEvent& event, std::string* out);
// Appends the runner's own end line: the script is used up and the program waits for a key.
void AppendIdleLine(std::uint64_t time_ms, std::string* out);

}  // namespace loftan::headless
