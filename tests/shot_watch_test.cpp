// The shot watch (platform/common/shot_watch.h) on the events of real runs of loftan-headless:
// how many circles each flight drew, where it ended and how, its peak, and the textbook's
// figures for the shot's texts.
#include "platform/common/shot_watch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "run_headless.h"

namespace loftan {
namespace {

// A trace text's bytes: \" \\ and \xNN undone.
std::string Unescaped(const std::string& quoted) {
  std::string out;
  for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
    if (quoted[i] == '\\' && quoted[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(quoted.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else if (quoted[i] == '\\') {
      out += quoted[++i];
    } else {
      out += quoted[i];
    }
  }
  return out;
}

// Feeds the watch a run's trace as the backend sees it; the program waits for a key before
// every key it reads (the key is read after the wait), and at the idle end.
std::vector<shot::Flight> FlightsOf(const test::RunResult& run) {
  shot::ShotWatch watch;
  std::vector<shot::Flight> ended;
  const auto wait = [&] {
    if (watch.NoteKeyWait()) ended.push_back(watch.Current());
  };
  for (const std::string& line : test::WithoutTimes(run.trace)) {
    int a = 0, b = 0, c = 0, d = 0;
    char direction = 0;
    if (std::sscanf(line.c_str(), "circle %d %d %d %d", &a, &b, &c, &d) == 4) {
      EXPECT_TRUE(watch.Observe(backend::TraceEvent::Circle(a, b, c, d)));
    } else if (std::sscanf(line.c_str(), "sound %d", &a) == 1) {
      watch.Observe(backend::TraceEvent::Sound(a));
    } else if (std::sscanf(line.c_str(), "text %d %d %c %d", &a, &b, &direction, &c) == 4) {
      const std::string text = Unescaped(line.substr(line.find('"')));
      EXPECT_FALSE(watch.Observe(backend::TraceEvent::Text(a, b, c, direction == 'v', text)));
    } else if (std::sscanf(line.c_str(), "key %d", &a) == 1) {
      wait();
      watch.Observe(backend::TraceEvent::Key(a));
    } else if (line == "idle") {
      wait();
    }
  }
  return ended;
}

TEST(ShotWatch, EachFlightsCirclesEndingAndPeak) {
  constexpr int kAny = -1;
  struct Case {
    const char* name;
    std::string ini;
    std::string type;
    int circles;
    int last_x;
    int peak;
    shot::Ending ending;
  };
  const std::string sound = test::kIniCursorHSoundY;
  const std::string silent = test::kIniCursorVSoundN;
  const Case cases[] = {
      // 26 circles, x = 0 to 75, highest y 19; x = 78 is below the ground.
      {"the worked example", sound, "50\\r45\\r", 26, 75, 19, shot::Ending::kLanding},
      {"the worked example without sound", silent, "50\\r45\\r", 26, 75, 19,
       shot::Ending::kLanding},
      // The last circle at x = 627; x = 630 is past the right bound.
      {"off to the right", sound, "1000\\r45\\r", 210, 627, kAny, shot::Ending::kRightEdge},
      {"off to the right without sound", silent, "1000\\r45\\r", 210, 627, kAny,
       shot::Ending::kRightEdge},
      // Out at the top: y 461 at x = 84 is its last and highest circle.
      {"out at the top", sound, "1000\\r80\\r", 29, 84, 461, shot::Ending::kTop},
      {"out at the top without sound", silent, "1000\\r80\\r", 29, 84, 461, shot::Ending::kTop},
      {"one circle", sound, "-50\\r45\\r", 1, 0, 0, shot::Ending::kLanding},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::RunOptions options;
    options.ini = c.ini;
    options.type = c.type;
    const test::RunResult run = test::RunHeadless(options);
    const std::vector<shot::Flight> flights = FlightsOf(run);
    ASSERT_EQ(flights.size(), 1u);
    const shot::Flight& f = flights[0];
    EXPECT_EQ(f.circles, c.circles);
    EXPECT_EQ(f.last.x, c.last_x);
    if (c.peak != kAny) {
      EXPECT_EQ(f.peak, c.peak);
    }
    EXPECT_EQ(f.ending, c.ending);
  }
}

// Each shot's summary as the CSV, the page and its worksheet show it, from one run: the chart's
// labels are read from the first chart and serve every shot after it.
TEST(ShotWatch, SummariesOfAShotSession) {
  struct Expected {
    const char* name;
    shot::Ending ending;
    int circles, lands_from, peak_y;  // lands_from -1: none
    int chart_lands_m;                // read only where it lands
    int chart_peak_m;
    double range_cm, peak_cm, time_cs;
  };
  const Expected expected[] = {
      {"the worked example", shot::Ending::kLanding, 26, 75, 19, 252, 197, 25484, 6371, 721},
      {"off to the right", shot::Ending::kRightEdge, 210, -1, 438, 0, 5048, 10193680, 2548420,
       14416},
      {"out at the top", shot::Ending::kTop, 29, 84, 461, 283, 5286, 3486444, 4943151, 20078},
      // One circle at the origin: read on the chart left of its first label.
      {"one circle", shot::Ending::kLanding, 1, 0, 0, -7, 71, 25484, 6371, -721},
  };
  test::RunOptions options;
  options.type = "50\\r45\\r1000\\r45\\r1000\\r80\\r-50\\r45\\r";
  const test::RunResult run = test::RunHeadless(options);
  shot::ShotWatch watch;
  std::vector<shot::Summary> summaries;
  for (const std::string& line : test::WithoutTimes(run.trace)) {
    int a = 0, b = 0, c = 0, d = 0;
    char direction = 0;
    if (std::sscanf(line.c_str(), "circle %d %d %d %d", &a, &b, &c, &d) == 4) {
      watch.Observe(backend::TraceEvent::Circle(a, b, c, d));
    } else if (std::sscanf(line.c_str(), "sound %d", &a) == 1) {
      watch.Observe(backend::TraceEvent::Sound(a));
    } else if (std::sscanf(line.c_str(), "text %d %d %c %d", &a, &b, &direction, &c) == 4) {
      const std::string text = Unescaped(line.substr(line.find('"')));
      watch.Observe(backend::TraceEvent::Text(a, b, c, direction == 'v', text));
    } else if (std::sscanf(line.c_str(), "key %d", &a) == 1 || line == "idle") {
      if (watch.NoteKeyWait()) summaries.push_back(watch.Summarized());
      if (line != "idle") watch.Observe(backend::TraceEvent::Key(a));
    } else if (!line.empty()) {
      watch.Observe({.kind = backend::TraceKind::kLine});  // any other drawing
    }
  }
  ASSERT_EQ(summaries.size(), std::size(expected));
  for (std::size_t i = 0; i < summaries.size(); ++i) {
    const Expected& e = expected[i];
    const shot::Summary& s = summaries[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(s.ending, e.ending);
    EXPECT_EQ(s.circles, e.circles);
    EXPECT_EQ(s.lands_known, e.lands_from >= 0);
    if (s.lands_known) {
      EXPECT_EQ(s.lands_from, e.lands_from);
      EXPECT_EQ(s.lands_to, e.lands_from + shot::kStepX);
    }
    EXPECT_EQ(s.peak_y, e.peak_y);
    EXPECT_EQ(s.chart_lands_known, s.lands_known);
    if (s.chart_lands_known) {
      EXPECT_EQ(s.chart_lands_m, e.chart_lands_m);
    }
    ASSERT_TRUE(s.chart_peak_known);
    EXPECT_EQ(s.chart_peak_m, e.chart_peak_m);
    ASSERT_TRUE(s.textbook_known);
    EXPECT_EQ(s.textbook_range_cm, e.range_cm);
    EXPECT_EQ(s.textbook_peak_cm, e.peak_cm);
    EXPECT_EQ(s.textbook_time_cs, e.time_cs);
  }
}

TEST(ShotWatch, ReadingOffTheLabels) {
  using Marks = std::vector<shot::Labels::Mark>;
  const Marks rising = {{100, 0}, {200, 50}, {300, 150}};
  struct Case {
    const char* name;
    Marks marks;
    int at;
    double read;  // NaN: none
  };
  const double none = std::nan("");
  const Case cases[] = {
      {"on a label", rising, 200, 50},
      {"between the first pair", rising, 150, 25},
      {"between the second pair, by its own slope", rising, 250, 100},
      {"before the first, along the first pair", rising, 0, -50},
      {"past the last, along the last pair", rising, 400, 250},
      {"labels falling as the screen goes down", {{28, 4200}, {86, 3600}}, 57, 3900},
      {"two labels at one place: no division by zero", {{10, 5}, {10, 7}}, 30, 5},
      {"one label reads nothing", {{10, 5}}, 10, none},
      {"no labels", {}, 10, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double read = shot::ReadOff(c.marks, c.at);
    if (std::isnan(c.read)) {
      EXPECT_TRUE(std::isnan(read)) << read;
    } else {
      EXPECT_DOUBLE_EQ(read, c.read);
    }
  }
}

TEST(ShotWatch, RefusedEntriesAreNoFlightAndEveryShotIsCountedWithItsTexts) {
  test::RunOptions options;
  options.type = "12a\\r50\\r90\\r1E1\\r60\\r45.0\\r";
  const test::RunResult run = test::RunHeadless(options);
  const std::vector<shot::Flight> flights = FlightsOf(run);
  ASSERT_EQ(flights.size(), 2u);
  EXPECT_EQ(flights[0].velocity, "50");
  EXPECT_EQ(flights[0].angle, "1E1");
  EXPECT_EQ(flights[1].velocity, "60");
  EXPECT_EQ(flights[1].angle, "45.0");  // as typed, as the status line shows it
}

TEST(ShotWatch, TextbookFiguresOfTheShotsTexts) {
  struct Case {
    const char* velocity;
    const char* angle;
    bool known;
    double range_m, peak_m, time_s;
  };
  const Case cases[] = {
      {"50", "45", true, 254.842, 63.710, 7.208},
      {"50", "45.0", true, 254.842, 63.710, 7.208},
      {"50", "+45", true, 254.842, 63.710, 7.208},
      {"50", "4.5E1", true, 254.842, 63.710, 7.208},
      {"50", "-45", true, -254.842, 63.710, -7.208},
      {"0", "45", true, 0, 0, 0},
      // Texts this does not read as the program's numbers: no figures rather than wrong ones.
      {"50", "0x2D", false, 0, 0, 0},
      {"50", "inf", false, 0, 0, 0},
      {"50", "nan", false, 0, 0, 0},
      {"", "45", false, 0, 0, 0},
      {"50", "", false, 0, 0, 0},
      {"1e200", "45", false, 0, 0, 0},  // a range past the double's range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.velocity) + " at " + c.angle);
    const shot::Textbook t = shot::TextbookFigures(c.velocity, c.angle);
    EXPECT_EQ(t.known, c.known);
    if (!c.known) continue;
    EXPECT_NEAR(t.range_m, c.range_m, 1e-3);
    EXPECT_NEAR(t.peak_m, c.peak_m, 1e-3);
    EXPECT_NEAR(t.time_s, c.time_s, 1e-3);
  }
}

}  // namespace
}  // namespace loftan
