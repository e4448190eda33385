// loftan-headless --flights: one CSV row per circle of the trace, numbered by shot and step,
// with the velocity and angle the status line showed and how each flight ended; refused
// entries give no rows; the file follows the runner's output rule.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backends/headless/flights.h"
#include "run_headless.h"

namespace loftan {
namespace {

constexpr int kUsageStatus = 2;
const std::string kHeader =
    "shot,velocity,angle,step,x,y,centre_x,centre_y,end,circles,lands_from,lands_to,peak_y,"
    "chart_lands_m,chart_peak_m,textbook_range_cm,textbook_peak_cm,textbook_time_cs";
constexpr int kSummaryColumns = 9;
const std::string kNoSummary(kSummaryColumns, ',');

// A row without its shot's summary columns (the last nine fields, never quoted).
std::string WithoutSummary(const std::string& row) {
  std::size_t cut = row.size();
  for (int i = 0; i < kSummaryColumns && cut != std::string::npos; ++i) {
    cut = row.rfind(',', cut - 1);
  }
  return cut == std::string::npos ? row : row.substr(0, cut);
}

// getline takes off the LF and leaves the CR, which is checked and then removed. A line without CR
// fails the test but is still returned, so the comparison that follows can show its text.
std::vector<std::string> CsvLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    EXPECT_TRUE(line.ends_with('\r')) << "CSV lines end in CR LF: " << line;
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The rows the trace's circles call for: shot and step counted afresh after every key read.
std::vector<std::string> RowsFromTrace(const std::vector<std::string>& trace,
                                       const std::vector<std::string>& shown,
                                       const std::vector<std::string>& endings) {
  std::vector<std::string> rows;
  int shot = 0;
  int step = 0;
  bool flying = false;
  for (const std::string& line : test::WithoutTimes(trace)) {
    // A key only ends the current flight; the shot number waits for the next circle. Refused
    // entries, which read keys but draw nothing, therefore use up no number.
    if (line.starts_with("key ")) flying = false;
    int cx = 0, cy = 0;
    // Both numbers must parse, so every other kind of event is skipped here.
    if (std::sscanf(line.c_str(), "circle %d %d", &cx, &cy) != 2) continue;
    if (!flying) {
      ++shot;
      step = 0;
      flying = true;
    }
    const std::size_t at = static_cast<std::size_t>(shot - 1);
    // A flight beyond the expected ones gets "?" and shows up as a mismatch instead of an index
    // past the end.
    const std::string texts = at < shown.size() ? shown[at] : "?";
    const std::string ending = at < endings.size() ? endings[at] : "?";
    // The origin of x and y is the pixel (40, 400), with y growing upwards: a centre of 58,386
    // gives 18,14, and a centre above the screen, at -38, gives 438.
    rows.push_back(std::to_string(shot) + "," + texts + "," + std::to_string(step++) + "," +
                   std::to_string(cx - 40) + "," + std::to_string(400 - cy) + "," +
                   std::to_string(cx) + "," + std::to_string(cy) + "," + ending);
  }
  return rows;
}

TEST(HeadlessFlights, RowsAgreeWithTheTracesCirclesShotByShot) {
  struct Case {
    const char* name;
    std::string ini;
    std::string type;
    std::vector<std::string> shown;    // "velocity","angle" of each flight
    std::vector<std::string> endings;  // of each flight
    std::vector<std::size_t> rows;     // of each flight
  };
  const Case cases[] = {
      {"a landing with its tone, the right edge, a refused velocity and angle between",
       test::kIniCursorHSoundY,
       "50\\r45\\rabc\\r1000\\r45\\r50\\r90\\r  4.5e1\\r",
       {"\"50\",\"45\"", "\"1000\",\"45\"", "\"50\",\"  4.5e1\""},
       {"landing", "right edge", "landing"},
       {26, 210, 26}},
      {"sound off: the landing is silent, the right edge still told apart",
       test::kIniCursorVSoundN,
       "1000\\r80\\r$3E8\\r45\\r",
       {"\"1000\",\"80\"", "\"1000\",\"45\""},
       {"top", "right edge"},
       {29, 210}},
      {"a flight that climbs out at the top, then one of a single circle",
       test::kIniCursorHSoundY,
       "1000\\r80\\r-50\\r45\\r",
       {"\"1000\",\"80\"", "\"-50\",\"45\""},
       {"top", "landing"},
       {29, 1}},
      {"only refused entries: the header alone",
       test::kIniCursorHSoundY,
       "x\\r50\\r90\\r",
       {},
       {},
       {}},
      // The status line is cut at 255 characters, 221 of them left for the angle here; the
      // table holds the whole text the program converted.
      {"an angle longer than the status line shows",
       test::kIniCursorHSoundY,
       "50\\r" + std::string(240, '0') + "45\\r",
       {"\"50\",\"" + std::string(240, '0') + "45\""},
       {"landing"},
       {26}},
      // The entry keeps 255 characters and drops the rest: 255 zeros are the angle, 0.
      {"an angle longer than the entry keeps",
       test::kIniCursorHSoundY,
       "50\\r" + std::string(298, '0') + "45\\r",
       {"\"50\",\"" + std::string(255, '0') + "\""},
       {"landing"},
       {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::RunOptions options;
    options.ini = c.ini;
    options.type = c.type;
    options.extra_args = {"--flights", "flights.csv"};
    const test::RunResult run = test::RunHeadless(options);
    ASSERT_EQ(run.status, 0) << run.console;
    const std::vector<std::string> lines = CsvLines(test::ReadFile(run.folder + "/flights.csv"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), kHeader);
    std::vector<std::string> rows;
    for (auto line = lines.begin() + 1; line != lines.end(); ++line) {
      rows.push_back(WithoutSummary(*line));
    }
    EXPECT_EQ(rows, RowsFromTrace(run.trace, c.shown, c.endings));
    std::size_t expected_rows = 0;
    for (std::size_t n : c.rows) expected_rows += n;
    EXPECT_EQ(rows.size(), expected_rows);
  }
}

TEST(HeadlessFlights, TheWorkedExampleInTheProgramsUnits) {
  test::RunOptions options;
  options.type = "50\\r45\\r1000\\r45\\r";
  options.extra_args = {"--flights", "flights.csv"};
  const test::RunResult run = test::RunHeadless(options);
  ASSERT_EQ(run.status, 0) << run.console;
  const std::vector<std::string> lines = CsvLines(test::ReadFile(run.folder + "/flights.csv"));
  ASSERT_EQ(lines.size(), 1u + 26u + 210u);
  EXPECT_EQ(lines[1], "1,\"50\",\"45\",0,0,0,40,400,landing" + kNoSummary);
  EXPECT_EQ(lines[1 + 6], "1,\"50\",\"45\",6,18,14,58,386,landing" + kNoSummary);
  EXPECT_EQ(lines[1 + 15], "1,\"50\",\"45\",15,45,19,85,381,landing" + kNoSummary);
  // The summary on each shot's last row: 26 circles, landing between x 75 and 78, peak y 19,
  // read on the chart as 252 m and 197 m; the textbook's 254.84 m, 63.71 m and 7.21 s.
  EXPECT_EQ(lines[26],
            "1,\"50\",\"45\",25,75,1,115,399,landing,26,75,78,19,252,197,25484,6371,721");
  // Off to the right: no landing, so neither its place nor its reading on the chart.
  EXPECT_EQ(lines.back(), "2,\"1000\",\"45\",209,627,438,667,-38,right edge,210,,,438,,5048,"
                          "10193680,2548420,14416");
}

TEST(HeadlessFlights, TheFileFollowsTheOutputRule) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // Only a part of the message, searched for anywhere in the console text.
    const char* message_part;
  };
  const Case cases[] = {
      {"no file name", {"--flights="}, "option --flights needs a file name"},
      {"missing value", {"--flights"}, "option --flights needs a value"},
      {"missing folder",
       {"--flights", "gone/f.csv"},
       "cannot write the flights table 'gone/f.csv': the folder 'gone' does not exist"},
      {"the screenshot's file",
       {"--flights", "shot.png"},
       "cannot write the flights table 'shot.png'"},
      {"the configuration file", {"--flights", "loftan.ini"}, "it is the configuration file"},
      {"twice", {"--flights", "a.csv", "--flights", "b.csv"}, "option --flights is given twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::RunOptions options;
    options.type = "50\\r45\\r";
    options.extra_args = c.args;
    const test::RunResult run = test::RunHeadless(options);
    EXPECT_EQ(run.status, kUsageStatus);
    EXPECT_NE(run.console.find(c.message_part), std::string::npos) << run.console;
    // The status alone would not show that the refusal came before the run; an empty trace does.
    EXPECT_TRUE(run.trace.empty()) << "the program ran";
  }
}

// The runner always sees a wait for a key after a flight; a table taken before it says so.
TEST(HeadlessFlights, AFlightNotOverWhenTheTableIsTakenEndsInFlight) {
  headless::FlightTable table;
  // The angle's keys as the program reads them, then the status line showing them.
  for (const char key : std::string_view("1,5\"\r")) table.Observe(backend::TraceEvent::Key(key));
  const std::string status = "Pocetna brzina = 7 m/s,   ugao = 1,5\"\xF8";
  table.Observe({.kind = backend::TraceKind::kText, .a = 175, .b = 444, .text = status});
  table.Observe({.kind = backend::TraceKind::kCircle, .a = 40, .b = 400, .c = 15, .d = 14});
  table.Observe({.kind = backend::TraceKind::kCircle, .a = 43, .b = 399, .c = 15, .d = 14});
  // Its summary as far as it went; the angle's text is no number, so no textbook figures, and
  // no chart was drawn with labels.
  EXPECT_EQ(table.Csv(), kHeader + "\r\n" +
                             "1,\"7\",\"1,5\"\"\",0,0,0,40,400,in flight" + kNoSummary + "\r\n" +
                             "1,\"7\",\"1,5\"\"\",1,3,1,43,399,in flight,2,,,1,,,,,\r\n");
  table.NoteKeyWait();
  EXPECT_TRUE(table.Csv().ends_with("1,3,1,43,399,top,2,3,6,1,,,,,\r\n")) << table.Csv();
}

}  // namespace
}  // namespace loftan
