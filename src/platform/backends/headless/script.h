// The headless runner's input: typed text with escapes and the key script, turned into a
// timeline of key bytes and Ctrl-Breaks on the virtual clock, plus the screenshots it asks for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loftan::headless {

// One thing that reaches the console module at a virtual time: a key byte or a Ctrl-Break.
struct Arrival {
  std::uint64_t time_ms = 0;
  bool is_break = false;
  std::uint8_t code = 0;  // the key byte, when not a break
  friend bool operator==(const Arrival&, const Arrival&) = default;
};

// A picture to write once the program has read keys_before keys and asks for the next. A path
// ending in .gif (any case) is an animated GIF of the run since the previous snap instead.
struct Snap {
  std::size_t keys_before = 0;
  std::string path;
  bool animated = false;
  friend bool operator==(const Snap&, const Snap&) = default;
};

struct Script {
  std::vector<Arrival> arrivals;  // in time order
  std::vector<Snap> snaps;        // in script order
  std::size_t key_count = 0;      // key bytes among the arrivals
  std::uint64_t end_ms = 0;       // the last arrival point (a trailing wait moves it)
};

// The most virtual time a script may wait, all its waits together: a day. The program plays a
// wait out blink by blink, so a mistyped wait must not run for hours or fill a disk with trace.
inline constexpr std::uint64_t kMaxScriptMs = 24 * 60 * 60 * 1000;
// The largest key script the runner reads; far beyond any session a person would script.
inline constexpr std::size_t kMaxScriptBytes = std::size_t{64} << 20;

// Decodes \r \e \t \n \\ \xNN; on a bad escape returns nothing and says why in *error.
std::optional<std::string> DecodeEscapes(std::string_view text, std::string* error);

// The bytes of a named key (Enter, Esc, ..., F12; case ignored): one byte, or 0 and the scan
// code for an extended key. Empty for an unknown name.
std::string KeyBytes(std::string_view name);

// Keys typed ahead: they arrive at the current arrival point (time 0 before any wait).
void AppendTyped(std::string_view bytes, Script* script);

struct ScriptError {
  int line = 0;  // 1-based
  std::string message;
};

// Appends a key script (one command a line) to *script, after what it holds already. On the
// first bad line returns false with its number and the reason.
bool ParseScript(std::string_view text, Script* script, ScriptError* error);

}  // namespace loftan::headless
