// The BIOS key table every backend shares: a key-down (a backend-neutral key and the modifiers
// held) to BIOS-style key codes, and typed text mapped from Unicode to code page 437. Each
// backend only maps its native keys onto Key.
#pragma once

#include <cstdint>
#include <string_view>

namespace loftan::keys {

// The keys that can give codes on key-down. Printable keys are here only for Ctrl+letter and
// Alt+letter or digit: plain, their characters arrive as typed text, so the layout is respected.
enum class Key : std::uint8_t {
  kOther,  // any key the table does not know: a modifier alone, Menu, Caps Lock...
  kEnter,
  kKeypadEnter,
  kEscape,
  kBackspace,
  kTab,
  kPause,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  // Letters a to z and digits 0 to 9 in order, so backends can map them by offset.
  kA,
  kZ = kA + 25,
  kDigit0,
  kDigit9 = kDigit0 + 9,
  // Keypad digits 0 to 9 in order, and the keypad point (with Num Lock on it gives '.' itself,
  // never the layout's text, which is a comma on many layouts).
  kKeypad0,
  kKeypad9 = kKeypad0 + 9,
  kKeypadPeriod,
};

constexpr Key Letter(char lower_case) {
  return static_cast<Key>(static_cast<int>(Key::kA) + (lower_case - 'a'));
}
constexpr Key Digit(int digit) { return static_cast<Key>(static_cast<int>(Key::kDigit0) + digit); }
constexpr Key KeypadDigit(int digit) {
  return static_cast<Key>(static_cast<int>(Key::kKeypad0) + digit);
}

// The modifiers held at a key-down.
struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;     // left Alt: Alt+key codes
  bool alt_gr = false;  // right Alt (AltGr on most layouts): characters, never Alt+key codes
  bool num_lock = false;
};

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
KeyResult KeyDown(Key key, Modifiers mods);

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

}  // namespace loftan::keys
