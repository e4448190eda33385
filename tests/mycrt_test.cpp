// The tone and upper-case routines: upper-casing maps exactly the bytes a..z, and the tone is
// heard through the whole program as sound, a pause of its length, and silence.
#include "util/mycrt.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "run_headless.h"

namespace loftan {
namespace {

using namespace std::string_literals;

TEST(UpCase, ChangesExactlyTheSmallAsciiLetters) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const int expected = byte >= 97 && byte <= 122 ? byte - 32 : byte;
    EXPECT_EQ(static_cast<unsigned char>(UpCase(static_cast<char>(byte))), expected);
  }
}

TEST(UpStr, MapsEveryByteOfTheText) {
  const std::string all_small_255 = [] {
    std::string text;
    for (int i = 0; i < ShortString::kCapacity; ++i) text += static_cast<char>('a' + i % 26);
    return text;
  }();
  const std::string all_capital_255 = [] {
    std::string text;
    for (int i = 0; i < ShortString::kCapacity; ++i) text += static_cast<char>('A' + i % 26);
    return text;
  }();
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"empty", "", ""},
      {"a key with blanks and an equals sign", "Cursor = h", "CURSOR = H"},
      {"the neighbours of the letter ranges", "`az{@AZ[", "`AZ{@AZ["},
      // 132 is a small letter of code page 437 and must keep its case; so must NUL and 255.
      {"bytes outside ASCII and control bytes", "\x84\xFF\x00q\t"s, "\x84\xFF\x00Q\t"s},
      {"255 characters", all_small_255, all_capital_255},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const ShortString in(row.in);
    const ShortString out = UpStr(in);
    EXPECT_EQ(out.size(), static_cast<int>(row.out.size()));
    EXPECT_EQ(out.view(), row.out);
    EXPECT_EQ(in.view(), row.in);  // the caller's text is a copy
  }
}

// The time field and the rest of a trace line.
struct Event {
  long time;
  std::string what;
};

std::vector<Event> Timed(const std::vector<std::string>& lines) {
  std::vector<Event> events;
  for (const auto& line : lines) {
    std::istringstream in(line);
    Event event{};
    in >> event.time;
    std::getline(in >> std::ws, event.what);
    events.push_back(event);
  }
  return events;
}

// The prompt tone: the speaker is on for exactly the tone's length, then off.
TEST(Sviraj, PromptToneIsSoundThenItsDelayThenSilence) {
  test::RunOptions options;
  options.ini = test::kIniCursorHSoundY;
  const test::RunResult run = test::RunHeadless(options);
  ASSERT_EQ(run.status, 0) << run.console;
  const auto events = Timed(test::Filter(run.trace, {"sound", "delay", "nosound"}));
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[0].what, "sound 200");
  EXPECT_EQ(events[1].what, "delay 100");
  EXPECT_EQ(events[2].what, "nosound");
  EXPECT_EQ(events[2].time - events[0].time, 100);
}

TEST(Sviraj, NotHeardWhenSoundIsOff) {
  test::RunOptions options;
  options.ini = "CURSOR = H\r\nSOUND = n\r\n";
  options.type = "50\\r45\\r";  // both prompts and a landing
  const test::RunResult run = test::RunHeadless(options);
  ASSERT_EQ(run.status, 0) << run.console;
  EXPECT_FALSE(test::Filter(run.trace, {"circle"}).empty());
  EXPECT_TRUE(test::Filter(run.trace, {"sound", "nosound"}).empty());
}

}  // namespace
}  // namespace loftan
