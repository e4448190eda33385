// The web backend's key-downs, natively: DOM key and code names through the shared key table,
// typed characters to code page 437, and what the page is told to keep from the browser.
#include "platform/backends/web/keyboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "run_headless.h"

namespace loftan::web {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One key-down and what it must produce: name labels the row in a failure, key, code and mods go
// in, and the last three fields are compared with what comes out.
struct DomKeyCase {
  const char* name;
  const char* key;   // KeyboardEvent.key
  const char* code;  // KeyboardEvent.code
  keys::Modifiers mods;
  KeyOutcome outcome;
  // The exact bytes in the order pushed: one for a character, or 0 and a second byte for keys such
  // as Up ({0, 72}). A key that is taken but has no byte, such as U+010D, leaves it empty.
  Bytes bytes;
  // False by default so that rows can leave it out; the two Ctrl-Break rows set it, and they
  // expect no bytes.
  bool is_break = false;
};

// clang-format off
const DomKeyCase kDomKeyCases[] = {
    // Typed characters, as the layout gives them.
    {"digit", "5", "Digit5", {}, KeyOutcome::kTaken, {'5'}},
    {"point", ".", "Period", {}, KeyOutcome::kTaken, {'.'}},
    {"space: no scrolling", " ", "Space", {}, KeyOutcome::kTaken, {' '}},
    {"Shift+letter", "A", "KeyA", {.shift = true}, KeyOutcome::kTaken, {'A'}},
    {"Shift+digit types its symbol", "!", "Digit1", {.shift = true}, KeyOutcome::kTaken, {'!'}},
    {"degree sign", "\u00B0", "Backquote", {.shift = true}, KeyOutcome::kTaken, {248}},
    {"AltGr character", "@", "KeyV", {.ctrl = true, .alt_gr = true}, KeyOutcome::kTaken, {'@'}},
    {"keypad digit with Num Lock", "8", "Numpad8", {}, KeyOutcome::kTaken, {'8'}},
    {"keypad point on a comma layout", ",", "NumpadDecimal", {}, KeyOutcome::kTaken, {'.'}},
    {"keypad point on a point layout", ".", "NumpadDecimal", {}, KeyOutcome::kTaken, {'.'}},
    {"character without a code", "\u010D", "Semicolon", {}, KeyOutcome::kTaken, {}},
    // Keys the browser would act on: the program's codes.
    {"Enter", "Enter", "Enter", {}, KeyOutcome::kTaken, {13}},
    {"keypad Enter", "Enter", "NumpadEnter", {}, KeyOutcome::kTaken, {13}},
    {"Escape", "Escape", "Escape", {}, KeyOutcome::kTaken, {27}},
    {"Backspace", "Backspace", "Backspace", {}, KeyOutcome::kTaken, {8}},
    {"Tab", "Tab", "Tab", {}, KeyOutcome::kTaken, {9}},
    {"Shift+Tab", "Tab", "Tab", {.shift = true}, KeyOutcome::kTaken, {0, 15}},
    {"Up", "ArrowUp", "ArrowUp", {}, KeyOutcome::kTaken, {0, 72}},
    {"keypad Left without Num Lock", "ArrowLeft", "Numpad4", {}, KeyOutcome::kTaken, {0, 75}},
    {"keypad Del without Num Lock", "Delete", "NumpadDecimal", {}, KeyOutcome::kTaken, {0, 83}},
    {"old name Esc", "Esc", "Escape", {}, KeyOutcome::kTaken, {27}},
    {"old name Down", "Down", "ArrowDown", {}, KeyOutcome::kTaken, {0, 80}},
    {"PageDown", "PageDown", "PageDown", {}, KeyOutcome::kTaken, {0, 81}},
    {"F5: no reload", "F5", "F5", {}, KeyOutcome::kTaken, {0, 63}},
    {"F12", "F12", "F12", {}, KeyOutcome::kTaken, {0, 134}},
    {"Ctrl+F11", "F11", "F11", {.ctrl = true}, KeyOutcome::kTaken, {0, 137}},
    {"Ctrl+R: a key, no reload", "r", "KeyR", {.ctrl = true}, KeyOutcome::kTaken, {18}},
    {"Ctrl+letter by the layout", "z", "KeyY", {.ctrl = true}, KeyOutcome::kTaken, {26}},
    {"Ctrl+letter on a layout without Latin letters", "\u044F", "KeyZ", {.ctrl = true},
     KeyOutcome::kTaken, {26}},
    {"Alt+letter", "x", "KeyX", {.alt = true}, KeyOutcome::kTaken, {0, 45}},
    {"Alt+digit typing a symbol", "\u00A1", "Digit1", {.alt = true}, KeyOutcome::kTaken,
     {0, 120}},
    // Ctrl-Break and the full-screen toggle.
    {"Ctrl+Pause", "Pause", "Pause", {.ctrl = true}, KeyOutcome::kTaken, {}, true},
    {"Ctrl+Break reported as Cancel", "Cancel", "Pause", {.ctrl = true}, KeyOutcome::kTaken, {},
     true},
    {"Alt+Enter", "Enter", "Enter", {.alt = true}, KeyOutcome::kToggleFullScreen, {}},
    {"AltGr+Enter", "Enter", "Enter", {.alt_gr = true}, KeyOutcome::kToggleFullScreen, {}},
    // Left to the browser.
    {"Shift alone", "Shift", "ShiftLeft", {.shift = true}, KeyOutcome::kIgnored, {}},
    {"AltGr alone", "AltGraph", "AltRight", {.alt_gr = true}, KeyOutcome::kIgnored, {}},
    {"dead key", "Dead", "BracketLeft", {}, KeyOutcome::kIgnored, {}},
    {"unidentified", "Unidentified", "", {}, KeyOutcome::kIgnored, {}},
    {"Ctrl+digit", "5", "Digit5", {.ctrl = true}, KeyOutcome::kIgnored, {}},
    {"Ctrl+symbol", "+", "Equal", {.ctrl = true}, KeyOutcome::kIgnored, {}},
    {"Alt+keypad digit", "8", "Numpad8", {.alt = true}, KeyOutcome::kIgnored, {}},
    {"Pause alone", "Pause", "Pause", {}, KeyOutcome::kIgnored, {}},
};
// clang-format on

TEST(WebKeys, KeyDownsGiveTheBiosCodes) {
  for (const DomKeyCase& c : kDomKeyCases) {
    // Every row fails at the same three checks below, so the trace is what tells which row it was.
    SCOPED_TRACE(c.name);
    // Fresh for each row, so that one key's bytes cannot pass for the next one's.
    Bytes pushed;
    bool broke = false;
    const KeyOutcome outcome = KeyDownFromDom(
        c.key, c.code, c.mods, [&](std::uint8_t byte) { pushed.push_back(byte); },
        [&] { broke = true; });
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(pushed, c.bytes);
    EXPECT_EQ(broke, c.is_break);
  }
}

TEST(WebKeys, EveryLetterAndDigitPositionIsItsKey) {
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const std::string code = std::string("Key") + static_cast<char>(letter - 'a' + 'A');
    // U+00E6 is no letter from a to z, so the answer has to come from the position: for 'c' the
    // code is "KeyC" and the key must be Letter('c').
    EXPECT_EQ(KeyFromDom("\u00E6", code), keys::Letter(letter)) << code;
    // The other way round: the code says nothing, and the typed letter alone has to be enough.
    EXPECT_EQ(KeyFromDom(std::string(1, letter), "Unidentified"), keys::Letter(letter));
  }
  for (int digit = 0; digit <= 9; ++digit) {
    const std::string code = "Digit" + std::to_string(digit);
    EXPECT_EQ(KeyFromDom("#", code), keys::Digit(digit)) << code;
  }
  // Near misses of the pattern: no letter after "Key", two letters, two digits. A match on the
  // prefix alone would make keys of them.
  EXPECT_EQ(KeyFromDom("#", "Key"), keys::Key::kOther);
  EXPECT_EQ(KeyFromDom("#", "KeyAB"), keys::Key::kOther);
  EXPECT_EQ(KeyFromDom("#", "Digit10"), keys::Key::kOther);
}

// The page shows what was typed with its own code page 437 table (page/js/entry.js); it must
// agree with the table that turns typed text into bytes, or the entry line shows other glyphs.
std::vector<char32_t> PageGlyphTable() {
  const std::string js = test::ReadFile(std::string(LOFTAN_SOURCE_DIR) +
                                        "/src/platform/backends/web/page/js/entry.js");
  std::size_t at = js.find("const kCp437 =");
  // The empty table makes the size check in the test fail, instead of a scan from a meaningless
  // position.
  if (at == std::string::npos) return {};
  at += std::string_view("const kCp437 =").size();
  std::string utf8;  // the literals joined, escapes undone
  // Stops at the first semicolon outside a literal; one inside quotes is consumed by the inner
  // loop as a glyph.
  while (at < js.size() && js[at] != ';') {
    if (js[at] != '\'') {
      ++at;  // spaces, line breaks and the + between literals
      continue;
    }
    // Starts one past the opening quote and stops on the closing one. An escaped quote does not
    // end the literal, since the escape branch steps over it.
    for (++at; at < js.size() && js[at] != '\''; ++at) {
      if (js[at] != '\\') {
        utf8 += js[at];
      } else if (js[++at] == 'u') {
        const unsigned long unit = std::stoul(js.substr(at + 1, 4), nullptr, 16);
        utf8 += static_cast<char>(0xC0 | (unit >> 6));  // two bytes are enough for this table
        utf8 += static_cast<char>(0x80 | (unit & 0x3F));
        // Moves to the last hexadecimal digit; the loop's own increment then leaves the escape.
        at += 4;
      } else {
        utf8 += js[at];
      }
    }
    // Steps past the closing quote, which the outer loop would otherwise take for the start of
    // another literal.
    ++at;
  }
  std::vector<char32_t> glyphs;
  // The loop has no increment because NextCodePoint moves i itself.
  for (std::size_t i = 0; i < utf8.size();) {
    glyphs.push_back(static_cast<char32_t>(keys::detail::NextCodePoint(utf8, &i)));
  }
  return glyphs;
}

TEST(WebKeys, PageGlyphTableIsTheSharedCodePage437) {
  const std::vector<char32_t> glyphs = PageGlyphTable();
  // ASSERT, because the loop below indexes up to 255 and must not run on a shorter table.
  ASSERT_EQ(glyphs.size(), 256U) << "the page's table has one glyph per byte";
  // Below 32 the page draws the font's pictures, which typing never gives.
  for (int byte = 32; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    // Position and conversion must be inverse: the glyph at 248 has to be the degree sign, which
    // converts back to 248.
    EXPECT_EQ(keys::UnicodeToCp437(glyphs[static_cast<std::size_t>(byte)]), byte);
  }
}

}  // namespace
}  // namespace loftan::web
