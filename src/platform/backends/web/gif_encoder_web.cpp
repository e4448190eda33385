// The GIF writer of the page: each frame goes to the page's script (library.js), which encodes
// it at once with omggif's GifWriter, so only compressed bytes are kept. The finished file stays
// with the page: the module's memory is fixed in size, and the page only downloads it.
#include "platform/common/gif_encoder.h"

#include <array>

#include "platform/kernel/palette.h"
#include "platform/backends/web/page_calls.h"

namespace loftan::gif {

struct GifEncoder::State {
  int file = 0;  // the page's number for the file being written
};

bool GifEncoderAvailable() { return true; }

GifEncoder::GifEncoder(bool loop, int width, int height, GifSink*) : state_(new State) {
  std::array<std::uint32_t, palette::kColours> colours{};  // 0xRRGGBB each
  for (int i = 0; i < palette::kColours; ++i) colours[static_cast<std::size_t>(i)] = palette::Rgb(i);
  state_->file = loftan_web_gif_open(width, height, loop ? 1 : 0, colours.data(),
                                     palette::kColours);
  if (state_->file <= 0) error_ = "the page could not start a GIF file";
}

GifEncoder::~GifEncoder() {
  if (state_->file > 0) loftan_web_gif_drop(state_->file);
  delete state_;
}

void GifEncoder::PutFrame(const GifFrame& frame, std::uint64_t delay_cs) {
  if (Failed()) return;
  if (loftan_web_gif_frame(state_->file, frame.x, frame.y, frame.width, frame.height,
                           frame.pixels, static_cast<int>(frame.stride),
                           static_cast<int>(delay_cs)) == 0) {
    error_ = "the page could not encode a GIF frame";
  }
}

bool GifEncoder::Finish(std::vector<std::uint8_t>* gif, std::string* error) {
  gif->clear();
  if (!Failed() && loftan_web_gif_end(state_->file) == 0) {
    error_ = "the page could not end the GIF file";
  }
  if (Failed()) {
    *error = error_;
    return false;
  }
  return true;
}

}  // namespace loftan::gif
