// In-process costs of the flight on the headless platform, each beside a memset and a memcpy of
// one 640 x 480 frame measured in the same run, so the figures read as ratios to a frame copy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "entry/convert.h"
#include "main/globals.h"
#include "main/loftan.h"
#include "platform/graph.h"
#include "screen/screen.h"
#include "util/extended.h"

namespace loftan {
namespace {

constexpr std::size_t kFrameBytes = static_cast<std::size_t>(graph::kWidth) * graph::kHeight;

void OpenScreen() {
  graph::ResetForTest();
  std::int16_t driver = kDetect;
  std::int16_t mode = 0;
  InitGraph(driver, mode, "");
  SoundYN = 'N';
  IscrtEkr();
  BrisiEkran();
}

// Seconds for one memset and one memcpy of a frame, measured in this run: the best of a few
// batches, so a noisy moment does not inflate the baseline.
struct FrameBaseline {
  double memset_s;
  double memcpy_s;
};

FrameBaseline MeasureFrameBaseline() {
  constexpr int kBatches = 7;
  constexpr int kPerBatch = 500;
  std::vector<std::uint8_t> source(kFrameBytes, 7);
  std::vector<std::uint8_t> frame(kFrameBytes);
  FrameBaseline best{1e9, 1e9};
  for (int batch = 0; batch < kBatches; ++batch) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPerBatch; ++i) {
      std::memset(frame.data(), i & 15, frame.size());
      benchmark::ClobberMemory();
    }
    auto middle = std::chrono::steady_clock::now();
    for (int i = 0; i < kPerBatch; ++i) {
      std::memcpy(frame.data(), source.data(), frame.size());
      benchmark::ClobberMemory();
    }
    auto end = std::chrono::steady_clock::now();
    best.memset_s =
        std::min(best.memset_s, std::chrono::duration<double>(middle - start).count() / kPerBatch);
    best.memcpy_s =
        std::min(best.memcpy_s, std::chrono::duration<double>(end - middle).count() / kPerBatch);
  }
  return best;
}

// Reports the loop's wall time per iteration as a multiple of a frame memset and memcpy.
void ReportRatios(benchmark::State& state, std::chrono::steady_clock::time_point loop_start) {
  static const FrameBaseline baseline = MeasureFrameBaseline();
  const double per_iteration =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - loop_start).count() /
      static_cast<double>(state.iterations());
  state.counters["x_memset"] = per_iteration / baseline.memset_s;
  state.counters["x_memcpy"] = per_iteration / baseline.memcpy_s;
}

void BM_FrameMemset(benchmark::State& state) {
  std::vector<std::uint8_t> frame(kFrameBytes);
  for (auto _ : state) {
    std::memset(frame.data(), static_cast<int>(state.iterations() & 15), frame.size());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameMemset);

void BM_FrameMemcpy(benchmark::State& state) {
  std::vector<std::uint8_t> source(kFrameBytes, 7);
  std::vector<std::uint8_t> frame(kFrameBytes);
  for (auto _ : state) {
    std::memcpy(frame.data(), source.data(), frame.size());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameMemcpy);

// One step's drawing: the circle and the redraw of the chart with its status line.
void BM_FlightStepDrawing(benchmark::State& state) {
  OpenScreen();
  v = 1000;
  chrs = "45";
  const auto loop_start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    SetColor(kYellow);
    Circle(300, 200, 15);
    SetColor(GetMaxColor());
    Iscrt(v);
    benchmark::ClobberMemory();
  }
  ReportRatios(state, loop_start);
}
BENCHMARK(BM_FlightStepDrawing);

// The whole 210-step flight at 1000 m/s and 45 degrees; the pauses pass on the virtual clock.
void BM_WholeFlight(benchmark::State& state) {
  OpenScreen();
  v = 1000;
  chrs = "45";
  StoreReal48(45, &angle);
  const auto loop_start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    x = y = vox = voy = 0;
    Flight();
    benchmark::ClobberMemory();
  }
  ReportRatios(state, loop_start);
}
BENCHMARK(BM_WholeFlight);

}  // namespace
}  // namespace loftan

BENCHMARK_MAIN();
