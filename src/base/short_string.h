// Short string: at most 255 8-bit characters with an explicit length, stored inline (no
// heap). Appending past 255 characters drops the excess, as every text of the program expects.
#pragma once

#include <cstdint>
#include <string_view>

namespace loftan {

class ShortString {
 public:
  static constexpr int kCapacity = 255;

  constexpr ShortString() = default;
  constexpr ShortString(std::string_view text) { Append(text); }  // NOLINT: implicit on purpose
  constexpr ShortString(const char* text) : ShortString(std::string_view(text)) {}  // NOLINT

  constexpr int size() const { return len_; }
  constexpr bool empty() const { return len_ == 0; }
  // 0-based byte access; callers stay within size().
  constexpr char operator[](int i) const { return data_[i]; }
  constexpr char& operator[](int i) { return data_[i]; }

  constexpr void Clear() { len_ = 0; }
  constexpr void Append(char c) {
    if (len_ < kCapacity) data_[len_++] = c;
  }
  constexpr void Append(std::string_view text) {
    for (char c : text) Append(c);
  }

  constexpr std::string_view view() const { return {data_, len_}; }
  constexpr operator std::string_view() const { return view(); }  // NOLINT: implicit on purpose

  friend constexpr bool operator==(const ShortString& a, const ShortString& b) {
    return a.view() == b.view();
  }
  friend constexpr bool operator==(const ShortString& a, std::string_view b) {
    return a.view() == b;
  }

 private:
  std::uint8_t len_ = 0;
  char data_[kCapacity] = {};
};

}  // namespace loftan
