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
//
// Every case reports time/px, the wall time per pixel of one frame. After the run a summary gives
// per depth the ns per pixel of each render and of the copy callback on one thread and on all,
// the ratio of all threads to one, and each render's ratio to the copy callback on one thread.
// With --benchmark_repetitions the summary takes the medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host_sim.h"
#include "params.h"

namespace {

namespace th = tavix::host_sim;
namespace effect = tavix::host;  // the effect's parameter indices

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;
constexpr double kPixels = static_cast<double>(kWidth) * kHeight;

constexpr th::Depth kDepths[] = {th::Depth::k8, th::Depth::k16, th::Depth::kFloat};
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

// ---- Shared set-up ------------------------------------------------------------------------------

// One host for every case, the effect set up as Pentone with HCL interpolation; each case sets
// the host threads and the blend it needs (the cases run one at a time).
th::Host& EffectHost() {
  static th::Host host(TAVIX_PLUGIN_PATH);
  static const bool ready = [] {
    host.GlobalSetup();
    host.ParamsSetup();
    host.SetPopup(effect::kParamTones, 4);          // Pentone
    host.SetPopup(effect::kParamInterpolation, 4);  // HCL
    return true;
  }();
  (void)ready;
  return host;
}

// The input and output frames of one depth. The cases run depth by depth, so only the current
// depth's pair is kept (a float pair is 265 MB).
struct Frames {
  th::Image input, output;
};
Frames& FramesOf(th::Depth depth) {
  static std::unique_ptr<Frames> frames;
  if (!frames || frames->input.depth() != depth) {
    frames.reset();
    frames = std::make_unique<Frames>(
        Frames{th::PatternImage(depth, kWidth, kHeight, 7), th::Image(depth, kWidth, kHeight)});
  }
  return *frames;
}

// time/px: the wall (or CPU) time of one frame divided by its pixels, shown in seconds.
void SetPerPixel(benchmark::State& state, const th::Image& frame) {
  state.counters["time/px"] = benchmark::Counter(
      kPixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // One read of the input and one write of the output per frame.
  state.SetBytesProcessed(state.iterations() * 2 * static_cast<std::int64_t>(kWidth) * kHeight *
                          frame.pixel_size());
}

// ---- Cases --------------------------------------------------------------------------------------

void SmartRender(benchmark::State& state, th::Depth depth, double blend, int threads) {
  th::Host& host = EffectHost();
  host.options().threads = threads;
  host.SetFloat(effect::kParamBlend, blend);
  Frames& f = FramesOf(depth);
  for (auto _ : state) {
    const th::SmartRenderResult r = host.SmartRender(f.input, f.output);
    if (r.pre_render_err != PF_Err_NONE || r.render_err != PF_Err_NONE) {
      state.SkipWithError("smart render failed");
      break;
    }
  }
  host.ClearRecords();
  SetPerPixel(state, f.input);
}

void LegacyRender(benchmark::State& state, th::Depth depth, double blend, int threads) {
  th::Host& host = EffectHost();
  host.options().threads = threads;
  host.SetFloat(effect::kParamBlend, blend);
  Frames& f = FramesOf(depth);
  for (auto _ : state) {
    if (host.LegacyRender(f.input, f.output) != PF_Err_NONE) {
      state.SkipWithError("legacy render failed");
      break;
    }
  }
  host.ClearRecords();
  SetPerPixel(state, f.input);
}

// The reference pixel function: the iterator's input pixel, copied.
template <typename P>
PF_Err CopyPixel(void*, A_long, A_long, P* in, P* out) {
  *out = *in;
  return PF_Err_NONE;
}

PF_Err IterateCopy(th::Host& host, Frames& f) {
  switch (f.input.depth()) {
    case th::Depth::k8:
      return host.Iterate(f.input, f.output, nullptr, &CopyPixel<PF_Pixel8>);
    case th::Depth::k16:
      return host.Iterate(f.input, f.output, nullptr, &CopyPixel<PF_Pixel16>);
    case th::Depth::kFloat:
      return host.Iterate(f.input, f.output, nullptr, &CopyPixel<PF_PixelFloat>);
  }
  return PF_Err_BAD_CALLBACK_PARAM;
}

void IterateCopyCallback(benchmark::State& state, th::Depth depth, int threads) {
  th::Host& host = EffectHost();
  host.options().threads = threads;
  Frames& f = FramesOf(depth);
  for (auto _ : state) {
    if (IterateCopy(host, f) != PF_Err_NONE) {
      state.SkipWithError("iterate failed");
      break;
    }
  }
  host.ClearRecords();
  SetPerPixel(state, f.input);
}

void MemcpyFrame(benchmark::State& state, th::Depth depth) {
  Frames& f = FramesOf(depth);
  const std::size_t bytes = static_cast<std::size_t>(kWidth) * f.input.pixel_size();
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) {
      std::memcpy(f.output.Address(0, y), f.input.Address(0, y), bytes);
    }
    benchmark::ClobberMemory();
  }
  SetPerPixel(state, f.input);
}

// Depth by depth, so that each depth's frames are made once.
void RegisterCases() {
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
                                     SmartRender, depth, blend, threads)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(RenderName("legacy_render", depth, blend, threads).c_str(),
                                     LegacyRender, depth, blend, threads)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
    }
  }
}

// ---- Summary ------------------------------------------------------------------------------------

// The console output as usual, and each case's ns per pixel kept for the summary: the median when
// the cases are repeated, the one run otherwise.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const auto counter = run.counters.find("time/px");
      if (counter == run.counters.end()) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (median || single) ns_per_px_[run.run_name.function_name] = counter->second.value * 1e9;
      if (median) repeated_ = true;
    }
  }

  std::optional<double> NsPerPx(const std::string& name) const {
    const auto it = ns_per_px_.find(name);
    if (it == ns_per_px_.end()) return std::nullopt;
    return it->second;
  }
  bool repeated() const { return repeated_; }

 private:
  std::map<std::string, double> ns_per_px_;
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

void PrintSummary(const SummaryReporter& results) {
  const int all = AllThreads();
  std::printf(
      "\nns per pixel of a %dx%d frame (%s); copy cb: the host's iterate with a pixel "
      "function that only copies\n",
      kWidth, kHeight, results.repeated() ? "medians" : "one run each");
  std::printf("%-7s %-18s %9s %9s %8s %14s\n", "depth", "case", "1 thread",
              (std::to_string(all) + " thr").c_str(), (std::to_string(all) + "/1").c_str(),
              "/ copy cb, 1t");
  for (const th::Depth depth : kDepths) {
    const std::optional<double> copy1 = results.NsPerPx(CopyCallbackName(depth, 1));
    const auto row = [&](const std::string& label, std::optional<double> one,
                         std::optional<double> many) {
      std::printf("%-7s %-18s %9s %9s %8s %14s\n", th::DepthName(depth), label.c_str(),
                  Figure(one, "%.3f").c_str(), Figure(many, "%.3f").c_str(),
                  Figure(Ratio(many, one), "%.2f").c_str(),
                  Figure(Ratio(one, copy1), "%.2f").c_str());
    };
    for (const double blend : kBlends) {
      for (const auto& [kind, label] :
           {std::pair{"smart_render", "smart"}, std::pair{"legacy_render", "legacy"}}) {
        row(std::string(label) + ", blend " + std::to_string(static_cast<int>(blend)),
            results.NsPerPx(RenderName(kind, depth, blend, 1)),
            all > 1 ? results.NsPerPx(RenderName(kind, depth, blend, all)) : std::nullopt);
      }
    }
    row("copy cb", copy1, all > 1 ? results.NsPerPx(CopyCallbackName(depth, all)) : std::nullopt);
    row("memcpy", results.NsPerPx(MemcpyName(depth)), std::nullopt);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RegisterCases();
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSummary(reporter);
  benchmark::Shutdown();
  return 0;
}
