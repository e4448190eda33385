// Screen pictures as PNG files: the indexed framebuffer as a 16-colour palette image of 4 bits a
// pixel, encoded in memory by libpng (png_posix.cpp) or the Windows Imaging Component
// (png_windows.cpp); the runner's outputs (output.h) write the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/graph.h"

namespace loftan::headless {

// Encodes a width x height picture of palette indices (an enlarged screen, see scale.h); false
// with the reason in *error.
bool EncodeIndexedPng(const std::uint8_t* pixels, int width, int height,
                      std::vector<std::uint8_t>* png, std::string* error);

// The screen as it is, kWidth x kHeight.
inline bool EncodeScreenPng(const std::uint8_t* pixels, std::vector<std::uint8_t>* png,
                            std::string* error) {
  return EncodeIndexedPng(pixels, graph::kWidth, graph::kHeight, png, error);
}

}  // namespace loftan::headless
