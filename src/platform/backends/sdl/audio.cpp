// The speaker: SDL's audio thread pulls samples from one SquareTone; the program's thread only
// stores the divisor. The device is opened on a thread of its own at the first tone, and paused
// while silent.
#include "platform/backends/sdl/audio.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/backends/sdl/quiet.h"
#include "platform/backends/sdl/window.h"

namespace loftan::sdl {
namespace {

// A tone switched off fades out within tone::kRampMs and the device holds a few buffers of
// 5 ms: after this long it has played the exact silence that follows, and is paused.
constexpr auto kPauseAfterSilence = std::chrono::milliseconds(50);

enum class DeviceState { kClosed, kOpening, kOpen, kFailed };

struct Device {
  std::mutex mutex;  // guards everything below but the tone, which has its own atomics
  DeviceState state = DeviceState::kClosed;
  SDL_AudioDeviceID id = 0;
  bool paused = true;
  bool tone_on = false;
  Clock::time_point silent_since{};
  std::thread opener;
  tone::SquareTone tone;
};
Device device;

void Fill(void* /*userdata*/, Uint8* stream, int bytes) {
  device.tone.Render(reinterpret_cast<std::int16_t*>(stream),
                     bytes / static_cast<int>(sizeof(std::int16_t)));
}

// On the opener thread. Opening may take a tenth of a second (most of all finding that there
// is no sound card), which neither the first picture nor the program waits for; the first
// tone sounds once the device is there. Under device.mutex only to publish the result.
void OpenDevice() {
  SDL_AudioDeviceID id = 0;
  {
    // ALSA prints a page of messages when there is no sound card. No console line is written
    // meanwhile: the program's thread waits for this open first (AwaitAudioOpen).
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec wanted{};
      wanted.freq = kSampleRate;
      wanted.format = AUDIO_S16SYS;
      wanted.channels = kChannels;
      wanted.samples = kBufferSamples;
      wanted.callback = Fill;
      SDL_AudioSpec obtained{};
      id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);  // opened paused
      if (id == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }
  const std::lock_guard lock(device.mutex);
  device.id = id;
  device.state = id != 0 ? DeviceState::kOpen : DeviceState::kFailed;
  device.paused = true;
  if (id != 0 && device.tone_on) {
    SDL_PauseAudioDevice(id, 0);
    device.paused = false;
  }
}

}  // namespace

void AwaitAudioOpen() {
  if (device.opener.joinable()) device.opener.join();
}

void CloseAudio() {
  AwaitAudioOpen();
  const std::lock_guard lock(device.mutex);
  if (device.id == 0) return;
  QuietStderr quiet;
  SDL_CloseAudioDevice(device.id);
  device.id = 0;
  device.state = DeviceState::kClosed;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SetTone(std::uint32_t divisor) {
  device.tone.SetDivisor(divisor);
  const std::lock_guard lock(device.mutex);
  device.tone_on = divisor != 0;
  if (!device.tone_on) {
    device.silent_since = Clock::now();
    return;
  }
  if (device.state == DeviceState::kClosed) {
    // Xlib ends the process with exit() when the X connection goes: the opener must be joined
    // and SDL's audio thread stopped before the device they use is destroyed, or exit aborts.
    static const bool closed_at_exit = std::atexit(CloseAudio) == 0;
    static_cast<void>(closed_at_exit);
    PrepareSdl();
    device.state = DeviceState::kOpening;
    device.opener = std::thread(OpenDevice);
  } else if (device.state == DeviceState::kOpen && device.paused) {
    // The audio thread asks for the next buffer within about 5 ms.
    SDL_PauseAudioDevice(device.id, 0);
    device.paused = false;
  }
}

void PauseWhileSilent() {
  const std::lock_guard lock(device.mutex);
  if (device.state != DeviceState::kOpen || device.paused || device.tone_on) return;
  if (Clock::now() - device.silent_since < kPauseAfterSilence) return;
  SDL_PauseAudioDevice(device.id, 1);
  device.paused = true;
}

}  // namespace loftan::sdl
