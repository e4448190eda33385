// The graphics kernel: BGI-style drawing state and primitives over an 8-bit indexed 640 x 480
// framebuffer. Every pixel write goes through FillSpan, the one place that clips to the screen,
// and every coordinate is first narrowed to 16 bits, so no input can write outside the buffer.
#include "platform/graph.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/backend.h"
#include "platform/crt.h"
#include "platform/font8x8.h"
#include "platform/runtime.h"
#include "util/wrap.h"

namespace loftan {
namespace {

constexpr int kMaxX = graph::kWidth - 1;
constexpr int kMaxY = graph::kHeight - 1;
constexpr int kMaxColour = 15;
constexpr int kColourMask = 0x0F;  // 16 colours: only the low 4 bits of a colour count
constexpr int kBackground = kBlack;

// The device's aspect figure over its scale: square pixels, so circles are true circles.
constexpr std::uint32_t kAspect = 10000;
constexpr std::uint32_t kAspectScale = 10000;
static_assert(kAspect == kAspectScale, "the circle routine draws true circles only");

constexpr int kCellSize = 8;     // the bitmap font's cells, in pixels at size 1
constexpr int kMinTextSize = 1;  // size 0 (meant for stroked fonts) draws as size 1
constexpr int kMaxTextSize = 10;
constexpr std::uint8_t kLeftmostBit = 0x80;  // bit 7 of a glyph row is its leftmost pixel

constexpr std::string_view kNotInitialized = "BGI Error: Graphics not initialized (use InitGraph)";
constexpr int kNotInitializedStatus = 1;

// The default 16-colour palette, as 0xRRGGBB.
constexpr std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

struct DrawState {
  int colour = kMaxColour;
  int thickness = kNormWidth;
  bool fill_empty = false;
  int fill_colour = kMaxColour;
  bool text_vertical = false;
  int text_size = kMinTextSize;
  int cur_x = 0;
  int cur_y = 0;
};

std::uint8_t pixels[graph::kWidth * graph::kHeight];
DrawState state;
bool is_open = false;
std::uint32_t generation = 0;
graph::ChangeRecord changes({0, 0, graph::kWidth, graph::kHeight});

// Coordinates are 16-bit integers: only the low 16 bits of what the caller passes count.
int Coord(int value) { return Low16(value); }

// Drawing on a surface that is not open ends the program, before anything is drawn.
void RequireOpen() {
  if (is_open) return;
  ConsoleWriteLine(kNotInitialized);
  Halt(kNotInitializedStatus);
}

void Touch() { ++generation; }

// Pixels x_first..x_last of row y, clipped to the screen.
void FillSpan(int y, int x_first, int x_last, int colour) {
  if (y < 0 || y > kMaxY) return;
  if (x_first < 0) x_first = 0;
  if (x_last > kMaxX) x_last = kMaxX;
  if (x_first > x_last) return;
  changes.MarkSpan(y, x_first, x_last);
  std::memset(pixels + y * graph::kWidth + x_first, colour,
              static_cast<std::size_t>(x_last - x_first + 1));
}

void Plot(int x, int y, int colour) { FillSpan(y, x, x, colour); }

int Abs(int value) { return value < 0 ? -value : value; }

// A solid line in the current colour and thickness. A thick line widens each point across its
// major direction (rows y-1..y+1 when it runs mostly horizontally, columns x-1..x+1 otherwise),
// so no pixel is set twice. Endpoints are ordered first, so a line and its reverse are the same.
void DrawLine(int x1, int y1, int x2, int y2) {
  const int colour = state.colour;
  const int half = state.thickness == kThickWidth ? 1 : 0;
  const int dx = Abs(x2 - x1);
  const int dy = Abs(y2 - y1);

  if (dy == 0) {
    const int lo = x1 < x2 ? x1 : x2;
    const int hi = x1 < x2 ? x2 : x1;
    for (int y = y1 - half; y <= y1 + half; ++y) FillSpan(y, lo, hi, colour);
    return;
  }
  if (dx == 0) {
    const int lo = y1 < y2 ? y1 : y2;
    const int hi = y1 < y2 ? y2 : y1;
    for (int y = lo; y <= hi; ++y) FillSpan(y, x1 - half, x1 + half, colour);
    return;
  }

  // Integer Bresenham along the major axis, at most 2^16 steps.
  if (dx >= dy) {
    if (x1 > x2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const int step_y = y2 > y1 ? 1 : -1;
    int error = 2 * dy - dx;
    for (int x = x1, y = y1; x <= x2; ++x) {
      for (int row = y - half; row <= y + half; ++row) Plot(x, row, colour);
      if (error > 0) {
        y += step_y;
        error -= 2 * dx;
      }
      error += 2 * dy;
    }
  } else {
    if (y1 > y2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const int step_x = x2 > x1 ? 1 : -1;
    int error = 2 * dx - dy;
    for (int y = y1, x = x1; y <= y2; ++y) {
      FillSpan(y, x - half, x + half, colour);
      if (error > 0) {
        x += step_x;
        error -= 2 * dy;
      }
      error += 2 * dx;
    }
  }
}

// One circle outline of radius r, 1 pixel wide, by the integer midpoint algorithm over the
// octant from the top (0, r) to the diagonal, mirrored 8 ways. Points on the axes and on the
// diagonal are shared by two octants and set once. When the octant reaches the diagonal
// without a step in y, the diagonal pixel would make an L-shaped corner with its two
// neighbours (which already touch diagonally), so it is left out: the outline stays 1 pixel
// wide everywhere.
void DrawCircleOutline(int cx, int cy, int r, int colour) {
  if (cx + r < 0 || cx - r > kMaxX || cy + r < 0 || cy - r > kMaxY) return;
  // The decision term stays within a few r, far inside int for radii up to 2^16.
  int decision = 1 - r;
  int x = 0;
  int y = r;
  bool stepped_in_y = true;
  while (x <= y) {
    if (x == 0) {
      Plot(cx, cy - y, colour);
      if (y != 0) {
        Plot(cx, cy + y, colour);
        Plot(cx - y, cy, colour);
        Plot(cx + y, cy, colour);
      }
    } else if (x == y) {
      if (!stepped_in_y) break;
      Plot(cx - x, cy - y, colour);
      Plot(cx + x, cy - y, colour);
      Plot(cx - x, cy + y, colour);
      Plot(cx + x, cy + y, colour);
    } else {
      Plot(cx - x, cy - y, colour);
      Plot(cx + x, cy - y, colour);
      Plot(cx - x, cy + y, colour);
      Plot(cx + x, cy + y, colour);
      Plot(cx - y, cy - x, colour);
      Plot(cx + y, cy - x, colour);
      Plot(cx - y, cy + x, colour);
      Plot(cx + y, cy + x, colour);
    }
    if (decision < 0) {
      decision += 2 * x + 3;
      stepped_in_y = false;
    } else {
      decision += 2 * (x - y) + 5;
      --y;
      stepped_in_y = true;
    }
    ++x;
  }
}

// One cell of text: the glyph scaled size x size, upright or turned a quarter counter-clockwise
// (its top to the left, read from bottom to top). Only glyph pixels are set.
//
//   upright        turned
//   row 0 ####     col 7 ->  #...
//   row 7 #..#     col 0 ->  ####   (source row r lands in column r)
void DrawGlyph(int left, int top, std::uint8_t code, int size, bool turned, int colour) {
  const graph::Glyph& glyph = graph::kFont8x8[code];
  for (int row = 0; row < kCellSize; ++row) {
    for (int col = 0; col < kCellSize; ++col) {
      if ((glyph[static_cast<std::size_t>(row)] & (kLeftmostBit >> col)) == 0) continue;
      const int x = left + (turned ? row : col) * size;
      const int y = top + (turned ? kCellSize - 1 - col : row) * size;
      for (int j = 0; j < size; ++j) FillSpan(y + j, x, x + size - 1, colour);
    }
  }
}

// Text with (x, y) the top left of its block. Horizontal: character i in the cell at x + i
// cells. Vertical: one column of cells, the first character in the bottom cell. Cells wholly
// off screen are skipped, which also keeps every position passed on within int range.
void DrawText(int x, int y, std::string_view text) {
  const int size = state.text_size;
  const bool vertical = state.text_vertical;
  const std::int64_t cell = static_cast<std::int64_t>(kCellSize) * size;
  // The block's fixed side: its columns for vertical text, its rows for horizontal text.
  const std::int64_t fixed = vertical ? x : y;
  const std::int64_t fixed_max = vertical ? kMaxX : kMaxY;
  if (fixed > fixed_max || fixed + cell - 1 < 0) return;

  const auto count = static_cast<std::int64_t>(text.size());
  for (std::int64_t i = 0; i < count; ++i) {
    // Along the text: cells go right for horizontal text and up for vertical text.
    const std::int64_t start = vertical ? y + cell * (count - 1 - i) : x + cell * i;
    const std::int64_t start_max = vertical ? kMaxY : kMaxX;
    if (vertical ? start + cell - 1 < 0 : start > start_max) break;
    if (vertical ? start > start_max : start + cell - 1 < 0) continue;
    const auto code = static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]);
    const int left = static_cast<int>(vertical ? fixed : start);
    const int top = static_cast<int>(vertical ? start : fixed);
    DrawGlyph(left, top, code, size, vertical, state.colour);
  }
}

void TraceShape(backend::TraceKind kind, int a, int b, int c, int d, int e, int f = 0) {
  backend::Trace({.kind = kind, .a = a, .b = b, .c = c, .d = d, .e = e, .f = f});
}

void TraceText(int x, int y, std::string_view text) {
  backend::Trace({.kind = backend::TraceKind::kText,
                  .a = x,
                  .b = y,
                  .c = state.colour,
                  .vertical = state.text_vertical,
                  .text = text});
}

void TraceGraph(std::string_view what) {
  backend::Trace({.kind = backend::TraceKind::kGraph, .text = what});
}

void ResetPicture() {
  std::memset(pixels, kBackground, sizeof pixels);
  changes.MarkAll();
  state = DrawState{};
  Touch();
}

}  // namespace

void InitGraph(std::int16_t& driver, std::int16_t& mode, std::string_view /*driver_path*/) {
  // A second InitGraph on an open surface starts afresh without opening the device again.
  if (!is_open && !backend::OpenGraphics()) {
    driver = kGrNotDetected;
    TraceGraph("failed");
    return;
  }
  is_open = true;
  driver = kVga;
  mode = kVgaHi;
  ResetPicture();
  TraceGraph("open");
}

void CloseGraph() {
  RequireOpen();
  backend::CloseGraphics();
  is_open = false;
  TraceGraph("close");
}

int GetMaxX() { return kMaxX; }
int GetMaxY() { return kMaxY; }
int GetMaxColor() { return kMaxColour; }
int GetColor() { return state.colour; }

void SetColor(int colour) {
  RequireOpen();
  state.colour = colour & kColourMask;
}

// Only solid lines exist here: the style and the user pattern are accepted and not used.
void SetLineStyle(int /*style*/, std::uint16_t /*pattern*/, int thickness) {
  RequireOpen();
  state.thickness = thickness == kThickWidth ? kThickWidth : kNormWidth;
}

// The empty fill is the background colour; every other pattern fills solid.
void SetFillStyle(int pattern, int colour) {
  RequireOpen();
  state.fill_empty = pattern == kEmptyFill;
  state.fill_colour = colour & kColourMask;
}

// One font exists, so the font number is not used; sizes beyond the kernel's range are clamped.
void SetTextStyle(int /*font*/, int direction, int size) {
  RequireOpen();
  state.text_vertical = direction == kVertDir;
  state.text_size = size < kMinTextSize ? kMinTextSize : size > kMaxTextSize ? kMaxTextSize : size;
}

void Bar(int x1, int y1, int x2, int y2) {
  RequireOpen();
  x1 = Coord(x1);
  y1 = Coord(y1);
  x2 = Coord(x2);
  y2 = Coord(y2);
  const int colour = state.fill_empty ? kBackground : state.fill_colour;
  TraceShape(backend::TraceKind::kBar, x1, y1, x2, y2, colour);
  Touch();
  const int left = x1 < x2 ? x1 : x2;
  const int right = x1 < x2 ? x2 : x1;
  const int top = y1 < y2 ? y1 : y2;
  const int bottom = y1 < y2 ? y2 : y1;
  for (int y = top; y <= bottom; ++y) FillSpan(y, left, right, colour);
}

void Rectangle(int x1, int y1, int x2, int y2) {
  RequireOpen();
  x1 = Coord(x1);
  y1 = Coord(y1);
  x2 = Coord(x2);
  y2 = Coord(y2);
  TraceShape(backend::TraceKind::kRect, x1, y1, x2, y2, state.colour, state.thickness);
  Touch();
  DrawLine(x1, y1, x2, y1);
  DrawLine(x2, y1, x2, y2);
  DrawLine(x2, y2, x1, y2);
  DrawLine(x1, y2, x1, y1);
}

void Line(int x1, int y1, int x2, int y2) {
  RequireOpen();
  x1 = Coord(x1);
  y1 = Coord(y1);
  x2 = Coord(x2);
  y2 = Coord(y2);
  TraceShape(backend::TraceKind::kLine, x1, y1, x2, y2, state.colour, state.thickness);
  Touch();
  DrawLine(x1, y1, x2, y2);
}

void MoveTo(int x, int y) {
  RequireOpen();
  state.cur_x = Coord(x);
  state.cur_y = Coord(y);
}

void LineTo(int x, int y) {
  RequireOpen();
  x = Coord(x);
  y = Coord(y);
  TraceShape(backend::TraceKind::kLine, state.cur_x, state.cur_y, x, y, state.colour,
             state.thickness);
  Touch();
  DrawLine(state.cur_x, state.cur_y, x, y);
  state.cur_x = x;
  state.cur_y = y;
}

// The radius is an unsigned 16-bit word. A thick circle is the three concentric outlines of
// radii r - 1, r and r + 1, which never share a pixel. Circles are clipped by their centre: one
// centred off the screen draws nothing at all, even where its outline would cross the screen;
// one centred on the screen draws every pixel of its outline that lies on the screen.
void Circle(int x, int y, int radius) {
  RequireOpen();
  x = Coord(x);
  y = Coord(y);
  const int r = static_cast<std::uint16_t>(radius);
  TraceShape(backend::TraceKind::kCircle, x, y, r, state.colour, 0);
  Touch();
  if (x < 0 || x > kMaxX || y < 0 || y > kMaxY) return;
  const auto vertical_radius =
      static_cast<int>(static_cast<std::uint32_t>(r) * kAspect / kAspectScale);
  DrawCircleOutline(x, y, vertical_radius, state.colour);
  if (state.thickness == kThickWidth) {
    if (vertical_radius > 0) DrawCircleOutline(x, y, vertical_radius - 1, state.colour);
    DrawCircleOutline(x, y, vertical_radius + 1, state.colour);
  }
}

void OutText(std::string_view text) {
  RequireOpen();
  TraceText(state.cur_x, state.cur_y, text);
  Touch();
  DrawText(state.cur_x, state.cur_y, text);
  if (!state.text_vertical) {
    const auto count = static_cast<std::int32_t>(static_cast<std::uint32_t>(text.size()));
    state.cur_x = Low16(WrapAdd(state.cur_x, WrapMul(count, kCellSize * state.text_size)));
  }
}

void OutTextXY(int x, int y, std::string_view text) {
  RequireOpen();
  x = Coord(x);
  y = Coord(y);
  TraceText(x, y, text);
  Touch();
  DrawText(x, y, text);
}

namespace graph {

const std::uint8_t* Pixels() { return pixels; }
std::uint32_t Generation() { return generation; }
Rect TakeChanged(ChangeConsumer consumer) { return changes.Take(consumer); }
Rect PeekChanged(ChangeConsumer consumer) { return changes.Peek(consumer); }
bool IsOpen() { return is_open; }
std::uint32_t PaletteRgb(int index) {
  return kPalette[static_cast<std::size_t>(index & kColourMask)];
}

void ResetForTest() {
  ResetPicture();
  is_open = false;
}

}  // namespace graph
}  // namespace loftan
