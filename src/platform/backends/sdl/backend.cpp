// The SDL backend: window events and keys, presents while the program waits, delays slept to
// deadlines on a steady clock, and the speaker. Nothing here spins: every wait blocks on the
// window's events or sleeps.
#include "platform/backend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/common/keys.h"
#include "platform/common/pacing.h"
#include "platform/common/window.h"
#include "platform/console/crt.h"
#include "platform/backends/sdl/audio.h"
#include "platform/backends/sdl/events.h"
#include "platform/backends/sdl/keyboard.h"
#include "platform/backends/sdl/quiet.h"
#include "platform/backends/sdl/window.h"

namespace loftan {
namespace sdl {
namespace {

using std::chrono::milliseconds;

// SDL's event wait counts whole milliseconds and may overrun by one; the last part of a wait is
// slept on the steady clock instead, so no delay lasts longer than asked.
constexpr Clock::duration kFineSleep = milliseconds(2);
// A delay handles window events at least this often; longer than any delay the program asks
// for (123 ms), so its delays sleep in one piece.
constexpr Clock::duration kEventSlice = milliseconds(250);

// The text input event that follows a key-down which already gave its code (Alt+letter) or
// belongs to the platform is not typed text.
bool drop_next_text = false;
// The end of the last delay, from which the next one counts when it follows closely.
Clock::time_point last_deadline{};
// When events were last handled. Every key test handles them (a typed key is seen at once);
// a delay handles them only when they were last handled this long ago, which keeps a closed
// window ending a flight within a few steps while a blinking prompt, whose key tests come
// every 246 ms, asks SDL only at its key tests.
Clock::time_point last_pump{};
constexpr Clock::duration kEventsStale = milliseconds(150);

void OnKeyDown(const SDL_KeyboardEvent& key) {
  const keys::KeyResult result =
      keys::KeyDown(KeyFromSdl(key.keysym.sym, key.keysym.scancode), ModifiersFromSdl(key.keysym.mod));
  const keys::KeyAction action = window::DeliverKey(result);
  drop_next_text = action != keys::KeyAction::kNone;
  if (action == keys::KeyAction::kToggleWindow && key.repeat == 0) ToggleFullScreen();
}

void OnWindowEvent(const SDL_WindowEvent& event) {
  if (event.event == SDL_WINDOWEVENT_CLOSE) window::CloseRequested();
  switch (event.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED: NeedsRedraw(); break;
    default: break;
  }
}

// Waits for window events until the given time at the latest; the caller handles them.
void WaitUntil(Clock::time_point until) {
  const Clock::time_point now = Clock::now();
  if (until <= now) return;
  const Clock::duration remaining = until - now;
  if (remaining > kFineSleep && WindowOpen()) {
    const auto ms = std::chrono::duration_cast<milliseconds>(remaining - kFineSleep).count();
    if (ms > 0) {
      SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<decltype(ms)>(ms, SDL_MAX_SINT32)));
      return;
    }
  }
  std::this_thread::sleep_until(until);
}

}  // namespace

void HandleEvent(const SDL_Event& event) {
  if (event.type == SDL_QUIT) window::CloseRequested();
  switch (event.type) {
    case SDL_WINDOWEVENT: OnWindowEvent(event.window); break;
    case SDL_KEYDOWN: OnKeyDown(event.key); break;
    case SDL_KEYUP: drop_next_text = false; break;
    case SDL_TEXTINPUT:
      if (drop_next_text) {
        drop_next_text = false;
      } else {
        keys::TextToCp437(event.text.text, [](std::uint8_t code) { crt::PushKey(code); });
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET: NeedsRedraw(); break;
    default: break;
  }
}

void PumpEvents() {
  if (!WindowOpen()) return;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) HandleEvent(event);
  last_pump = Clock::now();
}

}  // namespace sdl

namespace backend {

// The audio device is not opened here: the first tone opens it, in the background, so the
// window shows its first picture without waiting for the audio system.
bool OpenGraphics() { return sdl::OpenWindow(); }

void CloseGraphics() {
  sdl::AwaitAudioOpen();  // SDL's subsystems start and stop one at a time
  sdl::CloseWindow();
}

void PollInput() {
  sdl::PumpEvents();
  sdl::PresentIfDue();
  sdl::PauseWhileSilent();
}

void WaitInput() {
  sdl::PresentIfDue();
  sdl::PauseWhileSilent();
  sdl::WaitUntil(std::min(sdl::Clock::now() + window::kKeyWaitSlice, sdl::NextPresentTime()));
}

void Delay(std::uint16_t ms) {
  const sdl::Clock::time_point start = sdl::Clock::now();
  const sdl::Clock::time_point deadline =
      pacing::DelayDeadline(sdl::last_deadline, start, std::chrono::milliseconds(ms));
  // Keys are read only after a delay, so it sleeps rather than waits on SDL's event queue,
  // which spares a blinking prompt the dozen socket reads SDL makes at each wakeup; window
  // events are handled when they have not been for a while.
  for (;;) {
    if (sdl::Clock::now() - sdl::last_pump >= sdl::kEventsStale) sdl::PumpEvents();
    sdl::PresentIfDue();
    sdl::PauseWhileSilent();
    const sdl::Clock::time_point now = sdl::Clock::now();
    if (now >= deadline) break;
    std::this_thread::sleep_until(
        std::min({deadline, sdl::NextPresentTime(), now + sdl::kEventSlice}));
    if (sdl::Clock::now() >= deadline) break;
  }
  sdl::last_deadline = deadline;
}

void ToneOn(std::uint32_t divisor) { sdl::SetTone(divisor); }

void ToneOff() { sdl::SetTone(0); }

void Record(const TraceEvent&) {}

// The line must not go where the open's quieting sends the standard error.
void BeforeConsoleLine(std::string_view) { sdl::AwaitAudioOpen(); }

void Finish(int) {
  sdl::CloseAudio();
  sdl::CloseWindow();
  sdl::QuietStderr quiet;
  SDL_Quit();
}

}  // namespace backend
}  // namespace loftan
