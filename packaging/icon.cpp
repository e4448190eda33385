// loftan-icon: draws the desktop icon with our own graphics kernel — a trail of yellow circles
// over the chart's axes inside the program's grey frame — and writes it as a PNG of one size,
// as the palette indices the window builds its own icon from (FILE.inc, a C++ initializer), or
// (--ico) as a Windows icon file holding every size. Each size is drawn at that size, not
// scaled, so small icons stay sharp; the web page's larger and maskable icons are a drawn size
// blown up by whole pixels, inside a black border.
#include <png.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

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

// The top left size x size pixels, each a scale x scale block, inside border black pixels on
// every side: a square of side pixels.
std::vector<std::uint8_t> BlownUp(int size, int scale, int border, int* side) {
  *side = size * scale + 2 * border;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(*side) * *side, kBlack);
  for (int y = 0; y < size * scale; ++y) {
    for (int x = 0; x < size * scale; ++x) {
      pixels[static_cast<std::size_t>(y + border) * *side + x + border] =
          graph::Pixels()[static_cast<std::size_t>(y / scale) * graph::kWidth + x / scale];
    }
  }
  return pixels;
}

// A side x side 16-colour palette PNG set up for libpng's simplified API.
png_image IconImage(int side) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(side);
  image.height = static_cast<png_uint_32>(side);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = kPaletteSize;
  return image;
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
    DrawIcon(size);
    int side = 0;
    const std::vector<std::uint8_t> pixels = BlownUp(size, 1, 0, &side);
    png_image image = IconImage(side);
    png_alloc_size_t bytes = 0;
    std::vector<std::uint8_t> png;
    if (png_image_write_get_memory_size(image, bytes, 0, pixels.data(), side,
                                        palette::kRgbBytes.data()) != 0) {
      png.resize(bytes);
    }
    if (png.empty() || png_image_write_to_memory(&image, png.data(), &bytes, 0, pixels.data(), side,
                                                 palette::kRgbBytes.data()) == 0) {
      std::fprintf(stderr, "loftan-icon: cannot encode the %d-pixel icon: %s\n", size,
                   image.message);
      png_image_free(&image);
      return false;
    }
    png.resize(bytes);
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
  std::FILE* file = std::fopen(path, "wb");
  const bool written =
      file != nullptr && std::fwrite(ico.data(), 1, ico.size(), file) == ico.size();
  if (file == nullptr || std::fclose(file) != 0 || !written) {
    std::fprintf(stderr, "loftan-icon: cannot write '%s'\n", path);
    std::remove(path);
    return false;
  }
  return true;
}

// Writes the icon blown up by scale inside border black pixels as a 16-colour palette PNG.
// libpng's simplified API removes the file again when writing fails, so no partial icon is left
// behind.
bool WriteIcon(int size, int scale, int border, const char* path) {
  int side = 0;
  const std::vector<std::uint8_t> pixels = BlownUp(size, scale, border, &side);
  png_image image = IconImage(side);
  if (png_image_write_to_file(&image, path, /*convert_to_8bit=*/0, pixels.data(),
                              /*row_stride=*/side, palette::kRgbBytes.data()) == 0) {
    std::fprintf(stderr, "loftan-icon: cannot write '%s': %s\n", path, image.message);
    png_image_free(&image);
    return false;
  }
  return true;
}

// Writes the top left size x size palette indices, row by row, as "1,2,...": the window's icon
// is the desktop icon without a PNG decoder in the program. Written beside the file and renamed.
bool WriteIndices(int size, const char* path) {
  const std::string temporary = std::string(path) + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "w");
  bool written = file != nullptr;
  for (int y = 0; written && y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      std::fprintf(file, "%d,", graph::Pixels()[static_cast<std::size_t>(y) * graph::kWidth + x]);
    }
    written = std::fputc('\n', file) != EOF;
  }
  if (file != nullptr && std::fclose(file) != 0) written = false;
  if (written && std::rename(temporary.c_str(), path) == 0) return true;
  std::fprintf(stderr, "loftan-icon: cannot write '%s'\n", path);
  std::remove(temporary.c_str());
  return false;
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

}  // namespace
}  // namespace loftan

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--ico") {
    std::int16_t driver = loftan::kDetect, mode = 0;
    loftan::InitGraph(driver, mode, "");
    return loftan::WriteIco(argv[2]) ? 0 : 1;
  }
  const int size = argc >= 3 ? loftan::Number(argv[1], loftan::kSmallest, loftan::kLargest) : -1;
  const int scale = argc >= 4 ? loftan::Number(argv[3], 1, loftan::kLargestScale) : 1;
  const int border = argc >= 5 ? loftan::Number(argv[4], 0, loftan::kLargest) : 0;
  const std::string_view file = argc >= 3 ? argv[2] : "";
  const bool indices = file.size() > 4 && file.substr(file.size() - 4) == ".inc";
  if (argc < 3 || argc > 5 || size < 0 || scale < 0 || border < 0 || (indices && argc != 3)) {
    std::fprintf(stderr,
                 "usage: loftan-icon SIZE FILE.png [SCALE [BORDER]]  (SIZE from %d to %d, SCALE "
                 "from 1 to %d, BORDER black pixels from 0 to %d)\n"
                 "       loftan-icon SIZE FILE.inc  (the palette indices, for the window)\n"
                 "       loftan-icon --ico FILE.ico  (every Windows size in one file)\n",
                 loftan::kSmallest, loftan::kLargest, loftan::kLargestScale, loftan::kLargest);
    return 2;
  }
  std::int16_t driver = loftan::kDetect, mode = 0;
  loftan::InitGraph(driver, mode, "");
  loftan::DrawIcon(size);
  if (indices) return loftan::WriteIndices(size, argv[2]) ? 0 : 1;
  return loftan::WriteIcon(size, scale, border, argv[2]) ? 0 : 1;
}
