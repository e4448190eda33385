// Extended values as exact hexadecimal text for test messages.
#include "extended_text.h"

#include <cinttypes>
#include <cstdio>

namespace loftan {

std::string HexText(const Extended& value) {
  const char* sign = value.SignBit() ? "-" : "";
  if (value.IsNan()) return "nan";
  if (!value.IsFinite()) return std::string(sign) + "inf";
  ExtendedParts parts;
  if (!Decompose(value, &parts)) return std::string(sign) + "0";
  // The significand's top bit is the units digit; the other 63 bits make 16 hex digits when
  // shifted left by one.
  char text[64];
  std::snprintf(text, sizeof text, "%s0x1.%016" PRIx64 "p%+d", sign, parts.significand << 1,
                static_cast<int>(parts.exponent));
  return text;
}

void PrintTo(const Extended& value, std::ostream* out) { *out << HexText(value); }

}  // namespace loftan
