// PNG files for tests through libpng's simplified API.
#include <png.h>

#include "png_codec.h"

namespace loftan::test {

// Reads in libpng's two stages: the first fills in the size from the header, the second decodes
// into a buffer the caller allocates. Width and height are set only on success, but rgb may
// already be resized when decoding fails.
bool ReadPngRgb(const std::string& path, int* width, int* height, std::vector<std::uint8_t>* rgb,
                std::string* error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    *error = "cannot read " + path + ": " + image.message;
    return false;
  }
  // The format must be set before PNG_IMAGE_SIZE, which computes the bytes from it: 2 x 2 pixels
  // in RGB need 12. libpng converts indexed files to this format as it decodes.
  image.format = PNG_FORMAT_RGB;
  rgb->assign(PNG_IMAGE_SIZE(image), 0);
  if (png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr) == 0) {
    *error = "cannot decode " + path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  return true;
}

bool WritePngRgb(const std::string& path, int width, int height,
                 const std::vector<std::uint8_t>& rgb, std::string* error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // A row stride of 0 means rows packed without padding, and the null colour map fits a format
  // that has none.
  if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
    *error = "cannot write " + path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

bool WritePngIndexed16(const std::string& path, int width, int height,
                       const std::vector<std::uint8_t>& indices,
                       const std::vector<std::uint8_t>& palette_rgb, std::string* error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  // Pixels are passed as one-byte indices, and the colour map entries are three bytes each in red,
  // green, blue order, which is how palette_rgb is laid out.
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 16;  // 16 entries: libpng writes 4 bits a pixel
  if (png_image_write_to_file(&image, path.c_str(), 0, indices.data(), 0, palette_rgb.data()) ==
      0) {
    *error = "cannot write " + path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace loftan::test
