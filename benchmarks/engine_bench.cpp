// Cost of building a tone table for each interpolation mode, and of toning a 3840x2160 frame at
// each depth the way the host's iterate suites drive the callbacks: one call per pixel through a
// function pointer. Each case times its passes in turn over the same frame, on one thread: the
// same iterate with a callback that only copies the pixel (the reference), the plain pixel
// function, the fast one chosen for the table, and the fast one for SSE2 alone. It reports the
// median ns per pixel and the ratios to the copy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

#include "fast_pixel_functions.h"
#include "pixel_functions.h"
#include "tone_table.h"

namespace tavix {
namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

ToneValues PentoneValues(InterpolationMode mode, double blend_percent) {
  return ToneValues{ToneMode::Pentone,
                    PackColor(255, 255, 255),
                    PackColor(230, 210, 180),
                    PackColor(180, 130, 80),
                    PackColor(80, 60, 40),
                    PackColor(0, 0, 0),
                    mode,
                    blend_percent};
}

void BM_BuildToneTable(benchmark::State& state) {
  const auto mode = static_cast<InterpolationMode>(state.range(0));
  auto table = std::make_unique<ToneTable>();
  for (auto _ : state) {
    *table = ToneTable{};
    BuildToneTable(PentoneValues(mode, 25.0), *table);
    benchmark::DoNotOptimize(table->ramp_r[512]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRampSamples);
}
BENCHMARK(BM_BuildToneTable)->DenseRange(1, 6)->ArgName("interpolation");

template <typename Pixel>
using PixelFunc = std::int32_t (*)(void*, std::int32_t, std::int32_t, Pixel*, Pixel*);

// A frame with a horizontal ramp in red, a vertical one in green and varying alpha.
template <typename Pixel>
std::vector<Pixel> MakeFrame(double full_scale) {
  std::vector<Pixel> frame(std::size_t{kWidth} * kHeight);
  using C = decltype(Pixel{}.red);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      frame[static_cast<std::size_t>(y) * kWidth + x] =
          Pixel{static_cast<C>(full_scale * ((x + y) % 7 + 1) / 7.0),
                static_cast<C>(full_scale * x / kWidth), static_cast<C>(full_scale * y / kHeight),
                static_cast<C>(full_scale * 0.5)};
    }
  }
  return frame;
}

template <typename Pixel>
std::int32_t CopyPixel(void*, std::int32_t, std::int32_t, Pixel* in, Pixel* out) {
  *out = *in;
  return 0;
}

// The host's iterate at its simplest: row by row, one call per pixel through a pointer the
// compiler cannot see through, handing over the input pixel at the same position and stopping
// at the first error. Returns the processor seconds taken (on a busy machine, wall time would
// also count the time the thread waits for a core).
template <typename Pixel>
double TimedIterate(PixelFunc<Pixel> func, void* refcon, Pixel* in, Pixel* out) {
  benchmark::DoNotOptimize(func);
  const std::clock_t start = std::clock();
  for (int y = 0; y < kHeight; ++y) {
    Pixel* src = in + static_cast<std::ptrdiff_t>(y) * kWidth;
    Pixel* dst = out + static_cast<std::ptrdiff_t>(y) * kWidth;
    for (int x = 0; x < kWidth; ++x) {
      if (func(refcon, x, y, src + x, dst + x) != 0) return 0.0;
    }
  }
  benchmark::ClobberMemory();
  return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Arguments: blend percent, and whether the input comes through the source window (as in smart
// render, where the iterator's input is the output world itself). Besides the chosen fast
// function, the SSE2 one is timed too: it serves processors without AVX2.
template <typename Pixel>
void BM_Frame(benchmark::State& state, double full_scale, PixelFunc<Pixel> plain,
              PixelFunc<Pixel> (*fast_at)(int)) {
  auto table = std::make_unique<ToneTable>();
  BuildToneTable(PentoneValues(InterpolationMode::Hcl, static_cast<double>(state.range(0))),
                 *table);
  std::vector<Pixel> in = MakeFrame<Pixel>(full_scale);
  std::vector<Pixel> out(in.size());
  Pixel* iterator_in = in.data();
  if (state.range(1) != 0) {
    table->use_source_window = 1;
    table->source_world =
        SourceImage{in.data(), static_cast<std::int32_t>(kWidth * sizeof(Pixel)), kWidth, kHeight};
    table->window_width = kWidth;
    table->window_height = kHeight;
    iterator_in = out.data();
  }
  const PixelFunc<Pixel> fast = fast_at(ChooseFastPixelFunc(*table));
  const PixelFunc<Pixel> sse2 = fast_at(ChooseFastPixelFunc(*table, VectorUnit::Sse2));
  std::vector<double> copy_s, plain_s, fast_s, sse2_s;
  for (auto _ : state) {
    copy_s.push_back(TimedIterate<Pixel>(&CopyPixel<Pixel>, nullptr, in.data(), out.data()));
    plain_s.push_back(TimedIterate<Pixel>(plain, table.get(), iterator_in, out.data()));
    fast_s.push_back(TimedIterate<Pixel>(fast, table.get(), iterator_in, out.data()));
    sse2_s.push_back(TimedIterate<Pixel>(sse2, table.get(), iterator_in, out.data()));
  }
  const double ns_per_pixel = 1e9 / (double{kWidth} * kHeight);
  const double copy = Median(copy_s) * ns_per_pixel;
  const double plain_ns = Median(plain_s) * ns_per_pixel;
  const double fast_ns = Median(fast_s) * ns_per_pixel;
  const double sse2_ns = Median(sse2_s) * ns_per_pixel;
  state.counters["copy_ns/px"] = copy;
  state.counters["plain_ns/px"] = plain_ns;
  state.counters["fast_ns/px"] = fast_ns;
  state.counters["plain/copy"] = plain_ns / copy;
  state.counters["fast/copy"] = fast_ns / copy;
  state.counters["sse2/copy"] = sse2_ns / copy;
}

void BM_Frame8(benchmark::State& state) {
  BM_Frame<Pixel8>(state, 255.0, &PixelFunc8, &FastPixelFunc8At);
}
void BM_Frame16(benchmark::State& state) {
  BM_Frame<Pixel16>(state, 32768.0, &PixelFunc16, &FastPixelFunc16At);
}
void BM_FrameFloat(benchmark::State& state) {
  BM_Frame<PixelFloat>(state, 1.0, &PixelFuncFloat, &FastPixelFuncFloatAt);
}

void FrameArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"blend", "window"})
      ->ArgsProduct({{0, 37}, {0, 1}})
      ->Iterations(9)
      ->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Frame8)->Apply(FrameArgs);
BENCHMARK(BM_Frame16)->Apply(FrameArgs);
BENCHMARK(BM_FrameFloat)->Apply(FrameArgs);

}  // namespace
}  // namespace tavix

BENCHMARK_MAIN();
