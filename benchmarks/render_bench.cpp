// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Whole renders of a 3840x2160 frame through the plug-in library, loaded and driven by the host
// simulation, beside the references they are judged against, at each depth:
//
// - smart render and legacy render, with Blend 0 and Blend 37 %, on one host thread and on all of
//   them. Smart render reads its input through the source window; legacy render takes the pixel
//   the iterator hands over, so the two cover the effect with and without the window.
// - the host's own iterate over the same frame with a pixel function that only copies, on one
//   host thread and on all of them: what the host's iteration costs before the effect does
//   anything.
// - a plain memcpy of the frame, row by row: the memory-speed floor.
// - a spin of pure arithmetic split over the same threads: how far the machine itself lets work
//   scale at the time (other processes may hold its cores).
//
// Every case reports time/px, the wall time of one frame per pixel, and cpu_ns/px, the CPU time
// of the whole process (every iterate thread) per pixel: on a machine whose cores are busy with
// other work the wall time of several threads says little, while the CPU time still tells whether
// splitting the rows added work. After the run a summary gives, per depth, each case's ns per
// pixel on one thread and on all, their ratio in wall and in CPU time, and each case's ratio to
// the copy callback on one thread; medians when the cases are repeated.
//
// By default each case runs 5 times for at least 0.2 s, the runs of all cases shuffled so that a
// change in the machine's load falls on every case alike, and the console shows the aggregates;
// any --benchmark_* flag given overrides these. --frame=smooth renders a frame of smooth gradients,
// fully opaque, instead of the default test pattern (seeded noise with transparent pixels and
// extreme values: the hardest case for the pixel functions' branches and table lookups).
//
// Where tavix is built, a last table follows: tavix render of a 4K 8-bit PNG and a 4K float EXR,
// stage by stage, beside OpenImageIO reading and writing the same file (--no-files leaves it out).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ae/host_sim/host_sim.h"
#include "ae/public/ae_controls.h"
#if TAVIX_BENCH_FILES
#include "benchmarks/tavix_files.h"
#endif

namespace {

namespace th = tavix::ae::host_sim;
using tavix::ae::ParamOf;

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;
constexpr double kPixels = static_cast<double>(kWidth) * kHeight;

constexpr th::Depth kDepths[] = {th::Depth::U8, th::Depth::U16, th::Depth::Float};
constexpr double kBlends[] = {0.0, 37.0};

int AllThreads() {
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The thread counts measured: one, and all the machine has.
std::vector<int> ThreadCounts() {
  return AllThreads() > 1 ? std::vector<int>{1, AllThreads()} : std::vector<int>{1};
}

// ---- Case names ---------------------------------------------------------------------------------

std::string RenderName(const char* kind, th::Depth depth, double blend, int threads) {
  return std::string(kind) + "/" + th::DepthName(depth) +
         "/blend:" + std::to_string(static_cast<int>(blend)) +
         "/host_threads:" + std::to_string(threads);
}
std::string CopyCallbackName(th::Depth depth, int threads) {
  return std::string("iterate_copy_callback/") + th::DepthName(depth) +
         "/host_threads:" + std::to_string(threads);
}
std::string MemcpyName(th::Depth depth) {
  return std::string("memcpy_frame/") + th::DepthName(depth);
}
std::string SpinName(int threads) {
  return "spin_reference/threads:" + std::to_string(threads);
}

// ---- Shared set-up ------------------------------------------------------------------------------

// One host for every case, the effect set up as Pentone with HCL interpolation; each case sets
// the host threads and the blend it needs (the cases run one at a time).
th::Host& EffectHost() {
  static th::Host host(TAVIX_PLUGIN_PATH);
  static const bool ready = [] {
    host.GlobalSetup();
    host.ParamsSetup();
    host.SetPopup(ParamOf("tones"), static_cast<A_long>(tavix::ToneMode::Pentone));
    host.SetPopup(ParamOf("interpolation"), static_cast<A_long>(tavix::InterpolationMode::Hcl));
    return true;
  }();
  (void)ready;
  return host;
}

// --frame=smooth: gradients instead of the test pattern.
bool g_smooth_frame = false;
bool g_skip_files = false;  // --no-files: the frames only, not tavix on files

// Red across, green down, blue along the diagonal, fully opaque.
th::Image SmoothImage(th::Depth depth) {
  th::Image image(depth, kWidth, kHeight);
  const double full = th::FullScale(depth);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      image.Set(x, y,
                th::Pixel{full, full * x / (kWidth - 1), full * y / (kHeight - 1),
                          full * (x + y) / (kWidth + kHeight - 2)});
    }
  }
  return image;
}

// The input and output frames of one depth, made when first asked for and kept, since the cases'
// runs are interleaved across depths: 464 MB for all three.
struct Frames {
  th::Image input, output;
};
Frames& FramesOf(th::Depth depth) {
  static std::map<th::Depth, Frames> frames;
  auto it = frames.find(depth);
  if (it == frames.end()) {
    it = frames
             .emplace(depth, Frames{g_smooth_frame ? SmoothImage(depth)
                                                   : th::PatternImage(depth, kWidth, kHeight, 7),
                                    th::Image(depth, kWidth, kHeight)})
             .first;
  }
  return it->second;
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The CPU time the process spends from construction on, iterate threads included.
class ProcessCpu {
 public:
  ProcessCpu() : start_(ProcessCpuSeconds()) {}
  double Seconds() const { return ProcessCpuSeconds() - start_; }

 private:
  double start_;
};

// time/px: the wall time of one frame per pixel, shown in seconds; cpu_ns/px: the process's CPU
// time of one frame per pixel, over the loop that `cpu` has timed. Bytes: one read of the input
// and one write of the output per pixel, when `pixel_size` is given.
void SetPerPixel(benchmark::State& state, int pixel_size, const ProcessCpu& cpu) {
  const double cpu_seconds = cpu.Seconds();
  state.counters["time/px"] = benchmark::Counter(
      kPixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  const auto frames =
      static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["cpu_ns/px"] = cpu_seconds * 1e9 / (frames * kPixels);
  if (pixel_size > 0) {
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<std::int64_t>(kWidth) * kHeight *
                            pixel_size);
  }
}

// ---- Cases --------------------------------------------------------------------------------------

// One frame through the effect per iteration: smart render when `smart`, else legacy render.
void RenderFrame(benchmark::State& state, bool smart, th::Depth depth, double blend, int threads) {
  th::Host& host = EffectHost();
  host.options().threads = threads;
  host.SetFloat(ParamOf("blend"), blend);
  Frames& f = FramesOf(depth);
  const ProcessCpu cpu;
  for (auto _ : state) {
    PF_Err err = PF_Err_NONE;
    if (smart) {
      const th::SmartRenderResult r = host.SmartRender(f.input, f.output);
      err = r.pre_render_err != PF_Err_NONE ? r.pre_render_err : r.render_err;
    } else {
      err = host.LegacyRender(f.input, f.output);
    }
    if (err != PF_Err_NONE) {
      state.SkipWithError(smart ? "smart render failed" : "legacy render failed");
      break;
    }
  }
  host.ClearRecords();
  SetPerPixel(state, f.input.pixel_size(), cpu);
}

// The reference pixel function: the iterator's input pixel, copied.
template <typename P>
PF_Err CopyPixel(void*, A_long, A_long, P* in, P* out) {
  *out = *in;
  return PF_Err_NONE;
}

PF_Err IterateCopy(th::Host& host, Frames& f) {
  switch (f.input.depth()) {
    case th::Depth::U8:
      return host.Iterate(f.input, f.output, nullptr, &CopyPixel<PF_Pixel8>);
    case th::Depth::U16:
      return host.Iterate(f.input, f.output, nullptr, &CopyPixel<PF_Pixel16>);
    case th::Depth::Float:
      return host.Iterate(f.input, f.output, nullptr, &CopyPixel<PF_PixelFloat>);
  }
  return PF_Err_BAD_CALLBACK_PARAM;
}

void IterateCopyCallback(benchmark::State& state, th::Depth depth, int threads) {
  th::Host& host = EffectHost();
  host.options().threads = threads;
  Frames& f = FramesOf(depth);
  const ProcessCpu cpu;
  for (auto _ : state) {
    if (IterateCopy(host, f) != PF_Err_NONE) {
      state.SkipWithError("iterate failed");
      break;
    }
  }
  host.ClearRecords();
  SetPerPixel(state, f.input.pixel_size(), cpu);
}

// The machine's own scaling, for reading the others': a fixed sum of dependent multiply-adds,
// which touches no memory, split evenly over `threads` threads started for each frame as the
// host's iterate starts its own. Sized to take about as long as a render of a frame on one
// thread; its time/px is that time over the pixels of a frame.
constexpr long kSpinSteps = 24'000'000;

void SpinPart(long steps, double* result) {
  double x = 1.0;
  for (long i = 0; i < steps; ++i) x = x * 1.0000001 + 1e-9;
  *result = x;
}

void SpinReference(benchmark::State& state, int threads) {
  const ProcessCpu cpu;
  std::vector<double> results(static_cast<std::size_t>(threads) * 8);  // a cache line apiece
  for (auto _ : state) {
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) {
      pool.emplace_back(SpinPart, kSpinSteps / threads, &results[static_cast<std::size_t>(t) * 8]);
    }
    SpinPart(kSpinSteps / threads, &results[0]);
    for (std::thread& th : pool) th.join();
    benchmark::DoNotOptimize(results.data());
  }
  SetPerPixel(state, 0, cpu);
}

void MemcpyFrame(benchmark::State& state, th::Depth depth) {
  Frames& f = FramesOf(depth);
  const std::size_t bytes = static_cast<std::size_t>(kWidth) * f.input.pixel_size();
  const ProcessCpu cpu;
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) {
      std::memcpy(f.output.Address(0, y), f.input.Address(0, y), bytes);
    }
    benchmark::ClobberMemory();
  }
  SetPerPixel(state, f.input.pixel_size(), cpu);
}

// In the order they run when the runs are not shuffled: depth by depth.
void RegisterCases() {
  for (const int threads : ThreadCounts()) {
    benchmark::RegisterBenchmark(SpinName(threads).c_str(), SpinReference, threads)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  for (const th::Depth depth : kDepths) {
    benchmark::RegisterBenchmark(MemcpyName(depth).c_str(), MemcpyFrame, depth)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (const int threads : ThreadCounts()) {
      benchmark::RegisterBenchmark(CopyCallbackName(depth, threads).c_str(), IterateCopyCallback,
                                   depth, threads)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
      for (const double blend : kBlends) {
        benchmark::RegisterBenchmark(RenderName("smart_render", depth, blend, threads).c_str(),
                                     RenderFrame, true, depth, blend, threads)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(RenderName("legacy_render", depth, blend, threads).c_str(),
                                     RenderFrame, false, depth, blend, threads)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
    }
  }
}

// ---- Summary ------------------------------------------------------------------------------------

// What the summary reads of one case, per pixel.
struct CaseFigures {
  double wall_ns;
  double cpu_ns;
};

// The console output as usual, and each case's figures kept for the summary: the medians when the
// cases are repeated, the one run otherwise.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const auto wall = run.counters.find("time/px");
      const auto cpu = run.counters.find("cpu_ns/px");
      if (wall == run.counters.end() || cpu == run.counters.end()) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (median || single) {
        figures_[run.run_name.function_name] = {wall->second.value * 1e9, cpu->second.value};
      }
      if (median) repeated_ = true;
    }
  }

  std::optional<CaseFigures> Of(const std::string& name) const {
    const auto it = figures_.find(name);
    if (it == figures_.end()) return std::nullopt;
    return it->second;
  }
  bool repeated() const { return repeated_; }

 private:
  std::map<std::string, CaseFigures> figures_;
  bool repeated_ = false;
};

std::string Figure(std::optional<double> v, const char* format) {
  if (!v) return "-";
  char text[32];
  std::snprintf(text, sizeof text, format, *v);
  return text;
}
std::optional<double> Ratio(std::optional<double> a, std::optional<double> b) {
  if (!a || !b || *b == 0.0) return std::nullopt;
  return *a / *b;
}
std::optional<double> Wall(std::optional<CaseFigures> f) {
  return f ? std::optional<double>(f->wall_ns) : std::nullopt;
}
std::optional<double> Cpu(std::optional<CaseFigures> f) {
  return f ? std::optional<double>(f->cpu_ns) : std::nullopt;
}

void PrintSummary(const SummaryReporter& results) {
  const int all = AllThreads();
  const std::string many = std::to_string(all) + " thr";
  const std::string wall_ratio = std::to_string(all) + "/1 wall";
  const std::string cpu_ratio = std::to_string(all) + "/1 cpu";
  std::printf(
      "\nns per pixel of a %dx%d %s frame (wall time, %s), on 1 host thread and on %d.\n"
      "%s, %s: the %d-thread figure over the 1-thread one, in wall time and in process CPU "
      "time (all threads summed).\n"
      "copy cb: the host's iterate with a pixel function that only copies; /copy wall, "
      "/copy cpu: each case over copy cb, both on 1 thread.\n",
      kWidth, kHeight, g_smooth_frame ? "smooth" : "pattern",
      results.repeated() ? "medians" : "one run each", all, wall_ratio.c_str(), cpu_ratio.c_str(),
      all);
  const char* const line = "%-7s %-17s %9s %9s %11s %11s %10s %10s\n";
  std::printf(line, "depth", "case", "1 thread", many.c_str(), wall_ratio.c_str(),
              cpu_ratio.c_str(), "/copy wall", "/copy cpu");
  for (const th::Depth depth : kDepths) {
    const std::optional<CaseFigures> copy1 = results.Of(CopyCallbackName(depth, 1));
    const auto row = [&](const std::string& label, std::optional<CaseFigures> one,
                         std::optional<CaseFigures> n) {
      std::printf(line, th::DepthName(depth), label.c_str(), Figure(Wall(one), "%.3f").c_str(),
                  Figure(Wall(n), "%.3f").c_str(),
                  Figure(Ratio(Wall(n), Wall(one)), "%.2f").c_str(),
                  Figure(Ratio(Cpu(n), Cpu(one)), "%.2f").c_str(),
                  Figure(Ratio(Wall(one), Wall(copy1)), "%.2f").c_str(),
                  Figure(Ratio(Cpu(one), Cpu(copy1)), "%.2f").c_str());
    };
    for (const double blend : kBlends) {
      for (const auto& [kind, label] :
           {std::pair{"smart_render", "smart"}, std::pair{"legacy_render", "legacy"}}) {
        row(std::string(label) + ", blend " + std::to_string(static_cast<int>(blend)),
            results.Of(RenderName(kind, depth, blend, 1)),
            all > 1 ? results.Of(RenderName(kind, depth, blend, all)) : std::nullopt);
      }
    }
    row("copy cb", copy1, all > 1 ? results.Of(CopyCallbackName(depth, all)) : std::nullopt);
    row("memcpy", results.Of(MemcpyName(depth)), std::nullopt);
  }
  const std::optional<CaseFigures> spin1 = results.Of(SpinName(1));
  const std::optional<CaseFigures> spin_n = all > 1 ? results.Of(SpinName(all)) : std::nullopt;
  std::printf(line, "-", "spin reference", Figure(Wall(spin1), "%.3f").c_str(),
              Figure(Wall(spin_n), "%.3f").c_str(),
              Figure(Ratio(Wall(spin_n), Wall(spin1)), "%.2f").c_str(),
              Figure(Ratio(Cpu(spin_n), Cpu(spin1)), "%.2f").c_str(), "-", "-");
  double load[3];
  if (getloadavg(load, 3) == 3) {
    std::printf("Load average at the end: %.2f %.2f %.2f on %d hardware threads\n", load[0],
                load[1], load[2], all);
  }
}

// Colour on a terminal unless --benchmark_color says otherwise (the library applies that flag to
// its own reporter only).
benchmark::ConsoleReporter::OutputOptions ConsoleOptions(int argc, char** argv) {
  bool colour = isatty(STDOUT_FILENO) != 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::string flag = "--benchmark_color=";
    if (arg.rfind(flag, 0) != 0) continue;
    const std::string value = arg.substr(flag.size());
    colour = value == "true" || value == "yes" || value == "1" || value == "always" ||
             (value == "auto" && isatty(STDOUT_FILENO) != 0);
  }
  return colour ? benchmark::ConsoleReporter::OO_ColorTabular
                : benchmark::ConsoleReporter::OO_Tabular;
}

}  // namespace

int main(int argc, char** argv) {
  // The defaults come first, so that the same flags given on the command line override them.
  std::vector<char*> args{argv[0]};
  char repetitions[] = "--benchmark_repetitions=5";
  char interleaving[] = "--benchmark_enable_random_interleaving=true";
  char min_time[] = "--benchmark_min_time=0.2";
  char aggregates[] = "--benchmark_display_aggregates_only=true";
  args.insert(args.end(), {repetitions, interleaving, min_time, aggregates});
  args.insert(args.end(), argv + 1, argv + argc);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);  // argv[argc], as main has it
  const benchmark::ConsoleReporter::OutputOptions options = ConsoleOptions(count, args.data());
  benchmark::Initialize(&count, args.data());
  // What the library left: this program's own flag.
  std::vector<char*> rest{args[0]};
  for (int i = 1; i < count; ++i) {
    const std::string arg = args[static_cast<std::size_t>(i)];
    if (arg == "--frame=smooth" || arg == "--frame=pattern") {
      g_smooth_frame = arg == "--frame=smooth";
    } else if (arg == "--no-files") {
      g_skip_files = true;
    } else {
      rest.push_back(args[static_cast<std::size_t>(i)]);
    }
  }
  count = static_cast<int>(rest.size());
  rest.push_back(nullptr);
  if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 1;
  RegisterCases();
  SummaryReporter reporter(options);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSummary(reporter);
#if TAVIX_BENCH_FILES
  if (!g_skip_files) tavix::bench::PrintTavixFileFigures(AllThreads(), 5);
#endif
  benchmark::Shutdown();
  return 0;
}
