// SDL key-downs through the mapping onto the shared key table, and event sequences through the
// backend into the console module's keyboard buffer.
#include "platform/backends/sdl/keyboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/console/crt.h"
#include "platform/backends/sdl/events.h"

namespace loftan::sdl {
namespace {

using Bytes = std::vector<std::uint8_t>;
using keys::KeyAction;

// One key-down and its expected result. Extended keys give a 0 byte and then a scan code, as Up
// gives 0, 72; rows whose action is not kCodes expect no bytes.
struct SdlKeyCase {
  const char* name;
  SDL_Keycode key;
  std::uint16_t mod;
  KeyAction action;
  Bytes bytes;
};

// clang-format off
const SdlKeyCase kSdlKeyCases[] = {
    {"Enter", SDLK_RETURN, KMOD_NONE, KeyAction::kCodes, {13}},
    {"keypad Enter", SDLK_KP_ENTER, KMOD_NONE, KeyAction::kCodes, {13}},
    {"Escape", SDLK_ESCAPE, KMOD_NONE, KeyAction::kCodes, {27}},
    {"Backspace", SDLK_BACKSPACE, KMOD_NONE, KeyAction::kCodes, {8}},
    {"Shift+Tab", SDLK_TAB, KMOD_RSHIFT, KeyAction::kCodes, {0, 15}},
    {"Ctrl+A", SDLK_a, KMOD_LCTRL, KeyAction::kCodes, {1}},
    {"right Ctrl+Z", SDLK_z, KMOD_RCTRL, KeyAction::kCodes, {26}},
    {"Ctrl+letter with Caps Lock", SDLK_q, KMOD_LCTRL | KMOD_CAPS, KeyAction::kCodes, {17}},
    {"Up", SDLK_UP, KMOD_NONE, KeyAction::kCodes, {0, 72}},
    {"Del", SDLK_DELETE, KMOD_NONE, KeyAction::kCodes, {0, 83}},
    {"PgDn", SDLK_PAGEDOWN, KMOD_NONE, KeyAction::kCodes, {0, 81}},
    {"F1", SDLK_F1, KMOD_NONE, KeyAction::kCodes, {0, 59}},
    {"F12", SDLK_F12, KMOD_NONE, KeyAction::kCodes, {0, 134}},
    {"Alt+M", SDLK_m, KMOD_LALT, KeyAction::kCodes, {0, 50}},
    {"Alt+0", SDLK_0, KMOD_LALT, KeyAction::kCodes, {0, 129}},
    {"Alt+9", SDLK_9, KMOD_LALT, KeyAction::kCodes, {0, 128}},
    {"keypad 7 without Num Lock", SDLK_KP_7, KMOD_NONE, KeyAction::kCodes, {0, 71}},
    {"keypad . without Num Lock", SDLK_KP_PERIOD, KMOD_NONE, KeyAction::kCodes, {0, 83}},
    {"keypad 0 with Num Lock", SDLK_KP_0, KMOD_NUM, KeyAction::kNone, {}},
    {"keypad . with Num Lock is a point", SDLK_KP_PERIOD, KMOD_NUM, KeyAction::kCodes, {'.'}},
    {"keypad decimal with Num Lock is a point", SDLK_KP_DECIMAL, KMOD_NUM, KeyAction::kCodes,
     {'.'}},
    {"letter", SDLK_a, KMOD_NONE, KeyAction::kNone, {}},
    {"space", SDLK_SPACE, KMOD_NONE, KeyAction::kNone, {}},
    {"AltGr+Q types its character", SDLK_q, KMOD_RALT, KeyAction::kNone, {}},
    {"AltGr as Mode", SDLK_v, KMOD_MODE, KeyAction::kNone, {}},
    {"Ctrl with AltGr types its character", SDLK_q, KMOD_LCTRL | KMOD_RALT, KeyAction::kNone, {}},
    {"Shift alone", SDLK_LSHIFT, KMOD_LSHIFT, KeyAction::kNone, {}},
    {"Ctrl alone", SDLK_RCTRL, KMOD_RCTRL, KeyAction::kNone, {}},
    {"Alt alone", SDLK_LALT, KMOD_LALT, KeyAction::kNone, {}},
    {"Caps Lock", SDLK_CAPSLOCK, KMOD_CAPS, KeyAction::kNone, {}},
    {"Num Lock", SDLK_NUMLOCKCLEAR, KMOD_NUM, KeyAction::kNone, {}},
    {"Menu", SDLK_APPLICATION, KMOD_NONE, KeyAction::kNone, {}},
    {"Ctrl+Pause is Ctrl-Break", SDLK_PAUSE, KMOD_LCTRL, KeyAction::kBreak, {}},
    {"Alt+Enter", SDLK_RETURN, KMOD_LALT, KeyAction::kToggleWindow, {}},
    {"right Alt+Enter", SDLK_RETURN, KMOD_RALT, KeyAction::kToggleWindow, {}},
};
// clang-format on

TEST(SdlKeys, KeyDownsMapOntoTheKeyTable) {
  // Right Alt and Mode on a letter expect kNone, even together with Ctrl, because the character
  // then comes as text input. Enter is different: either Alt key makes it kToggleWindow.
  for (const SdlKeyCase& c : kSdlKeyCases) {
    SCOPED_TRACE(c.name);
    // Key and modifiers are translated separately, and the shared table then decides. A failing
    // row can therefore come from either translation or from the table itself.
    const keys::KeyResult result = keys::KeyDown(KeyFromSdl(c.key), ModifiersFromSdl(c.mod));
    EXPECT_EQ(result.action, c.action);
    // Building a vector from count bytes compares length and contents together, so a stray extra
    // byte fails too.
    EXPECT_EQ(Bytes(result.bytes, result.bytes + result.count), c.bytes);
  }
}

TEST(SdlKeys, EveryLetterAndDigitIsItsOwnKey) {
  // SDL key codes for letters and digits are their ASCII values, so adding i walks through them in
  // order.
  for (int i = 0; i < 26; ++i) {
    EXPECT_EQ(KeyFromSdl(SDLK_a + i), keys::Letter(static_cast<char>('a' + i))) << i;
  }
  // The keypad codes are listed one by one because SDL numbers keypad 0 after keypad 9, so
  // SDLK_KP_0 + i would be wrong from i = 1 on.
  const SDL_Keycode keypad[10] = {SDLK_KP_0, SDLK_KP_1, SDLK_KP_2, SDLK_KP_3, SDLK_KP_4,
                                  SDLK_KP_5, SDLK_KP_6, SDLK_KP_7, SDLK_KP_8, SDLK_KP_9};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(KeyFromSdl(SDLK_0 + i), keys::Digit(i)) << i;
    EXPECT_EQ(KeyFromSdl(keypad[i]), keys::KeypadDigit(i)) << i;
  }
}

// Event sequences as SDL delivers them, read back as the program reads keys.
class KeyEvents : public ::testing::Test {
 protected:
  // The key buffer and the pending break belong to the crt module, not to this fixture, so they
  // outlive a test unless reset.
  void SetUp() override { crt::ResetForTest(); }
  // CtrlPauseIsCtrlBreak ends with a break pending and a key unread, which must not reach whatever
  // test runs next.
  void TearDown() override { crt::ResetForTest(); }

  // Builds the event by hand and passes it straight to HandleEvent, so no window or SDL event
  // queue is involved. The scan code matters just to tests that tell a physical key from the code
  // its layout gives it.
  static void Down(SDL_Keycode key, std::uint16_t mod = KMOD_NONE, bool repeat = false,
                   SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = scancode;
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
  // SDL's text event holds a fixed-size array; SDL_strlcpy cuts longer text to fit and always
  // terminates it.
  static void Text(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, utf8, sizeof(event.text.text));
    HandleEvent(event);
  }
  // A key typed the usual way: key-down, its text input if it has one, key-up.
  static void Press(SDL_Keycode key, std::uint16_t mod, const char* text) {
    // The key-down has to come before its text, since the backend decides from the key-down
    // whether the text that follows is typed.
    Down(key, mod);
    if (text != nullptr) Text(text);
    Up(key);
  }
  // Empties the buffer, so a second call returns just the keys typed in between. An extended key
  // takes two reads, 0 and then its scan code. Do not call it with a break pending.
  static Bytes Keys() {
    Bytes keys;
    while (crt::KeyWaiting()) keys.push_back(static_cast<std::uint8_t>(ReadKey()));
    return keys;
  }
};

// The last press shows both halves of the keypad rule: the key-down itself gives '.', and the text
// "," that follows is dropped. The extra parentheses around Bytes keep the macro from splitting
// its arguments at the commas.
TEST_F(KeyEvents, TextIsTypedInOrderWithControlKeys) {
  Press(SDLK_4, KMOD_NONE, "4");
  Press(SDLK_5, KMOD_NONE, "5");
  Press(SDLK_RETURN, KMOD_NONE, nullptr);
  Press(SDLK_UP, KMOD_NONE, nullptr);
  Press(SDLK_KP_PERIOD, KMOD_NUM, ",");
  EXPECT_EQ(Keys(), (Bytes{'4', '5', 13, 0, 72, '.'}));
}

// On a layout whose decimal separator is a comma (Serbian Latin and many others) the keypad's
// point key sends the text ","; the program is given '.' alone, as the BIOS gave it, whatever
// key code the layout puts on the key.
TEST_F(KeyEvents, KeypadPointTypesAPointOnACommaLayout) {
  const struct {
    const char* name;
    SDL_Keycode key;
    SDL_Scancode scancode;
  } cases[] = {
      {"keypad period", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD},
      {"keypad decimal", SDLK_KP_DECIMAL, SDL_SCANCODE_KP_DECIMAL},
      {"the layout's comma on the keypad's key", SDLK_COMMA, SDL_SCANCODE_KP_PERIOD},
      {"keypad comma key code on the keypad's key", SDLK_KP_COMMA, SDL_SCANCODE_KP_PERIOD},
  };
  // In the last two cases the key code names a comma, so the scan code alone shows that the
  // keypad's point key was pressed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Press(SDLK_4, KMOD_NUM, "4");
    // Down is called directly because Press has no scan code parameter.
    Down(c.key, KMOD_NUM, false, c.scancode);
    Text(",");
    Up(c.key);
    // The 5 proves that dropping the comma does not also swallow the next key's text.
    Press(SDLK_5, KMOD_NUM, "5");
    EXPECT_EQ(Keys(), (Bytes{'4', '.', '5'}));
  }
}

TEST_F(KeyEvents, AltLetterGivesOnlyItsScanCode) {
  // SDL also reports Alt+x as the text "x"; it must not be typed.
  Press(SDLK_x, KMOD_LALT, "x");
  // The plain y shows that dropping ends with the Alt key's own text.
  Press(SDLK_y, KMOD_NONE, "y");
  EXPECT_EQ(Keys(), (Bytes{0, 45, 'y'}));
}

TEST_F(KeyEvents, TextAfterAKeyWithoutTextIsStillTyped) {
  // Keys pressed together: the second key's text follows the first key's key-down.
  Down(SDLK_RETURN);
  // Enter gives its code at key-down and has no text. If the backend were still waiting to drop
  // some, it would take the "7" by mistake.
  Down(SDLK_7);
  Text("7");
  Press(SDLK_c, KMOD_LCTRL, nullptr);
  // This text has no key-down of its own and follows a finished Ctrl+C, which gave code 3. It must
  // still be typed.
  Text("8");
  EXPECT_EQ(Keys(), (Bytes{13, '7', 3, '8'}));
}

// The two kinds of key repeat by different routes: the arrow through its key-downs, giving 0, 77
// each time, and the digit through its text events, since its key-downs give no codes.
TEST_F(KeyEvents, KeyRepeatRepeatsKeys) {
  Down(SDLK_RIGHT);
  Down(SDLK_RIGHT, KMOD_NONE, true);
  Down(SDLK_0);
  Text("0");
  Down(SDLK_0, KMOD_NONE, true);
  Text("0");
  EXPECT_EQ(Keys(), (Bytes{0, 77, 0, 77, '0', '0'}));
}

// Alt+Enter is taken by the platform, so the program must not see a 13 from it.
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
  // The break is recorded apart from the typed keys, so the 1 before it stays in the buffer.
  Down(SDLK_PAUSE, KMOD_LCTRL);
  EXPECT_TRUE(crt::BreakPending());
  EXPECT_TRUE(KeyPressed());
  // ReadKey would act on the break and end the process, so the keys are left unread here.
  EXPECT_TRUE(crt::KeyWaiting());
}

}  // namespace
}  // namespace loftan::sdl
