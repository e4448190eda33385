// PNG output through libpng's simplified API, which reports errors by return value instead of
// longjmp, so no C++ object is skipped over on a failure.
#include <png.h>

#include <cstring>
#include <memory>

#include "platform/encoders/png.h"
#include "platform/kernel/palette.h"

namespace loftan::encoders {
namespace {

// Blocks of a fixed length: GCC's -O2 vectorizes a loop only when it needs no scalar remainder,
// so a loop over a count known only at run time would go byte by byte (a tenth of the encoding's
// time); only the last few pixels go one by one.
constexpr std::size_t kBlock = 64;

// Whether every pixel is a palette index already, as the screen's always are.
bool AllInPalette(const std::uint8_t* pixels, std::size_t count) {
  std::uint8_t seen = 0;
  std::size_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    for (std::size_t j = 0; j < kBlock; ++j) seen |= pixels[i + j];
  }
  for (; i < count; ++i) seen |= pixels[i];
  return (seen & ~palette::kIndexMask) == 0;
}

void MaskIndices(const std::uint8_t* pixels, std::size_t count, std::uint8_t* indices) {
  std::size_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    for (std::size_t j = 0; j < kBlock; ++j) indices[i + j] = pixels[i + j] & palette::kIndexMask;
  }
  for (; i < count; ++i) indices[i] = pixels[i] & palette::kIndexMask;
}

}  // namespace

bool EncodeIndexedPng(const std::uint8_t* pixels, int width, int height,
                      std::vector<std::uint8_t>* png, std::string* error) {
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // Masked into a copy only when some pixel lies outside the palette (written whole by
  // MaskIndices, so not cleared first).
  std::unique_ptr<std::uint8_t[]> masked;
  if (!AllInPalette(pixels, count)) {
    masked = std::make_unique_for_overwrite<std::uint8_t[]>(count);
    MaskIndices(pixels, count, masked.get());
  }
  const std::uint8_t* indices = masked ? masked.get() : pixels;

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  // With 16 colour-map entries libpng writes 4 bits a pixel.
  image.colormap_entries = palette::kColours;
  // Screens are large flat areas: fast filtering still compresses them to a few kilobytes,
  // at a fraction of the time a test run would otherwise spend per picture.
  image.flags = PNG_IMAGE_FLAG_FAST;
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  png->resize(size);
  if (png_image_write_to_memory(&image, png->data(), &size, /*convert_to_8bit=*/0, indices,
                                /*row_stride=*/0, palette::kRgbBytes.data()) == 0) {
    *error = image.message;
    png_image_free(&image);
    png->clear();
    return false;
  }
  png->resize(size);
  return true;
}

}  // namespace loftan::encoders
