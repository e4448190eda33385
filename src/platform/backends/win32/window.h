// The real window: a popup covering its monitor (or a window after Alt+Enter) showing the
// 640 x 480 picture at the largest 4:3 size, sharp pixels and black borders, presented only
// where it changed and at most at the display's refresh rate.
#pragma once

#include <windows.h>

#include <chrono>

namespace loftan::win32 {

using Clock = std::chrono::steady_clock;

// False when no window can be made (no desktop): graphics then count as not opened.
bool OpenWindow();
void CloseWindow();
HWND Window();

// Handles every message that has arrived: keys into the console module, Alt+Enter, painting.
// True once the window has been asked to close (its close button, Alt+F4).
bool PumpMessages();
// Presents the changed rows if the display's rate allows it now.
void PresentIfDue();
// When a present is waiting for the display's rate: the time it becomes due; otherwise
// Clock::time_point::max().
Clock::time_point NextPresentTime();
// Alt+Enter: the popup over the whole monitor <-> a window at the largest integer scale.
void ToggleFullScreen();

}  // namespace loftan::win32
