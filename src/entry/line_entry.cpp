// Line entry: the cursor blinks while no key waits; every key but Enter and Escape is echoed
// in black at the cursor and stored. There is no editing: a wrong key makes the text fail to
// convert, and the prompt is asked again.
#include "entry/line_entry.h"

#include "main/globals.h"
#include "platform/console/crt.h"
#include "platform/kernel/graph.h"
#include "platform/console/runtime.h"
#include "util/mycrt.h"
#include "base/wrap.h"

namespace loftan {
namespace {

constexpr int kCursorDrop = 10;      // the segment is drawn this much lower than stored
constexpr int kBarRise = 13;         // vertical bar: from 3 rows above the cell to 3 below
constexpr int kUnderlineLength = 8;  // underline: 9 pixels
constexpr int kCellWidth = 8;
constexpr std::uint16_t kBlinkPhaseMs = 123;
constexpr int kShownColour = kBlack;
constexpr int kHiddenColour = kLightGray;  // the prompt box's fill
constexpr char kEnter = 13;
constexpr char kEscape = 27;
constexpr int kEscapeStatus = 1;

}  // namespace

void cur(int colour, TLine line) {
  MoveTo(line.x, line.y + kCursorDrop);
  SetColor(colour);
  LineTo(line.x1, line.y1 + kCursorDrop);
  SetColor(GetMaxColor());
}

void PlaceCursor() {
  const char shape = UpCase(CursorShape);
  if (shape == 'V') {
    current.Assign(GlobalX, GlobalY, GlobalX, static_cast<std::int16_t>(GlobalY - kBarRise));
  } else if (shape == 'H') {
    current.Assign(GlobalX, GlobalY, static_cast<std::int16_t>(GlobalX + kUnderlineLength),
                   GlobalY);
  }
}

void ReadLine() {
  while (ch != kEnter) {
    // A waiting key is looked for once per cycle, after the hidden phase, so the cursor is
    // never shown while a key is handled.
    while (!KeyPressed()) {
      cur(kShownColour, current);
      Delay(kBlinkPhaseMs);
      cur(kHiddenColour, current);
      Delay(kBlinkPhaseMs);
    }
    ch = ReadKey();
    if (ch == kEscape) {
      CloseGraph();
      Halt(kEscapeStatus);
    }
    if (ch != kEnter) {
      MoveTo(current.x, current.y);
      SetColor(kBlack);
      const char glyph[1] = {ch};
      OutText(std::string_view(glyph, 1));
      // The cursor keeps moving past the field and the screen; 16-bit positions wrap, as the
      // kernel's coordinates do.
      current.x = Low16(current.x + kCellWidth);
      current.x1 = Low16(current.x1 + kCellWidth);
      chrs.Append(ch);  // dropped past 255 characters; drawing goes on
    }
  }
}

}  // namespace loftan
