// What the headless runner records of a run: the trace (buffered and written in pieces), the
// snaps at their keys, the final screenshot and the two GIF recorders. The backend (backend.cpp)
// keeps the clock and the keys and tells the recording what happened.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/backends/headless/runner.h"

namespace loftan::headless {

// Every output of the run checked and the trace started; false with one message naming the
// file when one cannot be written. Nothing is recorded yet.
bool PrepareRecording(const Settings& settings, std::string* error);
// Starts recording with settings, which stay in place until ResetRecording; the GIFs start
// from the picture as it is at now_ms.
void StartRecording(const Settings& settings, std::uint64_t now_ms);

// A platform event at now_ms, before the kernel draws what it says.
void RecordEvent(std::uint64_t now_ms, const backend::TraceEvent& event);
// The program waits at now_ms: what the screen shows now stays until the next change.
void RecordWait(std::uint64_t now_ms);
// The program looks for a key: a flight, if one was drawn, is over.
void RecordKeyWait();
// Writes the snaps due once keys_read keys have been read.
void TakeDueSnaps(std::size_t keys_read, std::uint64_t now_ms);
// The runner's idle line in the trace.
void RecordIdle(std::uint64_t now_ms);
// The end of every run, by the program's exit or by the idle end: the final picture, a word
// about snaps never reached, and the trace.
void EndRecording();
// Whether the GIF of the whole run is still being recorded.
bool RecordingRunGif();
// Writes the run's GIF, ended at end_ms (nothing when none is recorded).
void EndRunGif(std::uint64_t end_ms);

// See runner.h.
bool EndRunGifNow(std::uint64_t now_ms, std::string* error);
void FlushTrace();
void DiscardUnfinishedOutputs();
void ResetRecording();

}  // namespace loftan::headless
