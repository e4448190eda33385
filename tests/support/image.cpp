// PNG reading and writing for tests in palette indices, and the exact golden comparison:
// decoded pixels, never PNG bytes, zero tolerance.
#include "image.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include "base/pixel_index.h"
#include "platform/kernel/graph.h"
#include "png_codec.h"

namespace loftan::test {
namespace {

// Turns pictures into palette indices and back, and judges a rendered picture against a reference
// file. ReadPng maps each decoded colour to its place in the 16-colour palette and WritePng goes
// the other way, both leaving the file format to png_codec.h. MatchesGolden only builds a path for
// MatchesReference, which checks the sizes before it walks the pixels and builds the diff picture
// in the same pass. A failed comparison leaves its candidate files in the output folder; a later
// success under the same name removes them.
constexpr int kPaletteSize = 16;
constexpr int kChannels = 3;
constexpr std::uint32_t kDiffColour = 0xFF0000;  // a differing pixel in the diff picture
constexpr int kDimDivisor = 3;                   // the rest of the diff picture, darkened

std::string GoldenDir() { return LOFTAN_GOLDEN_DIR; }
std::string OutputDir() { return LOFTAN_OUTPUT_DIR; }

// The first byte lands highest, so bytes 12 34 56 (hex) become 0x123456. PutRgb is the exact
// inverse.
std::uint32_t Rgb(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 16 | std::uint32_t{bytes[1]} << 8 | bytes[2];
}

void PutRgb(std::uint32_t rgb, std::uint8_t* bytes) {
  bytes[0] = static_cast<std::uint8_t>(rgb >> 16);
  bytes[1] = static_cast<std::uint8_t>(rgb >> 8);
  bytes[2] = static_cast<std::uint8_t>(rgb);
}

// The remainder keeps the lookup inside the palette for any byte: 17 gives the colour of 1.
std::uint32_t PaletteColour(std::uint8_t index) { return graph::PaletteRgb(index % kPaletteSize); }

bool WriteRgb(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb,
              std::string* error) {
  // Negative sizes are refused first, since the cast to size_t would turn them into huge ones. A
  // 640x480 picture needs 921600 bytes.
  if (width < 0 || height < 0 ||
      rgb.size() !=
          static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kChannels) {
    *error = "cannot write " + path + ": the pixels do not fill " + std::to_string(width) + "x" +
             std::to_string(height);
    return false;
  }
  return WritePngRgb(path, width, height, rgb, error);
}

// The right and bottom edges are outside: x = 8, w = 8 covers columns 8 to 15, and a zero w or h
// covers nothing.
bool Inside(const Rect& rect, int x, int y) {
  return x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h;
}

// Writes NAME-ACTUAL.png (and NAME-DIFF.png when given) into the output folder; returns a
// sentence for the failure message.
std::string WriteCandidates(const std::string& name, const Picture& actual,
                            const std::vector<std::uint8_t>* diff_rgb) {
  const std::string actual_path = OutputDir() + "/" + name + "-ACTUAL.png";
  // Creates the folder of the file itself, as name may hold subfolders. The error code is dropped
  // because the write that follows reports its own failure in the note.
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(actual_path).parent_path(), ignored);
  std::string error;
  std::ostringstream note;
  if (WritePng(actual_path, actual, &error)) {
    note << " Actual picture: " << actual_path << ".";
  } else {
    note << " " << error << ".";
  }
  // The diff has no size of its own: it must hold three bytes for each pixel of actual, or
  // WriteRgb refuses it. A failed write only changes the note, so the comparison's own message
  // still gets out.
  if (diff_rgb != nullptr) {
    const std::string diff_path = OutputDir() + "/" + name + "-DIFF.png";
    if (WriteRgb(diff_path, actual.width, actual.height, *diff_rgb, &error)) {
      note << " Differences in red: " << diff_path << ".";
    } else {
      note << " " << error << ".";
    }
  }
  return note.str();
}

}  // namespace

bool ReadPng(const std::string& path, Picture* out, std::string* error) {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  if (!ReadPngRgb(path, &width, &height, &rgb, error)) return false;

  std::array<std::uint32_t, kPaletteSize> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i)
    palette[i] = PaletteColour(static_cast<std::uint8_t>(i));
  // Filled locally and moved out at the end, so *out is untouched when a colour is rejected.
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.index.resize(PixelCount(picture.width, picture.height));
  for (std::size_t i = 0; i < picture.index.size(); ++i) {
    const std::uint32_t colour = Rgb(&rgb[i * kChannels]);
    // The lowest matching index wins. If two palette entries had the same colour, the higher one
    // would come back as the lower.
    const auto found = std::find(palette.begin(), palette.end(), colour);
    if (found == palette.end()) {
      std::ostringstream message;
      // setw holds for the colour alone, padding AB to 0000AB, while hex stays on until std::dec,
      // so the coordinates print in decimal. With a width of 640, i = 650 is reported as (10, 1).
      message << path << ": colour " << std::hex << std::uppercase << std::setw(6)
              << std::setfill('0') << colour << std::dec << " at ("
              << i % static_cast<std::size_t>(picture.width) << ", "
              << i / static_cast<std::size_t>(picture.width) << ") is not in the 16-colour palette";
      *error = message.str();
      return false;
    }
    picture.index[i] = static_cast<std::uint8_t>(found - palette.begin());
  }
  *out = std::move(picture);
  return true;
}

bool WritePng(const std::string& path, const Picture& picture, std::string* error) {
  std::vector<std::uint8_t> colormap(kPaletteSize * kChannels);
  for (int i = 0; i < kPaletteSize; ++i) {
    PutRgb(PaletteColour(static_cast<std::uint8_t>(i)),
           &colormap[static_cast<std::size_t>(i) * kChannels]);
  }
  // The codec finds pixels by width and height alone, so a short index vector has to be stopped
  // here.
  if (picture.width < 0 || picture.height < 0 ||
      picture.index.size() !=
          static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
    *error = "cannot write " + path + ": the pixels do not fill " + std::to_string(picture.width) +
             "x" + std::to_string(picture.height);
    return false;
  }
  // The reduction works on a copy, leaving the caller's picture as it was. Index 17 is written as
  // 1.
  std::vector<std::uint8_t> indices(picture.index);
  for (std::uint8_t& index : indices) index %= kPaletteSize;
  return WritePngIndexed16(path, picture.width, picture.height, indices, colormap, error);
}

Picture CurrentFrame() {
  Picture picture;
  picture.width = graph::kWidth;
  picture.height = graph::kHeight;
  // The pixels are copied, so drawing after this call does not change the returned picture.
  const std::uint8_t* pixels = graph::Pixels();
  picture.index.assign(pixels, pixels + std::size_t{graph::kWidth} * graph::kHeight);
  return picture;
}

::testing::AssertionResult MatchesGolden(const Picture& actual, const std::string& name,
                                         const std::vector<Rect>& ignore) {
  return MatchesReference(actual, GoldenDir() + "/" + name + ".png", name, ignore);
}

::testing::AssertionResult MatchesReference(const Picture& actual, const std::string& golden_path,
                                            const std::string& name,
                                            const std::vector<Rect>& ignore) {
  // Nothing below may read past a picture whose size and pixels disagree.
  if (actual.index.size() != PixelCount(actual.width, actual.height)) {
    // This exit writes no candidate, as such a picture cannot be encoded.
    return ::testing::AssertionFailure()
           << name << ": a picture of " << actual.width << "x" << actual.height << " holds "
           << actual.index.size() << " pixels";
  }
  if (!std::filesystem::exists(golden_path)) {
    // A wrong reference passes forever: a person looks at the candidate before committing it.
    return ::testing::AssertionFailure()
           << "no golden picture " << golden_path << "." << WriteCandidates(name, actual, nullptr)
           << " Look at it; if it is right, copy it to " << golden_path << ".";
  }
  Picture golden;
  std::string error;
  // A reference that exists but cannot be decoded, or has a colour outside the palette, fails with
  // ReadPng's reason. The candidate is still written.
  if (!ReadPng(golden_path, &golden, &error)) {
    return ::testing::AssertionFailure() << error << "." << WriteCandidates(name, actual, nullptr);
  }
  // The loop below uses one index for both pictures, which holds only when their sizes agree.
  if (golden.width != actual.width || golden.height != actual.height) {
    return ::testing::AssertionFailure()
           << name << ": size " << actual.width << "x" << actual.height << ", golden "
           << golden.width << "x" << golden.height << "." << WriteCandidates(name, actual, nullptr);
  }

  // Starts zeroed, and each pixel is then set in one of the two branches below.
  std::vector<std::uint8_t> diff(actual.index.size() * kChannels);
  std::size_t differing = 0;
  int first_x = -1;
  int first_y = -1;
  for (int y = 0; y < actual.height; ++y) {
    for (int x = 0; x < actual.width; ++x) {
      const std::size_t i = PixelIndex(x, y, actual.width);
      bool ignored = false;
      for (const Rect& rect : ignore) ignored = ignored || Inside(rect, x, y);
      // Raw indices are compared, without the remainder PaletteColour takes. The golden side holds
      // 0 to 15, so an actual index of 16 or more counts as a difference.
      if (!ignored && actual.index[i] != golden.index[i]) {
        // Rows are walked from the top and each from the left, so the first difference is the
        // topmost one, leftmost in its row.
        if (differing++ == 0) {
          first_x = x;
          first_y = y;
        }
        PutRgb(kDiffColour, &diff[i * kChannels]);
      } else {
        // Matching and ignored pixels keep a third of each channel: 0xFFFFFF becomes 0x555555. No
        // channel exceeds 85, so full red can only mean a difference.
        const std::uint32_t rgb = PaletteColour(actual.index[i]);
        PutRgb(((rgb >> 16 & 0xFF) / kDimDivisor) << 16 | ((rgb >> 8 & 0xFF) / kDimDivisor) << 8 |
                   (rgb & 0xFF) / kDimDivisor,
               &diff[i * kChannels]);
      }
    }
  }
  if (differing == 0) {
    // Leftovers of an earlier failure would mislead whoever looks next.
    std::error_code ignored;
    // Removing a file that does not exist is not an error, so a first successful run passes here
    // too.
    std::filesystem::remove(OutputDir() + "/" + name + "-ACTUAL.png", ignored);
    std::filesystem::remove(OutputDir() + "/" + name + "-DIFF.png", ignored);
    return ::testing::AssertionSuccess();
  }
  // At least one pixel differed, so first_x and first_y are no longer -1. The int{} casts below
  // print the indices as numbers; a uint8_t would go out as a character.
  const std::size_t first = PixelIndex(first_x, first_y, actual.width);
  return ::testing::AssertionFailure()
         << name << ": " << differing << " pixels differ from " << golden_path << "; the first at ("
         << first_x << ", " << first_y << "): " << int{actual.index[first]} << " instead of "
         << int{golden.index[first]} << "." << WriteCandidates(name, actual, &diff);
}

}  // namespace loftan::test
