// PNG files for tests as rows of 8-bit RGB or 16-colour indices: through libpng
// (png_codec_posix.cpp) or, on Windows, where Debian has no libpng for mingw, through the Windows
// Imaging Component (png_codec_windows.cpp). Either decodes any PNG the tests meet, indexed or RGB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace loftan::test {

// Decodes path into width x height pixels, three bytes each; false with a message naming path.
bool ReadPngRgb(const std::string& path, int* width, int* height, std::vector<std::uint8_t>* rgb,
                std::string* error);
// Writes width x height pixels of three bytes each; false with a message naming path.
bool WritePngRgb(const std::string& path, int width, int height,
                 const std::vector<std::uint8_t>& rgb, std::string* error);
// Writes width x height palette indices (0 to 15, a byte each) as a 16-colour indexed PNG of
// 4 bits a pixel, as loftan-headless writes; palette_rgb holds the 16 colours, three bytes each.
// False with a message naming path.
bool WritePngIndexed16(const std::string& path, int width, int height,
                       const std::vector<std::uint8_t>& indices,
                       const std::vector<std::uint8_t>& palette_rgb, std::string* error);

}  // namespace loftan::test
