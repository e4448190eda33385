// The shared key table as a table: key-downs with modifiers to BIOS codes, typed text to code
// page 437.
#include "platform/common/keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace loftan::keys {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One key-down and everything expected back from it. Rows fill the fields by position, so a field
// added or moved here changes the meaning of each row in kKeyCases.
struct KeyCase {
  const char* name;
  Key key;
  // Left and right Alt are separate flags because they differ: with Q, alt gives {0, 16} while
  // alt_gr gives no codes and leaves the character to text input. With Enter both toggle the
  // window.
  Modifiers mods;
  // Only kCodes rows carry bytes; kNone, kBreak and kToggleWindow rows leave them empty.
  KeyAction action;
  // Either one character code, or a 0 followed by a second byte for keys without a character: Tab
  // is {9}, Shift+Tab is {0, 15}.
  Bytes bytes;
};

// clang-format off
const KeyCase kKeyCases[] = {
    // Control keys: character codes, never text input.
    {"Enter", Key::kEnter, {}, KeyAction::kCodes, {13}},
    {"keypad Enter", Key::kKeypadEnter, {}, KeyAction::kCodes, {13}},
    {"Escape", Key::kEscape, {}, KeyAction::kCodes, {27}},
    {"Backspace", Key::kBackspace, {}, KeyAction::kCodes, {8}},
    {"Tab", Key::kTab, {}, KeyAction::kCodes, {9}},
    {"Shift+Tab", Key::kTab, {.shift = true}, KeyAction::kCodes, {0, 15}},
    {"Ctrl+A", Letter('a'), {.ctrl = true}, KeyAction::kCodes, {1}},
    {"Ctrl+C is a key, not a break", Letter('c'), {.ctrl = true}, KeyAction::kCodes, {3}},
    {"Ctrl+M", Letter('m'), {.ctrl = true}, KeyAction::kCodes, {13}},
    {"Ctrl+Shift+Z", Letter('z'), {.shift = true, .ctrl = true}, KeyAction::kCodes, {26}},
    // Extended keys.
    {"Up", Key::kUp, {}, KeyAction::kCodes, {0, 72}},
    {"Down", Key::kDown, {}, KeyAction::kCodes, {0, 80}},
    {"Left", Key::kLeft, {}, KeyAction::kCodes, {0, 75}},
    {"Right", Key::kRight, {}, KeyAction::kCodes, {0, 77}},
    {"Home", Key::kHome, {}, KeyAction::kCodes, {0, 71}},
    {"End", Key::kEnd, {}, KeyAction::kCodes, {0, 79}},
    {"PgUp", Key::kPageUp, {}, KeyAction::kCodes, {0, 73}},
    {"PgDn", Key::kPageDown, {}, KeyAction::kCodes, {0, 81}},
    {"Ins", Key::kInsert, {}, KeyAction::kCodes, {0, 82}},
    {"Del", Key::kDelete, {}, KeyAction::kCodes, {0, 83}},
    {"Ctrl+Left", Key::kLeft, {.ctrl = true}, KeyAction::kCodes, {0, 115}},
    {"Shift+Home is Home", Key::kHome, {.shift = true}, KeyAction::kCodes, {0, 71}},
    {"F1", Key::kF1, {}, KeyAction::kCodes, {0, 59}},
    {"F10", Key::kF10, {}, KeyAction::kCodes, {0, 68}},
    {"F11", Key::kF11, {}, KeyAction::kCodes, {0, 133}},
    {"F12", Key::kF12, {}, KeyAction::kCodes, {0, 134}},
    {"Shift+F1", Key::kF1, {.shift = true}, KeyAction::kCodes, {0, 84}},
    {"Ctrl+F5", Key::kF5, {.ctrl = true}, KeyAction::kCodes, {0, 98}},
    {"Alt+F10", Key::kF10, {.alt = true}, KeyAction::kCodes, {0, 113}},
    {"Shift+F12", Key::kF12, {.shift = true}, KeyAction::kCodes, {0, 136}},
    {"Ctrl+F11", Key::kF11, {.ctrl = true}, KeyAction::kCodes, {0, 137}},
    {"Alt+F12", Key::kF12, {.alt = true}, KeyAction::kCodes, {0, 140}},
    {"Alt wins over Ctrl and Shift", Key::kF2, {.shift = true, .ctrl = true, .alt = true},
     KeyAction::kCodes, {0, 105}},
    {"Alt+A", Letter('a'), {.alt = true}, KeyAction::kCodes, {0, 30}},
    {"Alt+M", Letter('m'), {.alt = true}, KeyAction::kCodes, {0, 50}},
    {"Alt+Q", Letter('q'), {.alt = true}, KeyAction::kCodes, {0, 16}},
    {"Alt+Z", Letter('z'), {.alt = true}, KeyAction::kCodes, {0, 44}},
    {"Alt+Shift+P", Letter('p'), {.shift = true, .alt = true}, KeyAction::kCodes, {0, 25}},
    {"Alt+1", Digit(1), {.alt = true}, KeyAction::kCodes, {0, 120}},
    {"Alt+9", Digit(9), {.alt = true}, KeyAction::kCodes, {0, 128}},
    {"Alt+0", Digit(0), {.alt = true}, KeyAction::kCodes, {0, 129}},
    {"Alt+Escape", Key::kEscape, {.alt = true}, KeyAction::kCodes, {0, 1}},
    // The keypad is a second set of cursor keys with Num Lock off; its digits are text with it on.
    {"keypad 8 without Num Lock", KeypadDigit(8), {}, KeyAction::kCodes, {0, 72}},
    {"keypad . without Num Lock", Key::kKeypadPeriod, {}, KeyAction::kCodes, {0, 83}},
    {"keypad 8 with Num Lock", KeypadDigit(8), {.num_lock = true}, KeyAction::kNone, {}},
    // Printable keys come as text input; modifiers alone give nothing.
    {"letter", Letter('a'), {}, KeyAction::kNone, {}},
    {"Shift+letter", Letter('a'), {.shift = true}, KeyAction::kNone, {}},
    {"digit", Digit(5), {}, KeyAction::kNone, {}},
    {"Ctrl+digit", Digit(5), {.ctrl = true}, KeyAction::kNone, {}},
    {"AltGr+Q types its character", Letter('q'), {.alt_gr = true}, KeyAction::kNone, {}},
    {"Ctrl with AltGr types its character", Letter('q'), {.ctrl = true, .alt_gr = true},
     KeyAction::kNone, {}},
    {"other key", Key::kOther, {}, KeyAction::kNone, {}},
    {"other key with Ctrl", Key::kOther, {.ctrl = true}, KeyAction::kNone, {}},
    {"other key with Alt", Key::kOther, {.alt = true}, KeyAction::kNone, {}},
    {"other key with Shift and Num Lock", Key::kOther, {.shift = true, .num_lock = true},
     KeyAction::kNone, {}},
    // Keys the platform keeps.
    {"Ctrl+Pause is Ctrl-Break", Key::kPause, {.ctrl = true}, KeyAction::kBreak, {}},
    {"Pause alone", Key::kPause, {}, KeyAction::kNone, {}},
    {"Alt+Enter", Key::kEnter, {.alt = true}, KeyAction::kToggleWindow, {}},
    {"right Alt+Enter", Key::kEnter, {.alt_gr = true}, KeyAction::kToggleWindow, {}},
    {"Alt+keypad Enter", Key::kKeypadEnter, {.alt = true}, KeyAction::kToggleWindow, {}},
};
// clang-format on

TEST(KeyTable, KeyDownGivesTheBiosCodes) {
  for (const KeyCase& c : kKeyCases) {
    // The EXPECT checks below don't stop the loop, so a failure in one row must carry that row's
    // name to be told from the others.
    SCOPED_TRACE(c.name);
    const KeyResult result = KeyDown(c.key, c.mods);
    EXPECT_EQ(result.action, c.action);
    // The length comes from count, since a 0 byte is data here and can't end the list: Up is {0,
    // 72} with a count of 2. Comparing whole vectors also catches a surplus byte, and makes a row
    // with empty bytes demand a count of 0.
    EXPECT_EQ(Bytes(result.bytes, result.bytes + result.count), c.bytes);
  }
}

// The key table samples a few letters; this covers all 26. Control codes follow the alphabet and
// can be computed, but scan codes follow the rows of the keyboard, so they need a list.
TEST(KeyTable, EveryLetterHasItsControlCodeAndAltScanCode) {
  // PC scan codes of the letter keys, a to z.
  const std::uint8_t kScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                  49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  // The index is both the distance from 'a' and the position in kScan, so the list has to stay in
  // alphabetical order.
  for (int i = 0; i < 26; ++i) {
    const Key key = Letter(static_cast<char>('a' + i));
    SCOPED_TRACE(std::string(1, static_cast<char>('a' + i)));
    const KeyResult ctrl = KeyDown(key, {.ctrl = true});
    // Ctrl+A is 1 and Ctrl+Z is 26, hence i + 1. The cast is required: braces reject narrowing a
    // non-constant int to a byte.
    EXPECT_EQ(Bytes(ctrl.bytes, ctrl.bytes + ctrl.count), Bytes{static_cast<std::uint8_t>(i + 1)});
    const KeyResult alt = KeyDown(key, {.alt = true});
    // For 'm', i is 12 and kScan[12] is 50, agreeing with the Alt+M row above. The outer
    // parentheses keep the macro from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(Bytes(alt.bytes, alt.bytes + alt.count), (Bytes{0, kScan[i]}));
    // The same key without modifiers must yield no codes, or a typed letter would arrive twice:
    // once from the key-down and once as text input.
    EXPECT_EQ(KeyDown(key, {}).action, KeyAction::kNone);
  }
}

// A piece of text input and the exact code page 437 bytes it must become.
struct TextCase {
  const char* name;
  // May hold malformed UTF-8 on purpose, written with \x escapes.
  std::string utf8;
  // Empty means that the text produces no byte at all.
  Bytes bytes;
};

// Whatever has no code or can't be decoded vanishes without a substitute, and the text after it
// survives: bytes C3 28 give just '('. The overlong C0 AF must not turn into a slash. Code 127 is
// expected for the house glyph U+2302, while the control character 7F gives nothing. The
// stray-byte row splits its literal because "\x80a" would be read as one longer hex escape.
const TextCase kTextCases[] = {
    {"digits and a point", "12.5", {'1', '2', '.', '5'}},
    {"printable ASCII ends", " ~", {32, 126}},
    {"degree sign", "45\u00B0", {'4', '5', 248}},
    {"first and last high codes", "\u00C7\u00A0", {128, 255}},
    {"German sharp s", "\u00DF", {225}},
    {"box drawing", "\u2554\u2550\u2557", {201, 205, 187}},
    {"house glyph", "\u2302", {127}},
    {"Serbian letters have no code", "\u010Dokolada", {'o', 'k', 'o', 'l', 'a', 'd', 'a'}},
    {"euro sign has no code", "\u20AC5", {'5'}},
    {"emoji has no code", "\U0001F600x", {'x'}},
    {"control characters are not typed", "\x07\x7F", {}},
    {"truncated sequence", "\xC3", {}},
    {"lead byte without continuation", "\xC3(", {'('}},
    {"stray continuation byte",
     "\x80"
     "a",
     {'a'}},
    {"overlong slash", "\xC0\xAF", {}},
    {"surrogate half", "\xED\xA0\x80z", {'z'}},
};

// TextToCp437 hands its result to a callback byte by byte, so the test gathers the bytes and
// compares them as one sequence.
TEST(KeyTable, TypedTextBecomesCodePage437) {
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(c.name);
    // Declared inside the loop so that each row starts empty.
    Bytes typed;
    // The lambda holds a reference to typed, and the comparison follows at once, so the bytes have
    // to be delivered before the call returns.
    TextToCp437(c.utf8, [&typed](std::uint8_t byte) { typed.push_back(byte); });
    EXPECT_EQ(typed, c.bytes);
  }
}

}  // namespace
}  // namespace loftan::keys
