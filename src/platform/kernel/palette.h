// The default 16-colour palette, the one table every picture is shown or written with: the
// kernel's colours, each window's and the page's pixels, and the PNG and GIF encoders' palettes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace loftan::palette {

inline constexpr int kColours = 16;
// The adapter has 16 colours: only the low four bits of a colour or a pixel select one.
inline constexpr std::uint8_t kIndexMask = 0x0F;

// As 0xRRGGBB.
inline constexpr std::array<std::uint32_t, kColours> kRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The colour a palette index or pixel byte shows (its low four bits).
constexpr std::uint32_t Rgb(int index) {
  return kRgb[static_cast<std::size_t>(index & kIndexMask)];
}
constexpr std::uint8_t Red(std::uint32_t rgb) { return static_cast<std::uint8_t>(rgb >> 16); }
constexpr std::uint8_t Green(std::uint32_t rgb) { return static_cast<std::uint8_t>(rgb >> 8); }
constexpr std::uint8_t Blue(std::uint32_t rgb) { return static_cast<std::uint8_t>(rgb); }

// The colours as red, green, blue bytes, a triple an index: the colour map libpng takes.
inline constexpr std::array<std::uint8_t, kColours * 3> kRgbBytes = [] {
  std::array<std::uint8_t, kColours * 3> bytes{};
  for (std::size_t i = 0; i < kRgb.size(); ++i) {
    bytes[i * 3] = Red(kRgb[i]);
    bytes[i * 3 + 1] = Green(kRgb[i]);
    bytes[i * 3 + 2] = Blue(kRgb[i]);
  }
  return bytes;
}();

}  // namespace loftan::palette
