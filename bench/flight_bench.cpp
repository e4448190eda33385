// In-process costs of the flight on the headless platform, each beside a memset and a memcpy of
// one 640 x 480 frame measured in the same run, so the figures read as ratios to a frame copy;
// and the cost of encoding a screenshot, against the same baseline.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/extended.h"
#include "bench_screen.h"
#include "entry/convert.h"
#include "main/globals.h"
#include "main/loftan.h"
#include "platform/encoders/png.h"
#include "platform/kernel/graph.h"
#include "platform/kernel/palette.h"
#include "screen/screen.h"

namespace loftan {
namespace {

constexpr std::size_t kFrameBytes = static_cast<std::size_t>(graph::kWidth) * graph::kHeight;
// Frames start on their own pages. Two heap blocks a frame apart sit at an odd distance from
// each other modulo the page size, and glibc's copy then takes a path that on some CPUs runs an
// order of magnitude slower than the copy a framebuffer really gets; page-aligned frames
// measure the ordinary copy.
constexpr std::size_t kPageBytes = 4096;
constexpr std::size_t kFrameAllocation = (kFrameBytes + kPageBytes - 1) / kPageBytes * kPageBytes;

struct FreeFrame {
  void operator()(std::uint8_t* frame) const { std::free(frame); }
};
using Frame = std::unique_ptr<std::uint8_t, FreeFrame>;

Frame NewFrame(int fill) {
  Frame frame(static_cast<std::uint8_t*>(std::aligned_alloc(kPageBytes, kFrameAllocation)));
  if (!frame) std::abort();
  std::memset(frame.get(), fill, kFrameAllocation);
  return frame;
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
  const Frame source = NewFrame(7);
  const Frame frame = NewFrame(0);
  FrameBaseline best{1e9, 1e9};
  for (int batch = 0; batch < kBatches; ++batch) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPerBatch; ++i) {
      std::memset(frame.get(), i & 15, kFrameBytes);
      benchmark::ClobberMemory();
    }
    auto middle = std::chrono::steady_clock::now();
    for (int i = 0; i < kPerBatch; ++i) {
      std::memcpy(frame.get(), source.get(), kFrameBytes);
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

// Reports the loop's wall time per iteration as a multiple of a frame memset and memcpy, the
// baseline measured right after the loop (the machine may be busier at one moment than at
// another: with repetitions, the "min" rows compare the best of each).
void ReportRatios(benchmark::State& state, std::chrono::steady_clock::time_point loop_start) {
  const auto loop_end = std::chrono::steady_clock::now();
  const FrameBaseline baseline = MeasureFrameBaseline();
  const double per_iteration = std::chrono::duration<double>(loop_end - loop_start).count() /
                               static_cast<double>(state.iterations());
  state.counters["x_memset"] = per_iteration / baseline.memset_s;
  state.counters["x_memcpy"] = per_iteration / baseline.memcpy_s;
}

double Smallest(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

// Every benchmark also reports its best repetition (with --benchmark_repetitions=N).
#define LOFTAN_BENCHMARK(function) BENCHMARK(function)->ComputeStatistics("min", Smallest)

void BM_FrameMemset(benchmark::State& state) {
  const Frame frame = NewFrame(0);
  for (auto _ : state) {
    std::memset(frame.get(), static_cast<int>(state.iterations() & 15), kFrameBytes);
    benchmark::ClobberMemory();
  }
}
LOFTAN_BENCHMARK(BM_FrameMemset);

void BM_FrameMemcpy(benchmark::State& state) {
  const Frame source = NewFrame(7);
  const Frame frame = NewFrame(0);
  for (auto _ : state) {
    std::memcpy(frame.get(), source.get(), kFrameBytes);
    benchmark::ClobberMemory();
  }
}
LOFTAN_BENCHMARK(BM_FrameMemcpy);

// One step's drawing: the circle and the redraw of the chart with its status line.
void BM_FlightStepDrawing(benchmark::State& state) {
  OpenBenchScreen();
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
LOFTAN_BENCHMARK(BM_FlightStepDrawing);

// The whole 210-step flight at 1000 m/s and 45 degrees; the pauses pass on the virtual clock.
void BM_WholeFlight(benchmark::State& state) {
  OpenBenchScreen();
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
LOFTAN_BENCHMARK(BM_WholeFlight);

// Encoding the screen after that flight as a PNG in memory, as loftan-headless does per picture,
// by encode(png, error).
template <typename Encode>
void EncodeFlightScreen(benchmark::State& state, Encode encode) {
  OpenBenchScreen();
  v = 1000;
  chrs = "45";
  StoreReal48(45, &angle);
  x = y = vox = voy = 0;
  Flight();
  std::vector<std::uint8_t> png;
  std::string error;
  const auto loop_start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (!encode(&png, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["bytes"] = static_cast<double>(png.size());
  ReportRatios(state, loop_start);
}

void BM_ScreenshotPng(benchmark::State& state) {
  EncodeFlightScreen(state, [](std::vector<std::uint8_t>* png, std::string* error) {
    return encoders::EncodeScreenPng(graph::Pixels(), png, error);
  });
}
LOFTAN_BENCHMARK(BM_ScreenshotPng);

// The baseline for BM_ScreenshotPng: the encoder as it was while it took the screen's size as a
// constant, so GCC vectorized its masking loop. Kept to show in one run that the encoder taking
// any size is no slower.
bool PreviousScreenPng(const std::uint8_t* pixels, std::vector<std::uint8_t>* png,
                       std::string* error) {
  constexpr std::size_t kPixelCount = std::size_t{graph::kWidth} * graph::kHeight;
  std::vector<std::uint8_t> indices(pixels, pixels + kPixelCount);
  for (std::uint8_t& index : indices) index &= palette::kIndexMask;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = graph::kWidth;
  image.height = graph::kHeight;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = palette::kColours;
  image.flags = PNG_IMAGE_FLAG_FAST;
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  png->resize(size);
  if (png_image_write_to_memory(&image, png->data(), &size, /*convert_to_8bit=*/0, indices.data(),
                                /*row_stride=*/0, palette::kRgbBytes.data()) == 0) {
    *error = image.message;
    png_image_free(&image);
    return false;
  }
  png->resize(size);
  return true;
}

void BM_ScreenshotPngPreviousLoop(benchmark::State& state) {
  EncodeFlightScreen(state, [](std::vector<std::uint8_t>* png, std::string* error) {
    return PreviousScreenPng(graph::Pixels(), png, error);
  });
}
LOFTAN_BENCHMARK(BM_ScreenshotPngPreviousLoop);

}  // namespace
}  // namespace loftan

BENCHMARK_MAIN();
