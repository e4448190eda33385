// The GIF writer through giflib's sequential encoder, writing to the sink as it goes, or into a
// memory buffer.
#include <gif_lib.h>

#include <array>
#include <cstring>
#include <new>

#include "platform/common/gif_encoder.h"
#include "platform/kernel/graph.h"

namespace loftan::gif {
namespace {

constexpr int kPaletteSize = 16;
constexpr int kPaletteBits = 4;
constexpr int kBackgroundIndex = 0;

// The application extension every player reads as "repeat": NETSCAPE2.0, sub-block 1, a
// 16-bit count where 0 means for ever.
constexpr char kLoopApplication[] = "NETSCAPE2.0";
constexpr std::array<GifByteType, 3> kLoopForever = {1, 0, 0};

}  // namespace

bool GifEncoderAvailable() { return true; }

// giflib's file state and where its bytes go.
struct GifEncoder::State {
  GifFileType* gif = nullptr;
  GifSink* sink = nullptr;  // none: into bytes
  bool discarding = false;  // an encoder dropped unfinished writes nothing more
  std::vector<std::uint8_t> bytes;
  std::vector<GifPixelType> line;  // one row of a frame, as giflib may rewrite it

  // giflib is C: an exception must not pass through it, so a failed allocation becomes a
  // short write, which giflib reports as a failed write.
  static int Write(GifFileType* gif, const GifByteType* data, int length) {
    auto* self = static_cast<State*>(gif->UserData);
    if (self->discarding) return length;
    if (self->sink != nullptr) {
      return self->sink->Write({data, static_cast<std::size_t>(length)}) ? length : 0;
    }
    try {
      self->bytes.insert(self->bytes.end(), data, data + length);
    } catch (const std::bad_alloc&) {
      return 0;
    }
    return length;
  }
};

namespace {

// The first failure is kept; after it nothing more is encoded.
bool Check(GifFileType* gif, int result, const char* doing, std::string* error) {
  if (result == GIF_ERROR && error->empty()) {
    *error = std::string(doing) + ": " + GifErrorString(gif->Error);
  }
  return error->empty();
}

}  // namespace

GifEncoder::GifEncoder(bool loop, int width, int height, GifSink* sink) : state_(new State) {
  state_->sink = sink;
  int code = 0;
  GifFileType* gif = EGifOpen(state_, &State::Write, &code);
  if (gif == nullptr) {
    error_ = std::string("starting the GIF: ") + GifErrorString(code);
    return;
  }
  state_->gif = gif;
  std::array<GifColorType, kPaletteSize> colours{};
  for (int i = 0; i < kPaletteSize; ++i) {
    const std::uint32_t rgb = graph::PaletteRgb(i);
    colours[static_cast<std::size_t>(i)] = {static_cast<GifByteType>(rgb >> 16),
                                            static_cast<GifByteType>(rgb >> 8),
                                            static_cast<GifByteType>(rgb)};
  }
  ColorMapObject* palette = GifMakeMapObject(kPaletteSize, colours.data());
  if (palette == nullptr) {
    error_ = "starting the GIF: out of memory";
    return;
  }
  // Delays and the loop need the 89a format.
  EGifSetGifVersion(gif, true);
  const int screen = EGifPutScreenDesc(gif, width, height, kPaletteBits, kBackgroundIndex, palette);
  GifFreeMapObject(palette);
  if (!Check(gif, screen, "writing the screen", &error_)) return;
  if (loop) {
    Check(gif, EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), "writing the loop",
          &error_) &&
        Check(gif, EGifPutExtensionBlock(gif, sizeof kLoopApplication - 1, kLoopApplication),
              "writing the loop", &error_) &&
        Check(gif, EGifPutExtensionBlock(gif, kLoopForever.size(), kLoopForever.data()),
              "writing the loop", &error_) &&
        Check(gif, EGifPutExtensionTrailer(gif), "writing the loop", &error_);
  }
}

GifEncoder::~GifEncoder() {
  // Closing writes the trailer: an unfinished file's sink may be gone already.
  state_->discarding = true;
  if (state_->gif != nullptr) EGifCloseFile(state_->gif, nullptr);
  delete state_;
}

void GifEncoder::PutFrame(const GifFrame& frame, std::uint64_t delay_cs) {
  if (Failed()) return;
  GifFileType* gif = state_->gif;
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.DelayTime = static_cast<int>(delay_cs);
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const std::size_t length = EGifGCBToExtension(&control, extension);
  if (!Check(gif,
             EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension),
             "writing a frame's delay", &error_) ||
      !Check(gif,
             EGifPutImageDesc(gif, frame.x, frame.y, frame.width, frame.height, false, nullptr),
             "writing a frame", &error_)) {
    return;
  }
  state_->line.resize(static_cast<std::size_t>(frame.width));
  for (int y = 0; y < frame.height; ++y) {
    // giflib may rewrite the line it is given; the picture stays untouched.
    std::memcpy(state_->line.data(), frame.pixels + static_cast<std::size_t>(y) * frame.stride,
                static_cast<std::size_t>(frame.width));
    if (!Check(gif, EGifPutLine(gif, state_->line.data(), frame.width), "writing a frame",
               &error_)) {
      return;
    }
  }
}

bool GifEncoder::Finish(std::vector<std::uint8_t>* gif, std::string* error) {
  if (state_->gif != nullptr) {
    int code = 0;
    // Writes the trailer and frees giflib's state.
    if (EGifCloseFile(state_->gif, &code) == GIF_ERROR && !Failed()) {
      error_ = std::string("ending the GIF: ") + GifErrorString(code);
    }
    state_->gif = nullptr;
  }
  if (Failed()) {
    *error = error_;
    return false;
  }
  *gif = std::move(state_->bytes);
  state_->bytes.clear();
  return true;
}

}  // namespace loftan::gif
