// The runner's one way to write bytes as text, in the trace and in messages that quote a user's
// text: printable ASCII as it is, every other byte as \xNN.
#pragma once

#include <string>
#include <string_view>

namespace loftan::headless {

// Appends text escaped; with escape_quote_and_backslash, " and \ get a backslash too (the
// trace's quoted strings), so the text can be read back exactly.
inline void AppendEscaped(std::string_view text, bool escape_quote_and_backslash,
                          std::string* out) {
  constexpr unsigned char kFirstPlain = 32;  // bytes from here ...
  constexpr unsigned char kLastPlain = 126;  // ... to here are written as they are
  constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (escape_quote_and_backslash && (c == '"' || c == '\\')) {
      *out += '\\';
      *out += c;
    } else if (byte >= kFirstPlain && byte <= kLastPlain) {
      *out += c;
    } else {
      *out += "\\x";
      *out += kHex[byte >> 4];
      *out += kHex[byte & 0x0F];
    }
  }
}

}  // namespace loftan::headless
