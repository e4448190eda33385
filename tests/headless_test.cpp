// The headless runner itself: the key script and its escapes, the trace lines, the PNG
// encoder, the virtual clock driven through the console module, and the executable's usage.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/pixel_index.h"
#include "child_process.h"
#include "guard.h"
#include "image.h"
#include "platform/backend.h"
#include "platform/console/crt.h"
#include "platform/kernel/graph.h"
#include "platform/kernel/palette.h"
#include "platform/encoders/png.h"
#include "platform/backends/headless/runner.h"
#include "platform/backends/headless/script.h"
#include "platform/backends/headless/trace.h"
#include "platform/console/runtime.h"
#include "png_codec.h"
#include "run_headless.h"

namespace loftan {
namespace {

using backend::TraceEvent;
using backend::TraceKind;
using headless::Arrival;
using headless::Script;
using headless::Snap;
using test::ReadFile;

// Tests the headless runner from its parts up to the whole executable. Texts are decoded and
// parsed into a Script of timed arrivals and snaps, events become trace lines, and indexed pixels
// are encoded as PNG and read back. The clock tests configure the backend in this process and
// drive it through ReadKey, KeyPressed and Delay; where the process must end they use death tests
// and read the trace the child left. Backend and console state is process-wide, so that fixture
// resets it around each test. The last tests start the executable through RunHeadless and check
// its status, outputs, trace and pictures.
constexpr int kUsageStatus = 2;
// The status after a break is read; the trace shows it as "exit 255".
constexpr int kBreakStatus = 255;
// The status when Escape ends the program, and also when graphics cannot be opened.
constexpr int kEscapeStatus = 1;

// The members not named here keep their defaults, so a whole Arrival can be compared with what the
// parser built.
Arrival Key(std::uint64_t time_ms, std::uint8_t code) { return {.time_ms = time_ms, .code = code}; }
Arrival Break(std::uint64_t time_ms) { return {.time_ms = time_ms, .is_break = true}; }

// Splits at \n only. A final newline adds no empty line, so "a\n" gives one line, which the
// one-line console checks rely on.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Any PNG as 0xRRGGBB values, row-major; empty when it cannot be read.
std::vector<std::uint32_t> ReadRgb(const std::string& path) {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!test::ReadPngRgb(path, &width, &height, &bytes, &error)) return {};
  std::vector<std::uint32_t> rgb;
  // Three bytes, red first, make one value: FF 00 00 becomes 0xFF0000. The i + 2 bound stops
  // before an incomplete triple.
  for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
    rgb.push_back(std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2]);
  }
  return rgb;
}

// ---------------------------------------------------------------------------------------------
// Escapes and the key script.

TEST(HeadlessEscapes, DecodeToTheirBytes) {
  struct Case {
    const char* text;
    // A std::string and not a C string, because an expected text may hold zero bytes.
    std::string bytes;
  };
  // The length 2 is given explicitly where the text starts with a zero byte, which would otherwise
  // end it at once. \x takes exactly two digits, so "a\x41b" is a, A, b and the last b stays plain
  // text.
  const Case cases[] = {
      {"12", "12"},
      {"\\r\\e\\t\\n\\\\", std::string("\r\x1B\t\n\\")},
      {"\\x00\\x48", std::string("\0\x48", 2)},
      {"\\xf8\\xFF", "\xF8\xFF"},
      {"a\\x41b", "aAb"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const auto bytes = headless::DecodeEscapes(c.text, &error);
    // Must stop here on failure: the next check dereferences the optional.
    ASSERT_TRUE(bytes.has_value()) << error;
    EXPECT_EQ(*bytes, c.bytes);
  }
}

TEST(HeadlessEscapes, BadEscapesAreRefusedWithTheOffendingText) {
  struct Case {
    const char* text;
    const char* message_part;
  };
  // The message quotes as much of the escape as there is: '\x4' when the text ends early, '\x4g'
  // when the second digit is wrong. Letters are case-sensitive here, so \R is refused while \r is
  // known.
  const Case cases[] = {
      {"1\\q", "'\\q'"},    {"12\\", "lone '\\'"},       {"\\x4", "'\\x4'"},
      {"\\x4g", "'\\x4g'"}, {"\\xg1", "two hex digits"}, {"\\R", "'\\R'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(headless::DecodeEscapes(c.text, &error).has_value());
    EXPECT_NE(error.find(c.message_part), std::string::npos) << error;
  }
}

TEST(HeadlessKeyNames, GiveTheirCodesExtendedOnesAfterZero) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The zero byte is made by count, since a "\0" literal would be taken as an empty string. Up
  // thus becomes the two bytes 00 48.
  const auto ext = [](char scan) { return std::string(1, '\0') + scan; };
  // Names match in any case, as "enter" and "pgdn" show. An unknown name gives an empty string,
  // which no real key does, so callers can tell it from a key; "Escape" is not a second spelling
  // of "Esc".
  const Case cases[] = {
      {"Enter", "\r"},
      {"Esc", "\x1B"},
      {"Backspace", "\b"},
      {"Tab", "\t"},
      {"Up", ext(0x48)},
      {"Down", ext(0x50)},
      {"Left", ext(0x4B)},
      {"Right", ext(0x4D)},
      {"Home", ext(0x47)},
      {"End", ext(0x4F)},
      {"PgUp", ext(0x49)},
      {"PgDn", ext(0x51)},
      {"Ins", ext(0x52)},
      {"Del", ext(0x53)},
      {"F1", ext(0x3B)},
      {"F2", ext(0x3C)},
      {"F9", ext(0x43)},
      {"F10", ext(0x44)},
      {"F11", ext('\x85')},
      {"F12", ext('\x86')},
      {"enter", "\r"},
      {"pgdn", ext(0x51)},
      {"Escape", ""},
      {"F13", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(headless::KeyBytes(c.name), c.bytes);
  }
}

TEST(HeadlessScript, CommandsBuildTheTimeline) {
  struct Case {
    const char* name;
    std::string typed_ahead;  // as --type would give it
    std::string script;
    std::vector<Arrival> arrivals;
    std::vector<Snap> snaps;
    std::uint64_t end_ms;
  };
  // Waits add up: after 500 and then 250 the Esc arrives at 750. An extended key makes two
  // arrivals with the same time, and a snap stores the number of arrivals before it, not of
  // commands: "ab" and Up put d.png at 4.
  const Case cases[] = {
      {"typed text with escapes",
       "",
       "type 12\\r\n",
       {Key(0, '1'), Key(0, '2'), Key(0, 13)},
       {},
       0},
      {"the text starts after one blank and keeps the rest",
       "",
       "type  a \n",
       {Key(0, ' '), Key(0, 'a'), Key(0, ' ')},
       {},
       0},
      {"named keys",
       "",
       "key Enter\n  key Up\nkey F12",
       {Key(0, 13), Key(0, 0), Key(0, 0x48), Key(0, 0), Key(0, 0x86)},
       {},
       0},
      {"each wait counts from the previous arrival point",
       "",
       "type a\nwait 500\ntype b\nwait 250\nkey Esc\n",
       {Key(0, 'a'), Key(500, 'b'), Key(750, 27)},
       {},
       750},
      {"a trailing wait moves the end", "", "type a\nwait 100\nwait 20\n", {Key(0, 'a')}, {}, 120},
      {"wait 0 changes nothing", "", "wait 0\ntype a", {Key(0, 'a')}, {}, 0},
      {"break at its point",
       "",
       "type 5\nwait 40\nbreak\ntype 6\n",
       {Key(0, '5'), Break(40), Key(40, '6')},
       {},
       40},
      {"snap counts the keys before it",
       "",
       "snap a.png\ntype ab\nsnap b c.png\nkey Up\nsnap d.png",
       {Key(0, 'a'), Key(0, 'b'), Key(0, 0), Key(0, 0x48)},
       {{0, "a.png"}, {2, "b c.png"}, {4, "d.png"}},
       0},
      {"a snap whose file ends in .gif, in any case, is animated",
       "",
       "snap a.gif\nsnap b.GIF\nsnap c.gif.png",
       {},
       {{0, "a.gif", true}, {0, "b.GIF", true}, {0, "c.gif.png", false}},
       0},
      {"typed-ahead keys come first and count for snaps",
       "xy",
       "wait 10\nsnap s.png\ntype z",
       {Key(0, 'x'), Key(0, 'y'), Key(10, 'z')},
       {{2, "s.png"}},
       10},
      {"comments, blank lines and CR LF line ends",
       "",
       "# a comment\n\n   # indented comment\r\n\t\ntype x\r\nkey Tab\r\n",
       {Key(0, 'x'), Key(0, 9)},
       {},
       0},
      {"a hash inside a text is typed", "", "type #1", {Key(0, '#'), Key(0, '1')}, {}, 0},
      {"empty script", "", "", {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Script for each case, because parsing adds to what the script already holds.
    Script script;
    // Has to come before ParseScript. The typed-ahead keys then stand first in the arrivals and
    // are included in the snap counts: with "xy" ahead, a snap before the script's first key is at
    // 2.
    headless::AppendTyped(c.typed_ahead, &script);
    headless::ScriptError error;
    ASSERT_TRUE(headless::ParseScript(c.script, &script, &error))
        << "line " << error.line << ": " << error.message;
    EXPECT_EQ(script.arrivals, c.arrivals);
    EXPECT_EQ(script.snaps, c.snaps);
    EXPECT_EQ(script.end_ms, c.end_ms);
  }
}

TEST(HeadlessScript, BadLinesAreReportedWithTheirNumber) {
  struct Case {
    std::string script;
    int line;
    const char* message_part;
  };
  const Case cases[] = {
      {"type 1\nkey Foo\n", 2, "unknown key name 'Foo'"},
      {"key\n", 1, "'key' needs a key name"},
      {"# note\n\ntype \\q\n", 3, "bad escape '\\q'"},
      {"wait -5", 1, "bad wait value '-5'"},
      {"wait 12x", 1, "bad wait value '12x'"},
      {"wait 1.5", 1, "bad wait value '1.5'"},
      {"wait 4294967296", 1, "bad wait value '4294967296'"},
      {"wait 99999999999999999999999", 1, "bad wait value"},
      {"wait", 1, "bad wait value ''"},
      {"type a\r\ntpye b\r\n", 2, "unknown command 'tpye'"},
      {"Type a", 1, "unknown command 'Type'"},
      {"break now", 1, "'break' takes nothing"},
      {"snap", 1, "'snap' needs a file name"},
      {"type", 1, "'type' needs a text"},
      {"key Enter\nkey Enter # done\n", 2, "unknown key name 'Enter # done'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Script script;
    headless::ScriptError error;
    EXPECT_FALSE(headless::ParseScript(c.script, &script, &error));
    EXPECT_EQ(error.line, c.line);
    EXPECT_NE(error.message.find(c.message_part), std::string::npos) << error.message;
  }
}

// A day of virtual time in all: up to it a script runs, one millisecond more and it is refused
// at the line that goes over, before anything runs.
TEST(HeadlessScript, WaitsAddUpToADayAtMost) {
  const std::string day = std::to_string(headless::kMaxScriptMs);
  // Half of 86400000 is 43200000 with nothing lost, so two halves make exactly the limit.
  const std::string half = std::to_string(headless::kMaxScriptMs / 2);
  struct Case {
    std::string script;
    int bad_line;  // 0: accepted
    const char* message_part;
  };
  const Case cases[] = {
      {"wait " + day + "\ntype a", 0, ""},
      {"wait " + half + "\ntype a\nwait " + half + "\nwait 0\ntype b", 0, ""},
      {"wait " + day + "\ntype a\nwait 1", 3, "more than 86400000 ms (24 hours)"},
      {"wait " + half + "\nwait " + half + "\n# c\nwait 1\n", 4, "the most a script may wait"},
      {"wait 86400001", 1, "bad wait value '86400001' (whole milliseconds, 0 to 86400000)"},
      {"wait 4294967295", 1, "bad wait value '4294967295'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Script script;
    headless::ScriptError error;
    const bool accepted = headless::ParseScript(c.script, &script, &error);
    if (c.bad_line == 0) {
      ASSERT_TRUE(accepted) << error.message;
      EXPECT_EQ(script.end_ms, headless::kMaxScriptMs);
      // back() on an empty vector is undefined, so the test stops here first. Both accepted
      // scripts end with a typed key, whose time must be the full day.
      ASSERT_FALSE(script.arrivals.empty());
      EXPECT_EQ(script.arrivals.back().time_ms, headless::kMaxScriptMs);
    } else {
      EXPECT_FALSE(accepted);
      EXPECT_EQ(error.line, c.bad_line);
      EXPECT_NE(error.message.find(c.message_part), std::string::npos) << error.message;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Trace lines.

TEST(HeadlessTrace, EveryEventHasItsFieldsInOrder) {
  struct Case {
    std::uint64_t time;
    TraceEvent event;
    const char* line;
  };
  // Some events carry values their line must not show: the bar's f, the circle's e and the
  // nosound's a are set but do not appear. Coordinates are signed and may lie off the screen, and
  // the last case uses the largest 64-bit time.
  const Case cases[] = {
      {0, {.kind = TraceKind::kGraph, .text = "open"}, "0 graph open\n"},
      {7, {.kind = TraceKind::kGraph, .text = "failed"}, "7 graph failed\n"},
      {1,
       {.kind = TraceKind::kLine, .a = 1, .b = -2, .c = 3, .d = 4, .e = 15, .f = 3},
       "1 line 1 -2 3 4 15 3\n"},
      {2,
       {.kind = TraceKind::kRect, .a = 60, .b = 50, .c = 600, .d = 100, .e = 8, .f = 1},
       "2 rect 60 50 600 100 8 1\n"},
      {3,
       {.kind = TraceKind::kBar, .a = 10, .b = 16, .c = 629, .d = 463, .e = 0, .f = 99},
       "3 bar 10 16 629 463 0\n"},
      {5250,
       {.kind = TraceKind::kCircle, .a = 667, .b = -38, .c = 15, .d = 14, .e = 99},
       "5250 circle 667 -38 15 14\n"},
      {0,
       {.kind = TraceKind::kText, .a = 275, .b = 3, .c = 15, .text = "Loftan v1.0"},
       "0 text 275 3 h 15 \"Loftan v1.0\"\n"},
      {9,
       {.kind = TraceKind::kText, .a = 25, .b = -40000, .c = 7, .vertical = true, .text = "m"},
       "9 text 25 -40000 v 7 \"m\"\n"},
      {4, {.kind = TraceKind::kSound, .a = 200}, "4 sound 200\n"},
      {104, {.kind = TraceKind::kNoSound, .a = 5}, "104 nosound\n"},
      {4, {.kind = TraceKind::kDelay, .a = 65535}, "4 delay 65535\n"},
      {4, {.kind = TraceKind::kKey, .a = 0}, "4 key 0\n"},
      {4, {.kind = TraceKind::kKey, .a = 248}, "4 key 248\n"},
      {0, {.kind = TraceKind::kConsole, .text = "^C"}, "0 console \"^C\"\n"},
      {5275, {.kind = TraceKind::kExit, .a = 333}, "5275 exit 333\n"},
      {18446744073709551615u,
       {.kind = TraceKind::kExit, .a = -1},
       "18446744073709551615 exit -1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Text already in the string shows that the line is appended and replaces nothing.
    std::string out = "before\n";
    headless::AppendTraceLine(c.time, c.event, &out);
    EXPECT_EQ(out, std::string("before\n") + c.line);
  }
  std::string idle;
  headless::AppendIdleLine(1234, &idle);
  EXPECT_EQ(idle, "1234 idle\n");
}

TEST(HeadlessTrace, StringsQuoteEscapesAndUnprintableBytes) {
  struct Case {
    std::string text;
    const char* quoted;
  };
  // Bytes from 0x20 to 0x7E stand as they are, except that a quote and a backslash get a backslash
  // in front. Others become \x with two upper-case digits, so a line break inside a text cannot
  // split the trace line.
  const Case cases[] = {
      {"plain text ~", "\"plain text ~\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\b", "\"a\\\\b\""},
      {std::string("\0\x1F\x7F", 3), "\"\\x00\\x1F\\x7F\""},
      {"ugao (\xF8)", "\"ugao (\\xF8)\""},
      {"\r\n\xFF", "\"\\x0D\\x0A\\xFF\""},
      {"", "\"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted);
    std::string out;
    headless::AppendQuoted(c.text, &out);
    EXPECT_EQ(out, c.quoted);
  }
}

// ---------------------------------------------------------------------------------------------
// PNG encoding.

TEST(HeadlessPng, EncodesSixteenColoursAtFourBitsAndDecodesToTheSameIndices) {
  // Every palette index along the top row, the rest a pattern of all sixteen; two pixels with
  // bits above the low four, which select no other colour.
  std::vector<std::uint8_t> pixels(std::size_t{graph::kWidth} * graph::kHeight);
  // 7 and 16 have no common factor, so sixteen pixels in a row take all sixteen values: 0, 7, 14,
  // 5 and so on.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 % 16);
  // Pixel x of the top row gets index x, which lets the palette check below find colour x at pixel
  // x.
  for (int x = 0; x < 16; ++x) pixels[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(x);
  // Copied before the stray bits go in, then given what should come back: 0x1F keeps its low four
  // bits, 0x0F, and 0xF3 becomes 0x03.
  std::vector<std::uint8_t> expected = pixels;
  pixels[100] = 0x1F;
  expected[100] = 0x0F;
  pixels[101] = 0xF3;
  expected[101] = 0x03;

  std::vector<std::uint8_t> png;
  std::string error;
  ASSERT_TRUE(encoders::EncodeScreenPng(pixels.data(), &png, &error)) << error;

  const std::string dir = std::string(LOFTAN_OUTPUT_DIR);
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/headless-png-roundtrip.png";
  {
    // The inner block closes the stream, so that the whole file is written before it is read back.
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  // The header: 640 x 480, 4 bits a pixel, a palette image (colour type 3); then a palette of
  // the 16 colours.
  constexpr std::size_t kSignatureSize = 8;
  constexpr std::size_t kBitDepthAt = 24;
  constexpr std::size_t kColourTypeAt = 25;
  // Guards the fixed header offsets read below.
  ASSERT_GT(png.size(), kColourTypeAt);
  // PNG stores its numbers with the highest byte first: 00 00 02 80 is 2 * 256 + 128 = 640.
  const auto big_endian = [&](std::size_t at) {
    return std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 |
           std::uint32_t{png[at + 2]} << 8 | png[at + 3];
  };
  EXPECT_EQ(big_endian(16), 640u);
  EXPECT_EQ(big_endian(20), 480u);
  EXPECT_EQ(png[kBitDepthAt], 4);
  EXPECT_EQ(png[kColourTypeAt], 3);
  // Chunks are length, type, data and CRC.
  std::uint32_t palette_size = 0;
  // A chunk is its data plus 12 bytes: 4 of length, 4 of type and 4 of CRC. The header chunk has
  // 13 data bytes, so the walk goes from 8 to 33. The bound keeps length and type inside the file.
  for (std::size_t at = kSignatureSize; at + 8 <= png.size(); at += 12 + big_endian(at)) {
    if (std::string(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                    png.begin() + static_cast<std::ptrdiff_t>(at + 8)) == "PLTE") {
      palette_size = big_endian(at);
      break;
    }
  }
  // Three bytes for each of 16 colours make 48. It stays 0, and fails, if the walk found no
  // palette.
  EXPECT_EQ(palette_size, 16u * 3);
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  ASSERT_TRUE(test::ReadPngRgb(path, &width, &height, &rgb, &error))
      << error;  // through the palette
  ASSERT_EQ(rgb.size(), std::size_t{640} * 480 * 3);

  // The program's table, whose colours GraphTest.PaletteIsTheDefaultSixteenColours pins.
  for (int x = 0; x < palette::kColours; ++x) {
    SCOPED_TRACE(x);
    // The picture is row-major with three bytes a pixel, so pixel x of the top row starts at 3 *
    // x.
    const std::uint8_t* p = &rgb[static_cast<std::size_t>(x) * 3];
    EXPECT_EQ(std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2], palette::Rgb(x));
  }

  // This reader gives the palette indices themselves, so two entries with the same colour could
  // not hide a wrong index.
  test::Picture picture;
  ASSERT_TRUE(test::ReadPng(path, &picture, &error)) << error;
  EXPECT_TRUE(picture.index == expected);
}

// Pictures of any size (enlarged screens, icons): the encoder goes through the pixels in blocks,
// so sizes that leave a remainder, and a stray high bit in the remainder or in a block, must come
// back as the same indices.
TEST(HeadlessPng, AnySizeDecodesToTheSameIndices) {
  struct Case {
    int width;
    int height;
    std::size_t stray;  // the pixel given bits above the low four; past the end: none
  };
  // The stray pixel is the last one in 3 x 5 (14 of 0 to 14), 67 x 1 (66) and 64 x 3 (191), and an
  // early one in the second 67 x 1. In 1 x 1, 13 x 11 and 16 x 16 it lies past the end. Odd widths
  // also leave a row ending in half a byte, since two pixels share one.
  const Case cases[] = {
      {1, 1, 1}, {3, 5, 14}, {67, 1, 66}, {67, 1, 3}, {64, 3, 191}, {13, 11, 200}, {16, 16, 999},
  };
  const std::string dir = std::string(LOFTAN_OUTPUT_DIR);
  std::filesystem::create_directories(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    std::vector<std::uint8_t> pixels(PixelCount(c.width, c.height));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      pixels[i] = static_cast<std::uint8_t>((i * 5 + 3) % 16);
    }
    std::vector<std::uint8_t> expected = pixels;
    // 0xA0 has no bit among the low four, so the index to be read back is unchanged and expected
    // needs no correction.
    if (c.stray < pixels.size()) pixels[c.stray] |= 0xA0;

    std::vector<std::uint8_t> png;
    std::string error;
    ASSERT_TRUE(encoders::EncodeIndexedPng(pixels.data(), c.width, c.height, &png, &error))
        << error;
    // Every case uses the same path. Opening the stream empties the file, so nothing of a larger
    // earlier picture remains.
    const std::string path = dir + "/headless-png-any-size.png";
    {
      std::ofstream file(path, std::ios::binary);
      file.write(reinterpret_cast<const char*>(png.data()),
                 static_cast<std::streamsize>(png.size()));
    }
    test::Picture picture;
    ASSERT_TRUE(test::ReadPng(path, &picture, &error)) << error;
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
    EXPECT_TRUE(picture.index == expected);
  }
}

// ---------------------------------------------------------------------------------------------
// Golden comparison of the test support: decoded pixels, zero tolerance, files for a person.

class GoldenCompare : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test its own files: ctest runs the tests of this fixture side by side.
    name_ = std::string("golden-compare-") +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Width, height and index have to agree: 8 * 4 = 32 pixels, all blue, so one changed pixel is
    // sure to stand out.
    reference_.width = 8;
    reference_.height = 4;
    reference_.index.assign(32, kBlue);
    std::filesystem::create_directories(kOut);
    reference_path_ = std::string(kOut) + "/" + name_ + "-reference.png";
    std::string error;
    ASSERT_TRUE(test::WritePng(reference_path_, reference_, &error)) << error;
    // Files left by a run that was cut short would upset the tests that expect none to exist.
    for (const char* suffix : {"-ACTUAL.png", "-DIFF.png"}) {
      std::filesystem::remove(Output(suffix));
    }
  }
  void TearDown() override {
    // "-reference.png" gives the same path as reference_path_, so the reference goes too.
    for (const char* suffix : {"-ACTUAL.png", "-DIFF.png", "-reference.png"}) {
      std::filesystem::remove(Output(suffix));
    }
  }
  std::string Output(const char* suffix) const { return std::string(kOut) + "/" + name_ + suffix; }

  static constexpr const char* kOut = LOFTAN_OUTPUT_DIR;
  std::string name_;
  test::Picture reference_;
  std::string reference_path_;
};

TEST_F(GoldenCompare, EqualPicturesPassAndLeaveNoFiles) {
  EXPECT_TRUE(test::MatchesReference(reference_, reference_path_, name_));
  EXPECT_FALSE(std::filesystem::exists(Output("-ACTUAL.png")));
}

TEST_F(GoldenCompare, MismatchNamesTheFirstPixelAndTheCountAndWritesActualAndDiff) {
  test::Picture actual = reference_;
  // Row-major: row 1, column 5 is index 13, and the next one, row 3, column 2, is index 26. The
  // first of these is therefore the one the message names.
  actual.index[1 * 8 + 5] = kYellow;  // (5, 1)
  actual.index[3 * 8 + 2] = kWhite;   // (2, 3)
  const auto result = test::MatchesReference(actual, reference_path_, name_);
  ASSERT_FALSE(result);
  const std::string message = result.message();
  EXPECT_NE(message.find("2 pixels differ"), std::string::npos) << message;
  EXPECT_NE(message.find("first at (5, 1)"), std::string::npos) << message;

  test::Picture written;
  std::string error;
  ASSERT_TRUE(test::ReadPng(Output("-ACTUAL.png"), &written, &error)) << error;
  EXPECT_TRUE(written.index == actual.index);

  // ReadRgb returns an empty vector for a file it cannot read, so the size check below covers a
  // missing picture as well and protects the subscripts.
  const std::vector<std::uint32_t> diff = ReadRgb(Output("-DIFF.png"));
  ASSERT_EQ(diff.size(), 32u);
  EXPECT_EQ(diff[1 * 8 + 5], 0xFF0000u);
  EXPECT_EQ(diff[3 * 8 + 2], 0xFF0000u);
  // Pixel 0 is equal in both pictures: it must be neither the red of a difference nor the full
  // blue of the reference.
  EXPECT_NE(diff[0], 0xFF0000u);
  EXPECT_NE(diff[0], graph::PaletteRgb(kBlue)) << "the rest is dimmed";
}

TEST_F(GoldenCompare, IgnoredCellsAreLeftOut) {
  test::Picture actual = reference_;
  actual.index[1 * 8 + 5] = kYellow;
  // The four numbers are left, top, width and height: 4, 0, 2, 2 covers columns 4 and 5 of rows 0
  // and 1, and so the changed pixel (5, 1). One column less, as in the next line, leaves it out of
  // the area, and the comparison fails.
  EXPECT_TRUE(test::MatchesReference(actual, reference_path_, name_, {{4, 0, 2, 2}}));
  EXPECT_FALSE(test::MatchesReference(actual, reference_path_, name_, {{4, 0, 1, 2}}));
}

TEST_F(GoldenCompare, MissingReferenceWritesTheCandidateAndFails) {
  // The added ".none" names a file that does not exist. The candidate is still written for a
  // person to look at, but there is no diff, having nothing to compare with.
  const auto result = test::MatchesReference(reference_, reference_path_ + ".none", name_);
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("no golden picture"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(Output("-ACTUAL.png")));
  EXPECT_FALSE(std::filesystem::exists(Output("-DIFF.png")));
}

TEST_F(GoldenCompare, SizeMismatchFails) {
  test::Picture actual = reference_;
  actual.height = 3;
  // The pixels are cut along with the height, 8 * 3 = 24, so the picture stays consistent and only
  // its size differs.
  actual.index.resize(24);
  const auto result = test::MatchesReference(actual, reference_path_, name_);
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("size 8x3, golden 8x4"), std::string::npos)
      << result.message();
}

// ---------------------------------------------------------------------------------------------
// The backend on its clock, driven through the console module as the program drives it.

class HeadlessClock : public ::testing::Test {
 protected:
  void SetUp() override {
    // The same folder in a death test's child, which writes the trace read here.
    folder_ = test::TestFolder("headless");
    trace_path_ = folder_ + "/trace.txt";
    crt::ResetForTest();
    graph::ResetForTest();
  }
  void TearDown() override {
    // The backend is reset before the folder is removed, because its settings name a trace file in
    // there.
    headless::ResetForTest();
    crt::ResetForTest();
    std::filesystem::remove_all(folder_);
  }

  // Has to run before the test touches the keys or the clock. It returns void because the ASSERT
  // macros can only be used in such a function.
  void Start(const std::string& script_text, const std::string& screenshot = "") {
    headless::Settings settings;
    headless::ScriptError script_error;
    ASSERT_TRUE(headless::ParseScript(script_text, &settings.script, &script_error))
        << script_error.message;
    settings.trace_path = trace_path_;
    settings.screenshot_path = screenshot;
    std::string error;
    ASSERT_TRUE(headless::Configure(std::move(settings), &error)) << error;
  }

  // The trace the (child) process left behind.
  std::vector<std::string> TraceLines() const { return Lines(ReadFile(trace_path_)); }

  std::string folder_;
  std::string trace_path_;
};

TEST_F(HeadlessClock, KeysArriveWhenTheClockReachesTheirTime) {
  // The a is due at 0, the b and both bytes of Up at 500.
  Start("type a\nwait 500\ntype b\nkey Up\n");
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_FALSE(KeyPressed());
  // One millisecond short of the b; the Delay(1) below lands exactly on its time, which already
  // counts as arrived.
  Delay(499);
  EXPECT_FALSE(KeyPressed());
  Delay(1);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'b');
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 0x48);
  // Reading keys that have already arrived moves no time: the clock is where the two delays put
  // it.
  EXPECT_EQ(headless::Now(), 500u);
}

TEST_F(HeadlessClock, ReadKeyWithNothingWaitingJumpsToTheNextArrival) {
  // The z is due at 300 and the y at 350. The second read starts at 320 after the delay and moves
  // to 350, not 50 ms further: a jump goes to an arrival's time.
  Start("wait 300\ntype z\nwait 50\ntype y\n");
  EXPECT_EQ(ReadKey(), 'z');
  EXPECT_EQ(headless::Now(), 300u);
  Delay(20);
  EXPECT_EQ(ReadKey(), 'y');
  EXPECT_EQ(headless::Now(), 350u);
}

TEST_F(HeadlessClock, DelaysAdvanceTheTraceTimeAndNothingSleeps) {
  Start("wait 100000\ntype q\n");
  for (int i = 0; i < 4000; ++i) Delay(25);  // 100 s of virtual time
  EXPECT_EQ(ReadKey(), 'q');
  // The process goes on running here, so the trace has to be flushed before the file is read; the
  // death tests below read what an exiting child wrote.
  headless::FlushTrace();
  const auto lines = TraceLines();
  ASSERT_EQ(lines.size(), 4001u);
  EXPECT_EQ(lines.front(), "0 delay 25");
  // An event is stamped before its delay passes: the 4000th starts at 3999 * 25 = 99975, and only
  // then does the clock reach 100000.
  EXPECT_EQ(lines[3999], "99975 delay 25");
  EXPECT_EQ(lines.back(), "100000 key 113");
}

TEST_F(HeadlessClock, IdleEndWhenTheScriptIsUsedUpAndNoKeyWaits) {
  const std::string shot = folder_ + "/end.png";
  Start("type a\n", shot);
  EXPECT_TRUE(KeyPressed());  // 'a' still waits: not idle
  EXPECT_EQ(ReadKey(), 'a');
  // The exit happens in the death test's child, so this process goes on and can read the trace and
  // the screenshot from the shared folder.
  EXPECT_EXIT(KeyPressed(), ::testing::ExitedWithCode(0), "");
  // 97 is the code of a. That read came before the exit, yet it is in the child's trace too,
  // followed by the idle line.
  EXPECT_EQ(TraceLines(), (std::vector<std::string>{"0 key 97", "0 idle"}));
  test::Picture picture;
  std::string error;
  ASSERT_TRUE(test::ReadPng(shot, &picture, &error)) << error;
  EXPECT_EQ(picture.width, 640);
  EXPECT_EQ(picture.height, 480);
}

TEST_F(HeadlessClock, TrailingWaitLetsTheProgramRunUntilItsEnd) {
  Start("type a\nwait 1000\n");
  EXPECT_EQ(ReadKey(), 'a');
  Delay(999);
  EXPECT_FALSE(KeyPressed());  // still before the end: no idle
  // 999 + 1 reaches the script's end at 1000, and the next question about a key finds nothing left
  // to come. Both calls are in the child because the process ends there.
  EXPECT_EXIT(
      {
        Delay(1);
        KeyPressed();
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(test::Last(TraceLines()), "1000 idle");
}

TEST_F(HeadlessClock, ReadKeyAtATrailingWaitJumpsToItsEndThenIdles) {
  Start("wait 250\n");
  // There is no arrival to wait for, so the clock first moves to the end of the script, 250, and
  // the run then ends as idle with status 0.
  EXPECT_EXIT(ReadKey(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(TraceLines(), (std::vector<std::string>{"250 idle"}));
}

TEST_F(HeadlessClock, BreakArrivesAtItsTimeAndEndsTheProgramAtTheNextRead) {
  Start("type 1\nwait 100\nbreak\ntype 2\n");
  EXPECT_EQ(ReadKey(), '1');
  // The second read jumps to the break at 100 and ends there, so the 2 behind it is never read.
  // The last argument is a regular expression, hence the escaped caret.
  EXPECT_EXIT(ReadKey(), ::testing::ExitedWithCode(kBreakStatus), "\\^C");
  EXPECT_EQ(TraceLines(),
            (std::vector<std::string>{"0 key 49", "100 console \"^C\"", "100 exit 255"}));
}

TEST_F(HeadlessClock, SnapIsTakenAtTheFirstAskAfterItsKeysAreRead) {
  const std::string snap = folder_ + "/snap.png";
  Start("type ab\nsnap " + snap + "\ntype c\n");
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 'b');
  // Reading the b is not enough: the picture waits for the next question about a key, by which
  // time the program has had its chance to draw what the b led to.
  EXPECT_FALSE(std::filesystem::exists(snap));
  // True because of the c, which has the same time as the keys before the snap.
  EXPECT_TRUE(KeyPressed());
  EXPECT_TRUE(std::filesystem::exists(snap));
}

TEST_F(HeadlessClock, ExitWritesTheScreenshotAndReportsSnapsNeverReached) {
  const std::string shot = folder_ + "/end.png";
  Start("type \\e\nsnap never.png\n", shot);
  // Halt follows the read directly. No further key is asked for, so the snap never gets its turn
  // and is reported when the program ends.
  EXPECT_EXIT(
      {
        ReadKey();
        Halt(kEscapeStatus);
      },
      ::testing::ExitedWithCode(kEscapeStatus), "snap 'never.png' not written");
  EXPECT_TRUE(std::filesystem::exists(shot));
  EXPECT_EQ(test::Last(TraceLines()), "0 exit 1");
}

TEST(HeadlessDefaults, SuitUnitTestsWithoutARunner) {
  // No Configure follows, so what is tested is the backend's state after a reset.
  headless::ResetForTest();
  crt::ResetForTest();
  EXPECT_TRUE(backend::OpenGraphics());
  crt::PushKey('k');
  EXPECT_EQ(ReadKey(), 'k');  // a pushed key is simply read
  // Waiting for a key with no script must not look like a passing test.
  EXPECT_EXIT(backend::WaitInput(), ::testing::ExitedWithCode(headless::kUnconfiguredIdleStatus),
              "no key script");
  // Polling ends the same way as waiting. A loop around KeyPressed would otherwise have no script
  // to bring it to an end.
  EXPECT_EXIT(KeyPressed(), ::testing::ExitedWithCode(headless::kUnconfiguredIdleStatus),
              "no key script");
}

// ---------------------------------------------------------------------------------------------
// The executable: usage, and what it does around the real program.

TEST(HeadlessRunner, BadUsageStopsBeforeTheProgramWithOneLine) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string keys;  // a key script, passed as --keys keys.txt
    const char* message_part;
  };
  // An empty keys field passes no script, which leaves the --keys cases free to name their own
  // file. Errors in a script carry file name and line, as in "keys.txt:3:", while those in --type
  // carry the option's name.
  const Case cases[] = {
      {"unknown option", {"--fast"}, "", "unknown option '--fast'; see loftan-headless --help"},
      {"stray argument", {"keys.txt"}, "", "unexpected argument 'keys.txt'"},
      {"missing value", {"--screenshot"}, "", "option --screenshot needs a value"},
      {"given twice", {"--type", "1", "--type", "2"}, "", "option --type is given twice"},
      {"flag with a value", {"--no-graphics=yes"}, "", "option --no-graphics takes no value"},
      {"version with a value", {"--version=2"}, "", "option --version takes no value"},
      {"unreadable key script",
       {"--keys", "missing.txt"},
       "",
       "cannot read the key script 'missing.txt': No such file or directory"},
      {"key script is a folder", {"--keys", "."}, "", "cannot read the key script '.'"},
      {"bad script line", {}, "type 1\n\nwiat 5\n", "keys.txt:3: unknown command 'wiat'"},
      {"bad escape in the script", {}, "type \\z\n", "keys.txt:1: bad escape '\\z'"},
      {"bad escape in --type", {"--type", "12\\"}, "", "--type: a text ends with a lone '\\'"},
      {"unknown key name", {}, "key Return\n", "keys.txt:1: unknown key name 'Return'"},
      {"bad wait value", {}, "wait soon\n", "keys.txt:1: bad wait value 'soon'"},
      {"waits over a day",
       {},
       "wait 86400000\ntype 1\nwait 1\n",
       "keys.txt:3: the waits come to more than 86400000 ms (24 hours)"},
      {"trace cannot be written",
       {"--trace", "no/such/folder/t.txt"},
       "",
       "cannot write the trace 'no/such/folder/t.txt'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::RunOptions options;
    options.keys = c.keys;
    options.screenshot = false;
    options.extra_args = c.args;
    const test::RunResult run = test::RunHeadless(options);
    EXPECT_EQ(run.status, kUsageStatus);
    // Position 0 and not merely found: the message has to start with the program's name.
    EXPECT_EQ(run.console.find("loftan-headless: "), 0u) << run.console;
    EXPECT_NE(run.console.find(c.message_part), std::string::npos) << run.console;
    // Together with the check above this means one message and nothing after it, such as a usage
    // text.
    EXPECT_EQ(Lines(run.console).size(), 1u) << run.console;
    EXPECT_TRUE(run.trace.empty()) << "the program ran";
  }
}

TEST(HeadlessRunner, HelpListsTheOptions) {
  test::RunOptions options;
  options.screenshot = false;
  options.extra_args = {"--help"};
  const test::RunResult run = test::RunHeadless(options);
  EXPECT_EQ(run.status, 0);
  for (const char* option : {"--keys", "--type", "--trace", "--screenshot", "--gif", "--gif-once",
                             "--gif-speed", "--no-graphics", "--version"}) {
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
  }
  // Help was asked for, so it goes to the standard output and leaves the console empty.
  EXPECT_TRUE(run.console.empty());
}

// The release version the build was configured with, and nothing else: the program is not run.
TEST(HeadlessRunner, VersionPrintsTheReleaseVersionAndExits) {
  test::RunOptions options;
  options.screenshot = false;
  options.extra_args = {"--version"};
  const test::RunResult run = test::RunHeadless(options);
  EXPECT_EQ(run.status, 0);
  // Compared whole, so extra output would fail; the version comes from the build through the
  // macro.
  EXPECT_EQ(run.out, std::string("loftan-headless ") + LOFTAN_TEST_VERSION + "\n");
  EXPECT_TRUE(run.console.empty());
  EXPECT_TRUE(run.trace.empty());
}

TEST(HeadlessRunner, NoGraphicsFailsTheOpeningAndStillWritesABlackScreenshot) {
  test::RunOptions options;
  options.no_graphics = true;
  const test::RunResult run = test::RunHeadless(options);
  EXPECT_EQ(run.status, kEscapeStatus);
  // Only the graph events are kept and their times cut off, so the comparison shows a single
  // attempt to open graphics, the failed one.
  const auto graph = test::WithoutTimes(test::Filter(run.trace, {"graph"}));
  EXPECT_EQ(graph, std::vector<std::string>{"graph failed"});
  test::Picture picture;
  std::string error;
  ASSERT_TRUE(test::ReadPng(run.screenshot_path, &picture, &error)) << error;
  // The picture has its full size, 640 x 480, although no graphics were ever opened.
  EXPECT_TRUE(picture.index == std::vector<std::uint8_t>(640 * 480, kBlack));
}

TEST(HeadlessRunner, TraceDashWritesToTheStandardOutput) {
  test::RunOptions options;
  options.screenshot = false;
  options.extra_args = {"--trace", "-"};
  const test::RunResult run = test::RunHeadless(options);
  EXPECT_EQ(run.status, 0) << run.console;
  // With "-" the trace goes to run.out, so nothing is left for run.trace.
  EXPECT_TRUE(run.trace.empty());
  const auto lines = Lines(run.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "0 graph open");
  // The time is cut off because the program's own delays decide when the idle end comes.
  EXPECT_EQ(test::WithoutTimes(lines).back(), "idle");
}

TEST(HeadlessRunner, TimelineReachesTheRealProgram) {
  struct Case {
    const char* name;
    std::string keys;
    int status;
    const char* last_event;
    // A lower bound, not an exact time: delays in the program itself may move the clock past the
    // last point of the script.
    std::uint64_t earliest_end;
  };
  const Case cases[] = {
      {"idle end waits for a trailing wait", "wait 5000\n", 0, "idle", 5000},
      {"Escape after a wait", "type 1\nwait 700\nkey Esc\n", kEscapeStatus, "exit 1", 700},
      {"Ctrl-Break after a wait", "wait 300\nbreak\n", kBreakStatus, "exit 255", 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::RunOptions options;
    options.keys = c.keys;
    const test::RunResult run = test::RunHeadless(options);
    EXPECT_EQ(run.status, c.status) << run.console;
    ASSERT_FALSE(run.trace.empty());
    EXPECT_EQ(test::WithoutTimes(run.trace).back(), c.last_event);
    // stoull reads the digits at the start of the line and stops at the blank, so "5000 idle"
    // gives 5000.
    EXPECT_GE(std::stoull(run.trace.back()), c.earliest_end) << run.trace.back();
  }
}

TEST(HeadlessRunner, SnapsShowTheScreenAtTheirPointAndTheLastMatchesTheEnd) {
  test::RunOptions options;
  // The first snap is due before any key and the second once the 7 has been read. The trailing
  // wait gives the program another second to change the picture, which the last check says it must
  // not do.
  options.keys = "snap before.png\ntype 7\nsnap after.png\nwait 1000\n";
  const test::RunResult run = test::RunHeadless(options);
  ASSERT_EQ(run.status, 0) << run.console;
  test::Picture before, after, end;
  std::string error;
  ASSERT_TRUE(test::ReadPng(run.folder + "/before.png", &before, &error)) << error;
  ASSERT_TRUE(test::ReadPng(run.folder + "/after.png", &after, &error)) << error;
  ASSERT_TRUE(test::ReadPng(run.screenshot_path, &end, &error)) << error;
  // Compared as a whole: printing two 300 000-pixel vectors helps nobody.
  EXPECT_TRUE(before.index != after.index) << "the typed 7 is not in the second snap";
  EXPECT_TRUE(after.index == end.index) << "the picture changed after the last key";
}

TEST(HeadlessRunner, APictureInAMissingFolderStopsTheRunBeforeItStarts) {
  test::RunOptions options;
  // The harness's own screenshot is switched off, as the option is given by hand in the next line.
  options.screenshot = false;
  options.extra_args = {"--screenshot", "no/such/folder/shot.png"};
  const test::RunResult run = test::RunHeadless(options);
  // The folder is checked while the arguments are handled, so a long script is not run only to
  // lose its picture at the end.
  EXPECT_EQ(run.status, kUsageStatus);
  EXPECT_EQ(run.console,
            "loftan-headless: cannot write the screenshot 'no/such/folder/shot.png': the folder "
            "'no/such/folder' does not exist\n");
  EXPECT_TRUE(run.trace.empty()) << "the program ran";
}

}  // namespace
}  // namespace loftan
