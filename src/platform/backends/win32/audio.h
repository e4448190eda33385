// The speaker through waveOut: the shared square-wave generator, streamed to the default device
// by a feeder thread only while a tone or its fade sounds (streaming silence would keep a core
// busy for nothing). No audio device means silence.
#pragma once

#include <cstdint>

#include "platform/common/tone.h"

namespace loftan::win32 {

// The stream the device is opened with: the generator's rate, one channel of 16-bit samples.
inline constexpr int kSampleRate = tone::kSampleRate;
// Buffers of 10 ms, three queued: a tone starts at once and changes within 30 ms.
inline constexpr int kBufferSamples = kSampleRate / 100;
inline constexpr int kBuffers = 3;

// Opens the device once; false when there is none, after which tones are silent.
bool OpenAudio();
void CloseAudio();
void SetTone(std::uint32_t divisor);

}  // namespace loftan::win32
