// The screen frame around the work area: a raised light-grey edge, a sunken inner border, the
// title at the top and the footer at the bottom, each with a dark shadow.
#include <string_view>

#include "platform/kernel/graph.h"
#include "screen/screen.h"

namespace loftan {
namespace {

constexpr std::string_view kTitle = "Loftan v1.0";
// One line of Serbian (Latin script, ASCII) saying what the program is.
constexpr std::string_view kFooter =
    "Simulator kosog hica: let loptice bacene zadatom brzinom pod uglom";

// Inner border lines lie 8 pixels in from the screen edge at the sides and 14 at top and
// bottom; the work area is 2 pixels inside them, so the 3-pixel lines enclose it.
constexpr int kBorderSide = 8;
constexpr int kBorderTopBottom = 14;
constexpr int kInnerBottomInset = 10;
constexpr int kWorkLeft = 10;
constexpr int kWorkTop = 16;
constexpr int kWorkRightInset = 10;
constexpr int kWorkBottomInset = 16;

constexpr int kTitleY = 3;
constexpr int kFooterAboveBottom = 11;
constexpr int kShadowOffset = 2;

// Frame texts are centred on maxX div 2 by half their pixel width.
int FrameTextX(std::string_view text) { return GetMaxX() / 2 - static_cast<int>(text.size()) * 4; }

}  // namespace

void IscrtEkr() {
  const int colour = GetColor();
  const int max_x = GetMaxX();
  const int max_y = GetMaxY();

  SetFillStyle(kSolidFill, kLightGray);
  SetLineStyle(kSolidLn, 0, kThickWidth);
  Bar(0, 0, max_x, max_y);

  // Shaded sides: outer right and bottom, inner left and top.
  SetColor(kDarkGray);
  Line(max_x, 0, max_x, max_y);
  Line(0, max_y, max_x, max_y);
  Line(kBorderSide, kBorderTopBottom, kBorderSide, max_y - kBorderTopBottom);
  Line(kBorderSide, kBorderTopBottom, max_x - kBorderSide, kBorderTopBottom);

  OutTextXY(FrameTextX(kTitle) + kShadowOffset, kTitleY + kShadowOffset, kTitle);
  OutTextXY(FrameTextX(kFooter) + kShadowOffset, max_y - kFooterAboveBottom + kShadowOffset,
            kFooter);

  // Lit sides: outer top and left, inner bottom and right.
  SetColor(GetMaxColor());
  Line(0, 0, max_x, 0);
  Line(0, 0, 0, max_y);
  Line(kInnerBottomInset, max_y - kBorderTopBottom, max_x - kInnerBottomInset,
       max_y - kBorderTopBottom);
  Line(max_x - kBorderSide, kBorderTopBottom, max_x - kBorderSide, max_y - kBorderTopBottom);

  OutTextXY(FrameTextX(kTitle), kTitleY, kTitle);
  OutTextXY(FrameTextX(kFooter), max_y - kFooterAboveBottom, kFooter);

  SetColor(colour);
  SetLineStyle(kSolidLn, 0, kNormWidth);
}

void BrisiEkran() {
  SetFillStyle(kEmptyFill, kBlack);
  Bar(kWorkLeft, kWorkTop, GetMaxX() - kWorkRightInset, GetMaxY() - kWorkBottomInset);
}

}  // namespace loftan
