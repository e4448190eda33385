// The real loftan, used as a person would: started under its own Xvfb, typed into with xdotool,
// its screen captured with ImageMagick's import and compared pixel for pixel with what
// loftan-headless draws for the same keys; its tones recorded by SDL's disk audio driver.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/pixel_index.h"
#include "image.h"
#include "platform/backends/sdl/audio.h"
#include "platform/kernel/graph.h"
#include "run_headless.h"

// clang-format off
#include <X11/Xlib.h>  // last: it defines macros such as None and Bool
// clang-format on

extern char** environ;

namespace loftan::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr const char* kGraphicsFailure = "BGI Error: Graphics not initialized (use InitGraph)\n";
constexpr int kEscapeStatus = 1;
// Generous limits: the suite runs in parallel, and under the sanitizers, on shared machines.
// Tests poll for a state and stop as soon as it is reached; these only bound a failure.
constexpr auto kStartLimit = seconds(30);
constexpr auto kPictureLimit = seconds(60);
constexpr auto kExitLimit = seconds(30);
constexpr auto kPollPause = milliseconds(50);
// The headless reference waits at its last prompt this long (virtual time), so its trace holds
// the cursor's blinking.
constexpr const char* kBlinkWhile = "wait 60000\n";
// A flight of 201 steps of 25 ms that ends with the landing tone, as xdotool key names and in
// the runner's escapes (the angle prompt, before its Enter).
constexpr const char* kLongLandingKeys = "2 5 0 Return 7 0";
constexpr const char* kLongLandingTyped = "250\\r70";
constexpr double kLandingHz = 500.0;
constexpr int kClearedPixels = 1000;  // far more than a cursor: the work area was cleared

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path == nullptr ? "/usr/bin:/bin" : path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// The environment of the current process with some variables set and some removed.
class Environment {
 public:
  Environment() {
    for (char** entry = environ; *entry != nullptr; ++entry) entries_.emplace_back(*entry);
  }
  Environment& Set(const std::string& name, const std::string& value) {
    Remove(name);
    entries_.push_back(name + "=" + value);
    return *this;
  }
  Environment& Remove(const std::string& name) {
    std::erase_if(entries_, [&](const std::string& e) { return e.starts_with(name + "="); });
    return *this;
  }
  std::vector<char*> Pointers() {
    std::vector<char*> pointers;
    for (std::string& entry : entries_) pointers.push_back(entry.data());
    pointers.push_back(nullptr);
    return pointers;
  }

 private:
  std::vector<std::string> entries_;
};

// A child process we started; killed if the test ends while it still runs.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { Kill(); }

  // Starts argv[0] (searched on PATH) in folder, its output streams to files (or /dev/null);
  // closed_stream (0, 1 or 2), when given, is left closed instead.
  bool Start(std::vector<std::string> args, Environment env, const std::string& folder,
             const std::string& stdout_path, const std::string& stderr_path,
             int closed_stream = -1) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<char*> envp = env.Pointers();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdout_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (closed_stream >= 0) posix_spawn_file_actions_addclose(&actions, closed_stream);
    const int error = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
      ADD_FAILURE() << "cannot start " << args[0] << ": " << std::strerror(error);
      pid_ = -1;
      return false;
    }
    return true;
  }

  bool Running() {
    if (pid_ < 0) return false;
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      status_ = status;
      pid_ = -1;
      return false;
    }
    return true;
  }

  // The exit status, or nothing when it did not end in time (or died by a signal).
  std::optional<int> WaitForExit(Clock::duration limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    while (Running()) {
      if (Clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(milliseconds(5));
    }
    if (!status_ || !WIFEXITED(*status_)) return std::nullopt;
    return WEXITSTATUS(*status_);
  }

  void Signal(int signal_number) {
    if (pid_ >= 0) kill(pid_, signal_number);
  }

  void Kill(int signal_number = SIGKILL) {
    if (pid_ < 0) return;
    kill(pid_, signal_number);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// An X server of our own on a display number it picks itself.
class XServer {
 public:
  XServer() = default;
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  ~XServer() { xvfb_.Kill(SIGTERM); }  // lets it remove its lock file and socket

  // The server writes its display number to the pipe's write end, the one end it inherits.
  bool Start(int width, int height) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    fcntl(fds[1], F_SETFD, 0);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const bool started = xvfb_.Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                      screen, "-nolisten", "tcp", "-noreset"},
                                     Environment(), "", "/dev/null", "/dev/null");
    close(fds[1]);
    std::string number;
    const Clock::time_point deadline = Clock::now() + kStartLimit;
    while (started && Clock::now() < deadline) {
      pollfd ready{fds[0], POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) continue;
      char c = 0;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number.push_back(c);
    }
    close(fds[0]);
    if (number.empty()) return false;
    display_ = ":" + number;
    return true;
  }
  const std::string& display() const { return display_; }
  // The server goes away, with every client's connection.
  void Stop() { xvfb_.Kill(SIGTERM); }

 private:
  Child xvfb_;
  std::string display_;
};

// Runs an X client command line on display; its output when wanted.
bool XCommand(const std::string& display, const std::string& command,
              std::string* output = nullptr) {
  const std::string line = "DISPLAY=" + display + " timeout 20 " + command + " 2>/dev/null";
  std::FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return false;
  std::string text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
  const int status = pclose(pipe);
  if (output != nullptr) *output = text;
  return status == 0;
}

// What a person would do with the close button: the window manager's delete request.
bool RequestClose(const std::string& display, unsigned long window) {
  ::Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(x, window, False, NoEventMask, &event) != 0;
  XSync(x, False);
  XCloseDisplay(x);
  return sent;
}

// The cells the cursor blinks in: every line drawn after the last prompt's tone is the cursor.
Rect CursorCells(const std::vector<std::string>& trace) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (trace[i].find(" nosound") != std::string::npos) from = i + 1;
  }
  int left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  for (std::size_t i = from; i < trace.size(); ++i) {
    long ms = 0;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0, colour = 0, width = 0;
    if (std::sscanf(trace[i].c_str(), "%ld line %d %d %d %d %d %d", &ms, &x1, &y1, &x2, &y2,
                    &colour, &width) != 7) {
      continue;
    }
    left = std::min({left, x1 - width, x2 - width});
    top = std::min({top, y1 - width, y2 - width});
    right = std::max({right, x1 + width, x2 + width});
    bottom = std::max({bottom, y1 + width, y2 + width});
  }
  if (left > right) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

bool Inside(const Rect& r, int x, int y) {
  return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

// The picture shown at an integer scale with its top left at (left, top) of the screen, black
// around it. Gives the 640 x 480 picture, or an error saying where the screen breaks the rule.
std::optional<Picture> Unscale(const Picture& screen, int scale, int left, int top,
                               std::string* error) {
  Picture picture;
  picture.width = screen.width > 0 ? (screen.width - 2 * left) / scale : 0;
  picture.height = screen.height > 0 ? (screen.height - 2 * top) / scale : 0;
  picture.index.assign(PixelCount(picture.width, picture.height), 0);
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.width; ++x) {
      const int px = (x - left) / scale, py = (y - top) / scale;
      const bool inside = x >= left && y >= top && px < picture.width && py < picture.height;
      const std::uint8_t shown = screen.at(x, y);
      if (!inside) {
        if (shown != 0) {
          *error = "border pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") not black";
          return std::nullopt;
        }
        continue;
      }
      std::uint8_t& pixel = picture.index[PixelIndex(px, py, picture.width)];
      if ((x - left) % scale == 0 && (y - top) % scale == 0) {
        pixel = shown;
      } else if (pixel != shown) {
        *error = "screen pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                 ") differs within its picture pixel: not sharp";
        return std::nullopt;
      }
    }
  }
  return picture;
}

int Differences(const Picture& a, const Picture& b, const Rect& ignore) {
  if (a.width != b.width || a.height != b.height) return a.width * a.height + 1;
  int count = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (!Inside(ignore, x, y) && a.at(x, y) != b.at(x, y)) ++count;
    }
  }
  return count;
}

// One frequency held for a while in the recorded samples.
struct Tone {
  double hz = 0;
  double ms = 0;
};

// Finds tones by their sign changes: a run of equal half periods is one tone.
std::vector<Tone> TonesIn(const std::vector<std::int16_t>& samples, int rate) {
  constexpr double kSamePeriod = 0.1;  // half periods within 10 % belong to one tone
  constexpr std::size_t kFewestEdges = 5;
  std::vector<std::size_t> edges;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if ((samples[i - 1] < 0) != (samples[i] < 0)) edges.push_back(i);
  }
  std::vector<Tone> tones;
  const auto close_run = [&](std::size_t first, std::size_t last) {
    if (last + 1 - first < kFewestEdges) return;  // a gap between tones, not a tone
    const double span = static_cast<double>(edges[last] - edges[first]);
    const double half_period = span / static_cast<double>(last - first);
    tones.push_back({rate / (2 * half_period), (span + half_period) * 1000.0 / rate});
  };
  std::size_t start = 0;  // the first edge of the current run
  for (std::size_t i = 2; i < edges.size(); ++i) {
    const double reference = static_cast<double>(edges[start + 1] - edges[start]);
    const double interval = static_cast<double>(edges[i] - edges[i - 1]);
    if (std::abs(interval - reference) > kSamePeriod * reference) {
      close_run(start, i - 1);
      start = i - 1;
    }
  }
  if (edges.size() >= 2) close_run(start, edges.size() - 1);
  return tones;
}

// The tones in what SDL's disk audio driver wrote: our own stream, signed 16-bit mono.
std::vector<Tone> RecordedTones(const std::string& path) {
  const std::string bytes = ReadFile(path);
  std::vector<std::int16_t> samples(bytes.size() / sizeof(std::int16_t));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(std::int16_t));
  return TonesIn(samples, sdl::kSampleRate);
}

// A fresh folder for a run, named after the running test, beside the other tests' runs.
std::string MakeFolder() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string parent = std::string(LOFTAN_OUTPUT_DIR) + "/runs";
  std::error_code ignored;
  std::filesystem::create_directories(parent, ignored);
  std::string pattern = parent + "/" + info->test_suite_name() + "." + info->name() + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return "/tmp";
  return pattern;
}

// What loftan-headless shows after the same keys, and where its cursor blinks.
struct Reference {
  RunResult run;
  Picture picture;
  Rect cursor;
};

class RealWindow : public ::testing::Test {
 protected:
  static constexpr int kScreenWidth = 640;
  static constexpr int kScreenHeight = 480;

  void SetUp() override { StartX(kScreenWidth, kScreenHeight); }

  void StartX(int width, int height) {
    for (const char* tool : {"Xvfb", "xdotool", "import"}) {
      if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed (scripts/deps.sh test)";
    }
    ASSERT_TRUE(x_.Start(width, height)) << "Xvfb did not start";
  }

  // The headless picture for the keys typed (in the runner's escapes). The first reference's
  // folder is where the real program runs too: it holds the same loftan.ini.
  static void LoadReference(const std::string& typed, Reference* reference,
                            const std::string& ini = kIniCursorHSoundY) {
    RunOptions options;
    options.type = typed;
    options.keys = kBlinkWhile;
    options.ini = ini;
    reference->run = RunHeadless(options);
    ASSERT_EQ(reference->run.status, 0) << reference->run.console;
    std::string error;
    ASSERT_TRUE(ReadPng(reference->run.screenshot_path, &reference->picture, &error)) << error;
    reference->cursor = CursorCells(reference->run.trace);
    ASSERT_GT(reference->cursor.w, 0) << "no cursor in the headless trace";
  }

  void StartLoftan(const Reference& reference, Environment env = Environment(),
                   int closed_stream = -1) {
    folder_ = reference.run.folder;
    env.Set("DISPLAY", x_.display()).Remove("WAYLAND_DISPLAY");
    // SDL and the X libraries keep some allocations until exit; only our own code is checked.
    env.Set("ASAN_OPTIONS", "detect_leaks=0");
    ASSERT_TRUE(loftan_.Start(TargetCommand(LOFTAN_SDL_EXE), env, folder_,
                              folder_ + "/loftan-stdout.txt", folder_ + "/loftan-stderr.txt",
                              closed_stream));
    const Clock::time_point deadline = Clock::now() + kStartLimit;
    std::string found;
    while (Clock::now() < deadline && loftan_.Running()) {
      if (XCommand(x_.display(), "xdotool search --onlyvisible --name '^Loftan v1\\.0$'", &found)) {
        window_ = std::strtoul(found.c_str(), nullptr, 10);
        if (window_ != 0) break;
      }
      std::this_thread::sleep_for(kPollPause);
    }
    ASSERT_NE(window_, 0u) << "no window titled Loftan v1.0 appeared; console: " << Console();
    ASSERT_TRUE(XCommand(x_.display(), "xdotool windowfocus --sync " + std::to_string(window_)));
  }

  void Keys(const std::string& names) {
    ASSERT_TRUE(XCommand(x_.display(), "xdotool key --delay 30 " + names)) << names;
  }

  // A capture of the screen (or of the window) read back as palette indices.
  std::optional<Picture> Capture(const std::string& what, std::string* error) {
    const std::string path = folder_ + "/capture.png";
    if (!XCommand(x_.display(), "import -window " + what + " PNG24:" + path)) {
      *error = "import failed";
      return std::nullopt;
    }
    Picture picture;
    if (!ReadPng(path, &picture, error)) return std::nullopt;
    return picture;
  }

  // Waits until the screen shows the reference at the scale given (cursor cells left out).
  // On failure the last capture goes through the golden comparison for its failure files.
  ::testing::AssertionResult Shows(const Reference& reference, const std::string& name,
                                   const std::string& what, int scale = 1, int left = 0,
                                   int top = 0) {
    const Clock::time_point deadline = Clock::now() + kPictureLimit;
    std::optional<Picture> last;
    std::string error;
    while (Clock::now() < deadline && loftan_.Running()) {
      if (const auto screen = Capture(what, &error)) {
        last = Unscale(*screen, scale, left, top, &error);
        if (last && Differences(*last, reference.picture, reference.cursor) == 0) {
          return ::testing::AssertionSuccess();
        }
      }
      std::this_thread::sleep_for(kPollPause);
    }
    if (!loftan_.Running()) return ::testing::AssertionFailure() << "loftan ended: " << Console();
    if (!last) return ::testing::AssertionFailure() << error;
    return MatchesReference(*last, reference.run.screenshot_path, name, {reference.cursor});
  }

  // Waits until the prompt of the reference waits for keys: its cursor is seen blinking, which
  // starts only after the prompt's tone.
  ::testing::AssertionResult Blinks(const Reference& reference) {
    const Clock::time_point deadline = Clock::now() + kPictureLimit;
    std::string error;
    while (Clock::now() < deadline && loftan_.Running()) {
      if (const auto screen = Capture("root", &error)) {
        // The headless picture ends with the cursor hidden, so a shown cursor is a difference.
        if (Differences(*screen, reference.picture, {}) > 0 &&
            Differences(*screen, reference.picture, reference.cursor) == 0) {
          return ::testing::AssertionSuccess();
        }
      }
      std::this_thread::sleep_for(kPollPause);
    }
    return ::testing::AssertionFailure() << "no blinking cursor seen; " << error << Console();
  }

  std::string Console() { return ReadFile(folder_ + "/loftan-stderr.txt"); }

  XServer x_;
  Child loftan_;
  std::string folder_;
  unsigned long window_ = 0;
};

TEST_F(RealWindow, TypedShotShowsTheHeadlessPictureAndEscapeEnds) {
  Reference after_flight;
  ASSERT_NO_FATAL_FAILURE(LoadReference("50\\r45\\r7", &after_flight));
  ASSERT_NO_FATAL_FAILURE(StartLoftan(after_flight));
  // Typed ahead, as a quick person does; the 7 comes during the flight and waits for the next
  // entry, where it is echoed.
  Keys("5 0 Return 4 5 Return 7");
  EXPECT_TRUE(Shows(after_flight, "real-window-after-flight", "root"));
  Keys("Escape");
  EXPECT_EQ(loftan_.WaitForExit(kExitLimit), kEscapeStatus);
  EXPECT_EQ(Console(), "");  // no library chatter
}

// The Serbian Latin layout puts a comma on the keypad's decimal key (KP_Separator with Num Lock
// on); the window types '.' for it, as the BIOS did, so "45.5" is a number.
TEST_F(RealWindow, KeypadPointTypesAPointOnACommaLayout) {
  if (!OnPath("setxkbmap")) GTEST_SKIP() << "setxkbmap is not installed (scripts/deps.sh test)";
  ASSERT_TRUE(XCommand(x_.display(), "setxkbmap rs latin"));
  Reference typed;
  ASSERT_NO_FATAL_FAILURE(LoadReference("50\\r45.5", &typed));
  ASSERT_NO_FATAL_FAILURE(StartLoftan(typed));
  // Num Lock on, then the keypad's own key, whose keysym is KP_Separator with it.
  Keys("Num_Lock 5 0 Return 4 5 KP_Separator 5");
  EXPECT_TRUE(Shows(typed, "real-window-keypad-point", "root"));
}

TEST_F(RealWindow, ClosingTheWindowDuringAFlightEndsAtOnce) {
  Reference angle_prompt;
  ASSERT_NO_FATAL_FAILURE(LoadReference(kLongLandingTyped, &angle_prompt));
  const std::string audio = angle_prompt.run.folder + "/audio.raw";
  Environment env;
  env.Set("SDL_AUDIODRIVER", "disk").Set("SDL_DISKAUDIOFILE", audio);
  ASSERT_NO_FATAL_FAILURE(StartLoftan(angle_prompt, env));
  Keys(kLongLandingKeys);
  ASSERT_TRUE(Shows(angle_prompt, "real-window-angle-prompt", "root"));
  Keys("Return");
  // The flight has begun once the work area is cleared.
  const Clock::time_point enter = Clock::now();
  bool flying = false;
  std::string error;
  while (!flying && Clock::now() < enter + kPictureLimit && loftan_.Running()) {
    if (const auto screen = Capture("root", &error)) {
      flying = Differences(*screen, angle_prompt.picture, angle_prompt.cursor) > kClearedPixels;
    }
    if (!flying) std::this_thread::sleep_for(kPollPause);
  }
  ASSERT_TRUE(flying) << "the flight did not start; " << error << " " << Console();
  ASSERT_TRUE(RequestClose(x_.display(), window_));
  EXPECT_EQ(loftan_.WaitForExit(kExitLimit), kEscapeStatus);
  EXPECT_EQ(Console(), "");
  // It ended at once, not after the flight: the landing tone never sounded.
  for (const Tone& tone : RecordedTones(audio)) {
    EXPECT_GT(std::abs(tone.hz - kLandingHz), kLandingHz * 0.1) << tone.hz << " Hz recorded";
  }
}

TEST_F(RealWindow, SoundsThePromptAndLandingTones) {
  // Tone lengths are real time: under an emulator they say how busy the machine is, not what
  // the program does (the tones are the same code on every CPU, held here natively).
  if (TargetCommand("").size() > 1) {
    GTEST_SKIP() << "tone lengths are not measured under an emulator";
  }
  Reference velocity_prompt, angle_prompt, after_flight;
  ASSERT_NO_FATAL_FAILURE(LoadReference("", &velocity_prompt));
  ASSERT_NO_FATAL_FAILURE(LoadReference("50\\r", &angle_prompt));
  ASSERT_NO_FATAL_FAILURE(LoadReference("50\\r45\\r", &after_flight));
  const std::string audio = velocity_prompt.run.folder + "/audio.raw";
  Environment env;
  env.Set("SDL_AUDIODRIVER", "disk").Set("SDL_DISKAUDIOFILE", audio);
  ASSERT_NO_FATAL_FAILURE(StartLoftan(velocity_prompt, env));
  // Each entry waits for its prompt's cursor, so the prompts' tones come apart.
  ASSERT_TRUE(Blinks(velocity_prompt));
  Keys("5 0 Return");
  ASSERT_TRUE(Blinks(angle_prompt));
  Keys("4 5 Return");
  ASSERT_TRUE(Shows(after_flight, "real-window-tones-after", "root"));
  Keys("Escape");
  ASSERT_EQ(loftan_.WaitForExit(kExitLimit), kEscapeStatus);
  EXPECT_EQ(Console(), "");  // the disk driver's own messages stay off the console

  const std::vector<Tone> tones = RecordedTones(audio);
  // Velocity prompt, angle prompt, landing; the next prompt's tone may be cut by Escape.
  ASSERT_GE(tones.size(), 3u);
  struct Expected {
    const char* what;
    double hz;
  };
  const Expected expected[] = {
      {"velocity prompt", 200.0}, {"angle prompt", 200.0}, {"landing", kLandingHz}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].what);
    EXPECT_NEAR(tones[i].hz, expected[i].hz, expected[i].hz * 0.01);
    EXPECT_NEAR(tones[i].ms, 100.0, 25.0);
  }
}

// Ctrl-Break, from the keyboard or as the terminal's interrupt: "^C" on the console, status 255.
struct BreakCase {
  const char* name;
  bool by_signal;
};

class RealWindowBreak : public RealWindow, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(RealWindowBreak, EndsWithCaretCAndStatus255) {
  constexpr int kBreakStatus = 255;
  Reference prompt;
  ASSERT_NO_FATAL_FAILURE(LoadReference("", &prompt));
  ASSERT_NO_FATAL_FAILURE(StartLoftan(prompt));
  ASSERT_TRUE(Blinks(prompt));
  if (GetParam().by_signal) {
    loftan_.Signal(SIGINT);
  } else {
    Keys("ctrl+Pause");
  }
  EXPECT_EQ(loftan_.WaitForExit(kExitLimit), kBreakStatus);
  EXPECT_EQ(Console(), "^C\n");
}

INSTANTIATE_TEST_SUITE_P(Ways, RealWindowBreak,
                         ::testing::Values(BreakCase{"CtrlPause", false},
                                           BreakCase{"InterruptSignal", true}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// Started with a standard stream closed, as some launchers do: the X connection must not take
// that number, or "^C" would go into the X protocol stream and the program would never end.
struct ClosedStreamCase {
  const char* name;
  int stream;
  bool by_signal;  // the interrupt signal, else Escape
};

class RealWindowClosedStream : public RealWindow,
                               public ::testing::WithParamInterface<ClosedStreamCase> {};

TEST_P(RealWindowClosedStream, EndsAsUsual) {
  constexpr int kBreakStatus = 255;
  const ClosedStreamCase& c = GetParam();
  Reference prompt;
  ASSERT_NO_FATAL_FAILURE(LoadReference("", &prompt));
  ASSERT_NO_FATAL_FAILURE(StartLoftan(prompt, Environment(), c.stream));
  ASSERT_TRUE(Blinks(prompt));
  if (c.by_signal) {
    loftan_.Signal(SIGINT);
  } else {
    Keys("Escape");
  }
  EXPECT_EQ(loftan_.WaitForExit(kExitLimit), c.by_signal ? kBreakStatus : kEscapeStatus);
  // With the standard error closed, its "^C" went nowhere; the other streams hold nothing.
  const bool echoed = c.by_signal && c.stream != STDERR_FILENO;
  EXPECT_EQ(Console(), echoed ? "^C\n" : "");
}

INSTANTIATE_TEST_SUITE_P(Streams, RealWindowClosedStream,
                         ::testing::Values(ClosedStreamCase{"InputEscape", STDIN_FILENO, false},
                                           ClosedStreamCase{"InputInterrupt", STDIN_FILENO, true},
                                           ClosedStreamCase{"OutputEscape", STDOUT_FILENO, false},
                                           ClosedStreamCase{"OutputInterrupt", STDOUT_FILENO, true},
                                           ClosedStreamCase{"ErrorEscape", STDERR_FILENO, false},
                                           ClosedStreamCase{"ErrorInterrupt", STDERR_FILENO, true}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// A screen of another shape: full screen is the largest 4:3 fit with black borders, and
// Alt+Enter opens a window at the largest integer scale and comes back.
class WideScreen : public RealWindow {
 protected:
  static constexpr int kWidth = 1440;  // 3:2; the picture fits at exactly 2x, 80 pixels aside
  static constexpr int kHeight = 960;
  static constexpr int kScale = 2;
  static constexpr int kBorder = (kWidth - 640 * kScale) / 2;
  void SetUp() override { StartX(kWidth, kHeight); }
};

TEST_F(WideScreen, FullScreenFitsWithBordersAndAltEnterToggles) {
  Reference prompt;
  ASSERT_NO_FATAL_FAILURE(LoadReference("", &prompt));
  ASSERT_NO_FATAL_FAILURE(StartLoftan(prompt));
  EXPECT_TRUE(Shows(prompt, "wide-full-screen", "root", kScale, kBorder, 0));

  Keys("alt+Return");
  std::string geometry;
  const Clock::time_point deadline = Clock::now() + kPictureLimit;
  const std::string windowed = std::to_string(640 * kScale) + "x" + std::to_string(480 * kScale);
  while (Clock::now() < deadline && geometry.find("Geometry: " + windowed) == std::string::npos) {
    XCommand(x_.display(), "xdotool getwindowgeometry " + std::to_string(window_), &geometry);
    std::this_thread::sleep_for(kPollPause);
  }
  EXPECT_NE(geometry.find("Geometry: " + windowed), std::string::npos) << geometry;
  EXPECT_TRUE(Shows(prompt, "wide-window", std::to_string(window_), kScale));

  Keys("alt+Return");
  EXPECT_TRUE(Shows(prompt, "wide-full-screen-again", "root", kScale, kBorder, 0));
  Keys("Escape");
  EXPECT_EQ(loftan_.WaitForExit(kExitLimit), kEscapeStatus);
}

TEST(NoDisplay, GivesTheGraphicsMessageAndStatusOne) {
  const std::string folder = MakeFolder();
  std::ofstream(folder + "/loftan.ini", std::ios::binary) << kIniCursorHSoundY;
  Environment env;
  env.Remove("DISPLAY").Remove("WAYLAND_DISPLAY").Remove("XDG_RUNTIME_DIR");
  env.Set("ASAN_OPTIONS", "detect_leaks=0");
  Child loftan;
  ASSERT_TRUE(loftan.Start(TargetCommand(LOFTAN_SDL_EXE), env, folder, folder + "/out.txt",
                           folder + "/err.txt"));
  EXPECT_EQ(loftan.WaitForExit(kExitLimit), kEscapeStatus);
  // The message alone: SDL's probing for a display prints nothing.
  EXPECT_EQ(ReadFile(folder + "/err.txt"), kGraphicsFailure);
}

}  // namespace
}  // namespace loftan::test

namespace loftan::test {
namespace {

// Nothing will play, so the audio device is never opened: SDL's disk driver, which creates its
// file when the device opens, leaves none.
TEST_F(RealWindow, WithSoundOffTheAudioDeviceIsNeverOpened) {
  Reference after_flight;
  ASSERT_NO_FATAL_FAILURE(LoadReference("50\\r45\\r", &after_flight, kIniCursorVSoundN));
  const std::string audio = after_flight.run.folder + "/audio.raw";
  Environment env;
  env.Set("SDL_AUDIODRIVER", "disk").Set("SDL_DISKAUDIOFILE", audio);
  ASSERT_NO_FATAL_FAILURE(StartLoftan(after_flight, env));
  Keys("5 0 Return 4 5 Return");
  EXPECT_TRUE(Shows(after_flight, "real-window-sound-off", "root"));
  Keys("Escape");
  EXPECT_EQ(loftan_.WaitForExit(kExitLimit), kEscapeStatus);
  EXPECT_FALSE(std::filesystem::exists(audio));
}

// The X connection lost in each way it can go, while the program waits at its prompt (with
// sound on, the prompt's tone has opened the audio device): the end of graphics, status 1 and
// no abort, whatever the sound setting.
enum class LossWay { kClientKilled, kServerGone, kWindowDestroyed };
struct LostConnectionCase {
  const char* name;
  LossWay way;
  bool sound;
};

class RealWindowLostConnection : public RealWindow,
                                 public ::testing::WithParamInterface<LostConnectionCase> {};

TEST_P(RealWindowLostConnection, EndsWithStatusOneAndNoAbort) {
  const LostConnectionCase& c = GetParam();
  Reference prompt;
  ASSERT_NO_FATAL_FAILURE(
      LoadReference("", &prompt, c.sound ? kIniCursorHSoundY : kIniCursorVSoundN));
  const std::string audio = prompt.run.folder + "/audio.raw";
  Environment env;
  env.Set("SDL_AUDIODRIVER", "disk").Set("SDL_DISKAUDIOFILE", audio);
  ASSERT_NO_FATAL_FAILURE(StartLoftan(prompt, env));
  ASSERT_TRUE(Blinks(prompt));
  if (c.sound) {
    ASSERT_TRUE(std::filesystem::exists(audio)) << "the audio device is not open";
  }
  switch (c.way) {
    case LossWay::kClientKilled:
      ASSERT_TRUE(XCommand(x_.display(), "xdotool windowkill " + std::to_string(window_)));
      break;
    case LossWay::kServerGone: x_.Stop(); break;
    case LossWay::kWindowDestroyed: {
      ::Display* x = XOpenDisplay(x_.display().c_str());
      ASSERT_NE(x, nullptr);
      XDestroyWindow(x, window_);
      XSync(x, False);
      XCloseDisplay(x);
      break;
    }
  }
  EXPECT_EQ(loftan_.WaitForExit(kExitLimit), kEscapeStatus) << Console();
  EXPECT_EQ(Console().find("terminate"), std::string::npos) << Console();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RealWindowLostConnection,
    ::testing::Values(LostConnectionCase{"ClientKilledSoundOn", LossWay::kClientKilled, true},
                      LostConnectionCase{"ClientKilledSoundOff", LossWay::kClientKilled, false},
                      LostConnectionCase{"ServerGoneSoundOn", LossWay::kServerGone, true},
                      LostConnectionCase{"ServerGoneSoundOff", LossWay::kServerGone, false},
                      LostConnectionCase{"WindowDestroyedSoundOn", LossWay::kWindowDestroyed, true},
                      LostConnectionCase{"WindowDestroyedSoundOff", LossWay::kWindowDestroyed,
                                         false}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

// The window carries the desktop icon: the one the packaging's icon program draws, pixel for
// pixel, as the window system's _NET_WM_ICON (width, height, then ARGB pixels).
TEST_F(RealWindow, TheWindowHasTheDesktopIcon) {
  constexpr int kIconSize = 64;
  Reference prompt;
  ASSERT_NO_FATAL_FAILURE(LoadReference("", &prompt));
  const std::string drawn = prompt.run.folder + "/icon.png";
  // The build's own icon program runs through a cross build's emulator; one taken from the host
  // build runs directly.
  const std::vector<std::string> icon_command =
      LOFTAN_ICON_ON_HOST ? std::vector<std::string>{LOFTAN_ICON_EXE} : TargetCommand(LOFTAN_ICON_EXE);
  std::string draw;
  for (const std::string& word : icon_command) draw += "'" + word + "' ";
  draw += "png " + std::to_string(kIconSize) + " '" + drawn + "'";
  ASSERT_EQ(std::system(draw.c_str()), 0);
  Picture expected;
  std::string error;
  ASSERT_TRUE(ReadPng(drawn, &expected, &error)) << error;
  ASSERT_NO_FATAL_FAILURE(StartLoftan(prompt));

  ::Display* x = XOpenDisplay(x_.display().c_str());
  ASSERT_NE(x, nullptr);
  // The window is seen as soon as it is mapped, a moment before the icon is set.
  std::vector<unsigned long> icon;
  const Clock::time_point deadline = Clock::now() + kStartLimit;
  while (icon.empty() && Clock::now() < deadline) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    const int got =
        XGetWindowProperty(x, window_, XInternAtom(x, "_NET_WM_ICON", False), 0, 1 << 20, False,
                           AnyPropertyType, &type, &format, &count, &left, &data);
    if (got == Success && data != nullptr && format == 32) {
      const auto* values = reinterpret_cast<const unsigned long*>(data);  // Xlib's 32-bit form
      icon.assign(values, values + count);
    }
    if (data != nullptr) XFree(data);
    if (icon.empty()) std::this_thread::sleep_for(kPollPause);
  }
  XCloseDisplay(x);
  ASSERT_EQ(icon.size(), 2u + kIconSize * kIconSize) << "no icon of " << kIconSize << " pixels";
  EXPECT_EQ(icon[0], static_cast<unsigned long>(kIconSize));
  EXPECT_EQ(icon[1], static_cast<unsigned long>(kIconSize));
  int differences = 0;
  for (int y = 0; y < kIconSize; ++y) {
    for (int px = 0; px < kIconSize; ++px) {
      const unsigned long want = 0xFF000000u | graph::PaletteRgb(expected.at(px, y));
      if ((icon[2 + PixelIndex(px, y, kIconSize)] & 0xFFFFFFFFu) != want) {
        ++differences;
      }
    }
  }
  EXPECT_EQ(differences, 0);
  Keys("Escape");
  EXPECT_EQ(loftan_.WaitForExit(kExitLimit), kEscapeStatus);
}

}  // namespace
}  // namespace loftan::test
