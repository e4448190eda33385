// The headless runner's records: the trace in pieces, snaps, the final screenshot and the GIF
// recorders, all written under the outputs' one error rule (output.h).
#include "platform/backends/headless/recording.h"

#include <memory>
#include <span>
#include <string_view>

#include "platform/backends/headless/flights.h"
#include "platform/backends/headless/output.h"
#include "platform/backends/headless/say.h"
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

// What each output and input is, as the messages name it (said there).
constexpr std::string_view kTraceOutput = Marked("headless.output", "trace");
constexpr std::string_view kScreenshotOutput = Marked("headless.output", "screenshot");
constexpr std::string_view kSnapOutput = Marked("headless.output", "snap");
constexpr std::string_view kGifOutput = Marked("headless.output", "GIF");
constexpr std::string_view kFlightsOutput = Marked("headless.output", "flights table");
constexpr std::string_view kScriptInput = Marked("headless.output", "key script");
constexpr std::string_view kConfigInput = Marked("headless.output", "configuration file");
constexpr graph::Rect kScreen = {0, 0, graph::kWidth, graph::kHeight};

// A GIF being recorded: its bytes go to its output's temporary file as the frames are made, so
// a long session does not grow in memory; the file is put in place when the GIF ends.
class GifOutput final : public gif::GifSink {
 public:
  // Starts the file and the recorder at now_ms; false, with the failure reported under the
  // error rule, when the file cannot be started.
  bool Start(std::string_view what, const std::string& path, const Settings& settings,
             std::uint64_t now_ms) {
    std::string reason;
    if (!file_.Open(what, path, &reason)) {
      ReportOutputFailure(what, path, reason);
      return false;
    }
    recorder_ = std::make_unique<gif::GifRecorder>(now_ms, graph::Pixels(), settings.gif_loop,
                                                   settings.picture_scale, this,
                                                   settings.gif_speed_percent);
    return true;
  }
  gif::GifRecorder& Recorder() { return *recorder_; }
  // Ends the animation at end_ms and puts the file in place; false when it was not written
  // (and said so).
  bool End(std::uint64_t end_ms) {
    std::vector<std::uint8_t> none;  // the bytes are in the file already
    std::string reason;
    const bool encoded = recorder_->Finish(end_ms, &none, &reason);
    recorder_ = nullptr;
    if (file_.Failed()) return false;  // said already, and the file removed
    if (!encoded) {
      file_.Fail(reason);
      return false;
    }
    return file_.Commit();
  }
  bool Write(std::span<const std::uint8_t> bytes) override {
    file_.Append({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    return !file_.Failed();
  }

 private:
  OutputFile file_;  // before recorder_, which may write into it until it goes
  std::unique_ptr<gif::GifRecorder> recorder_;
};

struct Recording {
  const Settings* settings = nullptr;
  std::size_t next_snap = 0;
  std::string trace_buffer;
  std::unique_ptr<GifOutput> run_gif;    // --gif: the whole run
  std::unique_ptr<GifOutput> part_gif;   // since the last snap, while a GIF snap is ahead
  std::unique_ptr<FlightTable> flights;  // --flights
  gif::WrittenRects written;             // what each drawing wrote since the last wait
};

Recording recording;
// Apart from Recording: resetting it must first close the file.
OutputFile trace;

bool Tracing() { return trace.IsOpen(); }

bool RecordingGif() { return recording.run_gif != nullptr || recording.part_gif != nullptr; }

// Empties the buffer after handing it on, so no line is written twice.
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

// The GIF at path from now_ms, or none when its file could not be started (said already).
std::unique_ptr<GifOutput> StartGif(std::string_view what, const std::string& path,
                                    std::uint64_t now_ms) {
  auto gif = std::make_unique<GifOutput>();
  if (!gif->Start(what, path, *recording.settings, now_ms)) return nullptr;
  return gif;
}

// The next snap that is a GIF, if any.
const Snap* NextGifSnap() {
  const auto& snaps = recording.settings->script.snaps;
  for (std::size_t i = recording.next_snap; i < snaps.size(); ++i) {
    if (snaps[i].animated) return &snaps[i];
  }
  return nullptr;
}

// The part GIF for the next GIF snap, starting at now_ms; none when no GIF snap is ahead.
void RestartPartGif(std::uint64_t now_ms) {
  recording.part_gif = nullptr;  // an unfinished part goes first, with its file
  if (const Snap* next = NextGifSnap()) {
    recording.part_gif = StartGif(kSnapOutput, next->path, now_ms);
  }
}

bool GifRefused(std::string_view what, const std::string& path, std::string* error) {
  if (gif::GifEncoderAvailable()) return false;
  *error = OutputMessage(
      what, path,
      Say("headless.noGifSupport", "this loftan-headless was built without GIF support"));
  return true;
}

// Every output of the run, checked before it starts.
bool CheckOutputs(const Settings& settings, std::string* error) {
  OutputChecks checks;
  checks.AddInput(kScriptInput, settings.script_path);
  checks.AddInput(kConfigInput, kConfigFileName);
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
  // All outputs are checked before the trace is opened, so a refused run has not touched the trace
  // file.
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
  if (!settings.gif_path.empty()) {
    recording.run_gif = StartGif(kGifOutput, settings.gif_path, now_ms);
  }
  if (!settings.flights_path.empty()) recording.flights = std::make_unique<FlightTable>();
  RestartPartGif(now_ms);
  // The recorders start from the picture as it is now.
  if (RecordingGif()) recording.written.Restart();
}

void RecordEvent(std::uint64_t now_ms, const backend::TraceEvent& event) {
  // The kernel has not yet drawn what this event says, so Note takes in what was drawn before it.
  // It comes ahead of the early return because GIFs need it without a trace too.
  if (RecordingGif()) recording.written.Note();
  if (recording.flights != nullptr) recording.flights->Observe(event);
  if (!Tracing()) return;
  AppendTraceLine(now_ms, event, &recording.trace_buffer);
  if (recording.trace_buffer.size() >= kTraceChunkBytes) WriteTraceBuffer();
}

void RecordWait(std::uint64_t now_ms) {
  if (!RecordingGif()) return;
  recording.written.Note();
  for (GifOutput* gif : {recording.run_gif.get(), recording.part_gif.get()}) {
    if (gif != nullptr) {
      gif->Recorder().Observe(now_ms, graph::Pixels(), recording.written.Pieces());
    }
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
    if (!snap.animated) {
      WritePicture(kSnapOutput, snap.path);
    } else if (recording.part_gif != nullptr) {  // none: its file could not be started
      recording.part_gif->End(now_ms + kGifHoldMs);
    }
    ++recording.next_snap;
    // Every snap starts the part the next GIF snap shows.
    RestartPartGif(now_ms);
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
      Complain(Say("headless.snapNotWritten",
                   // xgettext:python-brace-format
                   "snap '{file}' not written: the program ended before reading the keys scripted "
                   "before it",
                   {{"file", snaps[i].path}}));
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
  recording.run_gif->End(end_ms);
  recording.run_gif = nullptr;
}

bool EndRunGifNow(std::uint64_t now_ms, std::string* error) {
  if (recording.run_gif == nullptr) {
    *error = Say("headless.noGifRecorded", "no GIF is being recorded");
    return false;
  }
  const bool written = recording.run_gif->End(now_ms);
  recording.run_gif = nullptr;
  if (!written) *error = Say("headless.gifNotWritten", "the GIF was not written");
  return written;
}

void FlushTrace() {
  WriteTraceBuffer();
  trace.CommitEarly();
}

void DiscardUnfinishedOutputs() { trace.Discard(); }

// Drops the trace, the recorders and the pointer to the settings; afterwards the caller may
// destroy its Settings.
void ResetRecording() {
  trace.Discard();
  recording = Recording{};
}

}  // namespace loftan::headless
