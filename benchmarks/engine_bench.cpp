// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Cost of building a tone table for each interpolation mode, and of toning a 3840x2160 frame at
// each depth the way the host's iterate suites drive the callbacks: one call per pixel through a
// function pointer. Each case times its passes in turn over the same frame, on one thread: the
// same iterate with a callback that only copies the pixel (the reference), the plain pixel
// function, the fast one chosen for the table, and the fast one for SSE2 alone. It reports the
// median ns per pixel and the ratios to the copy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "engine/controls.h"
#include "engine/floors.h"
#include "engine/pixel_functions.h"
#include "engine/tone.h"
#include "engine/vector_unit.h"
#include "tools/vector_unit_setting.h"

namespace tavix {
namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

ToneValues PentoneValues(InterpolationMode mode, double blend_percent) {
  // The default colours.
  ToneValues values = controls::DefaultValues();
  values.tones = ToneMode::Pentone;
  values.interpolation = mode;
  values.blend_percent = blend_percent;
  return values;
}

void BM_BuildToneTable(benchmark::State& state) {
  const auto mode = static_cast<InterpolationMode>(state.range(0));
  for (auto _ : state) {
    ToneTablePtr table = BuildToneTable(PentoneValues(mode, 25.0));
    benchmark::DoNotOptimize(table.get());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1025);  // ramp samples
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
              PixelFunc<Pixel> (*choose)(const ToneTable&)) {
  const ToneTablePtr table =
      BuildToneTable(PentoneValues(InterpolationMode::Hcl, static_cast<double>(state.range(0))));
  std::vector<Pixel> in = MakeFrame<Pixel>(full_scale);
  std::vector<Pixel> out(in.size());
  Pixel* iterator_in = in.data();
  if (state.range(1) != 0) {
    SetSourceWindow(
        *table,
        SourceImage{in.data(), static_cast<std::int32_t>(kWidth * sizeof(Pixel)), kWidth, kHeight},
        0, 0, kWidth, kHeight);
    iterator_in = out.data();
  }
  const PixelFunc<Pixel> fast = choose(*table);
  const VectorUnit active = ActiveVectorUnit();
  UseVectorUnit(VectorUnit::Sse2);
  const PixelFunc<Pixel> sse2 = choose(*table);
  UseVectorUnit(active);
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
  BM_Frame<Pixel8>(state, 255.0, &PixelFunc8, &ChoosePixelFunc8);
}
void BM_Frame16(benchmark::State& state) {
  BM_Frame<Pixel16>(state, 32768.0, &PixelFunc16, &ChoosePixelFunc16);
}
void BM_FrameFloat(benchmark::State& state) {
  BM_Frame<PixelFloat>(state, 1.0, &PixelFuncFloat, &ChoosePixelFuncFloat);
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

struct RowType {
  SampleDepth type;
  const char* name;
};
constexpr RowType kRowTypes[] = {{SampleDepth::U8, "8-bit"},
                                 {SampleDepth::U16Host, "16-bit host"},
                                 {SampleDepth::U16Full, "16-bit full"},
                                 {SampleDepth::F32, "float"}};

// A frame of RGBA samples on the 0..1 scale: noise (every sample random, about one pixel in 16
// transparent) or smooth gradients (red across, green down, blue along the diagonal, alpha
// opaque).
std::vector<unsigned char> MakeRgbaFrame(SampleDepth type, bool noise) {
  const std::size_t samples = std::size_t{kWidth} * kHeight * 4;
  const std::size_t sample_bytes = BytesPerPixel({type, ChannelOrder::Rgba}) / 4;
  std::vector<unsigned char> frame(samples * sample_bytes);
  std::uint64_t state = 7;
  const auto random = [&] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<double>(state >> 11) * 0x1p-53;
  };
  for (std::size_t i = 0; i < samples; ++i) {
    const std::size_t pixel = i / 4, x = pixel % kWidth, y = pixel / kWidth;
    const std::size_t channel = i % 4;
    double v;
    if (noise) {
      v = channel == 3 && random() < 1.0 / 16 ? 0.0 : random();
    } else {
      const double gradient[4] = {double(x) / kWidth, double(y) / kHeight,
                                  double(x + y) / (kWidth + kHeight), 1.0};
      v = gradient[channel];
    }
    unsigned char* at = &frame[i * sample_bytes];
    if (type == SampleDepth::U8) {
      *at = static_cast<std::uint8_t>(v * 255.0 + 0.5);
    } else if (type == SampleDepth::F32) {
      const auto f = static_cast<float>(v);
      std::memcpy(at, &f, sizeof f);
    } else {
      const double full = type == SampleDepth::U16Host ? 32768.0 : 65535.0;
      const auto w = static_cast<std::uint16_t>(v * full + 0.5);
      std::memcpy(at, &w, sizeof w);
    }
  }
  return frame;
}

struct RowFigures {
  std::string name;
  double copy_ns, kernel_ns, sse2_ns;
  double cores_copy_ns, cores_kernel_ns;  // every core, wall time
};
std::vector<RowFigures>& RowTable() {
  static std::vector<RowFigures> table;
  return table;
}

// Processor seconds for one pass over the frame's rows.
template <typename PerRow>
double TimedRows(PerRow per_row) {
  const std::clock_t start = std::clock();
  for (int y = 0; y < kHeight; ++y) per_row(static_cast<std::size_t>(y));
  benchmark::ClobberMemory();
  return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

// Wall seconds for one pass over the frame's rows, the rows split into one band per core.
template <typename PerRow>
double TimedRowsOnEveryCore(PerRow per_row) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (unsigned c = 0; c < cores; ++c) {
    threads.emplace_back([&, c] {
      for (int y = static_cast<int>(kHeight * c / cores);
           y < static_cast<int>(kHeight * (c + 1) / cores); ++y) {
        per_row(static_cast<std::size_t>(y));
      }
    });
  }
  for (std::thread& t : threads) t.join();
  benchmark::ClobberMemory();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Arguments: sample type (index into kRowTypes), noise (1) or smooth (0), blend percent.
void BM_Rows(benchmark::State& state) {
  const RowType& row_type = kRowTypes[state.range(0)];
  const bool noise = state.range(1) != 0;
  const ToneTablePtr table =
      BuildToneTable(PentoneValues(InterpolationMode::Hcl, static_cast<double>(state.range(2))));
  const PixelLayout layout{row_type.type, ChannelOrder::Rgba};
  const std::size_t row_bytes = BytesPerPixel(layout) * kWidth;
  const std::vector<unsigned char> in = MakeRgbaFrame(row_type.type, noise);
  std::vector<unsigned char> out(in.size());
  const RowToner toner(*table, layout);
  const VectorUnit active = ActiveVectorUnit();
  UseVectorUnit(VectorUnit::Sse2);
  const RowToner sse2(*table, layout);
  UseVectorUnit(active);
  std::vector<double> copy_s, kernel_s, sse2_s, cores_copy_s, cores_kernel_s;
  const auto copy = [&](std::size_t y) {
    std::memcpy(&out[y * row_bytes], &in[y * row_bytes], row_bytes);
  };
  const auto tone = [&](std::size_t y) {
    toner.ToneRow(&in[y * row_bytes], &out[y * row_bytes], kWidth);
  };
  for (auto _ : state) {
    copy_s.push_back(TimedRows(copy));
    kernel_s.push_back(TimedRows(tone));
    sse2_s.push_back(TimedRows(
        [&](std::size_t y) { sse2.ToneRow(&in[y * row_bytes], &out[y * row_bytes], kWidth); }));
    cores_copy_s.push_back(TimedRowsOnEveryCore(copy));
    cores_kernel_s.push_back(TimedRowsOnEveryCore(tone));
  }
  const double ns_per_pixel = 1e9 / (double{kWidth} * kHeight);
  RowFigures figures{std::string(row_type.name) + (noise ? ", noise" : ", smooth") + ", blend " +
                         std::to_string(state.range(2)) + " %",
                     Median(copy_s) * ns_per_pixel,
                     Median(kernel_s) * ns_per_pixel,
                     Median(sse2_s) * ns_per_pixel,
                     Median(cores_copy_s) * ns_per_pixel,
                     Median(cores_kernel_s) * ns_per_pixel};
  state.counters["copy_ns/px"] = figures.copy_ns;
  state.counters["rows_ns/px"] = figures.kernel_ns;
  state.counters["rows/copy"] = figures.kernel_ns / figures.copy_ns;
  state.counters["sse2/copy"] = figures.sse2_ns / figures.copy_ns;
  RowTable().push_back(figures);
}
BENCHMARK(BM_Rows)
    ->ArgNames({"type", "noise", "blend"})
    ->ArgsProduct({{0, 1, 2, 3}, {1, 0}, {0, 37}})
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

// Floors under the rows: the cost of their look-ups alone, next to memcpy of the same rows in the
// same passes. 8-bit at Blend 0: one 32-bit load per pixel from the table's byte bins, indexed by
// the pixel's first two bytes. Elsewhere: the six doubles of a ramp interval (start and step of
// red, green and blue) per pixel, indexed by ten bits of its first sample, their bits folded
// together into its first samples. No luminance, no lerp, no writing rule.
struct FloorFigures {
  std::string name;
  double copy_ns, lookups_ns;
};
std::vector<FloorFigures>& FloorTable() {
  static std::vector<FloorFigures> table;
  return table;
}

// Arguments: sample type (index into kRowTypes), noise (1) or smooth (0).
void BM_FloorLookups(benchmark::State& state) {
  const RowType& row_type = kRowTypes[state.range(0)];
  const bool noise = state.range(1) != 0;
  const ToneTablePtr table = BuildToneTable(PentoneValues(InterpolationMode::Hcl, 0.0));
  const std::size_t row_bytes = BytesPerPixel({row_type.type, ChannelOrder::Rgba}) * kWidth;
  const std::vector<unsigned char> in = MakeRgbaFrame(row_type.type, noise);
  std::vector<unsigned char> out(in.size());
  std::vector<double> copy_s, lookups_s;
  for (auto _ : state) {
    copy_s.push_back(TimedRows(
        [&](std::size_t y) { std::memcpy(&out[y * row_bytes], &in[y * row_bytes], row_bytes); }));
    lookups_s.push_back(TimedRows([&](std::size_t y) {
      floors::LookUpRow(*table, row_type.type, &in[y * row_bytes], &out[y * row_bytes], kWidth);
    }));
  }
  const double ns_per_pixel = 1e9 / (double{kWidth} * kHeight);
  FloorFigures f{std::string(row_type.name) + (noise ? ", noise" : ", smooth"),
                 Median(copy_s) * ns_per_pixel, Median(lookups_s) * ns_per_pixel};
  state.counters["lookups/copy"] = f.lookups_ns / f.copy_ns;
  FloorTable().push_back(f);
}
BENCHMARK(BM_FloorLookups)
    ->ArgNames({"type", "noise"})
    ->ArgsProduct({{0, 1, 2, 3}, {1, 0}})
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

// The same row loop with the arithmetic removed, as the row kernels run it with AVX2: four pixels
// side by side, read and widened to doubles lane by lane, their luminance scaled to the ramp and
// clamped, its whole part picking each pixel's ramp interval, the interval's start colour loaded
// lane by lane as the kernels load it, and written back, truncated to the sample type, with each
// pixel's alpha. What is left out: the reading rule's division, the lerp (the step loads and
// their multiply-add), the blend, and the writing rule's rounding and clamp.
struct IndexFloorFigures {
  std::string name;
  double copy_ns, index_ns;
};
std::vector<IndexFloorFigures>& IndexFloorTable() {
  static std::vector<IndexFloorFigures> table;
  return table;
}

// Arguments: sample type (index into kRowTypes), noise (1) or smooth (0). Needs AVX2.
void BM_FloorIndex(benchmark::State& state) {
  if (!floors::HasIndexRow()) {
    state.SkipWithError("the floor loop is written for AVX2, which this processor lacks");
    return;
  }
  const RowType& row_type = kRowTypes[state.range(0)];
  const bool noise = state.range(1) != 0;
  const ToneTablePtr table = BuildToneTable(PentoneValues(InterpolationMode::Hcl, 0.0));
  const std::size_t row_bytes = BytesPerPixel({row_type.type, ChannelOrder::Rgba}) * kWidth;
  const std::vector<unsigned char> in = MakeRgbaFrame(row_type.type, noise);
  std::vector<unsigned char> out(in.size());
  const auto row = [&](std::size_t y) {
    floors::IndexRow(*table, row_type.type, &in[y * row_bytes], &out[y * row_bytes], kWidth);
  };
  std::vector<double> copy_s, index_s;
  for (auto _ : state) {
    copy_s.push_back(TimedRows(
        [&](std::size_t y) { std::memcpy(&out[y * row_bytes], &in[y * row_bytes], row_bytes); }));
    index_s.push_back(TimedRows(row));
  }
  const double ns_per_pixel = 1e9 / (double{kWidth} * kHeight);
  IndexFloorFigures f{std::string(row_type.name) + (noise ? ", noise" : ", smooth"),
                      Median(copy_s) * ns_per_pixel, Median(index_s) * ns_per_pixel};
  state.counters["index/copy"] = f.index_ns / f.copy_ns;
  IndexFloorTable().push_back(f);
}
BENCHMARK(BM_FloorIndex)
    ->ArgNames({"type", "noise"})
    ->ArgsProduct({{0, 1, 2, 3}, {1, 0}})
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

// The 8-bit row at Blend 37 % beside its loop with the arithmetic removed (floors.h,
// BlendIndexRow) and memcpy, in the same passes: what the single-precision path costs above its
// luminance, look-ups and packing.
struct BlendFloorFigures {
  std::string name;
  double copy_ns, index_ns, row_ns;
};
std::vector<BlendFloorFigures>& BlendFloorTable() {
  static std::vector<BlendFloorFigures> table;
  return table;
}

// Argument: noise (1) or smooth (0). Needs AVX2.
void BM_FloorBlend(benchmark::State& state) {
  if (!floors::HasIndexRow()) {
    state.SkipWithError("the floor loop is written for AVX2, which is not here");
    return;
  }
  const bool noise = state.range(0) != 0;
  const ToneTablePtr table = BuildToneTable(PentoneValues(InterpolationMode::Hcl, 37.0));
  const PixelLayout layout{SampleDepth::U8, ChannelOrder::Rgba};
  const RowToner toner(*table, layout);
  const std::size_t row_bytes = BytesPerPixel(layout) * kWidth;
  const std::vector<unsigned char> in = MakeRgbaFrame(SampleDepth::U8, noise);
  std::vector<unsigned char> out(in.size());
  std::vector<double> copy_s, index_s, row_s;
  for (auto _ : state) {
    copy_s.push_back(TimedRows(
        [&](std::size_t y) { std::memcpy(&out[y * row_bytes], &in[y * row_bytes], row_bytes); }));
    index_s.push_back(TimedRows([&](std::size_t y) {
      floors::BlendIndexRow(*table, &in[y * row_bytes], &out[y * row_bytes], kWidth);
    }));
    row_s.push_back(TimedRows(
        [&](std::size_t y) { toner.ToneRow(&in[y * row_bytes], &out[y * row_bytes], kWidth); }));
  }
  const double ns_per_pixel = 1e9 / (double{kWidth} * kHeight);
  BlendFloorFigures f{std::string("8-bit") + (noise ? ", noise" : ", smooth") + ", blend 37 %",
                      Median(copy_s) * ns_per_pixel, Median(index_s) * ns_per_pixel,
                      Median(row_s) * ns_per_pixel};
  state.counters["index/copy"] = f.index_ns / f.copy_ns;
  state.counters["rows/copy"] = f.row_ns / f.copy_ns;
  BlendFloorTable().push_back(f);
}
BENCHMARK(BM_FloorBlend)
    ->ArgName("noise")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

void PrintBlendFloorTable() {
  if (BlendFloorTable().empty()) return;
  std::printf(
      "\nThe 8-bit row at Blend 37 %% and its loop with the arithmetic removed (AVX2: luminance, "
      "interval look-ups in pairs, packing; no fraction, blend or radius test), one thread, ns "
      "per pixel:\n");
  std::printf("| %-32s | %7s | %9s | %7s | %13s | %12s |\n", "frame", "memcpy", "index", "rows",
              "index/memcpy", "rows/memcpy");
  for (const BlendFloorFigures& f : BlendFloorTable()) {
    std::printf("| %-32s | %7.2f | %9.2f | %7.2f | %13.2f | %12.2f |\n", f.name.c_str(), f.copy_ns,
                f.index_ns, f.row_ns, f.index_ns / f.copy_ns, f.row_ns / f.copy_ns);
  }
}

void PrintIndexFloorTable() {
  if (IndexFloorTable().empty()) return;
  std::printf(
      "\nThe row loop with the arithmetic removed (AVX2, four pixels side by side: read, "
      "luminance, ramp interval, its start colour loaded, written; no lerp, blend or writing "
      "rule), one thread, ns per pixel:\n");
  std::printf("| %-32s | %7s | %9s | %14s |\n", "frame", "memcpy", "index", "index/memcpy");
  for (const IndexFloorFigures& f : IndexFloorTable()) {
    std::printf("| %-32s | %7.2f | %9.2f | %14.2f |\n", f.name.c_str(), f.copy_ns, f.index_ns,
                f.index_ns / f.copy_ns);
  }
}

void PrintFloorTable() {
  if (FloorTable().empty()) return;
  std::printf(
      "\nLook-ups alone (8-bit: one byte-bin load per pixel; others: one ramp interval's six "
      "doubles), no arithmetic, one thread, ns per pixel:\n");
  std::printf("| %-32s | %7s | %9s | %14s |\n", "frame", "memcpy", "look-ups", "look-ups/memcpy");
  for (const FloorFigures& f : FloorTable()) {
    std::printf("| %-32s | %7.2f | %9.2f | %14.2f |\n", f.name.c_str(), f.copy_ns, f.lookups_ns,
                f.lookups_ns / f.copy_ns);
  }
}

void PrintRowTable() {
  if (RowTable().empty()) return;
  std::printf(
      "\nRow kernels on 3840x2160 RGBA, ns per pixel (median of 7 passes)%s; one thread in "
      "processor time, then %u threads in wall time:\n",
      ActiveVectorUnit() == VectorUnit::Avx2 ? ", AVX2 chosen"
      : BestVectorUnit() == VectorUnit::Avx2 ? ", SSE2 chosen (TAVIX_VECTOR_UNIT)"
                                             : ", SSE2 chosen (no AVX2 here)",
      std::max(1u, std::thread::hardware_concurrency()));
  std::printf("| %-32s | %7s | %7s | %7s | %11s | %11s | %12s | %10s | %11s |\n", "frame", "memcpy",
              "rows", "sse2", "rows/memcpy", "sse2/memcpy", "memcpy cores", "rows cores",
              "rows/memcpy");
  std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n", std::string(34, '-').c_str(),
              std::string(9, '-').c_str(), std::string(9, '-').c_str(), std::string(9, '-').c_str(),
              std::string(13, '-').c_str(), std::string(13, '-').c_str(),
              std::string(14, '-').c_str(), std::string(12, '-').c_str(),
              std::string(13, '-').c_str());
  for (const RowFigures& f : RowTable()) {
    std::printf("| %-32s | %7.2f | %7.2f | %7.2f | %11.2f | %11.2f | %12.2f | %10.2f | %11.2f |\n",
                f.name.c_str(), f.copy_ns, f.kernel_ns, f.sse2_ns, f.kernel_ns / f.copy_ns,
                f.sse2_ns / f.copy_ns, f.cores_copy_ns, f.cores_kernel_ns,
                f.cores_kernel_ns / f.cores_copy_ns);
  }
}

}  // namespace
}  // namespace tavix

int main(int argc, char** argv) {
  if (const char* note = tavix::tools::UseVectorUnitFromEnvironment()) {
    std::fprintf(stderr, "engine_bench: %s\n", note);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  tavix::PrintRowTable();
  tavix::PrintFloorTable();
  tavix::PrintIndexFloorTable();
  tavix::PrintBlendFloorTable();
  return 0;
}
