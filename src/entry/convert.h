// Text-to-number conversions of the two prompts, and the 6-byte real in which the angle is kept.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace loftan {

class Extended;  // base/extended.h

// The 6-byte real: exponent byte (bias 129, 0 means zero), 39 fraction bits below an implicit
// leading 1, sign bit. Bytes in memory order: [0] exponent, [1..4] low fraction bits, [5] sign
// bit (bit 7) and the top 7 fraction bits.
struct Real48 {
  std::array<std::uint8_t, 6> bytes{};
};

// Rounds to 40 significant bits (ties away from zero); magnitudes below 2^-128 become 0.
// Returns false, leaving *out unchanged, when the rounded magnitude is 2^127 or more (or the
// value is not finite).
bool StoreReal48(const Extended& value, Real48* out);
Extended LoadReal48(const Real48& value);

// Both set *cd to 0 on success, else to the 1-based position where conversion stopped, and
// then give 0. The text is a short string: one longer than 255 characters is refused at 256.
std::int32_t TextToLong(std::string_view text, std::int16_t* cd);
Extended TextToReal(std::string_view text, std::int16_t* cd);

}  // namespace loftan
