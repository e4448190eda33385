// Pictures as PNG files: indexed pixels as a 16-colour palette image of 4 bits a pixel, encoded
// in memory by libpng (png_posix.cpp) or the Windows Imaging Component (png_windows.cpp); the
// caller writes the bytes (the runner through its outputs, the icon program itself).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/graph.h"

namespace loftan::encoders {

// Encodes a width x height picture of palette indices (an enlarged screen, see scale.h); false
// with the reason in *error.
bool EncodeIndexedPng(const std::uint8_t* pixels, int width, int height,
                      std::vector<std::uint8_t>* png, std::string* error);

// The screen as it is, kWidth x kHeight.
inline bool EncodeScreenPng(const std::uint8_t* pixels, std::vector<std::uint8_t>* png,
                            std::string* error) {
  return EncodeIndexedPng(pixels, graph::kWidth, graph::kHeight, png, error);
}

}  // namespace loftan::encoders
