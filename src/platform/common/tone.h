// The speaker's sound, shared by every backend that plays it: a band-limited square wave at a
// moderate level, faded in and out so it does not click, and exact silence when off. Backends
// only move its samples to their audio device.
#pragma once

#include <atomic>
#include <cstdint>

namespace loftan::tone {

// The sample rate backends open their device with unless they say otherwise.
inline constexpr int kSampleRate = 48000;
// Peak level as a fraction of full scale: square waves are loud.
inline constexpr double kLevel = 0.2;
// Length of the fade at a tone's start and end.
inline constexpr double kRampMs = 1.5;

// SetDivisor may be called by the program's thread while Render runs on an audio thread.
class SquareTone {
 public:
  explicit SquareTone(int sample_rate = kSampleRate) : sample_rate_(sample_rate) {}

  // A square wave of crt::kTimerHz / divisor Hz; 0 fades out to silence.
  void SetDivisor(std::uint32_t divisor) { divisor_.store(divisor, std::memory_order_relaxed); }
  // Signed 16-bit mono samples.
  void Render(std::int16_t* out, int count);
  // True when the last Render ended in exact silence and no tone is asked for: a backend may
  // stop pulling samples until the next SetDivisor. Read it on the thread that renders.
  bool Silent() const { return envelope_ <= 0.0 && divisor_.load(std::memory_order_relaxed) == 0; }

 private:
  int sample_rate_;
  std::atomic<std::uint32_t> divisor_{0};
  double phase_ = 0.0;     // position in the period, 0 to 1; 0 is a rising edge
  double envelope_ = 0.0;  // 0 (silent) to 1 (full level)
  double frequency_ = 0.0;
};

}  // namespace loftan::tone
