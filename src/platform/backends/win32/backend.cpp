// The Win32 backend: window messages and keys, presents while the program waits, delays slept
// to steady deadlines on a waitable timer, and the speaker. Nothing here spins: every wait
// blocks in MsgWaitForMultipleObjects until the deadline or a message.
#include "platform/backend.h"

#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

#include <algorithm>
#include <chrono>

#include "platform/common/pacing.h"
#include "platform/common/window.h"
#include "platform/backends/win32/audio.h"
#include "platform/backends/win32/console.h"
#include "platform/backends/win32/main.h"
#include "platform/backends/win32/window.h"

namespace loftan {
namespace win32 {
namespace {

using std::chrono::milliseconds;

// The system timer's period while the program runs: the default tick is 15.6 ms, longer than
// a flight step's pause.
constexpr UINT kTimerPeriodMs = 1;
// Asks for a timer that fires on time rather than at the next tick (Windows 10 1803 and later;
// elsewhere the plain timer is used).
constexpr DWORD kHighResolutionTimer = 0x00000002;
constexpr LONGLONG kTimerUnitsPerSecond = 10'000'000;  // waitable timers count 100 ns

struct Timing {
  bool started = false;
  HANDLE timer = nullptr;
  Clock::time_point last_deadline{};  // the end of the last delay
};
Timing timing;

void Pump() {
  if (PumpMessages()) window::CloseRequested();
}

// Waits for window messages until the given time at the latest; the caller handles them.
void WaitUntil(Clock::time_point until) {
  const Clock::time_point now = Clock::now();
  if (until <= now) return;
  const auto units =
      std::chrono::duration_cast<
          std::chrono::duration<LONGLONG, std::ratio<1, kTimerUnitsPerSecond>>>(until - now)
          .count();
  LARGE_INTEGER due{};
  due.QuadPart = -std::max<LONGLONG>(units, 1);  // negative: relative to now
  if (timing.timer != nullptr && SetWaitableTimer(timing.timer, &due, 0, nullptr, nullptr, FALSE)) {
    MsgWaitForMultipleObjectsEx(1, &timing.timer, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    return;
  }
  const auto ms = std::chrono::duration_cast<milliseconds>(until - now).count();
  MsgWaitForMultipleObjectsEx(0, nullptr,
                              static_cast<DWORD>(std::clamp<long long>(ms, 1, INFINITE - 1)),
                              QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

}  // namespace

void StartProcess() {
  if (timing.started) return;
  timing.started = true;
  timeBeginPeriod(kTimerPeriodMs);
  timing.timer = CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
  if (timing.timer == nullptr) {
    timing.timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  }
}

}  // namespace win32

namespace backend {

bool OpenGraphics() {
  if (!win32::OpenWindow()) return false;
  // Opened now rather than at the first tone, which would then start late.
  win32::OpenAudio();
  return true;
}

void CloseGraphics() { win32::CloseWindow(); }

void PollInput() {
  win32::Pump();
  win32::PresentIfDue();
}

void WaitInput() {
  win32::PresentIfDue();
  win32::WaitUntil(std::min(win32::Clock::now() + window::kKeyWaitSlice, win32::NextPresentTime()));
}

void Delay(std::uint16_t ms) {
  using win32::Clock;
  Clock::time_point& last = win32::timing.last_deadline;
  const Clock::time_point deadline =
      pacing::DelayDeadline(last, Clock::now(), std::chrono::milliseconds(ms));
  for (;;) {
    win32::Pump();
    win32::PresentIfDue();
    if (Clock::now() >= deadline) break;
    win32::WaitUntil(std::min(deadline, win32::NextPresentTime()));
  }
  last = deadline;
}

void ToneOn(std::uint32_t divisor) { win32::SetTone(divisor); }

void ToneOff() { win32::SetTone(0); }

void Record(const TraceEvent&) {}

void BeforeConsoleLine(std::string_view line) { win32::ShowConsoleLine(line, win32::Window()); }

void Finish(int) {
  win32::CloseAudio();
  win32::CloseWindow();
  if (win32::timing.timer != nullptr) CloseHandle(win32::timing.timer);
  win32::timing.timer = nullptr;
  if (win32::timing.started) timeEndPeriod(win32::kTimerPeriodMs);
  win32::timing.started = false;
}

}  // namespace backend
}  // namespace loftan
