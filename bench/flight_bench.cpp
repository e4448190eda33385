// In-process costs of the flight on the headless platform, each beside a memset and a memcpy of
// one 640 x 480 frame measured in the same run, so the figures read as ratios to a frame copy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "entry/convert.h"
#include "main/globals.h"
#include "main/loftan.h"
#include "platform/graph.h"
#include "screen/screen.h"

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
  for (auto _ : state) {
    SetColor(kYellow);
    Circle(300, 200, 15);
    SetColor(GetMaxColor());
    Iscrt(v);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FlightStepDrawing);

// The whole 210-step flight at 1000 m/s and 45 degrees; the pauses pass on the virtual clock.
void BM_WholeFlight(benchmark::State& state) {
  OpenScreen();
  v = 1000;
  chrs = "45";
  StoreReal48(45.0L, &angle);
  for (auto _ : state) {
    x = y = vox = voy = 0;
    Flight();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WholeFlight);

}  // namespace
}  // namespace loftan

BENCHMARK_MAIN();
