// SDL key-downs onto the shared key table: SDL key codes to keys::Key, SDL modifier bits to
// keys::Modifiers. Everything else about keys lives in platform/keys.h.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/common/keys.h"

namespace loftan::sdl {

keys::Key KeyFromSdl(SDL_Keycode key);
keys::Modifiers ModifiersFromSdl(std::uint16_t mod);

}  // namespace loftan::sdl
