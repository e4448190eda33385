// PNG output through libpng's simplified API, which reports errors by return value instead of
// longjmp, so no C++ object is skipped over on a failure.
#include "platform/encoders/png.h"

#include <png.h>

#include <cstring>

#include "platform/kernel/palette.h"

namespace loftan::encoders {

bool EncodeIndexedPng(const std::uint8_t* pixels, int width, int height,
                      std::vector<std::uint8_t>* png, std::string* error) {
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<std::uint8_t> indices(pixels, pixels + count);
  for (std::uint8_t& index : indices) index &= palette::kIndexMask;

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
  if (png_image_write_to_memory(&image, png->data(), &size, /*convert_to_8bit=*/0, indices.data(),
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
