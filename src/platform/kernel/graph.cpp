// The graphics kernel: BGI-style drawing state and primitives over an 8-bit indexed 640 x 480
// framebuffer. Every coordinate is first narrowed to 16 bits, and each figure is either clipped
// pixel by pixel or drawn unchecked only once its bounds are known to lie on the screen, so no
// input can write outside the buffer. Only pixels that change are written and marked changed.
#include "platform/kernel/graph.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/backend.h"
#include "platform/console/crt.h"
#include "platform/kernel/font8x8.h"
#include "platform/kernel/palette.h"
#include "platform/console/runtime.h"
#include "base/wrap.h"

namespace loftan {
namespace {

constexpr int kMaxX = graph::kWidth - 1;
constexpr int kMaxY = graph::kHeight - 1;
constexpr int kMaxColour = palette::kColours - 1;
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

constexpr std::uint64_t kEveryByte = 0x0101010101010101;
constexpr int kWordPixels = 8;
constexpr int kPrefetchRows = 16;  // found best by bench/ on the vertical axis: 8 to 32 all help

std::uint64_t LoadWord(const std::uint8_t* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

void StoreWord(std::uint8_t* at, std::uint64_t word) { std::memcpy(at, &word, sizeof word); }

std::uint8_t* Row(int y) { return pixels + static_cast<std::size_t>(y) * graph::kWidth; }

// A hint to start fetching memory about to be read; every compiler used here has the builtin.
void Prefetch(const std::uint8_t* at) { __builtin_prefetch(at); }

// One pixel on the screen. Only a pixel that changes is written and marked, so a picture drawn
// again over itself (the chart at every flight step) leaves nothing for a backend to present.
inline void SetPixel(int x, int y, std::uint8_t colour) {
  std::uint8_t& pixel = Row(y)[x];
  if (pixel == colour) return;
  pixel = colour;
  changes.MarkSpan(y, x, x);
}

// The first pixel of row[from..to] that is not colour (to + 1 when there is none), and the
// last one (from - 1 when there is none); eight pixels at a time over long runs.
int FirstOther(const std::uint8_t* row, int from, int to, std::uint8_t colour) {
  const std::uint64_t fill = kEveryByte * colour;
  while (from + kWordPixels - 1 <= to && LoadWord(row + from) == fill) from += kWordPixels;
  while (from <= to && row[from] == colour) ++from;
  return from;
}

int LastOther(const std::uint8_t* row, int from, int to, std::uint8_t colour) {
  const std::uint64_t fill = kEveryByte * colour;
  while (to - (kWordPixels - 1) >= from && LoadWord(row + to - (kWordPixels - 1)) == fill) {
    to -= kWordPixels;
  }
  while (to >= from && row[to] == colour) --to;
  return to;
}

// Pixels x_first..x_last of row y, clipped to the screen; only the part between the first and
// the last pixel that changes is written and marked.
void FillSpan(int y, int x_first, int x_last, int colour) {
  if (y < 0 || y > kMaxY) return;
  if (x_first < 0) x_first = 0;
  if (x_last > kMaxX) x_last = kMaxX;
  if (x_first > x_last) return;
  const auto c = static_cast<std::uint8_t>(colour);
  std::uint8_t* row = Row(y);
  x_first = FirstOther(row, x_first, x_last, c);
  if (x_first > x_last) return;
  x_last = LastOther(row, x_first, x_last, c);
  std::memset(row + x_first, c, static_cast<std::size_t>(x_last - x_first + 1));
  changes.MarkSpan(y, x_first, x_last);
}

// One pixel, clipped to the screen.
void Plot(int x, int y, int colour) {
  if (x < 0 || x > kMaxX || y < 0 || y > kMaxY) return;
  SetPixel(x, y, static_cast<std::uint8_t>(colour));
}

int Abs(int value) { return value < 0 ? -value : value; }
int Min(int a, int b) { return a < b ? a : b; }
int Max(int a, int b) { return a < b ? b : a; }

// Pixel writers for the general algorithms: clipped pixel by pixel, or unchecked where the
// figure's bounds lie on the screen (the usual case, and far cheaper).
struct ClippedPixels {
  static void Set(int x, int y, std::uint8_t colour) { Plot(x, y, colour); }
};
struct OnScreenPixels {
  static void Set(int x, int y, std::uint8_t colour) { SetPixel(x, y, colour); }
};

bool OnScreen(int left, int top, int right, int bottom) {
  return left >= 0 && right <= kMaxX && top >= 0 && bottom <= kMaxY;
}

// Columns x_first..x_last of rows y_first..y_last, clipped once, then one strided pass; the
// rows that changed are marked once at the end.
void FillColumns(int x_first, int x_last, int y_first, int y_last, std::uint8_t colour) {
  x_first = Max(x_first, 0);
  x_last = Min(x_last, kMaxX);
  y_first = Max(y_first, 0);
  y_last = Min(y_last, kMaxY);
  if (x_first > x_last) return;
  int changed_first = kMaxY + 1;
  int changed_last = -1;
  std::uint8_t* at = Row(y_first);
  if (x_first == x_last) {
    at += x_first;
    int y = y_first;
    // Four rows a turn with independent loads; a changed row is rare (the axis drawn again).
    for (; y + 3 <= y_last; y += 4, at += 4 * graph::kWidth) {
      if (y + kPrefetchRows + 3 <= y_last) {
        for (int k = 0; k < 4; ++k) Prefetch(at + (kPrefetchRows + k) * graph::kWidth);
      }
      const bool same = (at[0] == colour) & (at[graph::kWidth] == colour) &
                        (at[2 * graph::kWidth] == colour) & (at[3 * graph::kWidth] == colour);
      if (same) continue;
      for (int k = 0; k < 4; ++k) {
        if (at[k * graph::kWidth] == colour) continue;
        at[k * graph::kWidth] = colour;
        changed_first = Min(changed_first, y + k);
        changed_last = y + k;
      }
    }
    for (; y <= y_last; ++y, at += graph::kWidth) {
      if (*at == colour) continue;
      *at = colour;
      changed_first = Min(changed_first, y);
      changed_last = y;
    }
    if (changed_last >= 0) changes.Mark({x_first, changed_first, x_first + 1, changed_last + 1});
    return;
  }
  for (int y = y_first; y <= y_last; ++y, at += graph::kWidth) {
    // Rows 640 bytes apart share few cache sets, so each one is fetched from the next level:
    // asking for them ahead keeps several fetches going at once.
    if (y + kPrefetchRows <= y_last) Prefetch(at + kPrefetchRows * graph::kWidth + x_first);
    bool changed = false;
    for (int x = x_first; x <= x_last; ++x) {
      if (at[x] == colour) continue;
      at[x] = colour;
      changed = true;
    }
    if (!changed) continue;
    changed_first = Min(changed_first, y);
    changed_last = y;
  }
  if (changed_last >= 0) changes.Mark({x_first, changed_first, x_last + 1, changed_last + 1});
}

// Integer Bresenham along the major axis, at most 2^16 steps; each point widened by half
// across the major direction.
template <typename Pixels>
void Bresenham(int x1, int y1, int x2, int y2, int half, std::uint8_t colour) {
  const int dx = Abs(x2 - x1);
  const int dy = Abs(y2 - y1);
  if (dx >= dy) {
    if (x1 > x2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const int step_y = y2 > y1 ? 1 : -1;
    int error = 2 * dy - dx;
    for (int x = x1, y = y1; x <= x2; ++x) {
      for (int row = y - half; row <= y + half; ++row) Pixels::Set(x, row, colour);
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
      for (int column = x - half; column <= x + half; ++column) Pixels::Set(column, y, colour);
      if (error > 0) {
        x += step_x;
        error -= 2 * dy;
      }
      error += 2 * dx;
    }
  }
}

// A solid line in the current colour and thickness. A thick line widens each point across its
// major direction (rows y-1..y+1 when it runs mostly horizontally, columns x-1..x+1 otherwise),
// so no pixel is set twice. Endpoints are ordered first, so a line and its reverse are the same.
void DrawLine(int x1, int y1, int x2, int y2) {
  const auto colour = static_cast<std::uint8_t>(state.colour);
  const int half = state.thickness == kThickWidth ? 1 : 0;
  const int dx = Abs(x2 - x1);
  const int dy = Abs(y2 - y1);

  if (dy == 0) {
    for (int y = y1 - half; y <= y1 + half; ++y) FillSpan(y, Min(x1, x2), Max(x1, x2), colour);
    return;
  }
  if (dx == 0) {
    FillColumns(x1 - half, x1 + half, Min(y1, y2), Max(y1, y2), colour);
    return;
  }
  const int across_x = dx >= dy ? 0 : half;
  const int across_y = dx >= dy ? half : 0;
  if (OnScreen(Min(x1, x2) - across_x, Min(y1, y2) - across_y, Max(x1, x2) + across_x,
               Max(y1, y2) + across_y)) {
    Bresenham<OnScreenPixels>(x1, y1, x2, y2, half, colour);
  } else {
    Bresenham<ClippedPixels>(x1, y1, x2, y2, half, colour);
  }
}

// One circle outline of radius r, 1 pixel wide, by the integer midpoint algorithm over the
// octant from the top (0, r) to the diagonal, mirrored 8 ways. Points on the axes and on the
// diagonal are shared by two octants and set once. When the octant reaches the diagonal
// without a step in y, the diagonal pixel would make an L-shaped corner with its two
// neighbours (which already touch diagonally), so it is left out: the outline stays 1 pixel
// wide everywhere.
template <typename Pixels>
void MidpointCircle(int cx, int cy, int r, std::uint8_t colour) {
  // The decision term stays within a few r, far inside int for radii up to 2^16.
  int decision = 1 - r;
  int x = 0;
  int y = r;
  bool stepped_in_y = true;
  while (x <= y) {
    if (x == 0) {
      Pixels::Set(cx, cy - y, colour);
      if (y != 0) {
        Pixels::Set(cx, cy + y, colour);
        Pixels::Set(cx - y, cy, colour);
        Pixels::Set(cx + y, cy, colour);
      }
    } else if (x == y) {
      if (!stepped_in_y) break;
      Pixels::Set(cx - x, cy - y, colour);
      Pixels::Set(cx + x, cy - y, colour);
      Pixels::Set(cx - x, cy + y, colour);
      Pixels::Set(cx + x, cy + y, colour);
    } else {
      Pixels::Set(cx - x, cy - y, colour);
      Pixels::Set(cx + x, cy - y, colour);
      Pixels::Set(cx - x, cy + y, colour);
      Pixels::Set(cx + x, cy + y, colour);
      Pixels::Set(cx - y, cy - x, colour);
      Pixels::Set(cx + y, cy - x, colour);
      Pixels::Set(cx - y, cy + x, colour);
      Pixels::Set(cx + y, cy + x, colour);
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

void DrawCircleOutline(int cx, int cy, int r, int colour) {
  if (cx + r < 0 || cx - r > kMaxX || cy + r < 0 || cy - r > kMaxY) return;
  const auto c = static_cast<std::uint8_t>(colour);
  if (OnScreen(cx - r, cy - r, cx + r, cy + r)) {
    MidpointCircle<OnScreenPixels>(cx, cy, r, c);
  } else {
    MidpointCircle<ClippedPixels>(cx, cy, r, c);
  }
}

// The font turned a quarter counter-clockwise (its top to the left, read from bottom to top),
// as rows of the cell on the screen, so vertical text is drawn row by row like horizontal text.
//
//   upright        turned
//   row 0 ####     col 7 ->  #...
//   row 7 #..#     col 0 ->  ####   (source row r lands in column r)
std::array<graph::Glyph, 256> TurnFont() {
  std::array<graph::Glyph, 256> turned{};
  for (std::size_t code = 0; code < turned.size(); ++code) {
    for (int row = 0; row < kCellSize; ++row) {
      std::uint8_t bits = 0;
      for (int col = 0; col < kCellSize; ++col) {
        const std::uint8_t source_bit = kLeftmostBit >> (kCellSize - 1 - row);
        if ((graph::kFont8x8[code][static_cast<std::size_t>(col)] & source_bit) != 0) {
          bits |= static_cast<std::uint8_t>(kLeftmostBit >> col);
        }
      }
      turned[code][static_cast<std::size_t>(row)] = bits;
    }
  }
  return turned;
}
const std::array<graph::Glyph, 256> kTurnedFont = TurnFont();

// For each glyph row byte, the 8 pixels it covers as a byte mask in memory order (0xFF where
// the row has ink), so a row of a glyph is one masked store. Built through memory, so it holds
// on either byte order.
std::array<std::uint64_t, 256> RowMasks() {
  std::array<std::uint64_t, 256> masks{};
  for (int bits = 0; bits < 256; ++bits) {
    std::array<std::uint8_t, kWordPixels> bytes{};
    for (int col = 0; col < kCellSize; ++col) {
      if ((bits & (kLeftmostBit >> col)) != 0) bytes[static_cast<std::size_t>(col)] = 0xFF;
    }
    masks[static_cast<std::size_t>(bits)] = LoadWord(bytes.data());
  }
  return masks;
}
const std::array<std::uint64_t, 256> kRowMasks = RowMasks();

// One cell wholly on the screen, from rows as the cell shows them (bit 7 leftmost). Size 1 is
// one masked 8-pixel store per row; larger sizes repeat each pixel size x size. A row that does
// not change is not stored, so text drawn again over itself leaves its cache lines clean.
void DrawCellOnScreen(int left, int top, const graph::Glyph& rows, int size, std::uint8_t colour) {
  if (size == 1) {
    const std::uint64_t fill = kEveryByte * colour;
    std::uint8_t* at = Row(top) + left;
    std::uint64_t differs = 0;
    const std::uint8_t* look = at;
    for (int row = 0; row < kCellSize; ++row, look += graph::kWidth) {
      differs |= (LoadWord(look) ^ fill) & kRowMasks[rows[static_cast<std::size_t>(row)]];
    }
    if (differs == 0) return;  // drawn again over itself, as the chart's labels are
    unsigned changed_rows = 0;
    for (int row = 0; row < kCellSize; ++row, at += graph::kWidth) {
      const std::uint64_t mask = kRowMasks[rows[static_cast<std::size_t>(row)]];
      const std::uint64_t before = LoadWord(at);
      const std::uint64_t after = before ^ ((before ^ fill) & mask);
      if (after == before) continue;
      StoreWord(at, after);
      changed_rows |= 1U << row;
    }
    if (changed_rows != 0) {
      changes.Mark({left, top + std::countr_zero(changed_rows), left + kCellSize,
                    top + static_cast<int>(std::bit_width(changed_rows))});
    }
    return;
  }
  for (int row = 0; row < kCellSize; ++row) {
    const std::uint8_t bits = rows[static_cast<std::size_t>(row)];
    if (bits == 0) continue;
    for (int j = 0; j < size; ++j) {
      const int y = top + row * size + j;
      for (int col = 0; col < kCellSize; ++col) {
        if ((bits & (kLeftmostBit >> col)) == 0) continue;
        for (int k = 0; k < size; ++k) SetPixel(left + col * size + k, y, colour);
      }
    }
  }
}

// One cell of text that crosses the screen's edge: the glyph scaled size x size, upright or
// turned, clipped pixel by pixel. Only glyph pixels are set.
void DrawCellClipped(int left, int top, std::uint8_t code, int size, bool turned, int colour) {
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

// A run of size-1 horizontal cells wholly on the screen, drawn row by row across the run: the
// cells of one row lie side by side in memory, so a row of the run is a few cache lines.
void DrawRowOfCells(int left, int top, std::string_view codes, std::uint8_t colour) {
  const std::uint64_t fill = kEveryByte * colour;
  for (int row = 0; row < kCellSize; ++row) {
    std::uint8_t* at = Row(top + row) + left;
    // First whether the row changes at all, without a branch a cell: text is mostly drawn
    // again over itself.
    std::uint64_t differs = 0;
    const std::uint8_t* look = at;
    for (std::size_t i = 0; i < codes.size(); ++i, look += kCellSize) {
      const auto code = static_cast<std::uint8_t>(codes[i]);
      const std::uint64_t mask = kRowMasks[graph::kFont8x8[code][static_cast<std::size_t>(row)]];
      differs |= (LoadWord(look) ^ fill) & mask;
    }
    if (differs == 0) continue;
    int changed_first = -1;
    int changed_last = -1;
    for (std::size_t i = 0; i < codes.size(); ++i, at += kCellSize) {
      const auto code = static_cast<std::uint8_t>(codes[i]);
      const std::uint64_t mask = kRowMasks[graph::kFont8x8[code][static_cast<std::size_t>(row)]];
      const std::uint64_t before = LoadWord(at);
      const std::uint64_t after = before ^ ((before ^ fill) & mask);
      if (after == before) continue;
      StoreWord(at, after);
      if (changed_first < 0) changed_first = static_cast<int>(i);
      changed_last = static_cast<int>(i);
    }
    if (changed_first >= 0) {
      changes.MarkSpan(top + row, left + changed_first * kCellSize,
                       left + (changed_last + 1) * kCellSize - 1);
    }
  }
}

// Text with (x, y) the top left of its block. Horizontal: character i in the cell at x + i
// cells. Vertical: one column of cells, the first character in the bottom cell. Cells wholly
// off screen are skipped, which also keeps every position passed on within int range.
template <bool kVertical>
void DrawTextCells(int x, int y, std::string_view text, int size, std::uint8_t colour) {
  const std::int64_t cell = static_cast<std::int64_t>(kCellSize) * size;
  // The block's fixed side: its columns for vertical text, its rows for horizontal text.
  const std::int64_t fixed = kVertical ? x : y;
  const std::int64_t fixed_max = kVertical ? kMaxX : kMaxY;
  if (fixed > fixed_max || fixed + cell - 1 < 0) return;
  const bool fixed_inside = fixed >= 0 && fixed + cell - 1 <= fixed_max;
  const auto& font = kVertical ? kTurnedFont : graph::kFont8x8;
  constexpr std::int64_t kStartMax = kVertical ? kMaxY : kMaxX;
  // Size-1 horizontal cells wholly on the screen form one run, drawn after the loop.
  const bool gather_run = !kVertical && size == 1 && fixed_inside;
  std::int64_t run_first = -1;
  std::int64_t run_last = -1;

  const auto count = static_cast<std::int64_t>(text.size());
  for (std::int64_t i = 0; i < count; ++i) {
    // Along the text: cells go right for horizontal text and up for vertical text.
    const std::int64_t start = kVertical ? y + cell * (count - 1 - i) : x + cell * i;
    if (kVertical ? start + cell - 1 < 0 : start > kStartMax) break;
    if (kVertical ? start > kStartMax : start + cell - 1 < 0) continue;
    const auto code = static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]);
    const int left = static_cast<int>(kVertical ? fixed : start);
    const int top = static_cast<int>(kVertical ? start : fixed);
    if (fixed_inside && start >= 0 && start + cell - 1 <= kStartMax) {
      if (gather_run) {
        if (run_first < 0) run_first = i;
        run_last = i;
      } else {
        DrawCellOnScreen(left, top, font[code], size, colour);
      }
    } else {
      DrawCellClipped(left, top, code, size, kVertical, colour);
    }
  }
  if (run_first >= 0) {
    DrawRowOfCells(static_cast<int>(x + cell * run_first), y,
                   text.substr(static_cast<std::size_t>(run_first),
                               static_cast<std::size_t>(run_last - run_first + 1)),
                   colour);
  }
}

void DrawText(int x, int y, std::string_view text) {
  const auto colour = static_cast<std::uint8_t>(state.colour);
  if (state.text_vertical) {
    DrawTextCells<true>(x, y, text, state.text_size, colour);
  } else {
    DrawTextCells<false>(x, y, text, state.text_size, colour);
  }
}

void TraceText(int x, int y, std::string_view text) {
  backend::Record(backend::TraceEvent::Text(x, y, state.colour, state.text_vertical, text));
}

void TraceGraph(std::string_view what) { backend::Record(backend::TraceEvent::Graph(what)); }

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
  state.colour = colour & palette::kIndexMask;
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
  state.fill_colour = colour & palette::kIndexMask;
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
  backend::Record(backend::TraceEvent::Bar(x1, y1, x2, y2, colour));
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
  backend::Record(backend::TraceEvent::Rect(x1, y1, x2, y2, state.colour, state.thickness));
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
  backend::Record(backend::TraceEvent::Line(x1, y1, x2, y2, state.colour, state.thickness));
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
  backend::Record(
      backend::TraceEvent::Line(state.cur_x, state.cur_y, x, y, state.colour, state.thickness));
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
  backend::Record(backend::TraceEvent::Circle(x, y, r, state.colour));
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
std::uint32_t PaletteRgb(int index) { return palette::Rgb(index); }

void ResetForTest() {
  ResetPicture();
  is_open = false;
}

}  // namespace graph
}  // namespace loftan
