// Whole renders of a 3840x2160 frame through the plug-in library, loaded and driven by the host
// simulation: legacy and smart render at each depth, with the host's iterate threads. A plain copy
// of the same frame is measured alongside as the memory-speed reference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "host_sim.h"
#include "params.h"

namespace {

namespace th = tavix::host_sim;
namespace effect = tavix::host;  // the effect's parameter indices

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

th::Depth DepthOf(const benchmark::State& state) {
  return static_cast<th::Depth>(state.range(0));
}

void SetFrameBytes(benchmark::State& state, const th::Image& frame) {
  // One read of the input and one write of the output per frame.
  state.SetBytesProcessed(state.iterations() * 2 * static_cast<std::int64_t>(kWidth) * kHeight *
                          frame.pixel_size());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kWidth) * kHeight);
}

// One host for all renders, the effect set up as Pentone with HCL interpolation and 25 % blend.
th::Host& PentoneHost() {
  static th::Host host(TAVIX_PLUGIN_PATH,
                       th::HostOptions{.threads = static_cast<int>(
                                           std::max(1u, std::thread::hardware_concurrency()))});
  static const bool ready = [] {
    host.GlobalSetup();
    host.ParamsSetup();
    host.SetPopup(effect::kParamTones, 4);          // Pentone
    host.SetPopup(effect::kParamInterpolation, 4);  // HCL
    host.SetFloat(effect::kParamBlend, 25.0);
    return true;
  }();
  (void)ready;
  return host;
}

void BM_LegacyRender(benchmark::State& state) {
  th::Host& host = PentoneHost();
  th::Image input(DepthOf(state), kWidth, kHeight);
  input.FillPattern(7);
  th::Image output(DepthOf(state), kWidth, kHeight);
  for (auto _ : state) benchmark::DoNotOptimize(host.LegacyRender(input, output));
  SetFrameBytes(state, input);
}

void BM_SmartRender(benchmark::State& state) {
  th::Host& host = PentoneHost();
  th::Image input(DepthOf(state), kWidth, kHeight);
  input.FillPattern(7);
  th::Image output(DepthOf(state), kWidth, kHeight);
  for (auto _ : state) benchmark::DoNotOptimize(host.SmartRender(input, output).render_err);
  SetFrameBytes(state, input);
}

void BM_CopyFrame(benchmark::State& state) {
  th::Image input(DepthOf(state), kWidth, kHeight);
  th::Image output(DepthOf(state), kWidth, kHeight);
  const std::size_t bytes = static_cast<std::size_t>(kWidth) * input.pixel_size();
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) std::memcpy(output.Address(0, y), input.Address(0, y), bytes);
    benchmark::ClobberMemory();
  }
  SetFrameBytes(state, input);
}

// Arguments: 0 = 8-bit, 1 = 16-bit, 2 = float.
BENCHMARK(BM_CopyFrame)->DenseRange(0, 2)->ArgName("depth")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegacyRender)
    ->DenseRange(0, 2)
    ->ArgName("depth")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SmartRender)
    ->DenseRange(0, 2)
    ->ArgName("depth")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
