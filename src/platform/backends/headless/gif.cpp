// GIF output through giflib's sequential encoder, writing into a memory buffer. A frame goes to
// the encoder only once its delay is known, that is when the next picture replaces it.
#include "platform/backends/headless/gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "platform/kernel/graph.h"
#include "platform/kernel/palette.h"
#include "platform/backends/headless/scale.h"

namespace loftan::headless {
namespace {

constexpr graph::Rect kScreen = {0, 0, graph::kWidth, graph::kHeight};
constexpr std::size_t kFrameBytes = std::size_t{graph::kWidth} * graph::kHeight;
constexpr int kPaletteSize = palette::kColours;
constexpr int kPaletteBits = 4;
constexpr int kBackgroundIndex = 0;
constexpr std::uint64_t kMsPerCs = 10;
// A frame that only carries time: one pixel, drawn as it already is.
constexpr graph::Rect kTimeOnlyFrame = {0, 0, 1, 1};

// The application extension every player reads as "repeat": NETSCAPE2.0, sub-block 1, a
// 16-bit count where 0 means for ever.
constexpr char kLoopApplication[] = "NETSCAPE2.0";
constexpr std::array<GifByteType, 3> kLoopForever = {1, 0, 0};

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
    const std::size_t at = static_cast<std::size_t>(y) * graph::kWidth + rect.x0;
    std::memcpy(to + at, from + at, static_cast<std::size_t>(rect.Width()));
  }
}

}  // namespace

bool GifSupported() { return true; }

// giflib's file state and the bytes it has produced. The first failure is kept; after it
// nothing more is encoded.
struct GifRecorder::Encoder {
  GifFileType* gif = nullptr;
  std::vector<std::uint8_t> bytes;
  std::string error;
  int scale = 1;  // the file's pixels per screen pixel, each way

  // giflib is C: an exception must not pass through it, so a failed allocation becomes a
  // short write, which giflib reports as a failed write.
  static int Write(GifFileType* gif, const GifByteType* data, int length) {
    auto* self = static_cast<Encoder*>(gif->UserData);
    try {
      self->bytes.insert(self->bytes.end(), data, data + length);
    } catch (const std::bad_alloc&) {
      return 0;
    }
    return length;
  }

  bool Failed() const { return !error.empty(); }
  bool Check(int result, const char* doing) {
    if (result == GIF_ERROR && !Failed()) {
      error = std::string(doing) + ": " + GifErrorString(gif->Error);
    }
    return !Failed();
  }

  void Open(bool loop, int picture_scale) {
    scale = picture_scale;
    int code = 0;
    gif = EGifOpen(this, &Write, &code);
    if (gif == nullptr) {
      error = std::string("starting the GIF: ") + GifErrorString(code);
      return;
    }
    std::array<GifColorType, kPaletteSize> colours{};
    for (int i = 0; i < kPaletteSize; ++i) {
      const std::uint32_t rgb = palette::Rgb(i);
      colours[i] = {palette::Red(rgb), palette::Green(rgb), palette::Blue(rgb)};
    }
    ColorMapObject* palette = GifMakeMapObject(kPaletteSize, colours.data());
    if (palette == nullptr) {
      error = "starting the GIF: out of memory";
      return;
    }
    // Delays and the loop need the 89a format.
    EGifSetGifVersion(gif, true);
    const int screen = EGifPutScreenDesc(gif, graph::kWidth * scale, graph::kHeight * scale,
                                         kPaletteBits, kBackgroundIndex, palette);
    GifFreeMapObject(palette);
    if (!Check(screen, "writing the screen")) return;
    if (loop) {
      Check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), "writing the loop") &&
          Check(EGifPutExtensionBlock(gif, sizeof kLoopApplication - 1, kLoopApplication),
                "writing the loop") &&
          Check(EGifPutExtensionBlock(gif, kLoopForever.size(), kLoopForever.data()),
                "writing the loop") &&
          Check(EGifPutExtensionTrailer(gif), "writing the loop");
    }
  }

  // One frame: picture's pixels inside rect (screen pixels), left in place afterwards, shown
  // for delay_cs; in the file the rectangle and its pixels are enlarged by scale.
  void PutFrame(const std::uint8_t* picture, const graph::Rect& rect, std::uint64_t delay_cs) {
    if (Failed()) return;
    const graph::Rect at = ScaleRect(rect, scale);
    // giflib may rewrite the lines it is given: they come from this copy, never the picture.
    IndexedBlock block = ScaleBlock(picture, graph::kWidth, rect, scale);
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = static_cast<int>(delay_cs);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    if (!Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension),
               "writing a frame's delay") ||
        !Check(EGifPutImageDesc(gif, at.x0, at.y0, at.Width(), at.Height(), false, nullptr),
               "writing a frame")) {
      return;
    }
    for (int y = 0; y < block.height; ++y) {
      GifPixelType* line = block.pixels.data() + static_cast<std::size_t>(y) * block.width;
      if (!Check(EGifPutLine(gif, line, block.width), "writing a frame")) return;
    }
  }

  // Writes the trailer and frees giflib's state.
  void Close() {
    if (gif == nullptr) return;
    int code = 0;
    if (EGifCloseFile(gif, &code) == GIF_ERROR && !Failed()) {
      error = std::string("ending the GIF: ") + GifErrorString(code);
    }
    gif = nullptr;
  }

  ~Encoder() { Close(); }
};

GifRecorder::GifRecorder(std::uint64_t start_ms, const std::uint8_t* pixels, bool loop,
                         int scale)
    : encoder_(std::make_unique<Encoder>()),
      start_ms_(start_ms),
      open_(pixels, pixels + kFrameBytes),
      shown_(kFrameBytes),
      dirty_(kScreen) {
  encoder_->Open(loop, scale);
}

GifRecorder::~GifRecorder() = default;

std::uint64_t GifRecorder::Centiseconds(std::uint64_t time_ms) const {
  // Whole centiseconds since the start, each frame's delay being the difference: the
  // remainders carry over, so the delays add up to the time elapsed.
  return time_ms > start_ms_ ? (time_ms - start_ms_) / kMsPerCs : 0;
}

void GifRecorder::Observe(std::uint64_t time_ms, const std::uint8_t* pixels,
                          std::span<const graph::Rect> written) {
  if (encoder_->Failed() || encoder_->gif == nullptr) return;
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

void GifRecorder::EmitOpenFrame(std::uint64_t delay_cs) {
  graph::Rect rect =
      nothing_written_ ? kScreen : DifferingRect(open_.data(), shown_.data(), dirty_);
  // The picture came back to what is shown: the frame only carries its time.
  if (rect.Empty()) rect = kTimeOnlyFrame;
  std::uint64_t first = std::min(delay_cs, kLongestDelayCs);
  encoder_->PutFrame(open_.data(), rect, first);
  for (std::uint64_t left = delay_cs - first; left > 0;) {
    const std::uint64_t part = std::min(left, kLongestDelayCs);
    encoder_->PutFrame(open_.data(), kTimeOnlyFrame, part);
    left -= part;
  }
  CopyRect(open_.data(), shown_.data(), rect);
  dirty_ = {};
  nothing_written_ = false;
}

bool GifRecorder::Finish(std::uint64_t end_ms, std::vector<std::uint8_t>* gif, std::string* error) {
  if (encoder_->gif != nullptr && !encoder_->Failed()) {
    const std::uint64_t end_cs = std::max(Centiseconds(end_ms), open_cs_);
    EmitOpenFrame(end_cs - open_cs_);
  }
  encoder_->Close();
  if (encoder_->Failed()) {
    *error = encoder_->error;
    return false;
  }
  *gif = std::move(encoder_->bytes);
  encoder_->bytes.clear();
  return true;
}

}  // namespace loftan::headless
