// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The OpenFX plug-in's render of a 3840x2160 RGBA frame, loaded from its bundle and driven by the
// project's OpenFX host simulation (load, describe, instance, render action), beside memcpy of the
// same frame in the same passes. Pentone with HCL interpolation and the default colours, Blend 0
// and 37 %, Byte and Float, on a frame of seeded samples (bytes over their whole range, floats
// from -0.25 to 1.25 with every tenth alpha 0).
//
// Each case times its passes in turn, seven of them, and reports medians, ns per pixel:
// - memcpy of the frame row by row on one thread, in processor time and in wall time;
// - the render with the multi-thread suite answering one CPU (the plug-in renders inline), in
//   processor time and in wall time;
// - memcpy split into one band of rows per hardware thread, in wall time;
// - the render with the multi-thread suite answering every hardware thread (the plug-in splits
//   the rows over the host's threads), in wall time and in the process's processor time summed
//   over every thread.
// - a spin of dependent multiply-adds, touching no memory, on one thread and split over every
//   hardware thread, in wall time: how far the machine lets work scale at the time, since other
//   processes may hold its cores.
// Every render includes what the plug-in does per frame besides the rows: fetching the
// parameters and images from the host and building the tone table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/controls.h"
#include "engine/vector_unit.h"
#include "openfx/host_sim/ofx_host.h"
#include "openfx/host_sim/scenes.h"

namespace {

namespace os = tavix::openfx::host_sim;
namespace ctl = tavix::controls;

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;
constexpr double kNsPerPixel = 1e9 / (static_cast<double>(kWidth) * kHeight);

unsigned HardwareThreads() {
  return std::max(1u, std::thread::hardware_concurrency());
}

double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}
double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Timing {
  double cpu, wall;  // seconds
};
template <typename Work>
Timing Timed(Work work) {
  const double cpu = ProcessSeconds();
  const double wall = WallSeconds();
  work();
  benchmark::ClobberMemory();
  return {ProcessSeconds() - cpu, WallSeconds() - wall};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One host for the process (the simulation allows one), the plug-in loaded and described in the
// filter context, with one instance.
struct Session {
  Session() : host(TAVIX_OFX_BINARY) {
    if (host.Load() != kOfxStatOK || host.Describe() != kOfxStatOK ||
        host.DescribeInContext(kOfxImageEffectContextFilter) != kOfxStatOK) {
      return;
    }
    instance = host.NewInstance(kOfxImageEffectContextFilter);
    if (host.CreateInstance(*instance) != kOfxStatOK) {
      instance.reset();
      return;
    }
    // Choices hold their index, counted from 0.
    Set("tones", static_cast<int>(tavix::ToneMode::Pentone) - 1);
    Set("interpolation", static_cast<int>(tavix::InterpolationMode::Hcl) - 1);
  }
  ~Session() {
    if (instance) {
      host.DestroyInstance(*instance);
      host.Unload();
    }
  }
  void Set(const char* control, double value) {
    instance->params.Find(ctl::ControlOf(control).name.keyword)->value = {value};
  }

  os::Host host;
  std::unique_ptr<os::Effect> instance;
};
Session& TheSession() {
  static Session session;
  return session;
}

// A fixed chain of dependent multiply-adds, split evenly over `threads` threads started for the
// purpose, as the host's multi-thread suite starts its own.
constexpr long kSpinSteps = 8'000'000;
void SpinPart(long steps, double* result) {
  double x = 1.0;
  for (long i = 0; i < steps; ++i) x = x * 1.0000001 + 1e-9;
  *result = x;
}
double SpinWall(unsigned threads) {
  std::vector<double> results(std::size_t{threads} * 8);  // a cache line apiece
  const double wall = Timed([&] {
                        std::vector<std::thread> pool;
                        for (unsigned t = 0; t < threads; ++t) {
                          pool.emplace_back(SpinPart, kSpinSteps / threads, &results[t * 8]);
                        }
                        for (std::thread& t : pool) t.join();
                      }).wall;
  benchmark::DoNotOptimize(results.data());
  return wall;
}

struct Figures {
  std::string depth;
  int blend;
  double copy_cpu, copy_wall, one_cpu, one_wall;  // one thread
  double copy_cores, all_wall, all_cpu;           // every hardware thread
  double spin_scaling;                            // spin on every thread over spin on one
};
std::vector<Figures>& Table() {
  static std::vector<Figures> table;
  return table;
}

// Arguments: Float (1) or Byte (0), blend percent.
void BM_OfxRender(benchmark::State& state) {
  Session& s = TheSession();
  if (!s.instance) {
    state.SkipWithError("the plug-in did not load, describe or create an instance");
    return;
  }
  const bool float_frame = state.range(0) != 0;
  const int blend = static_cast<int>(state.range(1));
  const char* depth = float_frame ? kOfxBitDepthFloat : kOfxBitDepthByte;
  const OfxRectI bounds{0, 0, kWidth, kHeight};
  os::Frame source = os::Frame::Make(depth, kOfxImageComponentRGBA, bounds, 0, false);
  os::FillSamples(source, 7u);
  os::Frame output = os::Frame::Make(depth, kOfxImageComponentRGBA, bounds, 0, false);
  s.instance->FindClip(kOfxImageEffectSimpleSourceClipName)->frame = &source;
  s.instance->FindClip(kOfxImageEffectOutputClipName)->frame = &output;
  s.Set("blend", blend);
  const std::size_t row_bytes = source.BytesPerPixel() * kWidth;
  const auto copy_rows = [&](int y1, int y2) {
    for (int y = y1; y < y2; ++y) std::memcpy(output.At(0, y), source.At(0, y), row_bytes);
  };
  const unsigned cores = HardwareThreads();
  std::vector<double> copy_cpu, copy_wall, one_cpu, one_wall, copy_cores, all_wall, all_cpu;
  std::vector<double> spin_one, spin_all;
  bool failed = false;
  const auto render = [&](unsigned threads) {
    s.host.threads = threads;
    return Timed([&] { failed |= s.host.Render(*s.instance, bounds) != kOfxStatOK; });
  };
  for (auto _ : state) {
    const Timing copy = Timed([&] { copy_rows(0, kHeight); });
    copy_cpu.push_back(copy.cpu);
    copy_wall.push_back(copy.wall);
    const Timing one = render(1);
    one_cpu.push_back(one.cpu);
    one_wall.push_back(one.wall);
    copy_cores.push_back(Timed([&] {
                           std::vector<std::thread> bands;
                           for (unsigned c = 0; c < cores; ++c) {
                             bands.emplace_back(copy_rows, static_cast<int>(kHeight * c / cores),
                                                static_cast<int>(kHeight * (c + 1) / cores));
                           }
                           for (std::thread& t : bands) t.join();
                         }).wall);
    const Timing all = render(cores);
    all_wall.push_back(all.wall);
    all_cpu.push_back(all.cpu);
    spin_one.push_back(SpinWall(1));
    spin_all.push_back(SpinWall(cores));
    if (failed) break;
  }
  s.instance->FindClip(kOfxImageEffectSimpleSourceClipName)->frame = nullptr;
  s.instance->FindClip(kOfxImageEffectOutputClipName)->frame = nullptr;
  if (failed || !s.host.refusals().empty() || s.host.outstanding_images() != 0) {
    state.SkipWithError("the render failed, or the host refused a call");
    return;
  }
  const Figures f{float_frame ? "Float" : "Byte",   blend,
                  Median(copy_cpu) * kNsPerPixel,   Median(copy_wall) * kNsPerPixel,
                  Median(one_cpu) * kNsPerPixel,    Median(one_wall) * kNsPerPixel,
                  Median(copy_cores) * kNsPerPixel, Median(all_wall) * kNsPerPixel,
                  Median(all_cpu) * kNsPerPixel,    Median(spin_all) / Median(spin_one)};
  state.counters["render_1/memcpy"] = f.one_cpu / f.copy_cpu;
  state.counters["render_all/memcpy"] = f.all_wall / f.copy_cores;
  Table().push_back(f);
}
BENCHMARK(BM_OfxRender)
    ->ArgNames({"float", "blend"})
    ->ArgsProduct({{1, 0}, {0, 37}})
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

void PrintTable() {
  if (Table().empty()) return;
  const unsigned cores = HardwareThreads();
  std::printf(
      "\nOpenFX render of %dx%d RGBA through the host simulation, Pentone HCL, ns per pixel "
      "(median of 7 passes)%s.\n"
      "One thread: the multi-thread suite answers 1 CPU; processor time (cpu) and wall time.\n"
      "%u threads: the suite answers %u; wall time, and processor time summed over the threads; "
      "memcpy split into %u bands of rows.\n",
      kWidth, kHeight,
      tavix::ActiveVectorUnit() == tavix::VectorUnit::Avx2 ? ", AVX2 chosen" : ", SSE2 chosen",
      cores, cores, cores);
  const std::string all = std::to_string(cores) + " thr";
  std::printf("| %-5s | %5s | %10s | %10s | %11s | %12s | %13s | %12s | %12s | %14s |\n", "depth",
              "blend", "memcpy cpu", "render cpu", "render/copy", "render wall", "memcpy wall",
              ("memcpy " + all).c_str(), ("render " + all).c_str(), ("render/copy " + all).c_str());
  std::printf(
      "|-------|-------|------------|------------|-------------|--------------|--------------"
      "-|--------------|--------------|----------------|\n");
  for (const Figures& f : Table()) {
    std::printf(
        "| %-5s | %3d %% | %10.2f | %10.2f | %11.2f | %12.2f | %13.2f | %12.2f | %12.2f | %14.2f "
        "|\n",
        f.depth.c_str(), f.blend, f.copy_cpu, f.one_cpu, f.one_cpu / f.copy_cpu, f.one_wall,
        f.copy_wall, f.copy_cores, f.all_wall, f.all_wall / f.copy_cores);
  }
  std::printf(
      "Render on %s in processor time, all threads summed, and the spin on %s over the "
      "spin on 1 thread in wall time:",
      all.c_str(), all.c_str());
  for (const Figures& f : Table()) {
    std::printf(" %s %d %%: %.2f, spin %.2f;", f.depth.c_str(), f.blend, f.all_cpu, f.spin_scaling);
  }
  std::printf("\n");
  double load[3];
  if (getloadavg(load, 3) == 3) {
    std::printf("Load average at the end: %.2f %.2f %.2f on %u hardware threads\n", load[0],
                load[1], load[2], cores);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTable();
  return 0;
}
