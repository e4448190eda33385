// The headless backend: keys and Ctrl-Breaks arrive from the script on a virtual clock that
// only Delay and waiting for input move; every platform event may go to a trace; pictures are
// written as PNG files. Nothing sleeps.
#include "platform/backend.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/crt.h"
#include "platform/headless/png.h"
#include "platform/headless/runner.h"
#include "platform/headless/trace.h"

namespace loftan {
namespace headless {
namespace {

constexpr std::string_view kRunnerName = "loftan-headless";
// The trace is written in pieces of about this size, so a long session stays small in memory.
constexpr std::size_t kTraceChunkBytes = std::size_t{1} << 16;

struct State {
  Settings settings;
  std::uint64_t now_ms = 0;
  std::size_t next_arrival = 0;
  std::size_t next_snap = 0;
  std::size_t keys_read = 0;
  std::FILE* trace_file = nullptr;
  bool trace_failed = false;
  std::string trace_buffer;
  bool configured = false;
};

State state;

void Complain(std::string_view message) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(kRunnerName.size()), kRunnerName.data(),
               static_cast<int>(message.size()), message.data());
}

bool Tracing() { return state.trace_file != nullptr; }

void WriteTraceBuffer() {
  if (!Tracing()) return;
  if (!state.trace_failed && !state.trace_buffer.empty() &&
      std::fwrite(state.trace_buffer.data(), 1, state.trace_buffer.size(), state.trace_file) !=
          state.trace_buffer.size()) {
    state.trace_failed = true;
    Complain("cannot write the trace '" + state.settings.trace_path + "': " + std::strerror(errno));
  }
  state.trace_buffer.clear();
}

void CloseTrace() {
  if (!Tracing()) return;
  WriteTraceBuffer();
  const bool is_stdout = state.trace_file == stdout;
  const int result = is_stdout ? std::fflush(stdout) : std::fclose(state.trace_file);
  if (result != 0 && !state.trace_failed) {
    Complain("cannot write the trace '" + state.settings.trace_path + "': " + std::strerror(errno));
  }
  state.trace_file = nullptr;
  state.trace_failed = false;
}

void WritePicture(const std::string& path) {
  std::string error;
  if (!WriteScreenPng(path, &error)) Complain(error);
}

void TakeDueSnaps() {
  const auto& snaps = state.settings.script.snaps;
  while (state.next_snap < snaps.size() && snaps[state.next_snap].keys_before <= state.keys_read) {
    WritePicture(snaps[state.next_snap].path);
    ++state.next_snap;
  }
}

void DeliverArrived() {
  const auto& arrivals = state.settings.script.arrivals;
  while (state.next_arrival < arrivals.size() &&
         arrivals[state.next_arrival].time_ms <= state.now_ms) {
    const Arrival& arrival = arrivals[state.next_arrival++];
    if (arrival.is_break) {
      crt::NoteBreak();
    } else {
      crt::PushKey(arrival.code);
    }
  }
}

bool ScriptUsedUp() {
  return state.next_arrival == state.settings.script.arrivals.size() &&
         state.now_ms >= state.settings.script.end_ms;
}

// The end of every run, by the program's exit or by the idle end: the final picture, a word
// about snaps never reached, and the trace.
void EndRun() {
  if (!state.settings.screenshot_path.empty()) WritePicture(state.settings.screenshot_path);
  const auto& snaps = state.settings.script.snaps;
  for (std::size_t i = state.next_snap; i < snaps.size(); ++i) {
    Complain("snap '" + snaps[i].path +
             "' not written: the program ended before reading the keys scripted before it");
  }
  state.next_snap = snaps.size();
  CloseTrace();
}

[[noreturn]] void EndIdle() {
  if (!state.configured) {
    // Linked into a unit test without a key script: ending with 0 here would pass a test
    // that never reached its checks.
    Complain("the program waited for a key, but no key script was configured");
    std::fflush(nullptr);
    std::exit(kUnconfiguredIdleStatus);
  }
  if (Tracing()) AppendIdleLine(state.now_ms, &state.trace_buffer);
  EndRun();
  std::fflush(nullptr);
  std::exit(kIdleStatus);
}

}  // namespace

bool Configure(Settings settings, std::string* error) {
  ResetForTest();
  state.settings = std::move(settings);
  state.configured = true;
  const std::string& path = state.settings.trace_path;
  if (path == "-") {
    state.trace_file = stdout;
  } else if (!path.empty()) {
    state.trace_file = std::fopen(path.c_str(), "wb");
    if (state.trace_file == nullptr) {
      *error = "cannot write the trace '" + path + "': " + std::strerror(errno);
      state.settings = Settings{};
      return false;
    }
  }
  if (Tracing()) state.trace_buffer.reserve(kTraceChunkBytes * 2);
  return true;
}

std::uint64_t Now() { return state.now_ms; }

void FlushTrace() {
  WriteTraceBuffer();
  if (Tracing()) std::fflush(state.trace_file);
}

void ResetForTest() {
  CloseTrace();
  state = State{};
}

}  // namespace headless

namespace backend {

using headless::state;

bool OpenGraphics() { return !state.settings.no_graphics; }

void CloseGraphics() {}

void PollInput() {
  headless::DeliverArrived();
  headless::TakeDueSnaps();
  if (headless::ScriptUsedUp() && !crt::KeyWaiting() && !crt::BreakPending()) {
    headless::EndIdle();
  }
}

void WaitInput() {
  const auto& arrivals = state.settings.script.arrivals;
  if (state.next_arrival < arrivals.size()) {
    const std::uint64_t next = arrivals[state.next_arrival].time_ms;
    if (next > state.now_ms) state.now_ms = next;
  } else if (state.now_ms < state.settings.script.end_ms) {
    state.now_ms = state.settings.script.end_ms;
  } else {
    headless::EndIdle();
  }
}

void Delay(std::uint16_t ms) { state.now_ms += ms; }

void ToneOn(std::uint32_t) {}

void ToneOff() {}

void Trace(const TraceEvent& event) {
  if (event.kind == TraceKind::kKey) ++state.keys_read;
  if (!headless::Tracing()) return;
  headless::AppendTraceLine(state.now_ms, event, &state.trace_buffer);
  if (state.trace_buffer.size() >= headless::kTraceChunkBytes) headless::WriteTraceBuffer();
}

void Finish(int) { headless::EndRun(); }

}  // namespace backend
}  // namespace loftan
