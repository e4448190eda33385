// The tone generator. Edges are smoothed with polyBLEP so the wave is band-limited; the level
// ramps linearly over kRampMs at every start and stop.
#include "platform/common/tone.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/console/crt.h"

namespace loftan::tone {
namespace {

constexpr double kFullScale = std::numeric_limits<std::int16_t>::max();
constexpr double kMsPerSecond = 1000.0;

// The polyBLEP correction near a step of the naive wave at phase 0 (t in 0..1, dt the phase
// step per sample).
double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

}  // namespace

void SquareTone::Render(std::int16_t* out, int count) {
  const std::uint32_t divisor = divisor_.load(std::memory_order_relaxed);
  // Above half the sample rate a tone cannot be represented; such a tone is inaudible anyway.
  const double highest_hz = sample_rate_ / 2.0;
  double target = 0.0;
  if (divisor != 0) {
    const double hz = static_cast<double>(crt::kTimerHz) / divisor;
    if (hz < highest_hz) {
      frequency_ = hz;
      target = 1.0;
    }
  }
  const double ramp_step = kMsPerSecond / (kRampMs * sample_rate_);
  const double dt = frequency_ / sample_rate_;
  for (int i = 0; i < count; ++i) {
    envelope_ = envelope_ < target ? std::min(target, envelope_ + ramp_step)
                                   : std::max(target, envelope_ - ramp_step);
    if (envelope_ <= 0.0) {
      // Silence is exact zeros, and the next tone starts on a rising edge.
      out[i] = 0;
      phase_ = 0.0;
      continue;
    }
    double value = phase_ < 0.5 ? 1.0 : -1.0;
    value += PolyBlep(phase_, dt);
    value -= PolyBlep(std::fmod(phase_ + 0.5, 1.0), dt);
    out[i] = static_cast<std::int16_t>(std::lrint(value * envelope_ * kLevel * kFullScale));
    phase_ += dt;
    if (phase_ >= 1.0) phase_ -= 1.0;
  }
}

}  // namespace loftan::tone
