// The chart drawn under and over every flight: two axes, the axis names, fixed scale labels
// along both axes, and the status line with the velocity and the angle as typed.
#include <array>
#include <cstdint>
#include <string_view>

#include "main/globals.h"
#include "platform/kernel/graph.h"
#include "screen/screen.h"

namespace loftan {
namespace {

constexpr int kGroundY = 400;    // the horizontal axis; the flight's ground line
constexpr int kAxisXStart = 22;  // horizontal axis from here to maxX - 22
constexpr int kAxisYX = 42;      // the vertical axis' x
constexpr int kAxisYTop = 19;    // from here down to maxY - 19
constexpr int kStatusAboveBottom = 35;
constexpr int kXNameLeftOfMax = 65;
constexpr int kXNameAboveBottom = 75;
constexpr int kYNameX = 32;
constexpr int kYNameY = 17;
constexpr int kScaleXLabelY = 405;  // just under the horizontal axis
constexpr int kScaleYLabelX = 25;   // vertical labels stay left of the axis at x = 42

constexpr char kDegreeSign = '\xF8';  // code page 437
constexpr std::string_view kStatusHead = "Pocetna brzina = ";
constexpr std::string_view kStatusMiddle = " m/s,   ugao = ";

struct Label {
  std::string_view text;
  int at;
};

// Fixed texts; they do not follow the flight's scale.
constexpr std::array<Label, 9> kScaleX = {{{"100", 59},
                                           {"300", 117},
                                           {"500", 175},
                                           {"700", 233},
                                           {"900", 291},
                                           {"1100", 349},
                                           {"1300", 407},
                                           {"1500", 465},
                                           {"1700", 523}}};
constexpr std::array<Label, 8> kScaleY = {{{"0", 425},
                                           {"100", 376},
                                           {"900", 318},
                                           {"1500", 260},
                                           {"2100", 202},
                                           {"2900", 144},
                                           {"3600", 86},
                                           {"4200", 28}}};

// Decimal text of a long integer: a leading "-" when negative, no blanks or leading zeros.
ShortString DecimalText(std::int32_t value) {
  char digits[10];
  int count = 0;
  // Magnitude in 64 bits, so the most negative value has one too.
  std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  ShortString text;
  if (value < 0) text.Append('-');
  while (count > 0) text.Append(digits[--count]);
  return text;
}

}  // namespace

void Iscrt(std::int32_t velocity) {
  const int max_x = GetMaxX();
  const int max_y = GetMaxY();

  Line(kAxisXStart, kGroundY, max_x - kAxisXStart, kGroundY);
  Line(kAxisYX, kAxisYTop, kAxisYX, max_y - kAxisYTop);

  vst = DecimalText(velocity);
  s = kStatusHead;
  s.Append(vst);
  s.Append(kStatusMiddle);
  s.Append(chrs);
  s.Append(kDegreeSign);
  // Centred by half the length rounded down, so odd lengths sit 4 pixels right.
  OutTextXY(max_x / 2 - (s.size() / 2) * 8, max_y - kStatusAboveBottom, s);

  OutTextXY(max_x - kXNameLeftOfMax, max_y - kXNameAboveBottom, "x (m)");
  OutTextXY(kYNameX, kYNameY, "y (m)");

  for (const Label& label : kScaleX) OutTextXY(label.at, kScaleXLabelY, label.text);

  SetTextStyle(kDefaultFont, kVertDir, 1);
  for (const Label& label : kScaleY) OutTextXY(kScaleYLabelX, label.at, label.text);
  SetTextStyle(kDefaultFont, kHorizDir, 1);
}

}  // namespace loftan
