// Key script parsing: escapes, key names, waits, breaks and snaps, one command a line. Errors
// name the offending text so a user can fix a script without reading this file.
#include "platform/backends/headless/script.h"

#include <array>
#include <cctype>
#include <charconv>

#include "platform/backends/headless/escape.h"
#include "platform/backends/headless/say.h"
#include "platform/common/keys.h"

namespace loftan::headless {
namespace {

// Turns the text of a key script into a timeline of key bytes, breaks and snaps. ParseScript reads
// it line by line: typed text goes through DecodeEscapes and named keys through KeyBytes, and both
// end in AppendTyped. The caller's Script carries the state from line to line: end_ms is the time
// given to the next arrival, and key_count is the position given to the next snap. The order of
// the commands therefore decides the result, and a wait affects only the lines after it.
constexpr char kEnterCode = 13;
constexpr char kEscapeCode = 27;
constexpr char kTabCode = 9;
constexpr char kNewlineCode = 10;
// The key names of the script, onto the shared key table, which gives their codes as a key
// pressed alone (the scan codes of the extended keys included).
struct NamedKey {
  std::string_view name;
  keys::Key key;
};
// The size is written out, so a new name needs a higher count. A count larger than the list would
// leave rows with an empty name, which KeyBytes would match for an empty argument. The unknown-key
// message in ParseScript repeats these names by hand.
constexpr std::array<NamedKey, 26> kNamedKeys = {{
    {"Enter", keys::Key::kEnter},
    {"Esc", keys::Key::kEscape},
    {"Backspace", keys::Key::kBackspace},
    {"Tab", keys::Key::kTab},
    {"Up", keys::Key::kUp},
    {"Down", keys::Key::kDown},
    {"Left", keys::Key::kLeft},
    {"Right", keys::Key::kRight},
    {"Home", keys::Key::kHome},
    {"End", keys::Key::kEnd},
    {"PgUp", keys::Key::kPageUp},
    {"PgDn", keys::Key::kPageDown},
    {"Ins", keys::Key::kInsert},
    {"Del", keys::Key::kDelete},
    {"F1", keys::Key::kF1},
    {"F2", keys::Key::kF2},
    {"F3", keys::Key::kF3},
    {"F4", keys::Key::kF4},
    {"F5", keys::Key::kF5},
    {"F6", keys::Key::kF6},
    {"F7", keys::Key::kF7},
    {"F8", keys::Key::kF8},
    {"F9", keys::Key::kF9},
    {"F10", keys::Key::kF10},
    {"F11", keys::Key::kF11},
    {"F12", keys::Key::kF12},
}};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // std::tolower is undefined for negative values other than EOF, and a plain char above 127 may
    // be negative.
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    if (std::tolower(ca) != std::tolower(cb)) return false;
  }
  return true;
}

// Gives 0 to 15, or -1 for anything else, which DecodeEscapes also uses for a digit past the end
// of the text.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Shows a piece of the user's text in a message, with unprintable bytes spelled out.
std::string Shown(std::string_view text) {
  std::string out = "'";
  AppendEscaped(text, /*escape_quote_and_backslash=*/false, &out);
  out += "'";
  return out;
}

// The length test comes first because the subtraction would wrap round on a path shorter than four
// characters. "run.GIF" counts, and so does a bare ".gif".
bool NamesAGif(std::string_view path) {
  constexpr std::string_view kGifEnding = ".gif";
  return path.size() >= kGifEnding.size() &&
         SameIgnoringCase(path.substr(path.size() - kGifEnding.size()), kGifEnding);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Reads a decimal count of milliseconds: digits only, at most kMaxScriptMs.
std::optional<std::uint64_t> ParseMilliseconds(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too big for 64 bits comes back as an error status instead of wrapping, so it is
  // refused like any other. 86400000 passes and 86400001 does not.
  if (status != std::errc() || end != text.data() + text.size() || value > kMaxScriptMs) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

// Each escape shrinks to one byte, so the result never outgrows the reserved size. *error is
// written only on failure.
std::optional<std::string> DecodeEscapes(std::string_view text, std::string* error) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes += text[i];
      continue;
    }
    // Must come before the read of the next character, which would lie past the end.
    if (i + 1 == text.size()) {
      *error = Say("headless.loneBackslash",
                   "a text ends with a lone '\\' (write \\\\ for a backslash)");
      return std::nullopt;
    }
    const char kind = text[++i];
    switch (kind) {
      case 'r': bytes += kEnterCode; break;
      case 'e': bytes += kEscapeCode; break;
      case 't': bytes += kTabCode; break;
      case 'n': bytes += kNewlineCode; break;
      case '\\': bytes += '\\'; break;
      case 'x': {
        // Here i stands on the x. For \x1B the digits are 1 and 11, which give 1 * 16 + 11 = 27,
        // the same byte as \e.
        const int high = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        // The message starts at the backslash, one before i; substr stops at the end of the text,
        // so a cut-off \x1 is shown as it is.
        if (high < 0 || low < 0) {
          *error = Say("headless.badHexEscape",
                       // xgettext:python-brace-format
                       "bad escape {escape}: \\x needs two hex digits, as in \\x1B",
                       {{"escape", Shown(text.substr(i - 1, 4))}});
          return std::nullopt;
        }
        bytes += static_cast<char>(high * 16 + low);
        // Leaves i on the second digit; the loop's own step then moves past it.
        i += 2;
        break;
      }
      default:
        *error =
            // xgettext:python-brace-format
            Say("headless.badEscape", "bad escape {escape} (known: \\r \\e \\t \\n \\\\ \\xNN)",
                {{"escape", Shown(text.substr(i - 1, 2))}});
        return std::nullopt;
    }
  }
  return bytes;
}

std::string KeyBytes(std::string_view name) {
  for (const NamedKey& key : kNamedKeys) {
    if (!SameIgnoringCase(name, key.name)) continue;
    const keys::KeyResult result = keys::KeyDown(key.key, keys::Modifiers{});
    // Built with an explicit count because an extended key starts with a 0 byte, which would end a
    // C string at once.
    return std::string(reinterpret_cast<const char*>(result.bytes), result.count);
  }
  return {};
}

// All the bytes share one arrival time: after "wait 500", "type abc" adds three arrivals at 500
// and raises key_count by 3. An extended key counts as two.
void AppendTyped(std::string_view bytes, Script* script) {
  for (char c : bytes) {
    script->arrivals.push_back(
        {.time_ms = script->end_ms, .is_break = false, .code = static_cast<std::uint8_t>(c)});
  }
  script->key_count += bytes.size();
}

// Nothing is rolled back on failure: commands from the lines before the bad one are already in
// *script.
bool ParseScript(std::string_view text, Script* script, ScriptError* error) {
  int line_number = 0;
  while (!text.empty()) {
    // Blank and comment lines count too, so the number matches what an editor shows.
    ++line_number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a line end takes all the remaining text, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // A script saved with CR LF line ends must not type an Enter at every line end.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    const std::string_view body = TrimLeft(line);
    // A # opens a comment only at the start of a line; later it belongs to the argument, so "type
    // a # b" types it.
    if (body.empty() || body.front() == '#') continue;

    const std::size_t blank = body.find_first_of(" \t");
    const std::string_view command = body.substr(0, blank);
    // The argument starts after exactly one blank, so a typed text keeps its own blanks.
    const std::string_view argument =
        blank == std::string_view::npos ? std::string_view() : body.substr(blank + 1);
    // Tells a bare "type", which is an error, from "type" and one blank, which types nothing and
    // is accepted.
    const bool has_argument = blank != std::string_view::npos;
    auto fail = [&](std::string message) {
      error->line = line_number;
      error->message = std::move(message);
      return false;
    };

    // Command names must match exactly, unlike key names, whose case is ignored.
    if (command == "type") {
      if (!has_argument)
        return fail(Say("headless.typeNeedsText", "'type' needs a text, as in: type 10\\r"));
      std::string why;
      const std::optional<std::string> bytes = DecodeEscapes(argument, &why);
      if (!bytes) return fail(why);
      AppendTyped(*bytes, script);
    } else if (command == "key") {
      const std::string_view name = TrimRight(TrimLeft(argument));
      if (name.empty())
        return fail(Say("headless.keyNeedsName", "'key' needs a key name, as in: key Enter"));
      const std::string bytes = KeyBytes(name);
      if (bytes.empty()) {
        return fail(Say("headless.unknownKey",
                        // xgettext:python-brace-format
                        "unknown key name {name} (known: Enter Esc Backspace Tab Up Down Left "
                        "Right Home End PgUp PgDn Ins Del F1..F12)",
                        {{"name", Shown(name)}}));
      }
      AppendTyped(bytes, script);
    } else if (command == "wait") {
      const std::string_view value = TrimRight(TrimLeft(argument));
      const std::optional<std::uint64_t> ms = ParseMilliseconds(value);
      if (!ms) {
        return fail(Say("headless.badWait",
                        // xgettext:python-brace-format
                        "bad wait value {value} (whole milliseconds, 0 to {most})",
                        {{"value", Shown(value)}, {"most", std::to_string(kMaxScriptMs)}}));
      }
      // Compares with what is left of the limit, so no sum can overflow. With end_ms at 86000000,
      // a wait of 400000 just fits and 400001 is refused.
      if (*ms > kMaxScriptMs - script->end_ms) {
        return fail(Say("headless.waitsTooLong",
                        // xgettext:python-brace-format
                        "the waits come to more than {most} ms (24 hours), the most a script "
                        "may wait in all",
                        {{"most", std::to_string(kMaxScriptMs)}}));
      }
      script->end_ms += *ms;
    } else if (command == "break") {
      if (!TrimLeft(argument).empty())
        return fail(Say("headless.breakTakesNothing", "'break' takes nothing after it"));
      // A break leaves key_count alone, so it does not shift the snaps that follow.
      script->arrivals.push_back({.time_ms = script->end_ms, .is_break = true});
    } else if (command == "snap") {
      const std::string_view path = TrimRight(TrimLeft(argument));
      if (path.empty())
        return fail(
            Say("headless.snapNeedsFile", "'snap' needs a file name, as in: snap prompt.png"));
      // Tied to keys, not time: after "type ab" the snap is due once two keys are read. Blanks
      // inside the path are kept.
      script->snaps.push_back({.keys_before = script->key_count,
                               .path = std::string(path),
                               .animated = NamesAGif(path)});
    } else {
      return fail(Say("headless.unknownCommand",
                      // xgettext:python-brace-format
                      "unknown command {command} (known: type key wait break snap)",
                      {{"command", Shown(command)}}));
    }
  }
  return true;
}

}  // namespace loftan::headless
