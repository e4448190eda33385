// The graphics kernel: BGI-style drawing over an 8-bit indexed 640 x 480 framebuffer with the
// default 16-colour palette. Drawing state is global; everything is clipped to the screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/kernel/changed_rect.h"

namespace loftan {

// Palette indices of the default 16-colour palette.
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kBrown = 6;
inline constexpr int kLightGray = 7;
inline constexpr int kDarkGray = 8;
inline constexpr int kLightBlue = 9;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;

// Driver and mode numbers as automatic detection reports them on VGA hardware.
inline constexpr std::int16_t kDetect = 0;
inline constexpr std::int16_t kVga = 9;
inline constexpr std::int16_t kVgaHi = 2;
inline constexpr std::int16_t kGrNotDetected = -2;

inline constexpr int kSolidLn = 0;
inline constexpr int kNormWidth = 1;
inline constexpr int kThickWidth = 3;

inline constexpr int kEmptyFill = 0;
inline constexpr int kSolidFill = 1;

inline constexpr int kDefaultFont = 0;
inline constexpr int kHorizDir = 0;
inline constexpr int kVertDir = 1;

// Opens the surface: driver and mode receive what was chosen. The result is not reported
// otherwise; when opening failed, the first operation that reaches the device ends the program.
void InitGraph(std::int16_t& driver, std::int16_t& mode, std::string_view driver_path);
void CloseGraph();

int GetMaxX();
int GetMaxY();
int GetMaxColor();
int GetColor();
void SetColor(int colour);
void SetLineStyle(int style, std::uint16_t pattern, int thickness);
void SetFillStyle(int pattern, int colour);
void SetTextStyle(int font, int direction, int size);

void Bar(int x1, int y1, int x2, int y2);
void Rectangle(int x1, int y1, int x2, int y2);
void Line(int x1, int y1, int x2, int y2);
void MoveTo(int x, int y);
void LineTo(int x, int y);
void Circle(int x, int y, int radius);
void OutText(std::string_view text);
void OutTextXY(int x, int y, std::string_view text);

// For the platform's backends and tests: the picture itself.
namespace graph {
inline constexpr int kWidth = 640;
inline constexpr int kHeight = 480;
// Row-major palette indices, kWidth * kHeight bytes.
const std::uint8_t* Pixels();
// Counts the drawing operations that reached the picture, even those clipped to nothing, which
// the changed-rectangle record cannot see. No backend needs it (they take the changed
// rectangles); it stays for the tests that prove a drawing was or was not carried out, such as
// none at all after graphics failed to open.
std::uint32_t Generation();
// The part of the picture written since consumer last took it (all of it at first and after
// InitGraph), and that consumer's record cleared. Peek leaves the record as it is.
Rect TakeChanged(ChangeConsumer consumer);
Rect PeekChanged(ChangeConsumer consumer);
bool IsOpen();
// RGB of a palette index (0xRRGGBB).
std::uint32_t PaletteRgb(int index);
// Back to the state before InitGraph: black picture, default drawing state, closed.
void ResetForTest();
}  // namespace graph

}  // namespace loftan
