// The real window: full screen (or a window after Alt+Enter) showing the 640 x 480 picture scaled
// with 4:3 kept, sharp pixels and black borders, presented only when it changed and at most at
// the display's refresh rate.
#pragma once

#include <chrono>

namespace loftan::sdl {

using Clock = std::chrono::steady_clock;

// SDL settings that must be in place before any SDL subsystem starts: no signal handlers (the
// console module owns SIGINT), no log output on the console. Safe to call more than once.
void PrepareSdl();

// False when there is no display (SDL's video cannot start, or only its offscreen driver can).
bool OpenWindow();
void CloseWindow();
bool WindowOpen();

// Presents the picture if it changed since the last present, or the window asked to be drawn
// again, and the display's rate allows it now (window::PresentPacer).
void PresentIfDue();
// When a present is waiting for the display's rate: the time it becomes due; otherwise
// Clock::time_point::max().
Clock::time_point NextPresentTime();
// The window was exposed, resized or reset: draw it again at the next present.
void NeedsRedraw();
// Alt+Enter: desktop full screen <-> a resizable window at the largest integer scale that fits.
void ToggleFullScreen();

}  // namespace loftan::sdl
