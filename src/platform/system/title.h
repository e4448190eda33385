// The window's title, here so that the operating system's message boxes, which sit below the
// window backends' shared code, carry the same title without reaching up to it.
#pragma once

namespace loftan::window {

// ASCII, so a wide-character system takes it character by character.
inline constexpr char kTitle[] = "Loftan v1.0";

}  // namespace loftan::window
