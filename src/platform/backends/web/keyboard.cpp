// The DOM names of the keys the shared table knows.
#include "platform/backends/web/keyboard.h"

namespace loftan::web {
namespace {

using keys::Key;

struct KeyName {
  std::string_view name;
  Key key;
};

// KeyboardEvent.key values; old browsers' short names (Esc, Up, Del...) too.
// clang-format off
constexpr KeyName kNamedKeys[] = {
    {"Enter", Key::kEnter},        {"Escape", Key::kEscape},     {"Esc", Key::kEscape},
    {"Backspace", Key::kBackspace}, {"Tab", Key::kTab},
    // Ctrl+Pause reaches the page as Cancel on some systems (the key is Break with Ctrl).
    {"Pause", Key::kPause},        {"Cancel", Key::kPause},
    {"ArrowUp", Key::kUp},         {"Up", Key::kUp},
    {"ArrowDown", Key::kDown},     {"Down", Key::kDown},
    {"ArrowLeft", Key::kLeft},     {"Left", Key::kLeft},
    {"ArrowRight", Key::kRight},   {"Right", Key::kRight},
    {"Home", Key::kHome},          {"End", Key::kEnd},
    {"PageUp", Key::kPageUp},      {"PageDown", Key::kPageDown},
    {"Insert", Key::kInsert},      {"Delete", Key::kDelete},     {"Del", Key::kDelete},
    {"F1", Key::kF1},   {"F2", Key::kF2},   {"F3", Key::kF3},   {"F4", Key::kF4},
    {"F5", Key::kF5},   {"F6", Key::kF6},   {"F7", Key::kF7},   {"F8", Key::kF8},
    {"F9", Key::kF9},   {"F10", Key::kF10}, {"F11", Key::kF11}, {"F12", Key::kF12},
};
// clang-format on

constexpr std::string_view kNumpadEnterCode = "NumpadEnter";
// The keypad's point: with Num Lock off the browser names it Delete; on, its key is the
// layout's separator (a comma on many layouts), and the table gives '.' instead.
constexpr std::string_view kNumpadDecimalCode = "NumpadDecimal";
// Keys on the keypad: their digits are text (with Num Lock on, or the browser names them
// ArrowUp, Home... instead), never the digit row's Alt+digit codes.
constexpr std::string_view kNumpadPrefix = "Numpad";
constexpr std::string_view kLetterCodePrefix = "Key";   // KeyA ... KeyZ
constexpr std::string_view kDigitCodePrefix = "Digit";  // Digit0 ... Digit9

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

keys::Key KeyFromDom(std::string_view key, std::string_view code) {
  for (const KeyName& named : kNamedKeys) {
    if (named.name == key) {
      if (named.key == Key::kEnter && code == kNumpadEnterCode) return Key::kKeypadEnter;
      return named.key;
    }
  }
  if (code == kNumpadDecimalCode) return Key::kKeypadPeriod;
  if (code.starts_with(kNumpadPrefix)) return Key::kOther;
  if (key.size() == 1 && IsAsciiLetter(key[0])) return keys::Letter(Lower(key[0]));
  if (key.size() == 1 && IsAsciiDigit(key[0])) return keys::Digit(key[0] - '0');
  if (code.size() == kLetterCodePrefix.size() + 1 && code.starts_with(kLetterCodePrefix) &&
      IsAsciiLetter(code.back())) {
    return keys::Letter(Lower(code.back()));
  }
  if (code.size() == kDigitCodePrefix.size() + 1 && code.starts_with(kDigitCodePrefix) &&
      IsAsciiDigit(code.back())) {
    return keys::Digit(code.back() - '0');
  }
  return Key::kOther;
}

namespace detail {

bool IsOneCharacter(std::string_view key) {
  if (key.empty()) return false;
  std::size_t at = 0;
  if (keys::detail::NextCodePoint(key, &at) < 0) return false;
  return at == key.size();
}

}  // namespace detail
}  // namespace loftan::web
