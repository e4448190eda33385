// loftan-headless on Windows' file names: names that differ only in case are one output, device
// names and names the file system cannot hold are refused before the run, names outside the
// ANSI code page reach the files, and a standard output that takes no write is a closed one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform/system/file.h"
#include "run_headless.h"

namespace loftan::test {
namespace {

namespace fs = std::filesystem;

constexpr int kUsageStatus = 2;
constexpr int kIdleStatus = 0;
constexpr const char* kPngSignature = "\x89PNG\r\n\x1a\n";

// A UTF-8 name as a path (a plain std::string would be read in the ANSI code page).
fs::path Utf8Path(const std::string& utf8) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string ReadPath(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// A run with these arguments and no screenshot of its own.
RunOptions WithArgs(std::vector<std::string> args) {
  RunOptions options;
  options.screenshot = false;
  options.extra_args = std::move(args);
  return options;
}

std::size_t LineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Outputs the file system makes one file, and names it cannot create: each refused before the
// program starts, with one line, as any other output problem.
TEST(HeadlessWindowsNames, UnusableAndCoincidingNamesAreRefusedBeforeTheRun) {
  const std::string long_folder =
      TestFolder("long") + "/" + std::string(120, 'd') + "/" + std::string(120, 'e');
  std::error_code made;
  fs::create_directories(Utf8Path(long_folder), made);
  ASSERT_FALSE(made) << made.message();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;  // after "loftan-headless: "
  };
  const Case cases[] = {
      {"names equal but for case",
       {"--trace", "T.TXT", "--screenshot", "t.txt"},
       "cannot write the screenshot 't.txt': the trace 'T.TXT' is written there too"},
      {"case-equal names in two spellings of the folder",
       {"--trace", "Out.png", "--screenshot", "./OUT.PNG"},
       "cannot write the screenshot './OUT.PNG': the trace 'Out.png' is written there too"},
      {"an existing file under another case",
       {"--screenshot", "LOFTAN.INI"},
       "cannot write the screenshot 'LOFTAN.INI': it is the configuration file this run reads"},
      {"NUL",
       {"--screenshot", "NUL"},
       "cannot write the screenshot 'NUL': 'NUL' names a device on Windows, with any extension"},
      {"con, lower case",
       {"--trace", "con"},
       "cannot write the trace 'con': 'con' names a device on Windows, with any extension"},
      {"AUX with an extension",
       {"--screenshot", "aux.png"},
       "cannot write the screenshot 'aux.png': 'aux' names a device on Windows, with any "
       "extension"},
      {"COM1 with two extensions",
       {"--screenshot", "COM1.tar.png"},
       "cannot write the screenshot 'COM1.tar.png': 'COM1' names a device on Windows, with any "
       "extension"},
      {"LPT1 in a folder",
       {"--screenshot", "./LPT1.png"},
       "cannot write the screenshot './LPT1.png': 'LPT1' names a device on Windows, with any "
       "extension"},
      {"a question mark",
       {"--screenshot", "q?.png"},
       "cannot write the screenshot 'q?.png': Windows allows none of < > : \" / \\ | ? * in a "
       "file name"},
      {"an asterisk",
       {"--screenshot", "*.png"},
       "cannot write the screenshot '*.png': Windows allows none of < > : \" / \\ | ? * in a "
       "file name"},
      {"angle brackets",
       {"--trace", "<t>.txt"},
       "cannot write the trace '<t>.txt': Windows allows none of < > : \" / \\ | ? * in a "
       "file name"},
      {"a bar",
       {"--screenshot", "a|b.png"},
       "cannot write the screenshot 'a|b.png': Windows allows none of < > : \" / \\ | ? * in a "
       "file name"},
      {"a quote",
       {"--screenshot", "a\"b.png"},
       "cannot write the screenshot 'a\"b.png': Windows allows none of < > : \" / \\ | ? * in a "
       "file name"},
      {"a stream name",
       {"--screenshot", "shot.png:hidden"},
       "cannot write the screenshot 'shot.png:hidden': Windows allows none of < > : \" / \\ | ? "
       "* in a file name"},
      {"a trailing dot",
       {"--screenshot", "shot.png."},
       "cannot write the screenshot 'shot.png.': the name ends with a dot or a space, which "
       "Windows drops"},
      {"a trailing space",
       {"--trace", "t.txt "},
       "cannot write the trace 't.txt ': the name ends with a dot or a space, which Windows "
       "drops"},
      {"a 300-character name",
       {"--screenshot", std::string(296, 's') + ".png"},
       "cannot write the screenshot '" + std::string(296, 's') +
           ".png': the name is 300 characters long; Windows allows 255"},
      {"a path over 259 characters",
       {"--screenshot", long_folder + "/shot.png"},
       "cannot write the screenshot '" + long_folder + "/shot.png': the path is "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = RunHeadless(WithArgs(c.args));
    EXPECT_EQ(run.status, kUsageStatus) << run.console;
    EXPECT_EQ(run.console.rfind("loftan-headless: " + c.message, 0), 0u) << run.console;
    EXPECT_EQ(LineCount(run.console), 1u) << run.console;
  }
}

// Names outside the ANSI code page: the key script, the trace, the screenshot and a snap.
TEST(HeadlessWindowsNames, UnicodeNamesReachTheirFiles) {
  const std::string keys_folder = TestFolder("keys");
  const std::string keys = keys_folder + "/клавиши.txt";
  std::ofstream(Utf8Path(keys), std::ios::binary) << "type 1\nsnap 快照😀.png\n";
  const RunResult run = RunHeadless(
      WithArgs({"--keys", keys, "--trace", "трасса.txt", "--screenshot", "снимак.png"}));
  EXPECT_EQ(run.status, kIdleStatus) << run.console;
  EXPECT_EQ(run.console, "");
  const fs::path folder = Utf8Path(run.folder);
  EXPECT_TRUE(ReadPath(folder / Utf8Path("снимак.png")).starts_with(kPngSignature));
  EXPECT_TRUE(ReadPath(folder / Utf8Path("快照😀.png")).starts_with(kPngSignature));
  EXPECT_TRUE(ReadPath(folder / Utf8Path("трасса.txt")).ends_with(" idle\n"));
}

// The configuration file's layer opens a UTF-8 name with the wide call.
TEST(HeadlessWindowsNames, TheFileLayerOpensUnicodeNames) {
  const std::string name = TestFolder("ini") + "/настройки.ini";
  std::ofstream(Utf8Path(name), std::ios::binary) << "SOUND = N\r\n";
  std::int64_t size = 0;
  const int handle = file::OpenExisting(name.c_str(), &size);
  ASSERT_NE(handle, file::kNoFile);
  EXPECT_EQ(size, 11);
  file::Close(handle);
}

// As on POSIX systems: the trace on a standard output that is not there is refused before the
// run, whether the stream is missing or is a handle that takes no write (what Wine gives a
// program whose caller closed the descriptor).
TEST(HeadlessWindowsNames, TheTraceOnAClosedStandardOutputIsRefusedBeforeTheRun) {
  for (const StandardOutput output : {StandardOutput::kClosed, StandardOutput::kUnwritable}) {
    SCOPED_TRACE(output == StandardOutput::kClosed ? "no handle" : "a handle taking no write");
    RunOptions options = WithArgs({"--trace", "-"});
    options.type = "\\e";
    options.standard_output = output;
    const RunResult run = RunHeadless(options);
    EXPECT_EQ(run.status, kUsageStatus) << run.console;
    EXPECT_EQ(run.console,
              "loftan-headless: cannot write the trace '-': the standard output is closed\n");
  }
}

}  // namespace
}  // namespace loftan::test
