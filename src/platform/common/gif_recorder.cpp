// The GIF recorder: which rectangle of the screen becomes a frame and for how long. A frame goes
// to the encoder (gif_encoder.h) only once its delay is known, that is when the next picture
// replaces it.
#include "platform/common/gif_recorder.h"

#include <algorithm>
#include <cstring>

#include "base/pixel_index.h"
#include "platform/common/gif_encoder.h"
#include "platform/common/scale_block.h"
#include "platform/kernel/graph.h"

namespace loftan::gif {
namespace {

constexpr graph::Rect kScreen = {0, 0, graph::kWidth, graph::kHeight};
constexpr std::size_t kFrameBytes = std::size_t{graph::kWidth} * graph::kHeight;
constexpr std::uint64_t kMsPerCs = 10;
// Beyond this many drawings between two waits, the rest are taken as one rectangle.
constexpr std::size_t kMaxWrittenPieces = 256;
// A frame that only carries time: one pixel, drawn as it already is.
constexpr graph::Rect kTimeOnlyFrame = {0, 0, 1, 1};

// Below this many pixels a row is compared in place: a chart's vertical line and labels are
// hundreds of such rows, where calling memcmp would cost more than comparing.
constexpr int kShortRow = 16;

// Whether a[from, to) and b[from, to) differ; x ranges of one row.
bool RowDiffers(const std::uint8_t* a, const std::uint8_t* b, int from, int to) {
  if (to - from <= kShortRow) {
    for (int x = from; x < to; ++x) {
      if (a[x] != b[x]) return true;
    }
    return false;
  }
  return std::memcmp(a + from, b + from, static_cast<std::size_t>(to - from)) != 0;
}

// The smallest rectangle inside area that holds every pixel where a and b differ.
graph::Rect DifferingRect(const std::uint8_t* a, const std::uint8_t* b, graph::Rect area) {
  const auto row = [](const std::uint8_t* picture, int y) { return picture + y * graph::kWidth; };
  int top = area.y0;
  while (top < area.y1 && !RowDiffers(row(a, top), row(b, top), area.x0, area.x1)) ++top;
  if (top == area.y1) return {};
  int bottom = area.y1 - 1;
  while (!RowDiffers(row(a, bottom), row(b, bottom), area.x0, area.x1)) --bottom;
  // Columns: each row only has to be searched outside what the rows before it found.
  int left = area.x1;
  int right = area.x0;
  for (int y = top; y <= bottom; ++y) {
    const std::uint8_t* ra = row(a, y);
    const std::uint8_t* rb = row(b, y);
    if (RowDiffers(ra, rb, area.x0, left)) {
      int x = area.x0;
      while (ra[x] == rb[x]) ++x;
      left = x;
    }
    if (RowDiffers(ra, rb, std::max(right, left), area.x1)) {
      int x = area.x1 - 1;
      while (ra[x] == rb[x]) --x;
      right = x + 1;
    }
  }
  return {left, top, right, bottom + 1};
}

graph::Rect Intersect(const graph::Rect& a, const graph::Rect& b) {
  const graph::Rect overlap = {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
                               std::min(a.y1, b.y1)};
  return overlap.Empty() ? graph::Rect{} : overlap;
}

void CopyRect(const std::uint8_t* from, std::uint8_t* to, const graph::Rect& rect) {
  for (int y = rect.y0; y < rect.y1; ++y) {
    const std::size_t at = PixelIndex(rect.x0, y, graph::kWidth);
    std::memcpy(to + at, from + at, static_cast<std::size_t>(rect.Width()));
  }
}

}  // namespace

GifRecorder::GifRecorder(std::uint64_t start_ms, const std::uint8_t* pixels, bool loop, int scale,
                         GifSink* sink, int speed_percent)
    : encoder_(
          std::make_unique<GifEncoder>(loop, graph::kWidth * scale, graph::kHeight * scale, sink)),
      scale_(scale),
      speed_percent_(static_cast<std::uint64_t>(
          std::clamp(speed_percent, kSlowestSpeedPercent, kFullSpeedPercent))),
      start_ms_(start_ms),
      open_(pixels, pixels + kFrameBytes),
      shown_(kFrameBytes),
      dirty_(kScreen) {}

GifRecorder::~GifRecorder() = default;

std::uint64_t GifRecorder::Centiseconds(std::uint64_t time_ms) const {
  // Whole centiseconds of the file's own clock since the start (the run's time stretched by
  // 100 / speed), each frame's delay being the difference: the remainders carry over, so the
  // delays add up to the stretched time elapsed, rounded down to a centisecond once.
  const std::uint64_t elapsed = time_ms > start_ms_ ? time_ms - start_ms_ : 0;
  return elapsed * kFullSpeedPercent / (kMsPerCs * speed_percent_);
}

void GifRecorder::Observe(std::uint64_t time_ms, const std::uint8_t* pixels,
                          std::span<const graph::Rect> written) {
  if (encoder_->Failed()) return;
  graph::Rect changed;
  for (const graph::Rect& piece : written) {
    changed = graph::Union(changed, DifferingRect(pixels, open_.data(), Intersect(piece, kScreen)));
  }
  if (changed.Empty()) return;
  const std::uint64_t now_cs = Centiseconds(time_ms);
  if (now_cs >= open_cs_ + kShortestFrameCs) {
    EmitOpenFrame(now_cs - open_cs_);
    open_cs_ = now_cs;
  }
  CopyRect(pixels, open_.data(), changed);
  dirty_ = graph::Union(dirty_, changed);
}

void GifRecorder::PutFrame(const graph::Rect& rect, std::uint64_t delay_cs) {
  if (scale_ == 1) {
    encoder_->PutFrame(
        {rect.x0, rect.y0, rect.Width(), rect.Height(),
         open_.data() + static_cast<std::size_t>(rect.y0) * graph::kWidth + rect.x0, graph::kWidth},
        delay_cs);
    return;
  }
  // The file shows each screen pixel as a scale x scale block; the frames are the same.
  const graph::Rect at = scale::ScaleRect(rect, scale_);
  const scale::IndexedBlock block = scale::ScaleBlock(open_.data(), graph::kWidth, rect, scale_);
  encoder_->PutFrame({at.x0, at.y0, block.width, block.height, block.pixels.data(),
                      static_cast<std::size_t>(block.width)},
                     delay_cs);
}

void GifRecorder::EmitOpenFrame(std::uint64_t delay_cs) {
  graph::Rect rect =
      nothing_written_ ? kScreen : DifferingRect(open_.data(), shown_.data(), dirty_);
  // The picture came back to what is shown: the frame only carries its time.
  if (rect.Empty()) rect = kTimeOnlyFrame;
  std::uint64_t first = std::min(delay_cs, kLongestDelayCs);
  PutFrame(rect, first);
  for (std::uint64_t left = delay_cs - first; left > 0;) {
    const std::uint64_t part = std::min(left, kLongestDelayCs);
    PutFrame(kTimeOnlyFrame, part);
    left -= part;
  }
  CopyRect(open_.data(), shown_.data(), rect);
  dirty_ = {};
  nothing_written_ = false;
}

bool GifRecorder::Finish(std::uint64_t end_ms, std::vector<std::uint8_t>* gif, std::string* error) {
  if (!encoder_->Failed()) {
    const std::uint64_t end_cs = std::max(Centiseconds(end_ms), open_cs_);
    EmitOpenFrame(end_cs - open_cs_);
  }
  return encoder_->Finish(gif, error);
}

void WrittenRects::Restart() {
  graph::TakeChanged(graph::ChangeConsumer::kRecorder);
  pieces_.clear();
}

void WrittenRects::Note() {
  const graph::Rect piece = graph::TakeChanged(graph::ChangeConsumer::kRecorder);
  if (piece.Empty()) return;
  if (pieces_.size() < kMaxWrittenPieces) {
    pieces_.push_back(piece);
  } else {
    pieces_.back() = graph::Union(pieces_.back(), piece);
  }
}

}  // namespace loftan::gif
