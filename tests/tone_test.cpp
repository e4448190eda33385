// The speaker's tone generator on its own: the pitch the divisor gives, a moderate level, fades
// instead of clicks, and exact silence after a tone.
#include "platform/common/tone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/console/crt.h"

namespace loftan::tone {
namespace {

constexpr int kFullScale = 32767;
// Samples an audio device asks for at a time (about 5 ms).
constexpr int kBufferSamples = 256;

std::vector<std::int16_t> Render(SquareTone& tone, int count) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
  // In device-sized pieces, as the audio thread asks for them.
  for (int at = 0; at < count; at += kBufferSamples) {
    tone.Render(samples.data() + at, std::min<int>(kBufferSamples, count - at));
  }
  return samples;
}

// Sign changes between neighbouring samples: two per period of a square wave.
int SignChanges(const std::vector<std::int16_t>& samples) {
  int changes = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if ((samples[i - 1] < 0) != (samples[i] < 0)) ++changes;
  }
  return changes;
}

int RampSamples() { return static_cast<int>(std::ceil(kRampMs * kSampleRate / 1000.0)); }

TEST(SquareTone, PitchIsTheTimerClockOverTheDivisor) {
  struct Case {
    std::uint16_t hz;
    int sample_rate;  // browsers often run their audio at 44.1 kHz
  };
  for (const Case c : {Case{200, kSampleRate}, Case{500, kSampleRate}, Case{1000, kSampleRate},
                       Case{37, kSampleRate}, Case{4000, kSampleRate}, Case{200, 44100},
                       Case{500, 44100}, Case{4000, 22050}}) {
    SCOPED_TRACE(::testing::Message() << c.hz << " Hz at " << c.sample_rate);
    SquareTone tone(c.sample_rate);
    const std::uint32_t divisor = crt::kTimerHz / c.hz;
    tone.SetDivisor(divisor);
    const auto samples = Render(tone, c.sample_rate);  // one second
    const double expected_hz = static_cast<double>(crt::kTimerHz) / divisor;
    EXPECT_NEAR(SignChanges(samples) / 2.0, expected_hz, 1.0);
  }
}

TEST(SquareTone, SilentOnlyOnceTheFadeOutHasEnded) {
  SquareTone tone;
  EXPECT_TRUE(tone.Silent());
  tone.SetDivisor(crt::kTimerHz / 200);
  EXPECT_FALSE(tone.Silent());  // asked for, before a sample is rendered
  Render(tone, kBufferSamples);
  tone.SetDivisor(0);
  EXPECT_FALSE(tone.Silent());  // still at full level
  const int ramp = RampSamples();
  Render(tone, ramp / 2);
  EXPECT_FALSE(tone.Silent());  // fading out
  Render(tone, ramp);
  EXPECT_TRUE(tone.Silent());
  tone.SetDivisor(crt::kTimerHz / 65535);  // too high for the stream: rendered as silence
  Render(tone, kBufferSamples);
  EXPECT_FALSE(tone.Silent());  // but still asked for
}

TEST(SquareTone, LevelIsModerate) {
  SquareTone tone;
  tone.SetDivisor(crt::kTimerHz / 500);
  const auto samples = Render(tone, kSampleRate / 10);
  int peak = 0;
  long long sum_squares = 0;
  for (const std::int16_t s : samples) {
    peak = std::max(peak, std::abs(static_cast<int>(s)));
    sum_squares += static_cast<long long>(s) * s;
  }
  EXPECT_LE(peak, kLevel * kFullScale * 1.05);
  EXPECT_LT(peak, kFullScale / 2);  // well below full scale
  const double rms =
      std::sqrt(static_cast<double>(sum_squares) / static_cast<double>(samples.size()));
  EXPECT_GT(rms, kLevel * kFullScale * 0.9);  // a square wave, not a faint one
}

TEST(SquareTone, FadesInAndOutAndIsExactlySilentAfter) {
  SquareTone tone;
  const auto before = Render(tone, kBufferSamples);
  EXPECT_TRUE(std::all_of(before.begin(), before.end(), [](std::int16_t s) { return s == 0; }));

  tone.SetDivisor(crt::kTimerHz / 200);
  const auto start = Render(tone, kSampleRate / 10);
  // No jump to full level: the first sample is a small step, full level only after the ramp.
  EXPECT_LT(std::abs(start[0]), kLevel * kFullScale * 0.1);
  const auto ramp = static_cast<std::size_t>(RampSamples());
  for (std::size_t i = 1; i < ramp; ++i) EXPECT_GE(std::abs(start[i]), std::abs(start[i - 1])) << i;
  EXPECT_NEAR(std::abs(start[ramp + 1]), kLevel * kFullScale, kLevel * kFullScale * 0.02);

  tone.SetDivisor(0);
  const auto end = Render(tone, kSampleRate / 10);
  EXPECT_LT(std::abs(end[ramp - 1]), kLevel * kFullScale * 0.1);
  EXPECT_TRUE(
      std::all_of(end.begin() + RampSamples(), end.end(), [](std::int16_t s) { return s == 0; }));
}

TEST(SquareTone, ChangingThePitchKeepsSounding) {
  SquareTone tone;
  tone.SetDivisor(crt::kTimerHz / 200);
  Render(tone, kSampleRate / 10);
  tone.SetDivisor(crt::kTimerHz / 500);
  const auto samples = Render(tone, kSampleRate / 10);
  EXPECT_NEAR(SignChanges(samples) / 2.0, 50.0, 1.0);  // 500 Hz for 100 ms, no fade between
  int quiet = 0;
  for (const std::int16_t s : samples) quiet += std::abs(s) < kLevel * kFullScale / 2 ? 1 : 0;
  EXPECT_LT(quiet, 200);  // only the edges pass through the middle
}

TEST(SquareTone, ToneAboveWhatTheStreamCanHoldIsSilent) {
  SquareTone tone;
  tone.SetDivisor(crt::kTimerHz / 65535);  // 66 kHz
  const auto samples = Render(tone, kBufferSamples);
  EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](std::int16_t s) { return s == 0; }));
}

}  // namespace
}  // namespace loftan::tone
