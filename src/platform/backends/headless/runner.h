// Settings of the headless backend: the key timeline, the trace, the final screenshot and the
// animated GIF of the run.
// Without Configure the backend suits unit tests: no trace, graphics open, no keys scripted,
// and a wait for a key ends the process with kUnconfiguredIdleStatus, never a passing 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backends/headless/script.h"

namespace loftan::headless {

// The status of the idle end: the script is used up and the program waits for a key.
inline constexpr int kIdleStatus = 0;
// A wait for a key before any Configure (a unit test that reads keys without a script).
inline constexpr int kUnconfiguredIdleStatus = 3;
// How long a GIF goes on past its last moment so a player shows the end: at the idle end the
// program runs on for this long (the cursor blinks), and a snap's GIF holds its last picture.
inline constexpr std::uint64_t kGifHoldMs = 1000;

struct Settings {
  Script script;
  std::string script_path;      // the key script's file, which no output may replace
  std::string trace_path;       // empty: no trace; "-": the standard output
  std::string screenshot_path;  // empty: no screenshot at the end
  std::string gif_path;         // empty: no GIF of the whole run
  bool gif_loop = true;         // GIFs play for ever; false: once
  int picture_scale = 1;        // PNGs and GIFs show each pixel as an N x N block (scale.h)
  int gif_speed_percent = 100;  // GIFs play at this pace (gif_recorder.h); the run's is unchanged
  std::string flights_path;     // empty: no table of the flights (flights.h)
  bool no_graphics = false;     // graphics fail to open
};

// Replaces the settings and starts the clock at 0. False, with one message naming the file,
// when an output cannot be written (see output.h): nothing has run yet.
bool Configure(Settings settings, std::string* error);
// The virtual clock in milliseconds.
std::uint64_t Now();
// Ends the run's GIF now and puts its file in place (for benchmarks). False, with the reason,
// when it failed or no GIF is being recorded.
bool EndRunGifNow(std::string* error);
// For tests that read the trace while the program goes on: writes out what is buffered and
// puts the file at its path now.
void FlushTrace();
// Removes the unfinished trace, for an end that records nothing more (out of memory).
void DiscardUnfinishedOutputs();
// Back to the defaults (an unfinished trace is dropped).
void ResetForTest();

}  // namespace loftan::headless
