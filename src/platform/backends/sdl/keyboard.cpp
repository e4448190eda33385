// The SDL names of the keys the shared table knows.
#include "platform/backends/sdl/keyboard.h"

namespace loftan::sdl {
namespace {

using keys::Key;

// One row of the lookup table. Several SDL codes may share a Key, as the two keypad point codes
// do, but each code has one row, so the order of rows doesn't matter.
struct KeyName {
  SDL_Keycode sdl;
  Key key;
};

// clang-format off
constexpr KeyName kKeys[] = {
    {SDLK_RETURN, Key::kEnter},     {SDLK_KP_ENTER, Key::kKeypadEnter}, {SDLK_ESCAPE, Key::kEscape},
    {SDLK_BACKSPACE, Key::kBackspace}, {SDLK_TAB, Key::kTab},           {SDLK_PAUSE, Key::kPause},
    {SDLK_UP, Key::kUp},            {SDLK_DOWN, Key::kDown},            {SDLK_LEFT, Key::kLeft},
    {SDLK_RIGHT, Key::kRight},      {SDLK_HOME, Key::kHome},            {SDLK_END, Key::kEnd},
    {SDLK_PAGEUP, Key::kPageUp},    {SDLK_PAGEDOWN, Key::kPageDown},    {SDLK_INSERT, Key::kInsert},
    {SDLK_DELETE, Key::kDelete},    {SDLK_KP_PERIOD, Key::kKeypadPeriod},
    {SDLK_KP_DECIMAL, Key::kKeypadPeriod},
    {SDLK_F1, Key::kF1},   {SDLK_F2, Key::kF2},   {SDLK_F3, Key::kF3},   {SDLK_F4, Key::kF4},
    {SDLK_F5, Key::kF5},   {SDLK_F6, Key::kF6},   {SDLK_F7, Key::kF7},   {SDLK_F8, Key::kF8},
    {SDLK_F9, Key::kF9},   {SDLK_F10, Key::kF10}, {SDLK_F11, Key::kF11}, {SDLK_F12, Key::kF12},
    {SDLK_KP_0, keys::KeypadDigit(0)}, {SDLK_KP_1, keys::KeypadDigit(1)},
    {SDLK_KP_2, keys::KeypadDigit(2)}, {SDLK_KP_3, keys::KeypadDigit(3)},
    {SDLK_KP_4, keys::KeypadDigit(4)}, {SDLK_KP_5, keys::KeypadDigit(5)},
    {SDLK_KP_6, keys::KeypadDigit(6)}, {SDLK_KP_7, keys::KeypadDigit(7)},
    {SDLK_KP_8, keys::KeypadDigit(8)}, {SDLK_KP_9, keys::KeypadDigit(9)},
};
// clang-format on

}  // namespace

// Tries the position first, then the letter and digit ranges, then the table. Without a scancode
// the default matches no position, and the key code alone decides.
keys::Key KeyFromSdl(SDL_Keycode key, SDL_Scancode scancode) {
  if (scancode == SDL_SCANCODE_KP_PERIOD || scancode == SDL_SCANCODE_KP_DECIMAL) {
    return Key::kKeypadPeriod;
  }
  // SDL's letter and digit key codes are their ASCII characters.
  if (key >= SDLK_a && key <= SDLK_z) return keys::Letter(static_cast<char>(key));
  // Digit takes the number, not the character: SDLK_7 - SDLK_0 passes 7. Keypad digits have key
  // codes outside this range and are found in the table.
  if (key >= SDLK_0 && key <= SDLK_9) return keys::Digit(key - SDLK_0);
  for (const KeyName& name : kKeys) {
    if (name.sdl == key) return name.key;
  }
  // A key with no row, such as Shift pressed alone, ends here.
  return Key::kOther;
}

// Shift and Ctrl count from either side, but the Alt keys are kept apart: left Ctrl with right Alt
// gives ctrl and alt_gr, with alt false.
keys::Modifiers ModifiersFromSdl(std::uint16_t mod) {
  return {.shift = (mod & KMOD_SHIFT) != 0,
          .ctrl = (mod & KMOD_CTRL) != 0,
          .alt = (mod & KMOD_LALT) != 0,
          .alt_gr = (mod & (KMOD_RALT | KMOD_MODE)) != 0,
          .num_lock = (mod & KMOD_NUM) != 0};
}

}  // namespace loftan::sdl
