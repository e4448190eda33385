// SDL keyboard events turned into BIOS-style key codes: the one table of keys that give codes
// on key-down, and typed text mapped from Unicode to code page 437.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string_view>

namespace loftan::sdl {

// What a key-down means to the platform.
enum class KeyAction {
  kNone,          // no code: a modifier alone, or a key whose text arrives as text input
  kCodes,         // bytes for the keyboard buffer
  kBreak,         // Ctrl+Pause: Ctrl-Break
  kToggleWindow,  // Alt+Enter: full screen <-> window, kept by the platform
};

struct KeyResult {
  KeyAction action = KeyAction::kNone;
  std::uint8_t count = 0;  // 1 for a character code, 2 for an extended key (0, scan code)
  std::uint8_t bytes[2] = {};
};

// The meaning of a key-down with the modifiers held at that moment.
KeyResult KeyDown(SDL_Keycode key, std::uint16_t mod);

// The code page 437 byte of a Unicode character, or -1 when it has none.
int UnicodeToCp437(char32_t code_point);

// Calls push(byte) for each character of UTF-8 text that has a code page 437 byte; characters
// without one and malformed sequences are dropped.
template <typename Push>
void TextToCp437(std::string_view utf8, Push&& push);

// ---- implementation of the template

namespace detail {
// Decodes one UTF-8 sequence at text[*at], advancing *at; -1 for a malformed sequence.
std::int32_t NextCodePoint(std::string_view text, std::size_t* at);
}  // namespace detail

template <typename Push>
void TextToCp437(std::string_view utf8, Push&& push) {
  std::size_t at = 0;
  while (at < utf8.size()) {
    const std::int32_t code_point = detail::NextCodePoint(utf8, &at);
    if (code_point < 0) continue;
    const int byte = UnicodeToCp437(static_cast<char32_t>(code_point));
    if (byte >= 0) push(static_cast<std::uint8_t>(byte));
  }
}

}  // namespace loftan::sdl
