// The speaker through SDL audio: the shared square-wave generator played on the default device.
// No audio device means silence.
#pragma once

#include <cstdint>

#include "platform/tone.h"

namespace loftan::sdl {

// The sample stream the device is opened with (SDL converts if the device differs): the tone
// generator's rate, one channel of signed 16-bit samples in native byte order.
inline constexpr int kSampleRate = tone::kSampleRate;
inline constexpr int kChannels = 1;
// Samples per device buffer: about 5 ms, so a tone starts well within 20 ms.
inline constexpr std::uint16_t kBufferSamples = 256;

// Opens the device once (quietly: no library messages reach the console); false when there is
// no audio device, after which tones are silent.
bool OpenAudio();
void CloseAudio();
void SetTone(std::uint32_t divisor);

}  // namespace loftan::sdl
