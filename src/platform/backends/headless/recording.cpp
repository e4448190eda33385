// The headless runner's records: the trace in pieces, snaps, the final screenshot and the GIF
// recorders, all written under the outputs' one error rule (output.h).
#include "platform/backends/headless/recording.h"

#include <memory>
#include <string_view>

#include "platform/backends/headless/flights.h"
#include "platform/backends/headless/output.h"
#include "platform/backends/headless/trace.h"
#include "platform/common/gif_encoder.h"
#include "platform/common/gif_recorder.h"
#include "platform/common/scale_block.h"
#include "platform/encoders/png.h"
#include "platform/kernel/graph.h"

namespace loftan::headless {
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

struct Recording {
  const Settings* settings = nullptr;
  std::size_t next_snap = 0;
  std::string trace_buffer;
  std::unique_ptr<gif::GifRecorder> run_gif;   // --gif: the whole run
  std::unique_ptr<gif::GifRecorder> part_gif;  // since the last snap, while a GIF snap is ahead
  std::unique_ptr<FlightTable> flights;        // --flights
  gif::WrittenRects written;                   // what each drawing wrote since the last wait
};

Recording recording;
// Apart from Recording: resetting it must first close the file.
OutputFile trace;

bool Tracing() { return trace.IsOpen(); }

bool RecordingGif() { return recording.run_gif != nullptr || recording.part_gif != nullptr; }

void WriteTraceBuffer() {
  trace.Append(recording.trace_buffer);
  recording.trace_buffer.clear();
}

void WritePicture(std::string_view what, const std::string& path) {
  std::vector<std::uint8_t> png;
  std::string reason;
  const scale::IndexedBlock picture =
      scale::ScaleBlock(graph::Pixels(), graph::kWidth, kScreen, recording.settings->picture_scale);
  if (!encoders::EncodeIndexedPng(picture.pixels.data(), picture.width, picture.height, &png,
                                  &reason)) {
    ReportOutputFailure(what, path, reason);
    return;
  }
  WriteOutput(what, path, png);
}

std::unique_ptr<gif::GifRecorder> StartGif(std::uint64_t now_ms) {
  return std::make_unique<gif::GifRecorder>(now_ms, graph::Pixels(), recording.settings->gif_loop,
                                            recording.settings->picture_scale);
}

void WriteGif(std::string_view what, const std::string& path, gif::GifRecorder* gif,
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
  const auto& snaps = recording.settings->script.snaps;
  for (std::size_t i = recording.next_snap; i < snaps.size(); ++i) {
    if (snaps[i].animated) return true;
  }
  return false;
}

bool GifRefused(std::string_view what, const std::string& path, std::string* error) {
  if (gif::GifEncoderAvailable()) return false;
  *error = OutputMessage(what, path, "this loftan-headless was built without GIF support");
  return true;
}

// Every output of the run, checked before it starts.
bool CheckOutputs(const Settings& settings, std::string* error) {
  OutputChecks checks;
  checks.AddInput("key script", settings.script_path);
  checks.AddInput("configuration file", kConfigFileName);
  if (!settings.trace_path.empty() && !checks.AddOutput(kTraceOutput, settings.trace_path, error)) {
    return false;
  }
  if (!settings.screenshot_path.empty() &&
      !checks.AddOutput(kScreenshotOutput, settings.screenshot_path, error)) {
    return false;
  }
  for (const Snap& snap : settings.script.snaps) {
    if (snap.animated && GifRefused(kSnapOutput, snap.path, error)) return false;
    if (!checks.AddOutput(kSnapOutput, snap.path, error)) return false;
  }
  if (!settings.flights_path.empty() &&
      !checks.AddOutput(kFlightsOutput, settings.flights_path, error)) {
    return false;
  }
  if (!settings.gif_path.empty() && (GifRefused(kGifOutput, settings.gif_path, error) ||
                                     !checks.AddOutput(kGifOutput, settings.gif_path, error))) {
    return false;
  }
  return true;
}

}  // namespace

bool PrepareRecording(const Settings& settings, std::string* error) {
  if (!CheckOutputs(settings, error)) return false;
  const std::string& path = settings.trace_path;
  std::string reason;
  if (!path.empty() && !trace.Open(kTraceOutput, path, &reason)) {
    *error = OutputMessage(kTraceOutput, path, reason);
    return false;
  }
  return true;
}

void StartRecording(const Settings& settings, std::uint64_t now_ms) {
  recording.settings = &settings;
  if (Tracing()) recording.trace_buffer.reserve(kTraceChunkBytes * 2);
  if (!settings.gif_path.empty()) recording.run_gif = StartGif(now_ms);
  if (!settings.flights_path.empty()) recording.flights = std::make_unique<FlightTable>();
  if (GifSnapAhead()) recording.part_gif = StartGif(now_ms);
  // The recorders start from the picture as it is now.
  if (RecordingGif()) recording.written.Restart();
}

void RecordEvent(std::uint64_t now_ms, const backend::TraceEvent& event) {
  if (RecordingGif()) recording.written.Note();
  if (recording.flights != nullptr) recording.flights->Observe(event);
  if (!Tracing()) return;
  AppendTraceLine(now_ms, event, &recording.trace_buffer);
  if (recording.trace_buffer.size() >= kTraceChunkBytes) WriteTraceBuffer();
}

void RecordWait(std::uint64_t now_ms) {
  if (!RecordingGif()) return;
  recording.written.Note();
  for (gif::GifRecorder* gif : {recording.run_gif.get(), recording.part_gif.get()}) {
    if (gif != nullptr) gif->Observe(now_ms, graph::Pixels(), recording.written.Pieces());
  }
  recording.written.Clear();
}

void RecordKeyWait() {
  if (recording.flights != nullptr) recording.flights->NoteKeyWait();
}

void TakeDueSnaps(std::size_t keys_read, std::uint64_t now_ms) {
  if (recording.settings == nullptr) return;
  const auto& snaps = recording.settings->script.snaps;
  while (recording.next_snap < snaps.size() &&
         snaps[recording.next_snap].keys_before <= keys_read) {
    const Snap& snap = snaps[recording.next_snap];
    if (snap.animated) {
      WriteGif(kSnapOutput, snap.path, recording.part_gif.get(), now_ms + kGifHoldMs);
    } else {
      WritePicture(kSnapOutput, snap.path);
    }
    ++recording.next_snap;
    // Every snap starts the part the next GIF snap shows.
    recording.part_gif = GifSnapAhead() ? StartGif(now_ms) : nullptr;
  }
}

void RecordIdle(std::uint64_t now_ms) {
  if (Tracing()) AppendIdleLine(now_ms, &recording.trace_buffer);
}

void EndRecording() {
  if (recording.settings != nullptr) {
    const Settings& settings = *recording.settings;
    if (!settings.screenshot_path.empty()) {
      WritePicture(kScreenshotOutput, settings.screenshot_path);
    }
    const auto& snaps = settings.script.snaps;
    for (std::size_t i = recording.next_snap; i < snaps.size(); ++i) {
      Complain("snap '" + snaps[i].path +
               "' not written: the program ended before reading the keys scripted before it");
    }
    recording.next_snap = snaps.size();
    if (recording.flights != nullptr) {
      const std::string table = recording.flights->Csv();
      WriteOutput(kFlightsOutput, settings.flights_path,
                  {reinterpret_cast<const std::uint8_t*>(table.data()), table.size()});
      recording.flights = nullptr;
    }
  }
  recording.part_gif = nullptr;
  WriteTraceBuffer();
  trace.Commit();
}

bool RecordingRunGif() { return recording.run_gif != nullptr; }

void EndRunGif(std::uint64_t end_ms) {
  if (recording.run_gif == nullptr) return;
  WriteGif(kGifOutput, recording.settings->gif_path, recording.run_gif.get(), end_ms);
  recording.run_gif = nullptr;
}

bool TakeRunGif(std::uint64_t now_ms, std::vector<std::uint8_t>* gif, std::string* error) {
  if (recording.run_gif == nullptr) {
    *error = "no GIF is being recorded";
    return false;
  }
  const bool done = recording.run_gif->Finish(now_ms, gif, error);
  recording.run_gif = nullptr;
  return done;
}

void FlushTrace() {
  WriteTraceBuffer();
  trace.CommitEarly();
}

void DiscardUnfinishedOutputs() { trace.Discard(); }

void ResetRecording() {
  trace.Discard();
  recording = Recording{};
}

}  // namespace loftan::headless
