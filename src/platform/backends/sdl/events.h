// Window events into the console module: key codes into the keyboard buffer, Ctrl+Pause as
// Ctrl-Break, Alt+Enter to the window, and closing the window as the end of the program.
#pragma once

#include <SDL.h>

namespace loftan::sdl {

void HandleEvent(const SDL_Event& event);
// Handles every event that has arrived.
void PumpEvents();

}  // namespace loftan::sdl
