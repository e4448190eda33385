// What every window backend (the SDL window, the Win32 window, the browser page) does alike: the
// title, closing as the end of the program, how often a key wait wakes, presents paced to the
// display's refresh rate, and a key-down's codes delivered to the console module. Each backend
// keeps only its native calls: events, waits, blitting, the audio device.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/common/keys.h"
#include "platform/system/title.h"

namespace loftan::window {

using Clock = std::chrono::steady_clock;

// Closing the window ends the program as Escape does.
inline constexpr int kCloseStatus = 1;
// The window was closed (its close button, Alt+F4, the session ending): graphics closed as the
// program would, then the process ends with kCloseStatus.
[[noreturn]] void CloseRequested();

// Waiting for a key wakes at least this often, so a Ctrl-Break from the interrupt signal (or
// the console's) is acted on soon even when the signal does not interrupt the window's wait.
inline constexpr Clock::duration kKeyWaitSlice = std::chrono::milliseconds(100);

// Presents at most at the display's refresh rate: a present is due one frame after the last.
class PresentPacer {
 public:
  // A display that reports no refresh rate (0, or 1 for Windows' "hardware default") is taken
  // to refresh at this rate.
  static constexpr int kDefaultRefreshHz = 60;

  void SetRefreshRate(int reported_hz);
  // As at the start: the next present is due at once.
  void Restart() { last_present_ = Clock::time_point{}; }
  void Presented(Clock::time_point now) { last_present_ = now; }
  // Whether the display's rate allows a present at now.
  bool Allows(Clock::time_point now) const { return now >= NextSlot(); }
  // When a present that is waiting (pending) becomes due; Clock::time_point::max() when none is.
  Clock::time_point DueTime(bool pending) const {
    return pending ? NextSlot() : Clock::time_point::max();
  }
  Clock::duration FrameInterval() const { return frame_interval_; }

 private:
  Clock::time_point NextSlot() const { return last_present_ + frame_interval_; }

  Clock::time_point last_present_{};
  Clock::duration frame_interval_ =
      std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / kDefaultRefreshHz;
};

// Whether the picture changed since the display last took its changes.
bool PictureChanged();

// Delivers what a key-down means: codes to push(byte) one by one, a Ctrl-Break to on_break().
// Returns the action, so the backend acts on kToggleWindow itself and knows whether text may
// follow (kNone).
template <typename Push, typename Break>
keys::KeyAction DeliverKey(const keys::KeyResult& result, Push&& push, Break&& on_break) {
  switch (result.action) {
    case keys::KeyAction::kCodes:
      for (int i = 0; i < result.count; ++i) push(result.bytes[i]);
      break;
    case keys::KeyAction::kBreak: on_break(); break;
    case keys::KeyAction::kNone:
    case keys::KeyAction::kToggleWindow: break;
  }
  return result.action;
}
// The same into the console module: codes to the keyboard buffer, a Ctrl-Break noted.
keys::KeyAction DeliverKey(const keys::KeyResult& result);

}  // namespace loftan::window
