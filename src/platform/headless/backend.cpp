// The headless backend: keys and Ctrl-Breaks arrive from the script on a virtual clock that
// only Delay and waiting for input move; every platform event may go to a trace; pictures are
// written as PNG files. Nothing sleeps.
#include "platform/backend.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/crt.h"
#include "platform/graph.h"
#include "platform/headless/output.h"
#include "platform/headless/png.h"
#include "platform/headless/runner.h"
#include "platform/headless/trace.h"

namespace loftan {
namespace headless {
namespace {

// The trace is written in pieces of about this size, so a long session stays small in memory.
constexpr std::size_t kTraceChunkBytes = std::size_t{1} << 16;
// The program reads this file; no output may replace it.
constexpr const char* kConfigFileName = "loftan.ini";

constexpr std::string_view kTraceOutput = "trace";
constexpr std::string_view kScreenshotOutput = "screenshot";
constexpr std::string_view kSnapOutput = "snap";

struct State {
  Settings settings;
  std::uint64_t now_ms = 0;
  std::size_t next_arrival = 0;
  std::size_t next_snap = 0;
  std::size_t keys_read = 0;
  std::string trace_buffer;
  bool configured = false;
};

State state;
// Apart from State: resetting the state must first close the file.
OutputFile trace;

bool Tracing() { return trace.IsOpen(); }

void WriteTraceBuffer() {
  trace.Append(state.trace_buffer);
  state.trace_buffer.clear();
}

void WritePicture(std::string_view what, const std::string& path) {
  std::vector<std::uint8_t> png;
  std::string reason;
  if (!EncodeScreenPng(graph::Pixels(), &png, &reason)) {
    ReportOutputFailure(what, path, reason);
    return;
  }
  WriteOutput(what, path, png);
}

void TakeDueSnaps() {
  const auto& snaps = state.settings.script.snaps;
  while (state.next_snap < snaps.size() && snaps[state.next_snap].keys_before <= state.keys_read) {
    WritePicture(kSnapOutput, snaps[state.next_snap].path);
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
  if (!state.settings.screenshot_path.empty()) {
    WritePicture(kScreenshotOutput, state.settings.screenshot_path);
  }
  const auto& snaps = state.settings.script.snaps;
  for (std::size_t i = state.next_snap; i < snaps.size(); ++i) {
    Complain("snap '" + snaps[i].path +
             "' not written: the program ended before reading the keys scripted before it");
  }
  state.next_snap = snaps.size();
  WriteTraceBuffer();
  trace.Commit();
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
  const int status = RunEndStatus(kIdleStatus);
  std::fflush(nullptr);
  std::exit(status);
}

// Every output of the run, checked before it starts.
bool CheckOutputs(const Settings& settings, std::string* error) {
  OutputChecks checks;
  checks.AddInput("key script", settings.script_path);
  checks.AddInput("configuration file", kConfigFileName);
  if (!settings.trace_path.empty() &&
      !checks.AddOutput(kTraceOutput, settings.trace_path, /*allow_standard_output=*/true, error)) {
    return false;
  }
  if (!settings.screenshot_path.empty() &&
      !checks.AddOutput(kScreenshotOutput, settings.screenshot_path, false, error)) {
    return false;
  }
  for (const Snap& snap : settings.script.snaps) {
    if (!checks.AddOutput(kSnapOutput, snap.path, false, error)) return false;
  }
  return true;
}

}  // namespace

bool Configure(Settings settings, std::string* error) {
  ResetForTest();
  if (!CheckOutputs(settings, error)) return false;
  const std::string& path = settings.trace_path;
  std::string reason;
  if (!path.empty() && !trace.Open(kTraceOutput, path, &reason)) {
    *error = OutputMessage(kTraceOutput, path, reason);
    return false;
  }
  state.settings = std::move(settings);
  state.configured = true;
  if (Tracing()) state.trace_buffer.reserve(kTraceChunkBytes * 2);
  return true;
}

std::uint64_t Now() { return state.now_ms; }

void FlushTrace() {
  WriteTraceBuffer();
  trace.CommitEarly();
}

void DiscardUnfinishedOutputs() { trace.Discard(); }

void ResetForTest() {
  trace.Discard();
  state = State{};
  ResetOutputsForTest();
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

void Finish(int status) {
  headless::EndRun();
  // An output that failed outweighs the program's status, which the trace has recorded.
  if (headless::AnyOutputFailed()) {
    const int run_status = headless::RunEndStatus(status);
    std::fflush(nullptr);
    std::exit(run_status);
  }
}

}  // namespace backend
}  // namespace loftan
