// The platform events' named constructors: each puts its values where the trace line reads them.
#include <gtest/gtest.h>

#include <string>

#include "platform/backend.h"
#include "platform/backends/headless/trace.h"

namespace loftan {
namespace {

using backend::TraceEvent;

// Each event is written with time 0, hence the leading "0" in the expected lines. The text rows
// show that the line's order differs from the constructor's: Text(25, 40, 7, true, "m") prints the
// flag as "v" ahead of the 7, and false prints "h".
TEST(TraceEvent, NamedConstructorsGiveTheirTraceLines) {
  struct Case {
    TraceEvent event;
    const char* line;
  };
  const Case cases[] = {
      {TraceEvent::Graph("open"), "0 graph open\n"},
      {TraceEvent::Line(1, -2, 3, 4, 15, 3), "0 line 1 -2 3 4 15 3\n"},
      {TraceEvent::Rect(60, 50, 600, 100, 8, 1), "0 rect 60 50 600 100 8 1\n"},
      {TraceEvent::Bar(10, 16, 629, 463, 0), "0 bar 10 16 629 463 0\n"},
      {TraceEvent::Circle(667, -38, 15, 14), "0 circle 667 -38 15 14\n"},
      {TraceEvent::Text(25, 40, 7, true, "m"), "0 text 25 40 v 7 \"m\"\n"},
      {TraceEvent::Text(275, 3, 15, false, "L"), "0 text 275 3 h 15 \"L\"\n"},
      {TraceEvent::Sound(200), "0 sound 200\n"},
      {TraceEvent::NoSound(), "0 nosound\n"},
      {TraceEvent::Delay(65535), "0 delay 65535\n"},
      {TraceEvent::Key(27), "0 key 27\n"},
      {TraceEvent::Exit(77), "0 exit 77\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A new string for each row, as the trace line is appended to it and the comparison covers the
    // whole text, line end included.
    std::string line;
    headless::AppendTraceLine(0, c.event, &line);
    EXPECT_EQ(line, c.line);
  }
}

}  // namespace
}  // namespace loftan
