// Cost of building a tone table for each interpolation mode, and of toning a 3840x2160 frame
// one pixel per call at each depth, the way the host's iterate suites drive the callbacks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "pixel_functions.h"
#include "tone_table.h"

namespace tavix {
namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

ToneValues PentoneValues(InterpolationMode mode) {
  return ToneValues{ToneMode::Pentone,
                    PackColor(255, 255, 255),
                    PackColor(230, 210, 180),
                    PackColor(180, 130, 80),
                    PackColor(80, 60, 40),
                    PackColor(0, 0, 0),
                    mode,
                    25.0};
}

void BM_BuildToneTable(benchmark::State& state) {
  const auto mode = static_cast<InterpolationMode>(state.range(0));
  auto table = std::make_unique<ToneTable>();
  for (auto _ : state) {
    *table = ToneTable{};
    BuildToneTable(PentoneValues(mode), *table);
    benchmark::DoNotOptimize(table->ramp_r[512]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRampSamples);
}
BENCHMARK(BM_BuildToneTable)->DenseRange(1, 6)->ArgName("interpolation");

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

template <typename Pixel, std::int32_t (*Func)(void*, std::int32_t, std::int32_t, Pixel*, Pixel*)>
void BM_PixelFunc(benchmark::State& state, double full_scale) {
  auto table = std::make_unique<ToneTable>();
  BuildToneTable(PentoneValues(InterpolationMode::Hcl), *table);
  std::vector<Pixel> in = MakeFrame<Pixel>(full_scale);
  std::vector<Pixel> out(in.size());
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) {
      Pixel* src = &in[static_cast<std::size_t>(y) * kWidth];
      Pixel* dst = &out[static_cast<std::size_t>(y) * kWidth];
      for (int x = 0; x < kWidth; ++x) Func(table.get(), x, y, src + x, dst + x);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  const auto pixels = state.iterations() * std::int64_t{kWidth} * kHeight;
  state.SetItemsProcessed(pixels);
  state.SetBytesProcessed(pixels * static_cast<std::int64_t>(2 * sizeof(Pixel)));  // read+write
}

void BM_PixelFunc8(benchmark::State& state) {
  BM_PixelFunc<Pixel8, PixelFunc8>(state, 255.0);
}
void BM_PixelFunc16(benchmark::State& state) {
  BM_PixelFunc<Pixel16, PixelFunc16>(state, 32768.0);
}
void BM_PixelFuncFloat(benchmark::State& state) {
  BM_PixelFunc<PixelFloat, PixelFuncFloat>(state, 1.0);
}
BENCHMARK(BM_PixelFunc8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixelFunc16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixelFuncFloat)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavix

BENCHMARK_MAIN();
