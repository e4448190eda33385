// Win32 key-downs onto the shared key table: virtual-key codes (with the extended-key flag) to
// keys::Key, the keyboard state to keys::Modifiers, and typed UTF-16 text to code page 437.
// Everything else about keys lives in platform/common/keys.h.
#pragma once

#include <cstdint>

#include "platform/common/keys.h"

namespace loftan::win32 {

// The key of a WM_KEYDOWN or WM_SYSKEYDOWN: wParam's virtual-key code and lParam's extended-key
// flag (Enter on the keypad is VK_RETURN with the flag set).
keys::Key KeyFromVirtualKey(unsigned virtual_key, bool extended);

// The modifiers held at the key-down being handled (GetKeyState), and the Num Lock toggle. Left
// Alt gives Alt+key codes; right Alt is AltGr (Windows also reports Ctrl held with it).
keys::Modifiers CurrentModifiers();

// WM_CHAR gives UTF-16 code units one at a time; this joins surrogate pairs and hands each
// character with a code page 437 byte to push.
class TypedText {
 public:
  template <typename Push>
  void Add(char16_t unit, Push&& push) {
    if (unit >= kHighFirst && unit <= kHighLast) {
      high_ = unit;
      return;
    }
    char32_t code_point = unit;
    if (unit >= kLowFirst && unit <= kLowLast) {
      if (high_ == 0) return;  // a low half alone is no character
      code_point = kSupplementaryFirst + ((char32_t{high_} - kHighFirst) << 10) +
                   (char32_t{unit} - kLowFirst);
    }
    high_ = 0;
    const int byte = keys::UnicodeToCp437(code_point);
    if (byte >= 0) push(static_cast<std::uint8_t>(byte));
  }

 private:
  static constexpr char16_t kHighFirst = 0xD800;
  static constexpr char16_t kHighLast = 0xDBFF;
  static constexpr char16_t kLowFirst = 0xDC00;
  static constexpr char16_t kLowLast = 0xDFFF;
  static constexpr char32_t kSupplementaryFirst = 0x10000;
  char16_t high_ = 0;
};

}  // namespace loftan::win32
