// The key table as a table: key-downs with modifiers to BIOS codes, typed text to code page 437,
// and event sequences through the backend into the console module's keyboard buffer.
#include "platform/sdl/keymap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "platform/sdl/events.h"

namespace loftan::sdl {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Input and expected result of one key-down. Bytes holds a single character code, or 0 and a scan
// code for an extended key; it stays empty when the action is not kCodes.
struct KeyCase {
  const char* name;
  SDL_Keycode key;
  std::uint16_t mod;
  KeyAction action;
  Bytes bytes;
};

// clang-format off
const KeyCase kKeyCases[] = {
    // Control keys: character codes, never text input.
    {"Enter", SDLK_RETURN, KMOD_NONE, KeyAction::kCodes, {13}},
    {"keypad Enter", SDLK_KP_ENTER, KMOD_NONE, KeyAction::kCodes, {13}},
    {"Escape", SDLK_ESCAPE, KMOD_NONE, KeyAction::kCodes, {27}},
    {"Backspace", SDLK_BACKSPACE, KMOD_NONE, KeyAction::kCodes, {8}},
    {"Tab", SDLK_TAB, KMOD_NONE, KeyAction::kCodes, {9}},
    {"Shift+Tab", SDLK_TAB, KMOD_LSHIFT, KeyAction::kCodes, {0, 15}},
    {"Ctrl+A", SDLK_a, KMOD_LCTRL, KeyAction::kCodes, {1}},
    {"Ctrl+C is a key, not a break", SDLK_c, KMOD_RCTRL, KeyAction::kCodes, {3}},
    {"Ctrl+M", SDLK_m, KMOD_LCTRL, KeyAction::kCodes, {13}},
    {"Ctrl+Shift+Z", SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, KeyAction::kCodes, {26}},
    {"Ctrl+letter with Caps Lock", SDLK_q, KMOD_LCTRL | KMOD_CAPS, KeyAction::kCodes, {17}},
    // Extended keys.
    {"Up", SDLK_UP, KMOD_NONE, KeyAction::kCodes, {0, 72}},
    {"Down", SDLK_DOWN, KMOD_NONE, KeyAction::kCodes, {0, 80}},
    {"Left", SDLK_LEFT, KMOD_NONE, KeyAction::kCodes, {0, 75}},
    {"Right", SDLK_RIGHT, KMOD_NONE, KeyAction::kCodes, {0, 77}},
    {"Home", SDLK_HOME, KMOD_NONE, KeyAction::kCodes, {0, 71}},
    {"End", SDLK_END, KMOD_NONE, KeyAction::kCodes, {0, 79}},
    {"PgUp", SDLK_PAGEUP, KMOD_NONE, KeyAction::kCodes, {0, 73}},
    {"PgDn", SDLK_PAGEDOWN, KMOD_NONE, KeyAction::kCodes, {0, 81}},
    {"Ins", SDLK_INSERT, KMOD_NONE, KeyAction::kCodes, {0, 82}},
    {"Del", SDLK_DELETE, KMOD_NONE, KeyAction::kCodes, {0, 83}},
    {"Ctrl+Left", SDLK_LEFT, KMOD_LCTRL, KeyAction::kCodes, {0, 115}},
    {"Shift+Home is Home", SDLK_HOME, KMOD_RSHIFT, KeyAction::kCodes, {0, 71}},
    {"F1", SDLK_F1, KMOD_NONE, KeyAction::kCodes, {0, 59}},
    {"F10", SDLK_F10, KMOD_NONE, KeyAction::kCodes, {0, 68}},
    {"F11", SDLK_F11, KMOD_NONE, KeyAction::kCodes, {0, 133}},
    {"F12", SDLK_F12, KMOD_NONE, KeyAction::kCodes, {0, 134}},
    {"Shift+F1", SDLK_F1, KMOD_LSHIFT, KeyAction::kCodes, {0, 84}},
    {"Ctrl+F5", SDLK_F5, KMOD_RCTRL, KeyAction::kCodes, {0, 98}},
    {"Alt+F10", SDLK_F10, KMOD_LALT, KeyAction::kCodes, {0, 113}},
    {"Shift+F12", SDLK_F12, KMOD_RSHIFT, KeyAction::kCodes, {0, 136}},
    {"Ctrl+F11", SDLK_F11, KMOD_LCTRL, KeyAction::kCodes, {0, 137}},
    {"Alt+F12", SDLK_F12, KMOD_LALT, KeyAction::kCodes, {0, 140}},
    {"Alt wins over Ctrl and Shift", SDLK_F2, KMOD_LALT | KMOD_LCTRL | KMOD_LSHIFT,
     KeyAction::kCodes, {0, 105}},
    {"Alt+A", SDLK_a, KMOD_LALT, KeyAction::kCodes, {0, 30}},
    {"Alt+M", SDLK_m, KMOD_LALT, KeyAction::kCodes, {0, 50}},
    {"Alt+Q", SDLK_q, KMOD_LALT, KeyAction::kCodes, {0, 16}},
    {"Alt+Z", SDLK_z, KMOD_LALT, KeyAction::kCodes, {0, 44}},
    {"Alt+Shift+P", SDLK_p, KMOD_LALT | KMOD_LSHIFT, KeyAction::kCodes, {0, 25}},
    {"Alt+1", SDLK_1, KMOD_LALT, KeyAction::kCodes, {0, 120}},
    {"Alt+9", SDLK_9, KMOD_LALT, KeyAction::kCodes, {0, 128}},
    {"Alt+0", SDLK_0, KMOD_LALT, KeyAction::kCodes, {0, 129}},
    {"Alt+Escape", SDLK_ESCAPE, KMOD_LALT, KeyAction::kCodes, {0, 1}},
    // The keypad is a second set of cursor keys with Num Lock off; its digits are text with it on.
    {"keypad 8 without Num Lock", SDLK_KP_8, KMOD_NONE, KeyAction::kCodes, {0, 72}},
    {"keypad . without Num Lock", SDLK_KP_PERIOD, KMOD_NONE, KeyAction::kCodes, {0, 83}},
    {"keypad 8 with Num Lock", SDLK_KP_8, KMOD_NUM, KeyAction::kNone, {}},
    // Printable keys come as text input; modifiers alone give nothing.
    {"letter", SDLK_a, KMOD_NONE, KeyAction::kNone, {}},
    {"Shift+letter", SDLK_a, KMOD_LSHIFT, KeyAction::kNone, {}},
    {"digit", SDLK_5, KMOD_NONE, KeyAction::kNone, {}},
    {"space", SDLK_SPACE, KMOD_NONE, KeyAction::kNone, {}},
    {"Ctrl+digit", SDLK_5, KMOD_LCTRL, KeyAction::kNone, {}},
    {"AltGr+Q types its character", SDLK_q, KMOD_RALT, KeyAction::kNone, {}},
    {"AltGr as Mode", SDLK_v, KMOD_MODE, KeyAction::kNone, {}},
    {"Ctrl with AltGr types its character", SDLK_q, KMOD_LCTRL | KMOD_RALT, KeyAction::kNone, {}},
    {"Shift alone", SDLK_LSHIFT, KMOD_LSHIFT, KeyAction::kNone, {}},
    {"Ctrl alone", SDLK_RCTRL, KMOD_RCTRL, KeyAction::kNone, {}},
    {"Alt alone", SDLK_LALT, KMOD_LALT, KeyAction::kNone, {}},
    {"Caps Lock", SDLK_CAPSLOCK, KMOD_CAPS, KeyAction::kNone, {}},
    {"Num Lock", SDLK_NUMLOCKCLEAR, KMOD_NUM, KeyAction::kNone, {}},
    {"Menu", SDLK_APPLICATION, KMOD_NONE, KeyAction::kNone, {}},
    // Keys the platform keeps.
    {"Ctrl+Pause is Ctrl-Break", SDLK_PAUSE, KMOD_LCTRL, KeyAction::kBreak, {}},
    {"Pause alone", SDLK_PAUSE, KMOD_NONE, KeyAction::kNone, {}},
    {"Alt+Enter", SDLK_RETURN, KMOD_LALT, KeyAction::kToggleWindow, {}},
    {"right Alt+Enter", SDLK_RETURN, KMOD_RALT, KeyAction::kToggleWindow, {}},
    {"Alt+keypad Enter", SDLK_KP_ENTER, KMOD_LALT, KeyAction::kToggleWindow, {}},
};
// clang-format on

TEST(KeyTable, KeyDownGivesTheBiosCodes) {
  // Rows with several modifiers fix their precedence. Alt comes before Ctrl and Shift, so F2 with
  // all three gives 105. Right Alt or Mode on a letter gives kNone even with Ctrl, leaving the
  // character to text input, yet right Alt still counts for Alt+Enter.
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.name);
    // Function key codes run in blocks per modifier. F1 is 59 plain, 84 with Shift, 94 with Ctrl
    // and 104 with Alt, so Ctrl+F5 is 94 + 4 = 98 and Alt+F10 is 104 + 9 = 113. F11 and F12 lie
    // outside these blocks, from 133 to 140.
    const KeyResult result = KeyDown(c.key, c.mod);
    EXPECT_EQ(result.action, c.action);
    // The range takes count bytes, so a wrong length fails as well as a wrong value; with count 0
    // it equals the empty list.
    EXPECT_EQ(Bytes(result.bytes, result.bytes + result.count), c.bytes);
  }
}

// Control codes follow the alphabet, while Alt codes follow the key's place on the keyboard, so
// the first can be computed and the second needs a table.
TEST(KeyTable, EveryLetterHasItsControlCodeAndAltScanCode) {
  // PC scan codes of the letter keys, a to z.
  const std::uint8_t kScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                  49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  for (int i = 0; i < 26; ++i) {
    // SDL's letter key codes are the lower-case ASCII values, which are consecutive.
    const SDL_Keycode key = SDLK_a + i;
    SCOPED_TRACE(std::string(1, static_cast<char>('a' + i)));
    const KeyResult ctrl = KeyDown(key, KMOD_LCTRL);
    // The letter's position counted from 1 is its control code: z has i = 25 and gives 26. Braces
    // make a vector holding that one value; parentheses would make i + 1 zero bytes.
    EXPECT_EQ(Bytes(ctrl.bytes, ctrl.bytes + ctrl.count), Bytes{static_cast<std::uint8_t>(i + 1)});
    const KeyResult alt = KeyDown(key, KMOD_LALT);
    // The outer parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ(Bytes(alt.bytes, alt.bytes + alt.count), (Bytes{0, kScan[i]}));
    // A plain letter must give no code here, because its text event types it; a code as well would
    // type it twice.
    EXPECT_EQ(KeyDown(key, KMOD_NONE).action, KeyAction::kNone);
  }
}

struct TextCase {
  const char* name;
  std::string utf8;
  Bytes bytes;
};

// Characters without a code are left out, not replaced, so the text around them closes up.
// Malformed input is skipped without losing what follows: in "\xC3(" the lead byte goes and '('
// stays. The stray byte's literal is split in two because a \x escape takes every hex digit after
// it, and 'a' is one.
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

TEST(KeyTable, TypedTextBecomesCodePage437) {
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(c.name);
    // Declared inside the loop so that each case starts with an empty result.
    Bytes typed;
    // The converter hands over one byte at a time through the callback, so a text with nothing to
    // type simply never calls it.
    TextToCp437(c.utf8, [&typed](std::uint8_t byte) { typed.push_back(byte); });
    EXPECT_EQ(typed, c.bytes);
  }
}

// Event sequences as SDL delivers them, read back as the program reads keys.
class KeyEvents : public ::testing::Test {
 protected:
  // The crt module keeps typed keys and a pending break outside the fixture, so each test has to
  // start by clearing them.
  void SetUp() override { crt::ResetForTest(); }
  // Also reset afterwards, because the Ctrl+Pause test ends with a break pending and its key
  // unread.
  void TearDown() override { crt::ResetForTest(); }

  // Feeds HandleEvent directly instead of going through SDL's queue. It sets no scan code, so
  // these tests identify a key by its key code and modifiers.
  static void Down(SDL_Keycode key, std::uint16_t mod = KMOD_NONE, bool repeat = false) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    event.key.repeat = repeat ? 1 : 0;
    HandleEvent(event);
  }
  static void Up(SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYUP;
    event.key.keysym.sym = key;
    HandleEvent(event);
  }
  // The event stores its text in a fixed array, so a longer string is cut to fit, with the
  // terminator kept.
  static void Text(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, utf8, sizeof(event.text.text));
    HandleEvent(event);
  }
  // A key typed the usual way: key-down, its text input if it has one, key-up.
  static void Press(SDL_Keycode key, std::uint16_t mod, const char* text) {
    // The order matters: the backend judges a text event by the key-down before it, as the Alt+x
    // test shows.
    Down(key, mod);
    if (text != nullptr) Text(text);
    Up(key);
  }
  // Reads until the buffer is empty, one byte per ReadKey, so an extended key appears as two
  // elements. A break must not be pending when it is called.
  static Bytes Keys() {
    Bytes keys;
    while (crt::KeyWaiting()) keys.push_back(static_cast<std::uint8_t>(ReadKey()));
    return keys;
  }
};

TEST_F(KeyEvents, TextIsTypedInOrderWithControlKeys) {
  Press(SDLK_4, KMOD_NONE, "4");
  Press(SDLK_5, KMOD_NONE, "5");
  Press(SDLK_RETURN, KMOD_NONE, nullptr);
  Press(SDLK_UP, KMOD_NONE, nullptr);
  // With Num Lock on, the point key is expected to type its text, here a comma, just as keypad
  // digits do. Enter and Up before it give their codes from the key-down and have no text.
  Press(SDLK_KP_PERIOD, KMOD_NUM, ",");
  EXPECT_EQ(Keys(), (Bytes{'4', '5', 13, 0, 72, ','}));
}

TEST_F(KeyEvents, AltLetterGivesOnlyItsScanCode) {
  // SDL also reports Alt+x as the text "x"; it must not be typed.
  Press(SDLK_x, KMOD_LALT, "x");
  // A following plain key checks that the dropped "x" does not take later text with it.
  Press(SDLK_y, KMOD_NONE, "y");
  EXPECT_EQ(Keys(), (Bytes{0, 45, 'y'}));
}

TEST_F(KeyEvents, TextAfterAKeyWithoutTextIsStillTyped) {
  // Keys pressed together: the second key's text follows the first key's key-down.
  Down(SDLK_RETURN);
  // Enter produced its code without any text. This new key-down must end whatever the backend
  // remembers about Enter, or the "7" would be lost.
  Down(SDLK_7);
  Text("7");
  Press(SDLK_c, KMOD_LCTRL, nullptr);
  // Arrives after Ctrl+C has been released and without a key-down of its own, yet must be typed
  // after code 3.
  Text("8");
  EXPECT_EQ(Keys(), (Bytes{13, '7', 3, '8'}));
}

// Arrows repeat through key-downs, each giving the full pair 0, 77. Digits repeat through text
// events, and their key-downs add nothing, so two of each yield six bytes.
TEST_F(KeyEvents, KeyRepeatRepeatsKeys) {
  Down(SDLK_RIGHT);
  Down(SDLK_RIGHT, KMOD_NONE, true);
  Down(SDLK_0);
  Text("0");
  Down(SDLK_0, KMOD_NONE, true);
  Text("0");
  EXPECT_EQ(Keys(), (Bytes{0, 77, 0, 77, '0', '0'}));
}

// Covers modifiers pressed alone and the Alt+Enter window switch. The Enter in that combination
// must not reach the program as 13.
TEST_F(KeyEvents, PlatformKeysTypeNothing) {
  Down(SDLK_LALT, KMOD_LALT);
  Press(SDLK_RETURN, KMOD_LALT, nullptr);
  Up(SDLK_LALT);
  Press(SDLK_LSHIFT, KMOD_LSHIFT, nullptr);
  EXPECT_FALSE(crt::KeyWaiting());
  EXPECT_FALSE(crt::BreakPending());
}

TEST_F(KeyEvents, CtrlPauseIsCtrlBreak) {
  Press(SDLK_1, KMOD_NONE, "1");
  // Ctrl+Pause raises a flag instead of queuing a byte, which is why the typed 1 is still waiting
  // afterwards.
  Down(SDLK_PAUSE, KMOD_LCTRL);
  EXPECT_TRUE(crt::BreakPending());
  EXPECT_TRUE(KeyPressed());
  // ReadKey would act on the break and end the process, so the keys are left unread here.
  EXPECT_TRUE(crt::KeyWaiting());
}

}  // namespace
}  // namespace loftan::sdl
