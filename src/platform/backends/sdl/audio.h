// The speaker through SDL audio: the shared square-wave generator played on the default device.
// No audio device means silence.
#pragma once

#include <cstdint>

#include "platform/common/tone.h"

namespace loftan::sdl {

// The sample stream the device is opened with (SDL converts if the device differs): the tone
// generator's rate, one channel of signed 16-bit samples in native byte order.
inline constexpr int kSampleRate = tone::kSampleRate;
inline constexpr int kChannels = 1;
// Samples per device buffer: about 5 ms, so a tone starts well within 20 ms.
inline constexpr std::uint16_t kBufferSamples = 256;

// A square wave of crt::kTimerHz / divisor Hz, or silence for 0. The first tone opens the device
// on a thread of its own (quietly: no library messages reach the console) and sounds once it is
// open; no tone, no device (sound off in loftan.ini). No audio device means silence.
void SetTone(std::uint32_t divisor);
// Pauses the device once the tone has been off for a while, so silence is not rendered 187
// times a second; the next tone resumes it within a buffer. Called while the program waits.
void PauseWhileSilent();
// Waits for an open still under way: before SDL's other subsystems close, and before a console
// line, which the open's quieting would swallow.
void AwaitAudioOpen();
void CloseAudio();

}  // namespace loftan::sdl
