// Animated GIF pictures of a run: the screen at every wait becomes a frame of only the rectangle
// that changed, shown until the next, encoded in memory (gif_encoder.h). The headless runner
// records on its virtual clock, the web page on its real one, by these same rules.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/kernel/changed_rect.h"

namespace loftan::gif {

// Browsers play a delay of 0 or 1 centisecond as 10: a picture shown for less than this is
// replaced by the next one, so every frame plays for the time it was on the screen.
inline constexpr std::uint64_t kShortestFrameCs = 2;
// The longest delay one frame can hold (16 bits of centiseconds); a longer still picture is
// continued by one-pixel frames that change nothing.
inline constexpr std::uint64_t kLongestDelayCs = 65535;
// Slow motion: a file played at speed_percent / 100 of the run's pace, every delay stretched by
// 100 / speed_percent.
inline constexpr int kFullSpeedPercent = 100;
inline constexpr int kSlowestSpeedPercent = 10;

class GifEncoder;
class GifSink;

class GifRecorder {
 public:
  // Starts at start_ms with pixels (graph::kWidth x graph::kHeight palette indices) on the
  // screen. loop: play forever; otherwise once. scale: the file shows each pixel as a
  // scale x scale block (scale_block.h); the recorder itself compares the screen's own pixels.
  // sink: where the file's bytes go as frames are made (gif_encoder.h); none: kept for Finish.
  // speed_percent (kSlowestSpeedPercent to kFullSpeedPercent): the file's pace.
  GifRecorder(std::uint64_t start_ms, const std::uint8_t* pixels, bool loop, int scale = 1,
              GifSink* sink = nullptr, int speed_percent = kFullSpeedPercent);
  ~GifRecorder();
  GifRecorder(const GifRecorder&) = delete;
  GifRecorder& operator=(const GifRecorder&) = delete;

  // The program waits at time_ms (never before the previous call) with pixels on the screen;
  // no pixel outside the written rectangles has changed since the previous call.
  void Observe(std::uint64_t time_ms, const std::uint8_t* pixels,
               std::span<const graph::Rect> written);
  // Ends the animation at end_ms: the last picture is shown until then. Gives the whole file
  // (nothing when a sink took it), or false with the reason; the recorder takes no more
  // pictures either way.
  bool Finish(std::uint64_t end_ms, std::vector<std::uint8_t>* gif, std::string* error);

 private:
  void EmitOpenFrame(std::uint64_t delay_cs);
  // The open picture's rect as one frame of the file, enlarged by scale_.
  void PutFrame(const graph::Rect& rect, std::uint64_t delay_cs);
  std::uint64_t Centiseconds(std::uint64_t time_ms) const;

  std::unique_ptr<GifEncoder> encoder_;
  int scale_;
  std::uint64_t speed_percent_;
  std::uint64_t start_ms_;
  // The picture on the screen since open_cs_ (not yet in the file) and the picture a player
  // shows after the frames written so far; they differ only inside dirty_.
  std::vector<std::uint8_t> open_;
  std::vector<std::uint8_t> shown_;
  graph::Rect dirty_;
  std::uint64_t open_cs_ = 0;
  bool nothing_written_ = true;
};

// What the drawings wrote between two waits, as Observe takes it. The kernel's record is taken at
// every drawing (each reaches the backend before it draws), so the recorder compares the few rows
// and columns a chart's lines and labels wrote, not the whole box around them.
class WrittenRects {
 public:
  // From now on: what was drawn before belongs to the picture a recorder starts from.
  void Restart();
  // At every drawing event and at each wait, before Observe.
  void Note();
  std::span<const graph::Rect> Pieces() const { return pieces_; }
  // After each wait's Observe.
  void Clear() { pieces_.clear(); }

 private:
  std::vector<graph::Rect> pieces_;
};

}  // namespace loftan::gif
