// Formats trace events by hand into one growing buffer: a long flight writes thousands of
// lines, and appending digits is far cheaper than a stream or printf per line.
#include "platform/backends/headless/trace.h"

#include <charconv>

#include "platform/backends/headless/escape.h"

namespace loftan::headless {
namespace {

using backend::TraceKind;

// Integers of any width share this path, so the 64-bit times and the int fields are formatted
// alike, with a minus sign where needed.
template <typename Number>
void AppendNumber(Number value, std::string* out) {
  // A 64-bit integer takes at most 20 characters, sign included, so to_chars has room. It writes
  // no terminator; result.ptr marks the end.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out->append(digits, result.ptr);
}

// The blank goes before the number, so fields chain after the name without leaving one at the
// line's end: 3 then -4 gives " 3 -4".
void AppendField(int value, std::string* out) {
  *out += ' ';
  AppendNumber(value, out);
}

std::string_view EventName(TraceKind kind) {
  switch (kind) {
    case TraceKind::kGraph: return "graph";
    case TraceKind::kLine: return "line";
    case TraceKind::kRect: return "rect";
    case TraceKind::kBar: return "bar";
    case TraceKind::kCircle: return "circle";
    case TraceKind::kText: return "text";
    case TraceKind::kSound: return "sound";
    case TraceKind::kNoSound: return "nosound";
    case TraceKind::kDelay: return "delay";
    case TraceKind::kKey: return "key";
    case TraceKind::kConsole: return "console";
    case TraceKind::kExit: return "exit";
  }
  // Reached only by a value that matches no case above; the line still gets a name in its second
  // column.
  return "unknown";
}

void AppendStart(std::uint64_t time_ms, std::string_view name, std::string* out) {
  AppendNumber(time_ms, out);
  *out += ' ';
  *out += name;
}

}  // namespace

void AppendQuoted(std::string_view text, std::string* out) {
  *out += '"';
  AppendEscaped(text, /*escape_quote_and_backslash=*/true, out);
  *out += '"';
}

// Appends without clearing *out. A kDelay event with a = 123 at 1500 ms becomes "1500 delay 123"
// and a newline.
void AppendTraceLine(std::uint64_t time_ms, const backend::TraceEvent& event, std::string* out) {
  AppendStart(time_ms, EventName(event.kind), out);
  switch (event.kind) {
    // This text goes out bare, unlike that of kText and kConsole, so a blank in it would read as a
    // field separator.
    case TraceKind::kGraph:
      *out += ' ';
      *out += event.text;
      break;
    case TraceKind::kLine:
    case TraceKind::kRect:
      for (int field : {event.a, event.b, event.c, event.d, event.e, event.f}) {
        AppendField(field, out);
      }
      break;
    case TraceKind::kBar:
      for (int field : {event.a, event.b, event.c, event.d, event.e}) AppendField(field, out);
      break;
    case TraceKind::kCircle:
      for (int field : {event.a, event.b, event.c, event.d}) AppendField(field, out);
      break;
    // The order is a, b, direction, c, text: 10, 20, not vertical, 1 and Hi give "10 20 h 1"
    // followed by the quoted Hi.
    case TraceKind::kText:
      AppendField(event.a, out);
      AppendField(event.b, out);
      *out += event.vertical ? " v" : " h";
      AppendField(event.c, out);
      *out += ' ';
      AppendQuoted(event.text, out);
      break;
    case TraceKind::kSound:
    case TraceKind::kDelay:
    case TraceKind::kKey:
    case TraceKind::kExit: AppendField(event.a, out); break;
    case TraceKind::kNoSound: break;
    case TraceKind::kConsole:
      *out += ' ';
      AppendQuoted(event.text, out);
      break;
  }
  *out += '\n';
}

// Idle has no TraceKind, so its name is given here and not through EventName.
void AppendIdleLine(std::uint64_t time_ms, std::string* out) {
  AppendStart(time_ms, "idle", out);
  *out += '\n';
}

}  // namespace loftan::headless
