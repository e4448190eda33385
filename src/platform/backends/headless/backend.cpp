// The headless backend: keys and Ctrl-Breaks arrive from the script on a virtual clock that
// only Delay and waiting for input move; every platform event may go to a trace; pictures are
// written as PNG files, and the screen at every wait may become a frame of a GIF. Nothing sleeps.
#include "platform/backend.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/console/crt.h"
#include "platform/kernel/graph.h"
#include "platform/backends/headless/flights.h"
#include "platform/backends/headless/gif.h"
#include "platform/backends/headless/output.h"
#include "platform/backends/headless/png.h"
#include "platform/backends/headless/runner.h"
#include "platform/backends/headless/scale.h"
#include "platform/backends/headless/trace.h"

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
constexpr std::string_view kGifOutput = "GIF";
constexpr std::string_view kFlightsOutput = "flights table";
constexpr graph::Rect kScreen = {0, 0, graph::kWidth, graph::kHeight};
// Beyond this many drawings between two waits, the rest are taken as one rectangle.
constexpr std::size_t kMaxWrittenPieces = 256;

struct State {
  Settings settings;
  std::uint64_t now_ms = 0;
  std::size_t next_arrival = 0;
  std::size_t next_snap = 0;
  std::size_t keys_read = 0;
  std::string trace_buffer;
  bool configured = false;
  std::unique_ptr<GifRecorder> run_gif;   // --gif: the whole run
  std::unique_ptr<GifRecorder> part_gif;  // since the last snap, while a GIF snap is ahead
  std::unique_ptr<FlightTable> flights;   // --flights
  std::vector<graph::Rect> written;       // what each drawing wrote since the last wait
  // After the idle end, the program runs on until hold_end_ms for the GIF alone.
  bool holding = false;
  std::uint64_t hold_end_ms = 0;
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
  const IndexedBlock picture =
      ScaleBlock(graph::Pixels(), graph::kWidth, kScreen, state.settings.picture_scale);
  if (!EncodeIndexedPng(picture.pixels.data(), picture.width, picture.height, &png, &reason)) {
    ReportOutputFailure(what, path, reason);
    return;
  }
  WriteOutput(what, path, png);
}

bool Recording() { return state.run_gif != nullptr || state.part_gif != nullptr; }

std::unique_ptr<GifRecorder> StartGif() {
  return std::make_unique<GifRecorder>(state.now_ms, graph::Pixels(), state.settings.gif_loop,
                                       state.settings.picture_scale);
}

// The kernel's record is taken at every drawing (each reaches Trace before it draws), so the
// recorders compare the few rows and columns a chart's lines and labels wrote, not the whole
// box around them.
void NoteWritten() {
  const graph::Rect piece = graph::TakeChanged(graph::ChangeConsumer::kRecorder);
  if (piece.Empty()) return;
  if (state.written.size() < kMaxWrittenPieces) {
    state.written.push_back(piece);
  } else {
    state.written.back() = graph::Union(state.written.back(), piece);
  }
}

// The program waits: what the screen shows now stays until the next change.
void ObserveWait() {
  if (!Recording()) return;
  NoteWritten();
  for (GifRecorder* gif : {state.run_gif.get(), state.part_gif.get()}) {
    if (gif != nullptr) gif->Observe(state.now_ms, graph::Pixels(), state.written);
  }
  state.written.clear();
}

void WriteGif(std::string_view what, const std::string& path, GifRecorder* gif,
              std::uint64_t end_ms) {
  std::vector<std::uint8_t> bytes;
  std::string reason;
  if (!gif->Finish(end_ms, &bytes, &reason)) {
    ReportOutputFailure(what, path, reason);
    return;
  }
  WriteOutput(what, path, bytes);
}

bool GifSnapAhead() {
  const auto& snaps = state.settings.script.snaps;
  for (std::size_t i = state.next_snap; i < snaps.size(); ++i) {
    if (snaps[i].animated) return true;
  }
  return false;
}

void TakeDueSnaps() {
  const auto& snaps = state.settings.script.snaps;
  while (state.next_snap < snaps.size() && snaps[state.next_snap].keys_before <= state.keys_read) {
    const Snap& snap = snaps[state.next_snap];
    if (snap.animated) {
      WriteGif(kSnapOutput, snap.path, state.part_gif.get(), state.now_ms + kGifHoldMs);
    } else {
      WritePicture(kSnapOutput, snap.path);
    }
    ++state.next_snap;
    // Every snap starts the part the next GIF snap shows.
    state.part_gif = GifSnapAhead() ? StartGif() : nullptr;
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
  state.part_gif = nullptr;
  if (state.flights != nullptr) {
    const std::string table = state.flights->Csv();
    WriteOutput(kFlightsOutput, state.settings.flights_path,
                {reinterpret_cast<const std::uint8_t*>(table.data()), table.size()});
    state.flights = nullptr;
  }
  WriteTraceBuffer();
  trace.Commit();
}

void EndRunGif(std::uint64_t end_ms) {
  if (state.run_gif == nullptr) return;
  WriteGif(kGifOutput, state.settings.gif_path, state.run_gif.get(), end_ms);
  state.run_gif = nullptr;
}

[[noreturn]] void EndHold() {
  EndRunGif(state.hold_end_ms);
  const int status = RunEndStatus(kIdleStatus);
  std::fflush(nullptr);
  std::exit(status);
}

// Ends the process, or, when the run's GIF is recorded, lets the program go on waiting for the
// GIF's last second with everything else of the run already written.
void EndIdle() {
  if (!state.configured) {
    // Linked into a unit test without a key script: ending with 0 here would pass a test
    // that never reached its checks.
    Complain("the program waited for a key, but no key script was configured");
    std::fflush(nullptr);
    std::exit(kUnconfiguredIdleStatus);
  }
  if (Tracing()) AppendIdleLine(state.now_ms, &state.trace_buffer);
  EndRun();
  if (state.run_gif != nullptr) {
    state.holding = true;
    state.hold_end_ms = state.now_ms + kGifHoldMs;
    return;
  }
  const int status = RunEndStatus(kIdleStatus);
  std::fflush(nullptr);
  std::exit(status);
}

bool GifRefused(std::string_view what, const std::string& path, std::string* error) {
  if (GifSupported()) return false;
  *error = OutputMessage(what, path, "this loftan-headless was built without GIF support");
  return true;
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
    if (snap.animated && GifRefused(kSnapOutput, snap.path, error)) return false;
    if (!checks.AddOutput(kSnapOutput, snap.path, false, error)) return false;
  }
  if (!settings.flights_path.empty() &&
      !checks.AddOutput(kFlightsOutput, settings.flights_path, false, error)) {
    return false;
  }
  if (!settings.gif_path.empty() &&
      (GifRefused(kGifOutput, settings.gif_path, error) ||
       !checks.AddOutput(kGifOutput, settings.gif_path, false, error))) {
    return false;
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
  if (!state.settings.gif_path.empty()) state.run_gif = StartGif();
  if (!state.settings.flights_path.empty()) state.flights = std::make_unique<FlightTable>();
  if (GifSnapAhead()) state.part_gif = StartGif();
  // The recorders start from the picture as it is now.
  if (Recording()) graph::TakeChanged(graph::ChangeConsumer::kRecorder);
  return true;
}

std::uint64_t Now() { return state.now_ms; }

bool TakeRunGif(std::vector<std::uint8_t>* gif, std::string* error) {
  if (state.run_gif == nullptr) {
    *error = "no GIF is being recorded";
    return false;
  }
  const bool done = state.run_gif->Finish(state.now_ms, gif, error);
  state.run_gif = nullptr;
  return done;
}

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
  headless::ObserveWait();
  if (state.flights != nullptr) state.flights->NoteKeyWait();
  if (state.holding) {
    if (state.now_ms >= state.hold_end_ms) headless::EndHold();
    return;
  }
  headless::DeliverArrived();
  headless::TakeDueSnaps();
  if (headless::ScriptUsedUp() && !crt::KeyWaiting() && !crt::BreakPending()) {
    headless::EndIdle();
  }
}

void WaitInput() {
  headless::ObserveWait();
  if (state.holding) {
    // No key can come: the wait lasts to the end of the hold.
    state.now_ms = state.hold_end_ms;
    headless::EndHold();
  }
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

void Delay(std::uint16_t ms) {
  headless::ObserveWait();
  if (state.holding && state.now_ms + ms >= state.hold_end_ms) {
    state.now_ms = state.hold_end_ms;
    headless::EndHold();
  }
  state.now_ms += ms;
}

void ToneOn(std::uint32_t) {}

void ToneOff() {}

void Trace(const TraceEvent& event) {
  if (headless::Recording()) headless::NoteWritten();
  if (event.kind == TraceKind::kKey) ++state.keys_read;
  if (state.flights != nullptr) state.flights->Observe(event);
  if (!headless::Tracing()) return;
  headless::AppendTraceLine(state.now_ms, event, &state.trace_buffer);
  if (state.trace_buffer.size() >= headless::kTraceChunkBytes) headless::WriteTraceBuffer();
}

void Finish(int status) {
  if (!state.holding) headless::EndRun();
  headless::EndRunGif(state.now_ms);
  // An output that failed outweighs the program's status, which the trace has recorded.
  if (headless::AnyOutputFailed()) {
    const int run_status = headless::RunEndStatus(status);
    std::fflush(nullptr);
    std::exit(run_status);
  }
}

}  // namespace backend
}  // namespace loftan
