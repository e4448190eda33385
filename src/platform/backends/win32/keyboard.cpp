// The Win32 names of the keys the shared table knows.
#include "platform/backends/win32/keyboard.h"

#include <windows.h>

namespace loftan::win32 {
namespace {

using keys::Key;

struct KeyName {
  unsigned virtual_key;
  Key key;
};

// Without the extended flag the cursor keys come from the keypad with Num Lock off; the table
// gives the same codes for both, so they map to the cursor keys directly.
// clang-format off
constexpr KeyName kKeys[] = {
    {VK_RETURN, Key::kEnter},       {VK_ESCAPE, Key::kEscape},      {VK_BACK, Key::kBackspace},
    {VK_TAB, Key::kTab},            {VK_PAUSE, Key::kPause},
    {VK_CANCEL, Key::kPause},       // Ctrl+Pause arrives as VK_CANCEL
    {VK_UP, Key::kUp},              {VK_DOWN, Key::kDown},          {VK_LEFT, Key::kLeft},
    {VK_RIGHT, Key::kRight},        {VK_HOME, Key::kHome},          {VK_END, Key::kEnd},
    {VK_PRIOR, Key::kPageUp},       {VK_NEXT, Key::kPageDown},      {VK_INSERT, Key::kInsert},
    {VK_DELETE, Key::kDelete},      {VK_DECIMAL, Key::kKeypadPeriod},
    {VK_F1, Key::kF1},   {VK_F2, Key::kF2},   {VK_F3, Key::kF3},   {VK_F4, Key::kF4},
    {VK_F5, Key::kF5},   {VK_F6, Key::kF6},   {VK_F7, Key::kF7},   {VK_F8, Key::kF8},
    {VK_F9, Key::kF9},   {VK_F10, Key::kF10}, {VK_F11, Key::kF11}, {VK_F12, Key::kF12},
};
// clang-format on

}  // namespace

keys::Key KeyFromVirtualKey(unsigned virtual_key, bool extended) {
  if (virtual_key == VK_RETURN && extended) return Key::kKeypadEnter;
  // The virtual-key codes of letters and digits are their upper-case ASCII characters.
  if (virtual_key >= 'A' && virtual_key <= 'Z') {
    return keys::Letter(static_cast<char>(virtual_key - 'A' + 'a'));
  }
  if (virtual_key >= '0' && virtual_key <= '9')
    return keys::Digit(static_cast<int>(virtual_key - '0'));
  if (virtual_key >= VK_NUMPAD0 && virtual_key <= VK_NUMPAD9) {
    return keys::KeypadDigit(static_cast<int>(virtual_key - VK_NUMPAD0));
  }
  for (const KeyName& name : kKeys) {
    if (name.virtual_key == virtual_key) return name.key;
  }
  return Key::kOther;
}

keys::Modifiers CurrentModifiers() {
  const auto held = [](int virtual_key) { return (GetKeyState(virtual_key) & 0x8000) != 0; };
  return {.shift = held(VK_SHIFT),
          .ctrl = held(VK_CONTROL),
          .alt = held(VK_LMENU),
          .alt_gr = held(VK_RMENU),
          .num_lock = (GetKeyState(VK_NUMLOCK) & 1) != 0};
}

}  // namespace loftan::win32
