// The program's own small unit over the console module: a tone that blocks for its length,
// and upper-casing that maps only the ASCII small letters, whatever the locale.
#include "util/mycrt.h"

#include "platform/console/crt.h"

namespace loftan {
namespace {

constexpr unsigned char kSmallA = 'a';          // 97
constexpr unsigned char kSmallZ = 'z';          // 122
constexpr unsigned char kCaseStep = 'a' - 'A';  // 32

}  // namespace

void Sviraj(std::uint16_t hz, std::uint16_t ms) {
  Sound(hz);
  Delay(ms);
  NoSound();
}

char UpCase(char c) {
  // Compared as an unsigned byte so that the code page 437 letters above 127 stay untouched.
  const auto byte = static_cast<unsigned char>(c);
  if (byte < kSmallA || byte > kSmallZ) return c;
  return static_cast<char>(byte - kCaseStep);
}

ShortString UpStr(ShortString text) {
  for (int i = 0; i < text.size(); ++i) text[i] = UpCase(text[i]);
  return text;
}

}  // namespace loftan
