// loftan-icon: draws the desktop icon with our own graphics kernel — a trail of yellow circles
// over the chart's axes inside the program's grey frame — and writes it, as its subcommand
// says, as a PNG of one size (png), as the palette indices the window builds its own icon from
// (inc, a C++ initializer), or as a Windows icon file holding every size (ico). Each size is
// drawn at that size, not scaled, so small icons stay sharp; the web page's larger and maskable
// icons are a drawn size blown up by whole pixels (platform/common/scale_block.h), inside a
// black border.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/pixel_index.h"
#include "platform/common/scale_block.h"
#include "platform/encoders/png.h"
#include "platform/kernel/graph.h"
#include "platform/kernel/palette.h"

namespace loftan {
namespace {

constexpr int kPaletteSize = palette::kColours;
constexpr int kSmallest = 16;
constexpr int kLargest = 256;              // the largest hicolor size desktops ask for
constexpr int kLargestScale = 4;           // blown up further, the pixels show as blocks
constexpr int kThickFrom = 128;            // from this size the axes are 3 pixels wide
constexpr double kApexShare = 0.72;        // the trail's apex, as a share of the plot's height
constexpr double kTrailEnds = 0.86;        // the ball is still in flight: the trail stops here
constexpr double kSpacingPerRadius = 1.2;  // circles overlap, like the program's dense trail
constexpr int kRingPerSize = 64;           // rings grow thicker on large icons, to stay visible
constexpr double kDotSpacing = 2.6;        // circles of radius 1 are dots: apart, not a smear
constexpr double kPathStep = 0.125;        // pixels along x between points of the walked path

// A raised edge: lit top and left, shaded bottom and right, width pixels deep.
void Edge(int left, int top, int right, int bottom, int width, int lit, int shaded) {
  for (int i = 0; i < width; ++i) {
    SetColor(lit);
    Line(left + i, top + i, right - i, top + i);
    Line(left + i, top + i, left + i, bottom - i);
    SetColor(shaded);
    Line(right - i, top + i, right - i, bottom - i);
    Line(left + i, bottom - i, right - i, bottom - i);
  }
}

// The icon of size x size pixels at the top left of the picture.
void DrawIcon(int size) {
  const int last = size - 1;
  const int frame = std::max(1, size / 16);  // the grey frame around the work area
  const int bevel = size / 64;               // its lit and shaded edges; none on tiny icons

  SetFillStyle(kSolidFill, kLightGray);
  Bar(0, 0, last, last);
  Edge(0, 0, last, last, bevel, kWhite, kDarkGray);
  SetFillStyle(kSolidFill, kBlack);
  Bar(frame, frame, last - frame, last - frame);
  // The work area is sunk into the frame, as on the program's screen.
  Edge(frame - bevel, frame - bevel, last - frame + bevel, last - frame + bevel, bevel, kDarkGray,
       kWhite);

  const int margin = std::max(1, size / 32);
  const int ground_y = last - frame - std::max(2, size / 8);
  const int axis_x = frame + std::max(2, size / 8);
  const int right = last - frame - margin;
  const int top = frame + margin;
  SetColor(kWhite);
  SetLineStyle(kSolidLn, 0, size >= kThickFrom ? kThickWidth : kNormWidth);
  Line(frame + margin, ground_y, right, ground_y);
  Line(axis_x, top, axis_x, last - frame - margin);
  SetLineStyle(kSolidLn, 0, kNormWidth);

  // A parabola from the origin of the chart to the far end of the ground line, with circles
  // spaced evenly along the path rather than along x, so the steep rise is not gappy.
  // Bigger than the program's 15 pixels of 480, so the circles still read as balls.
  const int radius = std::max(1, size * 3 / 40);
  const int ring = std::max(1, size / kRingPerSize);
  const double x0 = axis_x;
  const double width = right - radius - x0;
  constexpr double kPeak = 0.25;  // t * (1 - t) at t = 1/2
  const double height = (ground_y - top - radius) * kApexShare / kPeak;
  const auto height_at = [&](double x) {
    const double t = (x - x0) / width;
    return ground_y - height * t * (1.0 - t);
  };
  const double spacing = radius == 1 ? kDotSpacing : radius * kSpacingPerRadius;
  SetColor(kYellow);
  double walked = spacing;  // a circle at the very start
  double px = x0, py = ground_y;
  for (double x = x0; x <= x0 + width * kTrailEnds; x += kPathStep) {
    const double y = height_at(x);
    walked += std::hypot(x - px, y - py);
    px = x;
    py = y;
    if (walked < spacing) continue;
    walked = 0;
    for (int i = 0; i < ring; ++i) {
      Circle(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), radius - i);
    }
  }
}

// The sizes of the Windows icon: the small and large icons, list views and the 256-pixel
// tile Windows shows at high DPI.
constexpr int kIcoSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The icon drawn at size, each pixel a scale x scale block, inside border black pixels on every
// side, as a PNG.
bool IconPng(int size, int scale, int border, std::vector<std::uint8_t>* png) {
  DrawIcon(size);
  const scale::IndexedBlock icon =
      scale::ScaleBlock(graph::Pixels(), graph::kWidth, {0, 0, size, size}, scale);
  const int side = icon.width + 2 * border;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side) * static_cast<std::size_t>(side),
                                   kBlack);
  for (int y = 0; y < icon.height; ++y) {
    std::copy_n(icon.pixels.begin() + static_cast<std::ptrdiff_t>(y) * icon.width, icon.width,
                pixels.begin() + static_cast<std::ptrdiff_t>(y + border) * side + border);
  }
  std::string error;
  if (!encoders::EncodeIndexedPng(pixels.data(), side, side, png, &error)) {
    std::fprintf(stderr, "loftan-icon: cannot encode the %d-pixel icon: %s\n", size, error.c_str());
    return false;
  }
  return true;
}

// Writes bytes as the file at path: beside it first, then renamed, so a failed write leaves no
// partial icon behind.
bool WriteWhole(const char* path, std::span<const std::uint8_t> bytes) {
  const std::string temporary = std::string(path) + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  bool written =
      file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (file != nullptr && std::fclose(file) != 0) written = false;
  if (written && std::rename(temporary.c_str(), path) == 0) return true;
  std::fprintf(stderr, "loftan-icon: cannot write '%s'\n", path);
  std::remove(temporary.c_str());
  return false;
}

void Put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// A Windows .ico of every size, each entry a PNG (which Windows Vista and later read in icons).
// The container is a 6-byte header and a 16-byte entry per image, written here: no Debian
// library writes it, and a tool (icoutils) would be a dependency for 30 lines.
bool WriteIco(const char* path) {
  std::vector<std::vector<std::uint8_t>> pngs;
  for (const int size : kIcoSizes) {
    std::vector<std::uint8_t> png;
    if (!IconPng(size, 1, 0, &png)) return false;
    pngs.push_back(std::move(png));
  }
  constexpr std::size_t kHeader = 6;
  constexpr std::size_t kEntry = 16;
  constexpr int kIconType = 1;
  std::vector<std::uint8_t> ico;
  Put16(ico, 0);
  Put16(ico, kIconType);
  Put16(ico, static_cast<unsigned>(pngs.size()));
  std::size_t offset = kHeader + kEntry * pngs.size();
  for (std::size_t i = 0; i < pngs.size(); ++i) {
    const int size = kIcoSizes[i];
    ico.push_back(static_cast<std::uint8_t>(size == 256 ? 0 : size));  // 0 stands for 256
    ico.push_back(static_cast<std::uint8_t>(size == 256 ? 0 : size));
    ico.push_back(kPaletteSize);
    ico.push_back(0);
    Put16(ico, 1);  // colour planes
    Put16(ico, 4);  // bits a pixel
    Put32(ico, static_cast<std::uint32_t>(pngs[i].size()));
    Put32(ico, static_cast<std::uint32_t>(offset));
    offset += pngs[i].size();
  }
  for (const auto& png : pngs) ico.insert(ico.end(), png.begin(), png.end());
  return WriteWhole(path, ico);
}

bool WritePng(int size, int scale, int border, const char* path) {
  std::vector<std::uint8_t> png;
  return IconPng(size, scale, border, &png) && WriteWhole(path, png);
}

// The top left size x size palette indices, row by row, as "1,2,...": the window's icon is the
// desktop icon without a PNG decoder in the program.
bool WriteIndices(int size, const char* path) {
  DrawIcon(size);
  std::string text;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      text += std::to_string(graph::Pixels()[PixelIndex(x, y, graph::kWidth)]);
      text += ',';
    }
    text += '\n';
  }
  return WriteWhole(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// A whole number in [low, high] from text, or -1.
int Number(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return -1;
  }
  return value;
}

int Usage() {
  std::fprintf(stderr,
               "usage: loftan-icon png SIZE FILE.png [SCALE [BORDER]]\n"
               "         the icon drawn at SIZE (%d to %d), each pixel a SCALE x SCALE block (1 to "
               "%d),\n"
               "         inside BORDER black pixels (0 to %d)\n"
               "       loftan-icon inc SIZE FILE.inc  the palette indices, for the window\n"
               "       loftan-icon ico FILE.ico       every Windows size in one file\n",
               kSmallest, kLargest, kLargestScale, kLargest);
  return 2;
}

int Run(std::span<char* const> args) {
  const std::string_view command = args.empty() ? "" : args[0];
  const auto number = [&](std::size_t i, int low, int high, int absent) {
    return i < args.size() ? Number(args[i], low, high) : absent;
  };
  std::int16_t driver = kDetect, mode = 0;
  if (command == "ico" && args.size() == 2) {
    InitGraph(driver, mode, "");
    return WriteIco(args[1]) ? 0 : 1;
  }
  if (command == "inc" && args.size() == 3) {
    const int size = number(1, kSmallest, kLargest, -1);
    if (size < 0) return Usage();
    InitGraph(driver, mode, "");
    return WriteIndices(size, args[2]) ? 0 : 1;
  }
  if (command == "png" && args.size() >= 3 && args.size() <= 5) {
    const int size = number(1, kSmallest, kLargest, -1);
    const int scale = number(3, 1, kLargestScale, 1);
    const int border = number(4, 0, kLargest, 0);
    if (size < 0 || scale < 0 || border < 0) return Usage();
    InitGraph(driver, mode, "");
    return WritePng(size, scale, border, args[2]) ? 0 : 1;
  }
  return Usage();
}

}  // namespace
}  // namespace loftan

int main(int argc, char** argv) {
  return loftan::Run({argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)});
}
