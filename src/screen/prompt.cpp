// The prompt box: a raised light-grey panel, the prompt text engraved in it, and a sunken input
// field right after the text, where typing starts.
//
//   (60,50) +------------------------------------------+
//           |        prompt text [ field 80 px ]        |   text top at y = 75
//           +------------------------------------------+ (600,100)
#include "main/globals.h"
#include "platform/kernel/graph.h"
#include "screen/screen.h"
#include "util/mycrt.h"

namespace loftan {
namespace {

constexpr int kBoxLeft = 60;
constexpr int kBoxTop = 50;
constexpr int kBoxRight = 600;
constexpr int kBoxBottom = 100;
constexpr int kBoxMiddleX = 330;
constexpr int kTextTop = 75;
constexpr int kFieldWidth = 80;
constexpr int kFieldAbove = 4;   // field's top edge above the text's top row
constexpr int kFieldBelow = 12;  // field's bottom edge below the text's top row
constexpr int kTypingInset = 2;  // typed characters start right of the field's left edge
constexpr std::uint16_t kToneHz = 200;
constexpr std::uint16_t kToneMs = 100;

}  // namespace

void Poruka(ShortString text) {
  const int colour = GetColor();
  const int n = text.size();

  SetFillStyle(kSolidFill, kLightGray);
  SetColor(kDarkGray);
  Bar(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom);
  Rectangle(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom);

  // Centred by half the length rounded down, so odd lengths sit 4 pixels right.
  const int tx = kBoxMiddleX - (n / 2) * 8;
  const int ty = kTextTop;

  // A white copy one pixel down and right under the dark text looks engraved.
  SetColor(GetMaxColor());
  MoveTo(tx + 1, ty + 1);
  OutText(text);
  SetColor(kDarkGray);
  MoveTo(tx, ty);
  OutText(text);

  SetColor(GetMaxColor());
  Line(kBoxLeft, kBoxTop, kBoxRight, kBoxTop);
  Line(kBoxLeft, kBoxTop, kBoxLeft, kBoxBottom);

  GlobalX = static_cast<std::int16_t>(tx + n * 8);
  GlobalY = static_cast<std::int16_t>(ty);

  // Lit right and bottom edges, then shaded top and left: the field looks sunken.
  Line(GlobalX + kFieldWidth, GlobalY - kFieldAbove, GlobalX + kFieldWidth, GlobalY + kFieldBelow);
  Line(GlobalX, GlobalY + kFieldBelow, GlobalX + kFieldWidth, GlobalY + kFieldBelow);
  SetColor(kDarkGray);
  Line(GlobalX, GlobalY - kFieldAbove, GlobalX + kFieldWidth, GlobalY - kFieldAbove);
  Line(GlobalX, GlobalY - kFieldAbove, GlobalX, GlobalY + kFieldBelow);

  SetColor(colour);
  GlobalX = static_cast<std::int16_t>(GlobalX + kTypingInset);

  if (UpCase(SoundYN) == 'Y') Sviraj(kToneHz, kToneMs);
}

}  // namespace loftan
