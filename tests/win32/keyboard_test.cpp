// The Win32 keys onto the shared table: virtual-key codes (with the extended flag) to keys, the
// codes they give through the table, and WM_CHAR's UTF-16 units to code page 437.
#include "platform/backends/win32/keyboard.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace loftan::win32 {
namespace {

using keys::Key;

// Runs the two steps in sequence: the virtual-key code and extended flag are mapped to a key, and
// the shared table then turns that key and the modifiers into an action with its bytes.
TEST(Win32Keys, VirtualKeysGiveTheTablesCodes) {
  struct Case {
    const char* name;
    unsigned virtual_key;
    // Windows sets this flag for the separate arrow and editing keys and for keypad Enter, which
    // share virtual-key codes with other keys. The Enter and Up rows check that both variants give
    // the same codes.
    bool extended;
    keys::Modifiers mods;
    std::vector<std::uint8_t> codes;  // empty: no code (text, a modifier, or the platform's)
    // Rows that expect codes can leave this out, while rows with an empty code list name the
    // action they expect.
    keys::KeyAction action = keys::KeyAction::kCodes;
  };
  // Num Lock is off here too, which is why VK_DECIMAL with these modifiers is Delete, {0, 83}, and
  // not a point.
  const keys::Modifiers none{};
  const keys::Modifiers shift{.shift = true};
  const keys::Modifiers ctrl{.ctrl = true};
  const keys::Modifiers alt{.alt = true};
  // Windows reports Ctrl held with AltGr.
  const keys::Modifiers alt_gr{.ctrl = true, .alt_gr = true};
  const Case cases[] = {
      {"Enter", VK_RETURN, false, none, {13}},
      {"keypad Enter", VK_RETURN, true, none, {13}},
      {"Escape", VK_ESCAPE, false, none, {27}},
      {"Backspace", VK_BACK, false, none, {8}},
      {"Shift+Tab", VK_TAB, false, shift, {0, 15}},
      {"Up", VK_UP, true, none, {0, 72}},
      {"keypad 8 with Num Lock off", VK_UP, false, none, {0, 72}},
      {"Page Down", VK_NEXT, true, none, {0, 81}},
      {"Delete", VK_DELETE, true, none, {0, 83}},
      {"F1", VK_F1, false, none, {0, 59}},
      {"F10 (no menu)", VK_F10, false, none, {0, 68}},
      {"Shift+F12", VK_F12, false, shift, {0, 136}},
      {"Ctrl+A", 'A', false, ctrl, {1}},
      {"Ctrl+Z", 'Z', false, ctrl, {26}},
      {"Alt+X", 'X', false, alt, {0, 45}},
      {"Alt+1", '1', false, alt, {0, 120}},
      {"a alone is text", 'A', false, none, {}, keys::KeyAction::kNone},
      {"AltGr+Q is text", 'Q', false, alt_gr, {}, keys::KeyAction::kNone},
      {"keypad 7 with Num Lock on is text",
       VK_NUMPAD7,
       false,
       {.num_lock = true},
       {},
       keys::KeyAction::kNone},
      // Its code keeps the WM_CHAR a comma layout makes of it from being typed too.
      {"keypad point with Num Lock is a point", VK_DECIMAL, false, {.num_lock = true}, {'.'}},
      {"keypad point with Num Lock off is Delete", VK_DECIMAL, false, none, {0, 83}},
      {"Shift alone", VK_SHIFT, false, shift, {}, keys::KeyAction::kNone},
      {"Ctrl+Pause arrives as VK_CANCEL", VK_CANCEL, true, ctrl, {}, keys::KeyAction::kBreak},
      {"Ctrl+Pause as VK_PAUSE", VK_PAUSE, false, ctrl, {}, keys::KeyAction::kBreak},
      {"Alt+Enter", VK_RETURN, false, alt, {}, keys::KeyAction::kToggleWindow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const keys::KeyResult result =
        keys::KeyDown(KeyFromVirtualKey(c.virtual_key, c.extended), c.mods);
    EXPECT_EQ(result.action, c.action);
    // Only the first count bytes belong to the result. Rows with no codes therefore also check
    // that count is 0.
    EXPECT_EQ(std::vector<std::uint8_t>(result.bytes, result.bytes + result.count), c.codes);
  }
}

TEST(Win32Keys, TypedUnitsBecomeCodePage437) {
  struct Case {
    const char* name;
    // UTF-16 units as WM_CHAR delivers them, not whole characters: U+1F600 is the two units D83D
    // and DE00, so Add is called twice for it before the 'x'.
    std::u16string units;
    std::vector<std::uint8_t> codes;
  };
  const Case cases[] = {
      {"ASCII", u"5.0", {'5', '.', '0'}},
      {"the degree sign", u"\u00B0", {248}},
      {"Serbian letters without a code are dropped", u"\u0161\u0107a", {'a'}},
      {"control characters (Enter's own WM_CHAR) are dropped", u"\r\x1B\b\t", {}},
      {"a surrogate pair (outside code page 437) is one dropped character", u"\U0001F600x", {'x'}},
      {"a lone low surrogate is dropped", std::u16string(1, u'\xDC00') + u"y", {'y'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One object takes all units of a row, since the halves of a surrogate pair come in separate
    // calls. A new one for each row keeps an unfinished pair from affecting the next text.
    TypedText typed;
    std::vector<std::uint8_t> codes;
    // A dropped unit simply makes no callback, so the list holds just the characters that have a
    // code, in typing order.
    for (char16_t unit : c.units)
      typed.Add(unit, [&](std::uint8_t code) { codes.push_back(code); });
    EXPECT_EQ(codes, c.codes);
  }
}

}  // namespace
}  // namespace loftan::win32
