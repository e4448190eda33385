// Settings of the headless backend: the key timeline, the trace and the final screenshot.
// Without Configure the backend suits unit tests: no trace, graphics open, no keys scripted,
// and a wait for a key ends the process with kUnconfiguredIdleStatus, never a passing 0.
#pragma once

#include <cstdint>
#include <string>

#include "platform/headless/script.h"

namespace loftan::headless {

// The status of the idle end: the script is used up and the program waits for a key.
inline constexpr int kIdleStatus = 0;
// A wait for a key before any Configure (a unit test that reads keys without a script).
inline constexpr int kUnconfiguredIdleStatus = 3;

struct Settings {
  Script script;
  std::string trace_path;       // empty: no trace; "-": the standard output
  std::string screenshot_path;  // empty: no screenshot at the end
  bool no_graphics = false;     // graphics fail to open
};

// Replaces the settings and starts the clock at 0. False when the trace file cannot be
// opened, with a message naming it.
bool Configure(Settings settings, std::string* error);
// The virtual clock in milliseconds.
std::uint64_t Now();
// Writes out the trace buffered so far.
void FlushTrace();
// Back to the defaults (closing a trace file).
void ResetForTest();

}  // namespace loftan::headless
