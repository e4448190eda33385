// The cost of a GIF of the 210-step flight (1000 m/s, 45 degrees): the same work with and
// without it, in turn, reported as the ratio of their CPU times (x_without_gif) beside the
// GIF's size. Once for the flight alone in this process, once for whole runs of
// loftan-headless (start-up, prompts, flight, the idle end and the file written).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/extended.h"
#include "bench_screen.h"
#include "entry/convert.h"
#include "main/globals.h"
#include "main/loftan.h"
#include "platform/backends/headless/runner.h"
#include "platform/kernel/graph.h"
#include "screen/screen.h"

extern "C" char** environ;

namespace loftan {
namespace {

namespace fs = std::filesystem;

// The keys of the whole run: the flight, then the idle end at the next prompt.
constexpr const char* kFlightKeys = "1000\\r45\\r";

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "gif_bench: %s\n", why.c_str());
  std::exit(1);
}

// CPU time, not the wall clock: the other work of a shared machine does not count.
double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Every iteration does work(false) and work(true), each timed on CPU time of who.
template <typename Work>
void Alternate(benchmark::State& state, int who, Work work) {
  double without_gif = 0;
  double with_gif = 0;
  for (auto _ : state) {
    const double start = CpuSeconds(who);
    work(false);
    const double middle = CpuSeconds(who);
    work(true);
    const double end = CpuSeconds(who);
    without_gif += middle - start;
    with_gif += end - middle;
  }
  state.counters["x_without_gif"] = without_gif > 0 ? with_gif / without_gif : 0;
}

std::string GifPath() { return fs::temp_directory_path() / "loftan-bench.gif"; }

// The screen and shot state as the 1000 m/s, 45 degree flight finds them.
void OpenFlightScreen() {
  OpenBenchScreen();
  v = 1000;
  chrs = "45";
  StoreReal48(45, &angle);
  x = y = vox = voy = 0;
}

// The flight, and with_gif its GIF recorded, encoded and written; the GIF's size in *bytes.
void RunFlight(bool with_gif, std::size_t* bytes) {
  headless::Settings settings;
  if (with_gif) settings.gif_path = GifPath();
  std::string error;
  if (!headless::Configure(std::move(settings), &error)) Fail(error);
  OpenFlightScreen();
  Flight();
  benchmark::ClobberMemory();
  if (!with_gif) return;
  if (!headless::EndRunGifNow(&error)) Fail(error);
  *bytes = fs::file_size(GifPath());
}

void BM_FlightGif(benchmark::State& state) {
  std::size_t bytes = 0;
  Alternate(state, RUSAGE_SELF, [&](bool with_gif) { RunFlight(with_gif, &bytes); });
  state.counters["gif_kB"] = static_cast<double>(bytes) / 1000.0;
  headless::ResetForTest();
  fs::remove(GifPath());
}
BENCHMARK(BM_FlightGif)->Unit(benchmark::kMillisecond);

// A folder with loftan.ini (sound off, as the flight above) to run the runner in.
std::string MakeRunFolder() {
  const fs::path folder =
      fs::temp_directory_path() / ("loftan-gif-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "loftan.ini", std::ios::binary) << "CURSOR = H\r\nSOUND = N\r\n";
  return folder;
}

// One whole run of loftan-headless in folder; the benchmark ends when it does not end idle.
void RunHeadless(const std::string& folder, bool with_gif) {
  std::vector<std::string> args = {LOFTAN_HEADLESS_EXE, "--type", kFlightKeys};
  if (with_gif) args.insert(args.end(), {"--gif", "run.gif"});
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  int status = -1;
  const bool started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!started || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    Fail(std::string(argv[0]) + " did not run cleanly in " + folder);
  }
}

void BM_HeadlessRunGif(benchmark::State& state) {
  const std::string folder = MakeRunFolder();
  Alternate(state, RUSAGE_CHILDREN, [&](bool with_gif) { RunHeadless(folder, with_gif); });
  state.counters["gif_kB"] = static_cast<double>(fs::file_size(folder + "/run.gif")) / 1000.0;
  fs::remove_all(folder);
}
BENCHMARK(BM_HeadlessRunGif)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace loftan
