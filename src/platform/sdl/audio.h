// The speaker through SDL audio: a band-limited square wave at a moderate level, ramped in and
// out so it does not click, and exact silence when off. No audio device means silence.
#pragma once

#include <atomic>
#include <cstdint>

namespace loftan::sdl {

// The sample stream the device is opened with (SDL converts if the device differs).
inline constexpr int kSampleRate = 48000;
inline constexpr int kChannels = 1;  // signed 16-bit, native byte order
// Samples per device buffer: about 5 ms, so a tone starts well within 20 ms.
inline constexpr std::uint16_t kBufferSamples = 256;
// Peak level as a fraction of full scale: square waves are loud.
inline constexpr double kLevel = 0.2;
// Length of the fade at a tone's start and end.
inline constexpr double kRampMs = 1.5;

// The tone generator, separate from the device so it can be tested on its own. SetDivisor is
// called by the program's thread, Render by the audio thread.
class SquareTone {
 public:
  // A square wave of crt::kTimerHz / divisor Hz; 0 fades out to silence.
  void SetDivisor(std::uint32_t divisor) { divisor_.store(divisor, std::memory_order_relaxed); }
  void Render(std::int16_t* out, int count);

 private:
  std::atomic<std::uint32_t> divisor_{0};
  double phase_ = 0.0;     // position in the period, 0 to 1; 0 is a rising edge
  double envelope_ = 0.0;  // 0 (silent) to 1 (full level)
  double frequency_ = 0.0;
};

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
