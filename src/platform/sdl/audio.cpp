// The speaker: SDL's audio thread pulls samples from one SquareTone; the program's thread only
// stores the divisor.
#include "platform/sdl/audio.h"

#include <SDL.h>

#include "platform/sdl/quiet.h"
#include "platform/sdl/window.h"

namespace loftan::sdl {
namespace {

struct Device {
  bool tried = false;
  SDL_AudioDeviceID id = 0;
  tone::SquareTone tone;
};
Device device;

void Fill(void* /*userdata*/, Uint8* stream, int bytes) {
  device.tone.Render(reinterpret_cast<std::int16_t*>(stream),
                     bytes / static_cast<int>(sizeof(std::int16_t)));
}

}  // namespace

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
