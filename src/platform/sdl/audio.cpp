// The speaker: SDL's audio thread pulls samples from one SquareTone; the program's thread only
// stores the divisor. Edges are smoothed with polyBLEP so the wave is band-limited.
#include "platform/sdl/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/crt.h"
#include "platform/sdl/quiet.h"
#include "platform/sdl/window.h"

namespace loftan::sdl {
namespace {

constexpr double kFullScale = std::numeric_limits<std::int16_t>::max();
constexpr double kMsPerSecond = 1000.0;
// Above half the sample rate a tone cannot be represented; such a tone is inaudible anyway.
constexpr double kHighestHz = kSampleRate / 2.0;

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

struct Device {
  bool tried = false;
  SDL_AudioDeviceID id = 0;
  SquareTone tone;
};
Device device;

void Fill(void* /*userdata*/, Uint8* stream, int bytes) {
  device.tone.Render(reinterpret_cast<std::int16_t*>(stream),
                     bytes / static_cast<int>(sizeof(std::int16_t)));
}

}  // namespace

void SquareTone::Render(std::int16_t* out, int count) {
  const std::uint32_t divisor = divisor_.load(std::memory_order_relaxed);
  double target = 0.0;
  if (divisor != 0) {
    const double hz = static_cast<double>(crt::kTimerHz) / divisor;
    if (hz < kHighestHz) {
      frequency_ = hz;
      target = 1.0;
    }
  }
  const double ramp_step = kMsPerSecond / (kRampMs * kSampleRate);
  const double dt = frequency_ / kSampleRate;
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

bool OpenAudio() {
  if (device.tried) return device.id != 0;
  device.tried = true;
  PrepareSdl();
  // ALSA prints a page of messages when there is no sound card.
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = kSampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = kChannels;
  wanted.samples = kBufferSamples;
  wanted.callback = Fill;
  SDL_AudioSpec obtained{};
  device.id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device.id == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(device.id, 0);
  return true;
}

void CloseAudio() {
  if (device.id == 0) return;
  QuietStderr quiet;
  SDL_CloseAudioDevice(device.id);
  device.id = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SetTone(std::uint32_t divisor) {
  if (divisor != 0) OpenAudio();
  device.tone.SetDivisor(divisor);
}

}  // namespace loftan::sdl
