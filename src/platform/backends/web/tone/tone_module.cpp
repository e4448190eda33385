// The speaker's tone for the page's audio worklet: the shared generator alone in a small wasm
// module with no runtime (no imports, no allocator), which the worklet instantiates on the audio
// thread. The tones are rendered there, so no hold-up of the page's own thread can cut them.
#include <emscripten/em_macros.h>

#include <cstdint>
#include <optional>

#include "platform/common/tone.h"

namespace {

// One render quantum of the audio thread is 128 frames; the worklet asks for at most this many.
constexpr int kMaxSamples = 1024;

std::optional<loftan::tone::SquareTone> tone;
std::int16_t samples[kMaxSamples];

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void loftan_tone_start(int sample_rate) { tone.emplace(sample_rate); }

EMSCRIPTEN_KEEPALIVE void loftan_tone_set(std::uint32_t divisor) {
  if (tone) tone->SetDivisor(divisor);
}

EMSCRIPTEN_KEEPALIVE std::int16_t* loftan_tone_samples() { return samples; }

EMSCRIPTEN_KEEPALIVE int loftan_tone_max_samples() { return kMaxSamples; }

// Renders count samples (at most kMaxSamples) into loftan_tone_samples(); 1 while a tone
// sounds or fades, 0 once the output is exact silence.
EMSCRIPTEN_KEEPALIVE int loftan_tone_render(int count) {
  if (count < 0) count = 0;
  if (count > kMaxSamples) count = kMaxSamples;
  if (!tone) {
    for (int i = 0; i < count; ++i) samples[i] = 0;
    return 0;
  }
  tone->Render(samples, count);
  return tone->Silent() ? 0 : 1;
}

}  // extern "C"
