// The GIF recorder of a build without giflib (-DLOFTAN_GIF=OFF): the runner refuses --gif and
// snap FILE.gif before the run, so nothing here is ever asked to record.
#include "platform/backends/headless/gif.h"

namespace loftan::headless {

struct GifRecorder::Encoder {};

bool GifSupported() { return false; }

GifRecorder::GifRecorder(std::uint64_t start_ms, const std::uint8_t*, bool, int)
    : start_ms_(start_ms) {}

GifRecorder::~GifRecorder() = default;

void GifRecorder::Observe(std::uint64_t, const std::uint8_t*, std::span<const graph::Rect>) {}

bool GifRecorder::Finish(std::uint64_t, std::vector<std::uint8_t>*, std::string* error) {
  *error = "this loftan-headless was built without GIF support";
  return false;
}

}  // namespace loftan::headless
