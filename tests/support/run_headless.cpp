// Runs loftan-headless as a child process in its own folder, with stdout and stderr sent to
// files, and a time limit so a runaway program fails its test instead of hanging the suite.
#include "run_headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "child_process.h"

namespace loftan::test {
namespace {

// Far beyond any scripted run (they take milliseconds), short enough not to stall CI.
constexpr auto kRunTimeout = std::chrono::seconds(20);

// These names are relative because the child and its output redirection work inside the run
// folder. Code in this process has to put the folder in front before it writes or reads the files.
constexpr const char* kTraceName = "trace.txt";
constexpr const char* kKeysName = "keys.txt";
constexpr const char* kScreenshotName = "shot.png";
constexpr const char* kStdoutName = "stdout.txt";
constexpr const char* kStderrName = "stderr.txt";

// Base for the run folders and the emulator wrapper: the folder set at build time if there is one,
// otherwise the system's temporary folder.
std::string OutputRoot() {
#ifdef LOFTAN_OUTPUT_DIR
  return LOFTAN_OUTPUT_DIR;
#else
  return std::filesystem::temp_directory_path().string();
#endif
}

// The running test's name, fit for a folder name, so a person can find its files.
std::string TestLabel() {
  // GoogleTest gives null here while no test is running, so a call from outside a test gets the
  // label "run".
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string label =
      info == nullptr ? "run" : std::string(info->test_suite_name()) + "." + info->name();
  // Parameterised tests have '/' in their names, which would otherwise be read as a path into
  // subfolders.
  std::replace(label.begin(), label.end(), '/', '_');
  return label;
}

// Returns an empty string after recording a test failure, so the caller has to check before
// building paths from it.
std::string MakeRunFolder() {
  std::error_code ignored;
  std::string parent = OutputRoot() + "/runs";
  std::filesystem::create_directories(parent, ignored);
  // The outcome is judged by whether the folder exists, not by the error code above. If it does
  // not, runs go straight into the temporary folder.
  if (!std::filesystem::is_directory(parent)) {
    parent = std::filesystem::temp_directory_path().string();
  }
  std::string error;
  std::string folder = MakeUniqueFolder(parent, TestLabel(), &error);
  if (folder.empty()) ADD_FAILURE() << "cannot make a run folder: " << error;
  return folder;
}

// Binary mode keeps the bytes as given, such as the CR LF ends of the ini text. A failure is
// recorded here, so callers only need to stop.
bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
  // Closing flushes the buffer, so a write that fails only at that point still shows in the check
  // below.
  file.close();
  if (!file) ADD_FAILURE() << "cannot write " << path;
  return static_cast<bool>(file);
}

// A final line end adds no extra entry: "a\nb" and "a\nb\n" both give {"a", "b"}. Blank lines in
// the middle are kept as empty strings, and empty text gives no lines.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Whether args pass option, as "--name VALUE" or "--name=VALUE".
bool Contains(const std::vector<std::string>& args, const std::string& option) {
  return std::any_of(args.begin(), args.end(), [&](const std::string& arg) {
    // The "=" is part of the prefix so that a longer option that merely begins with the same
    // letters does not match.
    return arg == option || arg.starts_with(option + "=");
  });
}

// A cross-built runner is started through the emulator that runs the tests themselves: the
// kernel need not know how to run it. The words are separated by '|'.
std::vector<std::string> EmulatorWords() {
  // Stays empty in a build without an emulator, which callers take to mean that the program can be
  // started directly.
  std::vector<std::string> words;
#ifdef LOFTAN_HEADLESS_EMULATOR
  const std::string joined = LOFTAN_HEADLESS_EMULATOR;
  std::size_t start = 0;
  for (std::size_t bar; (bar = joined.find('|', start)) != std::string::npos; start = bar + 1) {
    words.push_back(joined.substr(start, bar - start));
  }
  // The last word has no '|' after it, so the loop leaves it over: "emu|-L|dir" gives "emu" and
  // "-L" in the loop and "dir" here.
  words.push_back(joined.substr(start));
#endif
  return words;
}

}  // namespace

std::vector<std::string> TargetCommand(const std::string& program) {
  std::vector<std::string> command = EmulatorWords();
  command.push_back(program);
  return command;
}

std::string HeadlessForShell() {
  const std::vector<std::string> emulator = EmulatorWords();
  if (emulator.empty()) return LOFTAN_HEADLESS_EXE;
  // The script is written once per process, on the first call, and later calls return the same
  // path. That path comes back even when writing failed, with the failure already recorded.
  static const std::string wrapper = [&emulator] {
    const std::string path = OutputRoot() + "/loftan-headless-emulated";
    std::string command = "exec";
    // Single quotes make the shell take each word literally, so a word may hold spaces or '$' but
    // no single quote. For "emu|-L" the line becomes exec 'emu' '-L' followed by the quoted runner
    // and "$@", which hands on the caller's arguments unsplit.
    for (const std::string& word : emulator) command += " '" + word + "'";
    command += std::string(" '") + LOFTAN_HEADLESS_EXE + "' \"$@\"\n";
    // Written aside and renamed, as test processes running side by side may all write it.
    namespace fs = std::filesystem;
    std::string error;
    const std::string aside_folder = MakeUniqueFolder(OutputRoot(), "emulated", &error);
    const std::string aside = aside_folder + "/loftan-headless-emulated";
    std::error_code failed;
    if (aside_folder.empty() || !WriteFile(aside, "#!/bin/sh\n" + command)) {
      ADD_FAILURE() << "cannot write " << path << (error.empty() ? "" : ": " + error);
      return path;
    }
    // The execute bits are set before the rename, so that whoever finds the script at its final
    // path can already run it.
    fs::permissions(aside,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    failed);
    if (!failed) fs::rename(aside, path, failed);
    if (failed) ADD_FAILURE() << "cannot write " << path << ": " << failed.message();
    // Reusing the error code is fine here: the rename's result has been reported, and a leftover
    // folder does not fail the test.
    fs::remove_all(aside_folder, failed);
    return path;
  }();
  return wrapper;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  // An empty or unopened file inserts nothing and only sets a fail flag on the stream, so the
  // result is still an empty string.
  bytes << file.rdbuf();
  return bytes.str();
}

RunResult RunHeadless(const RunOptions& options) {
  RunResult result;
  result.folder = MakeRunFolder();
  // The early returns leave status at -1, and the step that failed has already recorded the test
  // failure.
  if (result.folder.empty()) return result;
  const std::string& folder = result.folder;

  if (options.has_ini && !WriteFile(folder + "/loftan.ini", options.ini)) return result;

  std::vector<std::string> args = EmulatorWords();
  args.emplace_back(LOFTAN_HEADLESS_EXE);
  if (!options.type.empty()) args.insert(args.end(), {"--type", options.type});
  if (!options.keys.empty()) {
    if (!WriteFile(folder + "/" + kKeysName, options.keys)) return result;
    args.insert(args.end(), {"--keys", kKeysName});
  }
  // A test that passes its own --trace decides where the trace goes, so none is read back and
  // result.trace stays empty.
  const bool own_trace = !Contains(options.extra_args, "--trace");
  if (own_trace) args.insert(args.end(), {"--trace", kTraceName});
  if (options.screenshot) {
    args.insert(args.end(), {"--screenshot", kScreenshotName});
    result.screenshot_path = folder + "/" + kScreenshotName;
  }
  if (options.no_graphics) args.emplace_back("--no-graphics");
  args.insert(args.end(), options.extra_args.begin(), options.extra_args.end());

  std::string error;
  const std::optional<int> status = RunProcess(
      {.args = args,
       .folder = folder,
       .stdout_path = kStdoutName,
       .stderr_path = kStderrName,
       .standard_output = options.standard_output},
      kRunTimeout, &error);
  // Without a status the result keeps -1, but the output files are still read below, so whatever
  // the child wrote can be inspected.
  if (status) {
    result.status = *status;
  } else {
    ADD_FAILURE() << error;
  }
  result.out = ReadFile(folder + "/" + kStdoutName);
  result.console = ReadFile(folder + "/" + kStderrName);
  if (own_trace) result.trace = SplitLines(ReadFile(folder + "/" + kTraceName));
  return result;
}

std::vector<std::string> WithoutTimes(const std::vector<std::string>& trace) {
  std::vector<std::string> events;
  events.reserve(trace.size());
  for (const std::string& line : trace) {
    const std::size_t blank = line.find(' ');
    // A line without a blank becomes an empty string instead of being skipped, so indexes still
    // match those of the trace.
    events.push_back(blank == std::string::npos ? std::string() : line.substr(blank + 1));
  }
  return events;
}

std::vector<std::string> Filter(const std::vector<std::string>& trace,
                                const std::vector<std::string>& names) {
  std::vector<std::string> kept;
  for (const std::string& line : trace) {
    // In "120 sound 200" the blanks are at 3 and 9, so the name is the 5 characters from 4,
    // "sound". In "120 nosound" there is no second blank and the rest of the line is taken. Whole
    // names are compared, so "sound" does not keep "nosound" lines.
    const std::size_t start = line.find(' ');
    if (start == std::string::npos) continue;
    const std::size_t end = line.find(' ', start + 1);
    const std::string name =
        line.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    if (std::find(names.begin(), names.end(), name) != names.end()) kept.push_back(line);
  }
  return kept;
}

}  // namespace loftan::test
