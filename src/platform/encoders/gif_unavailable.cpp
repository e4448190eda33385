// The GIF writer of a build without giflib (-DLOFTAN_GIF=OFF): the runner refuses --gif and
// snap FILE.gif before the run, so nothing here is ever asked to write.
#include "platform/common/gif_encoder.h"

namespace loftan::gif {

struct GifEncoder::State {};

bool GifEncoderAvailable() { return false; }

GifEncoder::GifEncoder(bool, int, int, GifSink*)
    : state_(nullptr), error_("built without GIF support") {}

GifEncoder::~GifEncoder() = default;

void GifEncoder::PutFrame(const GifFrame&, std::uint64_t) {}

bool GifEncoder::Finish(std::vector<std::uint8_t>*, std::string* error) {
  *error = "this loftan-headless was built without GIF support";
  return false;
}

}  // namespace loftan::gif
