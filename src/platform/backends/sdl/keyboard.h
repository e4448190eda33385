// SDL key-downs onto the shared key table: SDL key codes to keys::Key, SDL modifier bits to
// keys::Modifiers. Everything else about keys lives in platform/common/keys.h.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/common/keys.h"

namespace loftan::sdl {

// The keypad's point is known by its position as well (scancode), since a layout with a comma
// there may give it another key code.
keys::Key KeyFromSdl(SDL_Keycode key, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN);
keys::Modifiers ModifiersFromSdl(std::uint16_t mod);

}  // namespace loftan::sdl
