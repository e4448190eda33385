// The runner's one way to write bytes as text: in the trace, printable ASCII as it is and every
// other byte as \xNN; in one-line messages, only control bytes escaped (a name's UTF-8 stays).
#pragma once

#include <string>
#include <string_view>

namespace loftan::headless {

inline void AppendHexByte(unsigned char byte, std::string* out) {
  constexpr char kHex[] = "0123456789ABCDEF";
  *out += "\\x";
  *out += kHex[byte >> 4];
  *out += kHex[byte & 0x0F];
}

// Appends text escaped; with escape_quote_and_backslash, " and \ get a backslash too (the
// trace's quoted strings), so the text can be read back exactly.
inline void AppendEscaped(std::string_view text, bool escape_quote_and_backslash,
                          std::string* out) {
  constexpr unsigned char kFirstPlain = 32;  // bytes from here ...
  constexpr unsigned char kLastPlain = 126;  // ... to here are written as they are
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (escape_quote_and_backslash && (c == '"' || c == '\\')) {
      *out += '\\';
      *out += c;
    } else if (byte >= kFirstPlain && byte <= kLastPlain) {
      *out += c;
    } else {
      AppendHexByte(byte, out);
    }
  }
}

// text for a message that must stay one plain line: newlines, tabs and other control bytes as
// \n, \r, \t and \xNN.
inline std::string EscapeControls(std::string_view text) {
  constexpr unsigned char kFirstPlain = 32;
  constexpr unsigned char kDelete = 127;
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= kFirstPlain && byte != kDelete) {
      escaped += c;
    } else if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\r') {
      escaped += "\\r";
    } else if (c == '\t') {
      escaped += "\\t";
    } else {
      AppendHexByte(byte, &escaped);
    }
  }
  return escaped;
}

}  // namespace loftan::headless
