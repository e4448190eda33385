// Runs loftan-headless as a child process in its own folder, with stdout and stderr sent to
// files, and a time limit so a runaway program fails its test instead of hanging the suite.
#include "run_headless.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace loftan::test {
namespace {

// Far beyond any scripted run (they take milliseconds), short enough not to stall CI.
constexpr auto kRunTimeout = std::chrono::seconds(20);
constexpr auto kFirstPoll = std::chrono::microseconds(200);
constexpr auto kLongestPoll = std::chrono::milliseconds(10);
constexpr int kSignalStatusBase = 128;  // as shells report a death by signal

constexpr const char* kTraceName = "trace.txt";
constexpr const char* kKeysName = "keys.txt";
constexpr const char* kScreenshotName = "shot.png";
constexpr const char* kStdoutName = "stdout.txt";
constexpr const char* kStderrName = "stderr.txt";

std::string OutputRoot() {
#ifdef LOFTAN_OUTPUT_DIR
  return LOFTAN_OUTPUT_DIR;
#else
  return "/tmp";
#endif
}

// The running test's name, fit for a folder name, so a person can find its files.
std::string TestLabel() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string label =
      info == nullptr ? "run" : std::string(info->test_suite_name()) + "." + info->name();
  std::replace(label.begin(), label.end(), '/', '_');
  return label;
}

std::string MakeRunFolder() {
  std::error_code ignored;
  std::string parent = OutputRoot() + "/runs";
  std::filesystem::create_directories(parent, ignored);
  if (!std::filesystem::is_directory(parent)) parent = "/tmp";
  std::string pattern = parent + "/" + TestLabel() + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a run folder from " << pattern << ": " << std::strerror(errno);
    return {};
  }
  return pattern;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
  file.close();
  if (!file) ADD_FAILURE() << "cannot write " << path;
  return static_cast<bool>(file);
}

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
    return arg == option || arg.starts_with(option + "=");
  });
}

// Waits for the child within kRunTimeout; kills it past that. Returns the wait status.
bool WaitWithTimeout(pid_t child, int* wait_status) {
  const auto deadline = std::chrono::steady_clock::now() + kRunTimeout;
  using Micros = std::chrono::microseconds;
  Micros pause = kFirstPoll;
  for (;;) {
    const pid_t done = waitpid(child, wait_status, WNOHANG);
    if (done == child) return true;
    if (done < 0 && errno != EINTR) {
      ADD_FAILURE() << "waitpid: " << std::strerror(errno);
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(child, SIGKILL);
      waitpid(child, wait_status, 0);
      ADD_FAILURE() << "loftan-headless ran longer than " << kRunTimeout.count()
                    << " s and was killed";
      return false;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min<Micros>(pause * 2, kLongestPoll);
  }
}

// A cross-built runner is started through the emulator that runs the tests themselves: the
// kernel need not know how to run it. The words are separated by '|'.
std::vector<std::string> EmulatorWords() {
  std::vector<std::string> words;
#ifdef LOFTAN_HEADLESS_EMULATOR
  const std::string joined = LOFTAN_HEADLESS_EMULATOR;
  std::size_t start = 0;
  for (std::size_t bar; (bar = joined.find('|', start)) != std::string::npos; start = bar + 1) {
    words.push_back(joined.substr(start, bar - start));
  }
  words.push_back(joined.substr(start));
#endif
  return words;
}

}  // namespace

std::string HeadlessForShell() {
  const std::vector<std::string> emulator = EmulatorWords();
  if (emulator.empty()) return LOFTAN_HEADLESS_EXE;
  static const std::string wrapper = [&emulator] {
    const std::string path = OutputRoot() + "/loftan-headless-emulated";
    std::string command = "exec";
    for (const std::string& word : emulator) command += " '" + word + "'";
    command += std::string(" '") + LOFTAN_HEADLESS_EXE + "' \"$@\"\n";
    // Written aside and renamed, as test processes running side by side may all write it.
    const std::string aside = path + "." + std::to_string(getpid());
    if (!WriteFile(aside, "#!/bin/sh\n" + command) || chmod(aside.c_str(), 0755) != 0 ||
        std::rename(aside.c_str(), path.c_str()) != 0) {
      ADD_FAILURE() << "cannot write " << path;
    }
    return path;
  }();
  return wrapper;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

RunResult RunHeadless(const RunOptions& options) {
  RunResult result;
  result.folder = MakeRunFolder();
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
  const bool own_trace = !Contains(options.extra_args, "--trace");
  if (own_trace) args.insert(args.end(), {"--trace", kTraceName});
  if (options.screenshot) {
    args.insert(args.end(), {"--screenshot", kScreenshotName});
    result.screenshot_path = folder + "/" + kScreenshotName;
  }
  if (options.no_graphics) args.emplace_back("--no-graphics");
  args.insert(args.end(), options.extra_args.begin(), options.extra_args.end());

  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Relative to the run folder: the chdir comes first.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, kStdoutName,
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, kStderrName,
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = 0;
  const int spawn_error = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawn_error != 0) {
    ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(spawn_error);
    return result;
  }

  int wait_status = 0;
  if (WaitWithTimeout(child, &wait_status)) {
    if (WIFEXITED(wait_status)) {
      result.status = WEXITSTATUS(wait_status);
    } else if (WIFSIGNALED(wait_status)) {
      result.status = kSignalStatusBase + WTERMSIG(wait_status);
    }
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
    events.push_back(blank == std::string::npos ? std::string() : line.substr(blank + 1));
  }
  return events;
}

std::vector<std::string> Filter(const std::vector<std::string>& trace,
                                const std::vector<std::string>& names) {
  std::vector<std::string> kept;
  for (const std::string& line : trace) {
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
