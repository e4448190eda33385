// Screen pictures as PNG files: the indexed framebuffer as a 16-colour palette image of 4 bits a
// pixel, encoded in memory by libpng (png_posix.cpp) or the Windows Imaging Component
// (png_windows.cpp); the runner's outputs (output.h) write the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace loftan::headless {

// Encodes a kWidth x kHeight picture of palette indices; false with the reason in *error.
bool EncodeScreenPng(const std::uint8_t* pixels, std::vector<std::uint8_t>* png,
                     std::string* error);

}  // namespace loftan::headless
