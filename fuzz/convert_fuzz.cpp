// Fuzz target for the two prompt conversions and the angle store: any typed text must convert
// without a fault, give 0 whenever it fails, and report a position within the text or just past.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/extended.h"
#include "entry/convert.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

void CheckPosition(std::int16_t cd, std::size_t size) {
  Require(cd >= 0 && static_cast<std::size_t>(cd) <= size + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  std::int16_t cd = -1;
  const std::int32_t whole = loftan::TextToLong(text, &cd);
  CheckPosition(cd, size);
  if (cd != 0) Require(whole == 0);

  cd = -1;
  const loftan::Extended real = loftan::TextToReal(text, &cd);
  CheckPosition(cd, size);
  if (cd != 0) {
    Require(real == 0);
  } else {
    Require(real.IsFinite());
  }

  loftan::Real48 stored;
  if (loftan::StoreReal48(real, &stored)) {
    // A stored angle loads back to a value that stores to the same bytes.
    const loftan::Extended loaded = loftan::LoadReal48(stored);
    loftan::Real48 again;
    Require(loftan::StoreReal48(loaded, &again));
    Require(again.bytes == stored.bytes);
    const loftan::Extended magnitude = loftan::Abs(real);
    Require(loftan::Abs(loaded - real) <= magnitude * loftan::Ldexp(1, -40) ||
            magnitude < loftan::Ldexp(1, -127));
  }
  return 0;
}
