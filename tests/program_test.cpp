// The whole program through loftan-headless: start-up, the prompts and their validation, the
// line entry, the flight and the ways the program ends, checked on traces and exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "guard.h"
#include "image.h"
#include "run_headless.h"

namespace loftan::test {
namespace {

constexpr int kEscapeStatus = 1;
constexpr int kBreakStatus = 255;
constexpr int kIdleStatus = 0;

const std::string kVelocityPromptTrace =
    "text 178 75 h 8 \"Unesite brzinu (m/s, <ESC> za izlaz): \"";
const std::string kAnglePromptTrace = "text 194 75 h 8 \"Unesite ugao (\\xF8, <ESC> za izlaz): \"";

// The fields after the time and the event name, e.g. {"40", "400", "15", "14"}.
std::vector<std::string> Fields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> fields;
  std::string word;
  in >> word >> word;  // time, event
  while (in >> word) fields.push_back(word);
  return fields;
}

int Count(const std::vector<std::string>& lines, const std::string& wanted) {
  int count = 0;
  for (const auto& line : lines) count += line == wanted;
  return count;
}

RunResult RunTyped(const std::string& type, const std::string& ini = kIniCursorHSoundY) {
  RunOptions options;
  options.type = type;
  options.ini = ini;
  return RunHeadless(options);
}

RunResult RunScript(const std::string& keys, const std::string& ini = kIniCursorHSoundY) {
  RunOptions options;
  options.keys = keys;
  options.ini = ini;
  return RunHeadless(options);
}

TEST(StartUp, DrawsFrameThenClearsThenChartThenAsksForVelocity) {
  const RunResult run = RunTyped("");
  ASSERT_EQ(run.status, kIdleStatus) << run.console;
  const auto events = WithoutTimes(run.trace);
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), "graph open");
  EXPECT_EQ(events.back(), "idle");
  // The whole-screen bar comes first, the work area is cleared after the frame, and the chart
  // for velocity 0 and an empty angle precedes the prompt box.
  const std::vector<std::string> order = {
      "bar 0 0 639 479 7",
      "text 275 3 h 15 \"Loftan v1.0\"",
      "bar 10 16 629 463 0",
      "text 183 444 h 15 \"Pocetna brzina = 0 m/s,   ugao = \\xF8\"",
      "bar 60 50 600 100 7",
      kVelocityPromptTrace,
      "sound 200",
      "delay 100",
      "nosound",
  };
  std::size_t at = 0;
  for (const auto& wanted : order) {
    while (at < events.size() && events[at] != wanted) ++at;
    ASSERT_LT(at, events.size()) << "missing or out of order: " << wanted;
  }
  EXPECT_TRUE(run.console.empty()) << run.console;
}

TEST(StartUp, NoGraphicsGivesTheSurfaceMessageAndStatus1) {
  RunOptions options;
  options.no_graphics = true;
  const RunResult run = RunHeadless(options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console, "BGI Error: Graphics not initialized (use InitGraph)\n");
  for (const auto& name : {"line", "bar", "rect", "circle", "text"}) {
    EXPECT_TRUE(Filter(run.trace, {name}).empty()) << name << " drawn without graphics";
  }
}

TEST(Ending, EscapeClosesGraphicsAndExits1AtEitherPrompt) {
  for (const std::string type : {"\\e", "5\\e", "50\\r\\e", "50\\r4\\e"}) {
    SCOPED_TRACE(type);
    const RunResult run = RunTyped(type);
    EXPECT_EQ(run.status, kEscapeStatus);
    const auto events = WithoutTimes(run.trace);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2], "graph close");
    EXPECT_EQ(events.back(), "exit 1");
    EXPECT_TRUE(Filter(run.trace, {"circle"}).empty());
    EXPECT_TRUE(run.console.empty());
  }
}

TEST(Ending, CtrlBreakWritesCaretCAndExits255WithGraphicsLeftOpen) {
  const RunResult run = RunScript("type 12\nwait 300\nbreak\nwait 300\ntype 3\n");
  EXPECT_EQ(run.status, kBreakStatus);
  EXPECT_EQ(run.console, "^C\n");
  const auto events = WithoutTimes(run.trace);
  EXPECT_EQ(Count(events, "graph close"), 0);
  EXPECT_EQ(Last(events), "exit 255");
  // The break is noticed at the end of a blink cycle, not in the middle of one.
  const auto keys = Filter(run.trace, {"key"});
  EXPECT_EQ(WithoutTimes(keys), (std::vector<std::string>{"key 49", "key 50"}));
}

TEST(Prompts, RefusedTextsAskTheSamePromptAgain) {
  struct Case {
    std::string type;
    int velocity_prompts;
    int angle_prompts;
    bool flies;
  };
  const Case cases[] = {
      {"\\r", 2, 0, false},          // empty velocity
      {"abc\\r", 2, 0, false},       // velocity that does not convert
      {"50\\r\\r", 1, 2, false},     // empty angle: the angle prompt again, not the velocity
      {"50\\rx\\r", 1, 2, false},    // angle that does not convert
      {"50\\r90\\r", 1, 2, false},   // the exact text "90"
      {"50\\r90.0\\r", 2, 1, true},  // passes; then the next shot's prompt
      {"50\\r+90\\r", 2, 1, true},   {"50\\r090\\r", 2, 1, true},
      {"-50\\r45\\r", 2, 1, true},    // a negative velocity is accepted
      {"50\\r1e39\\r", 1, 2, false},  // too large for the angle's format
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const RunResult run = RunTyped(c.type);
    ASSERT_EQ(run.status, kIdleStatus) << run.console;
    const auto events = WithoutTimes(run.trace);
    EXPECT_EQ(Count(events, kVelocityPromptTrace), c.velocity_prompts);
    EXPECT_EQ(Count(events, kAnglePromptTrace), c.angle_prompts);
    EXPECT_EQ(!Filter(run.trace, {"circle"}).empty(), c.flies);
    // Every prompt box sounds its tone, a repeated one too.
    EXPECT_GE(Count(events, "sound 200"), c.velocity_prompts + c.angle_prompts);
  }
}

TEST(Prompts, RefusedVelocityRedrawsOnlyThePromptBox) {
  const RunResult run = RunTyped("x\\r");
  const auto events = WithoutTimes(run.trace);
  EXPECT_EQ(Count(events, "bar 10 16 629 463 0"), 1);  // the work area is cleared once, at start
  EXPECT_EQ(Count(events, "bar 60 50 600 100 7"), 2);
}

TEST(LineEntry, BlinksBlackThenLightGrayEvery123MsWithBothCursorShapes) {
  struct Case {
    std::string ini;
    std::string shown;
    std::string hidden;
  };
  const Case cases[] = {
      {kIniCursorHSoundY, "line 484 85 492 85 0 1", "line 484 85 492 85 7 1"},
      {"cursor = h\r\nsound = y\r\n", "line 484 85 492 85 0 1", "line 484 85 492 85 7 1"},
      {kIniCursorVSoundN, "line 484 85 484 72 0 1", "line 484 85 484 72 7 1"},
      {"CURSOR = v\r\nSOUND = n\r\n", "line 484 85 484 72 0 1", "line 484 85 484 72 7 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    const RunResult run = RunScript("wait 500\ntype 7\n", c.ini);
    ASSERT_EQ(run.status, kIdleStatus) << run.console;
    const auto events = WithoutTimes(run.trace);
    std::size_t at = 0;
    while (at < events.size() && events[at] != c.shown) ++at;
    ASSERT_LT(at + 4, events.size());
    EXPECT_EQ(events[at + 1], "delay 123");
    EXPECT_EQ(events[at + 2], c.hidden);
    EXPECT_EQ(events[at + 3], "delay 123");
    // The key that arrived at 500 ms is handled when the cycle ends, after the hidden phase.
    EXPECT_EQ(Count(events, c.shown), Count(events, c.hidden));
    const auto key = Filter(run.trace, {"key"});
    ASSERT_EQ(key.size(), 1u);
    const int blink_start = Filter(run.trace, {"sound"}).empty() ? 0 : 100;  // after the tone
    const int cycles = (500 - blink_start + 245) / 246;
    EXPECT_EQ(std::stoi(key[0]), blink_start + 246 * cycles);
  }
}

TEST(LineEntry, KeysTypedAheadAreHandledWithoutBlinking) {
  const RunResult run = RunTyped("50\\r45\\r", kIniCursorVSoundN);
  const auto events = WithoutTimes(run.trace);
  EXPECT_EQ(Count(events, "delay 123"), 0);
  // Echoed in black, 8 pixels apart, from the field's origin.
  EXPECT_EQ(Count(events, "text 484 75 h 0 \"5\""), 1);
  EXPECT_EQ(Count(events, "text 492 75 h 0 \"0\""), 1);
  EXPECT_EQ(Count(events, "text 468 75 h 0 \"4\""), 1);
  // Enter straight after a drawn character leaves black: the first chart of the shot is black.
  const auto status = Filter(run.trace, {"text"});
  bool black_status = false;
  for (const auto& line : status) {
    if (line.find("\"Pocetna brzina = 50 m/s,   ugao = 45\\xF8\"") != std::string::npos) {
      black_status = At(Fields(line), 3) == "0";
      break;
    }
  }
  EXPECT_TRUE(black_status);
}

TEST(LineEntry, ExtendedKeyGivesTwoCharactersAndTheTextIsRefused) {
  const RunResult run = RunScript("key Up\nkey Enter\n");
  const auto keys = WithoutTimes(Filter(run.trace, {"key"}));
  EXPECT_EQ(keys, (std::vector<std::string>{"key 0", "key 72", "key 13"}));
  const auto events = WithoutTimes(run.trace);
  EXPECT_EQ(Count(events, "text 484 75 h 0 \"\\x00\""), 1);
  EXPECT_EQ(Count(events, "text 492 75 h 0 \"H\""), 1);
  EXPECT_EQ(Count(events, kVelocityPromptTrace), 2);
}

TEST(LineEntry, TextIsCappedAt255CharactersWhileDrawingGoesOn) {
  const std::string zeros(300, '0');
  const RunResult run = RunTyped("50\\r" + zeros + "\\r", kIniCursorVSoundN);
  ASSERT_EQ(run.status, kIdleStatus) << run.console;
  const auto events = WithoutTimes(run.trace);
  // The 300th character is still drawn, far right of the screen.
  EXPECT_EQ(Count(events, "text " + std::to_string(468 + 299 * 8) + " 75 h 0 \"0\""), 1);
  // The status line holds 255 characters: the head and 221 of the zeros, no degree sign.
  const std::string head = "Pocetna brzina = 50 m/s,   ugao = ";
  const std::string status = head + std::string(255 - head.size(), '0');
  EXPECT_GE(Count(events, "text " + std::to_string(319 - 127 * 8) + " 444 h 15 \"" + status + "\""),
            1);
}

TEST(StatusLine, ShowsVelocityAndAngleAsTyped) {
  struct Case {
    std::string type;
    std::string status;
    int x;
  };
  const Case cases[] = {
      {"50\\r45\\r", "Pocetna brzina = 50 m/s,   ugao = 45\\xF8", 175},
      {"50\\r45.0\\r", "Pocetna brzina = 50 m/s,   ugao = 45.0\\xF8", 167},
      {"50\\r  4.5e1\\r", "Pocetna brzina = 50 m/s,   ugao =   4.5e1\\xF8", 151},
      {"-50\\r45\\r", "Pocetna brzina = -50 m/s,   ugao = 45\\xF8", 167},
      {"40000\\r45\\r", "Pocetna brzina = 40000 m/s,   ugao = 45\\xF8", 159},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const RunResult run = RunTyped(c.type, kIniCursorVSoundN);
    const auto events = WithoutTimes(run.trace);
    EXPECT_GE(Count(events, "text " + std::to_string(c.x) + " 444 h 15 \"" + c.status + "\""), 1);
  }
}

struct FlightCase {
  std::string velocity;
  std::string angle;
  int circles;
  std::string last_circle;  // "x y r colour"
  bool landing_tone;
};

void PrintTo(const FlightCase& c, std::ostream* os) { *os << c.velocity << " m/s at " << c.angle; }

class FlightTest : public ::testing::TestWithParam<FlightCase> {};

TEST_P(FlightTest, DrawsTheTrailAndEndsAsExpected) {
  const FlightCase& c = GetParam();
  const RunResult run = RunTyped(c.velocity + "\\r" + c.angle + "\\r");
  ASSERT_EQ(run.status, kIdleStatus) << run.console;
  const auto events = WithoutTimes(run.trace);
  std::vector<std::string> circles;
  for (const auto& e : events) {
    if (e.rfind("circle ", 0) == 0) circles.push_back(e.substr(7));
  }
  ASSERT_EQ(static_cast<int>(circles.size()), c.circles);
  EXPECT_EQ(circles.front(), "40 400 15 14");
  EXPECT_EQ(circles.back(), c.last_circle);
  // After the last circle: its pause, the chart, then the tone (or none), then the next prompt.
  std::size_t last = events.size();
  while (events[--last].rfind("circle ", 0) != 0) {
  }
  std::size_t next_prompt = last;
  while (next_prompt < events.size() && events[next_prompt] != "bar 60 50 600 100 7") ++next_prompt;
  ASSERT_LT(next_prompt, events.size()) << "no prompt after the flight";
  int tones = 0;
  for (std::size_t i = last; i < next_prompt; ++i) tones += events[i] == "sound 500";
  EXPECT_EQ(tones, c.landing_tone ? 1 : 0);
  EXPECT_EQ(At(events, last + 1), "delay 25");
}

// Expected counts and last circles follow from the flight's integer arithmetic, worked by hand.
INSTANTIATE_TEST_SUITE_P(
    Flights, FlightTest,
    ::testing::Values(FlightCase{"50", "45", 26, "115 399 15 14", true},
                      FlightCase{"50", "-45", 26, "115 399 15 14", true},
                      FlightCase{"1000", "45", 210, "667 -38 15 14", false},
                      FlightCase{"1000", "80", 29, "124 -61 15 14", true},
                      FlightCase{"1000", "1", 19, "94 400 15 14", true},
                      FlightCase{"-50", "45", 1, "40 400 15 14", true},
                      FlightCase{"50", "135", 1, "40 400 15 14", true},
                      FlightCase{"50", "180", 106, "355 -67 15 14", true},
                      // No defined height after the origin: the first circle, then a landing.
                      FlightCase{"0", "45", 1, "40 400 15 14", true},
                      FlightCase{"50", "90.0", 1, "40 400 15 14", true},
                      FlightCase{"50", "270", 1, "40 400 15 14", true},
                      FlightCase{"1", "70", 1, "40 400 15 14", true},
                      FlightCase{"50000", "80", 1, "40 400 15 14", true},
                      FlightCase{"65536", "0", 1, "40 400 15 14", true},
                      FlightCase{"-2147483648", "180", 1, "40 400 15 14", true}));

TEST(Flight, WorkedExampleCircleCentres) {
  const RunResult run = RunTyped("50\\r45\\r");
  std::vector<std::string> centres;
  for (const auto& e : WithoutTimes(Filter(run.trace, {"circle"}))) {
    const auto f = Fields("0 " + e);
    centres.push_back(At(f, 0) + " " + At(f, 1));
  }
  ASSERT_EQ(centres.size(), 26u);
  const std::pair<std::size_t, std::string> expected[] = {
      {0, "40 400"}, {1, "43 397"}, {2, "46 395"},  {3, "49 392"},   {4, "52 390"},  {5, "55 387"},
      {6, "58 386"}, {7, "61 384"}, {15, "85 381"}, {24, "112 396"}, {25, "115 399"}};
  for (const auto& [index, centre] : expected) EXPECT_EQ(centres[index], centre) << index;
}

TEST(Flight, EachStepIsCirclePauseChartInWhiteAndTheTrailStaysUntilTheNextAngle) {
  const RunResult run = RunTyped("50\\r45\\r60\\r", kIniCursorVSoundN);
  const auto events = WithoutTimes(run.trace);
  std::size_t first = 0;
  while (first < events.size() && events[first] != "circle 40 400 15 14") ++first;
  ASSERT_LT(first, events.size()) << "no first circle";
  EXPECT_EQ(At(events, first + 1), "delay 25");
  EXPECT_EQ(At(events, first + 2), "line 22 400 617 400 15 1");
  // The second shot's velocity is typed, but its angle is not: no clearing after the flight.
  EXPECT_EQ(Count(events, "bar 10 16 629 463 0"), 2);
  EXPECT_EQ(Count(events, "sound 500") + Count(events, "sound 200"), 0);  // sound off
}

}  // namespace
}  // namespace loftan::test

namespace loftan::test {
namespace {

struct Centre {
  int x, y;
};

bool OnScreen(const Centre& c) { return c.x >= 0 && c.x < 640 && c.y >= 0 && c.y < 480; }

// Flights that rise above the top edge or run past the right edge: the trace holds every circle
// the flight passed on, but the picture shows only those centred on the screen; no arc of an
// off-screen circle is left on the frame.
TEST(Flight, CirclesCentredOffTheScreenLeaveNoArcs) {
  constexpr int kRadius = 15;
  constexpr int kBallColour = 14;
  constexpr double kOutlineSlack = 0.75;  // the kernel's outline lies this close to the circle
  const char* const shots[] = {"300\\r86\\r", "500\\r30\\r", "1000\\r45\\r", "1000\\r80\\r"};
  for (const char* shot : shots) {
    SCOPED_TRACE(shot);
    RunOptions options;
    options.type = shot;
    options.ini = kIniCursorVSoundN;
    const RunResult run = RunHeadless(options);
    ASSERT_EQ(run.status, kIdleStatus) << run.console;
    std::vector<Centre> on, off;
    for (const auto& e : WithoutTimes(Filter(run.trace, {"circle"}))) {
      const auto f = Fields("0 " + e);
      const Centre c{std::stoi(At(f, 0)), std::stoi(At(f, 1))};
      (OnScreen(c) ? on : off).push_back(c);
    }
    // Only meaningful if some circle centred off the screen reaches into it.
    const bool reaches_in = std::any_of(off.begin(), off.end(), [&](const Centre& c) {
      return c.x + kRadius >= 0 && c.x - kRadius < 640 && c.y + kRadius >= 0 && c.y - kRadius < 480;
    });
    ASSERT_TRUE(reaches_in);
    Picture shot_picture;
    std::string error;
    ASSERT_TRUE(ReadPng(run.screenshot_path, &shot_picture, &error)) << error;
    int stray = 0;
    for (int y = 0; y < shot_picture.height; ++y) {
      for (int x = 0; x < shot_picture.width; ++x) {
        if (shot_picture.at(x, y) != kBallColour) continue;
        const bool on_a_drawn_circle = std::any_of(on.begin(), on.end(), [&](const Centre& c) {
          return std::abs(std::hypot(x - c.x, y - c.y) - kRadius) < kOutlineSlack;
        });
        if (!on_a_drawn_circle && stray++ == 0)
          ADD_FAILURE() << "stray ball pixel at " << x << ", " << y;
      }
    }
    EXPECT_EQ(stray, 0);
  }
}

}  // namespace
}  // namespace loftan::test
