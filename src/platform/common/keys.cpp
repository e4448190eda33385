// The key table: which key-downs give BIOS key codes, with Shift, Ctrl or Alt held, and the
// Unicode-to-code-page-437 table for typed text. Printable keys without Ctrl or Alt give nothing
// here: their characters arrive as the backend's text input, so the keyboard layout is respected.
#include "platform/common/keys.h"

#include <array>

namespace loftan::keys {
namespace {

// One cell of the key table: a character code, an extended key's scan code (read as 0, then the
// scan code), nothing, or a key kept by the platform.
struct Code {
  enum class Kind : std::uint8_t { kNone, kChar, kExtended, kBreak, kPlatform };
  Kind kind = Kind::kNone;
  std::uint8_t value = 0;
};

constexpr Code C(std::uint8_t value) { return {Code::Kind::kChar, value}; }
constexpr Code X(std::uint8_t scan) { return {Code::Kind::kExtended, scan}; }
constexpr Code kNo{};
constexpr Code kBreakKey{Code::Kind::kBreak, 0};
constexpr Code kWindowKey{Code::Kind::kPlatform, 0};
// The keypad's point with Num Lock on types a point whatever the layout's decimal separator, as
// the PC keyboard's BIOS gave it: the program reads numbers with a point, never a comma.
constexpr std::uint8_t kKeypadPoint = '.';

struct KeyRow {
  Key key;
  Code plain, shift, ctrl, alt;
};

// PC keyboard codes as the BIOS keyboard service reports them (scan codes of the extended keys,
// control codes of Ctrl+letter). Alt takes precedence over Ctrl, Ctrl over Shift.
// clang-format off
constexpr KeyRow kKeyTable[] = {
    //  key                plain     shift     ctrl      alt
    {Key::kEnter,          C(13),    C(13),    C(10),    kWindowKey},
    {Key::kKeypadEnter,    C(13),    C(13),    C(10),    kWindowKey},
    {Key::kEscape,         C(27),    C(27),    C(27),    X(1)},
    {Key::kBackspace,      C(8),     C(8),     C(127),   X(14)},
    {Key::kTab,            C(9),     X(15),    X(148),   X(165)},
    {Key::kPause,          kNo,      kNo,      kBreakKey, kNo},

    {Key::kUp,             X(72),    X(72),    X(141),   X(152)},
    {Key::kDown,           X(80),    X(80),    X(145),   X(160)},
    {Key::kLeft,           X(75),    X(75),    X(115),   X(155)},
    {Key::kRight,          X(77),    X(77),    X(116),   X(157)},
    {Key::kHome,           X(71),    X(71),    X(119),   X(151)},
    {Key::kEnd,            X(79),    X(79),    X(117),   X(159)},
    {Key::kPageUp,         X(73),    X(73),    X(132),   X(153)},
    {Key::kPageDown,       X(81),    X(81),    X(118),   X(161)},
    {Key::kInsert,         X(82),    X(82),    X(146),   X(162)},
    {Key::kDelete,         X(83),    X(83),    X(147),   X(163)},
    {Key::kKeypadPeriod,   C(kKeypadPoint), C(kKeypadPoint), kNo, kNo},

    {Key::kF1,             X(59),    X(84),    X(94),    X(104)},
    {Key::kF2,             X(60),    X(85),    X(95),    X(105)},
    {Key::kF3,             X(61),    X(86),    X(96),    X(106)},
    {Key::kF4,             X(62),    X(87),    X(97),    X(107)},
    {Key::kF5,             X(63),    X(88),    X(98),    X(108)},
    {Key::kF6,             X(64),    X(89),    X(99),    X(109)},
    {Key::kF7,             X(65),    X(90),    X(100),   X(110)},
    {Key::kF8,             X(66),    X(91),    X(101),   X(111)},
    {Key::kF9,             X(67),    X(92),    X(102),   X(112)},
    {Key::kF10,            X(68),    X(93),    X(103),   X(113)},
    {Key::kF11,            X(133),   X(135),   X(137),   X(139)},
    {Key::kF12,            X(134),   X(136),   X(138),   X(140)},

    {Letter('a'), kNo, kNo, C(1),  X(30)}, {Letter('b'), kNo, kNo, C(2),  X(48)},
    {Letter('c'), kNo, kNo, C(3),  X(46)}, {Letter('d'), kNo, kNo, C(4),  X(32)},
    {Letter('e'), kNo, kNo, C(5),  X(18)}, {Letter('f'), kNo, kNo, C(6),  X(33)},
    {Letter('g'), kNo, kNo, C(7),  X(34)}, {Letter('h'), kNo, kNo, C(8),  X(35)},
    {Letter('i'), kNo, kNo, C(9),  X(23)}, {Letter('j'), kNo, kNo, C(10), X(36)},
    {Letter('k'), kNo, kNo, C(11), X(37)}, {Letter('l'), kNo, kNo, C(12), X(38)},
    {Letter('m'), kNo, kNo, C(13), X(50)}, {Letter('n'), kNo, kNo, C(14), X(49)},
    {Letter('o'), kNo, kNo, C(15), X(24)}, {Letter('p'), kNo, kNo, C(16), X(25)},
    {Letter('q'), kNo, kNo, C(17), X(16)}, {Letter('r'), kNo, kNo, C(18), X(19)},
    {Letter('s'), kNo, kNo, C(19), X(31)}, {Letter('t'), kNo, kNo, C(20), X(20)},
    {Letter('u'), kNo, kNo, C(21), X(22)}, {Letter('v'), kNo, kNo, C(22), X(47)},
    {Letter('w'), kNo, kNo, C(23), X(17)}, {Letter('x'), kNo, kNo, C(24), X(45)},
    {Letter('y'), kNo, kNo, C(25), X(21)}, {Letter('z'), kNo, kNo, C(26), X(44)},

    {Digit(1), kNo, kNo, kNo, X(120)}, {Digit(2), kNo, kNo, kNo, X(121)},
    {Digit(3), kNo, kNo, kNo, X(122)}, {Digit(4), kNo, kNo, kNo, X(123)},
    {Digit(5), kNo, kNo, kNo, X(124)}, {Digit(6), kNo, kNo, kNo, X(125)},
    {Digit(7), kNo, kNo, kNo, X(126)}, {Digit(8), kNo, kNo, kNo, X(127)},
    {Digit(9), kNo, kNo, kNo, X(128)}, {Digit(0), kNo, kNo, kNo, X(129)},
};
// clang-format on

// With Num Lock off the keypad is a second set of cursor keys.
struct KeypadRow {
  Key keypad, cursor;
};
// clang-format off
constexpr KeypadRow kKeypadCursorKeys[] = {
    {KeypadDigit(8), Key::kUp},   {KeypadDigit(2), Key::kDown},   {KeypadDigit(4), Key::kLeft},
    {KeypadDigit(6), Key::kRight}, {KeypadDigit(7), Key::kHome},  {KeypadDigit(1), Key::kEnd},
    {KeypadDigit(9), Key::kPageUp}, {KeypadDigit(3), Key::kPageDown}, {KeypadDigit(0), Key::kInsert},
    {Key::kKeypadPeriod,   Key::kDelete},
};
// clang-format on

// Code page 437 bytes 128 to 255, as Unicode.
// clang-format off
constexpr std::array<char16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 136
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 152
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 168
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 184
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 200
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 216
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 232
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 248
};
// clang-format on
constexpr char32_t kFirstPrintable = 0x20;
constexpr char32_t kLastPrintable = 0x7E;
constexpr char32_t kHouse = 0x2302;  // the glyph of byte 127
constexpr int kHouseByte = 127;
constexpr int kFirstHighByte = 128;

const KeyRow* FindRow(Key key) {
  for (const KeyRow& row : kKeyTable) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

Key KeypadAsCursorKey(Key key, Modifiers mods) {
  if (mods.num_lock) return key;
  for (const KeypadRow& row : kKeypadCursorKeys) {
    if (row.keypad == key) return row.cursor;
  }
  return key;
}

}  // namespace

KeyResult KeyDown(Key key, Modifiers mods) {
  const KeyRow* row = FindRow(KeypadAsCursorKey(key, mods));
  if (row == nullptr) return {};
  // Right Alt is AltGr on most layouts (the Serbian Latin one types \ @ [ ] { } with it), so only
  // left Alt makes Alt+key codes, and Ctrl with right Alt held is left to text input.
  Code code = row->plain;
  if (mods.alt && !mods.alt_gr) {
    code = row->alt;
  } else if (mods.ctrl && !mods.alt_gr) {
    code = row->ctrl;
  } else if (mods.shift) {
    code = row->shift;
  }
  // Alt+Enter is the window toggle with either Alt key.
  if ((mods.alt || mods.alt_gr) && row->alt.kind == Code::Kind::kPlatform) {
    code = row->alt;
  }
  switch (code.kind) {
    case Code::Kind::kNone: return {};
    case Code::Kind::kChar:
      return {.action = KeyAction::kCodes, .count = 1, .bytes = {code.value, 0}};
    case Code::Kind::kExtended:
      return {.action = KeyAction::kCodes, .count = 2, .bytes = {0, code.value}};
    case Code::Kind::kBreak: return {.action = KeyAction::kBreak};
    case Code::Kind::kPlatform: return {.action = KeyAction::kToggleWindow};
  }
  return {};
}

int UnicodeToCp437(char32_t code_point) {
  if (code_point >= kFirstPrintable && code_point <= kLastPrintable) {
    return static_cast<int>(code_point);
  }
  if (code_point == kHouse) return kHouseByte;
  for (std::size_t i = 0; i < kCp437High.size(); ++i) {
    if (kCp437High[i] == code_point) return kFirstHighByte + static_cast<int>(i);
  }
  return -1;
}

namespace detail {

std::int32_t NextCodePoint(std::string_view text, std::size_t* at) {
  const auto lead = static_cast<unsigned char>(text[*at]);
  ++*at;
  int extra = 0;
  std::uint32_t value = 0;
  std::uint32_t lowest = 0;  // overlong encodings are malformed
  if (lead < 0x80) {
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, value = lead & 0x1F, lowest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, value = lead & 0x0F, lowest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, value = lead & 0x07, lowest = 0x10000;
  } else {
    return -1;
  }
  for (int i = 0; i < extra; ++i) {
    if (*at >= text.size()) return -1;
    const auto next = static_cast<unsigned char>(text[*at]);
    if ((next & 0xC0) != 0x80) return -1;  // left for the next call to read
    value = value << 6 | (next & 0x3F);
    ++*at;
  }
  if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return -1;
  return static_cast<std::int32_t>(value);
}

}  // namespace detail
}  // namespace loftan::keys
