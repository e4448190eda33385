// The headless backend: keys and Ctrl-Breaks arrive from the script on a virtual clock that
// only Delay and waiting for input move, and the run ends when the script is used up and the
// program waits (after a hold while the run's GIF records its last second). What the run
// records (trace, snaps, screenshot, GIFs) is recording.cpp's. Nothing sleeps.
#include "platform/backend.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/backends/headless/output.h"
#include "platform/backends/headless/recording.h"
#include "platform/backends/headless/runner.h"
#include "platform/backends/headless/say.h"
#include "platform/console/crt.h"

namespace loftan {
namespace headless {
namespace {

struct State {
  Settings settings;
  std::uint64_t now_ms = 0;
  std::size_t next_arrival = 0;
  std::size_t keys_read = 0;
  bool configured = false;
  // After the idle end, the program runs on until hold_end_ms for the GIF alone.
  bool holding = false;
  std::uint64_t hold_end_ms = 0;
};

State state;

// The one place the runner ends the process itself (the program's own end reaches Finish
// through Halt, which then exits): everything written is flushed first.
[[noreturn]] void EndProcess(int status) {
  std::fflush(nullptr);
  std::exit(status);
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

// The idle end once the run's GIF has its last moment (end_ms).
[[noreturn]] void EndIdleAt(std::uint64_t end_ms) {
  EndRunGif(end_ms);
  EndProcess(RunEndStatus(kIdleStatus));
}

// Ends the process, or, when the run's GIF is recorded, lets the program go on waiting for the
// GIF's last second with everything else of the run already written.
void EndIdle() {
  if (!state.configured) {
    // Linked into a unit test without a key script: ending with 0 here would pass a test
    // that never reached its checks.
    Complain(
        Say("headless.noScript", "the program waited for a key, but no key script was configured"));
    EndProcess(kUnconfiguredIdleStatus);
  }
  RecordIdle(state.now_ms);
  EndRecording();
  if (!RecordingRunGif()) EndIdleAt(state.now_ms);
  state.holding = true;
  state.hold_end_ms = state.now_ms + kGifHoldMs;
}

}  // namespace

bool Configure(Settings settings, std::string* error) {
  ResetForTest();
  if (!PrepareRecording(settings, error)) return false;
  state.settings = std::move(settings);
  state.configured = true;
  StartRecording(state.settings, state.now_ms);
  return true;
}

std::uint64_t Now() { return state.now_ms; }

bool EndRunGifNow(std::string* error) { return EndRunGifNow(state.now_ms, error); }

void ResetForTest() {
  ResetRecording();
  state = State{};
  ResetOutputsForTest();
}

}  // namespace headless

namespace backend {

using headless::state;

bool OpenGraphics() { return !state.settings.no_graphics; }

void CloseGraphics() {}

void PollInput() {
  headless::RecordWait(state.now_ms);
  headless::RecordKeyWait();
  if (state.holding) {
    if (state.now_ms >= state.hold_end_ms) headless::EndIdleAt(state.hold_end_ms);
    return;
  }
  headless::DeliverArrived();
  headless::TakeDueSnaps(state.keys_read, state.now_ms);
  if (headless::ScriptUsedUp() && !crt::KeyWaiting() && !crt::BreakPending()) {
    headless::EndIdle();
  }
}

void WaitInput() {
  headless::RecordWait(state.now_ms);
  if (state.holding) {
    // No key can come: the wait lasts to the end of the hold.
    state.now_ms = state.hold_end_ms;
    headless::EndIdleAt(state.hold_end_ms);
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
  headless::RecordWait(state.now_ms);
  if (state.holding && state.now_ms + ms >= state.hold_end_ms) {
    state.now_ms = state.hold_end_ms;
    headless::EndIdleAt(state.hold_end_ms);
  }
  state.now_ms += ms;
}

void ToneOn(std::uint32_t) {}

void ToneOff() {}

void BeforeConsoleLine(std::string_view) {}

void Record(const TraceEvent& event) {
  if (event.kind == TraceKind::kKey) ++state.keys_read;
  headless::RecordEvent(state.now_ms, event);
}

void Finish(int status) {
  if (!state.holding) headless::EndRecording();
  headless::EndRunGif(state.now_ms);
  // An output that failed outweighs the program's status, which the trace has recorded.
  if (headless::AnyOutputFailed()) headless::EndProcess(headless::RunEndStatus(status));
}

}  // namespace backend
}  // namespace loftan
