// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// tavix's memory over a long sequence: `tavix render` (the tool's own command, in this process)
// of a 10,000-frame sequence of small PNG frames, printing the resident memory after frame 100
// and after the last frame. Whatever a frame leaves behind shows as growth between the two; a
// one-hour 24 fps sequence is 86,400 frames.
//
//   tavix_memory_bench [FRAMES [WIDTHxHEIGHT]]     (default 10000 frames of 64x36)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tavix/commands.h"
#include "tavix/image_io.h"
#include "tavix/options.h"
#include "tavix/toner.h"

namespace {

namespace fs = std::filesystem;
using namespace tavix::cli;

// VmRSS of this process, in KiB.
long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// The engine's toner, noting the resident memory as frames go by: each frame is toned once, so
// the count of calls is the frame number. A frame's memory is freed once it is written, so the
// reading taken before toning frame n + 1 holds everything frame n left behind.
class CountingToner final : public Toner {
 public:
  explicit CountingToner(unsigned threads) : engine_(threads) {}
  void Tone(const ToneValues& values, Image& image) override {
    Count();
    engine_.Tone(values, image);
  }
  bool TonesAssociated() const override { return true; }
  void ToneAssociated(const ToneValues& values, Image& image) override {
    Count();
    engine_.ToneAssociated(values, image);
  }
  long at_100() const { return at_100_; }
  long count() const { return count_; }

 private:
  void Count() {
    if (count_ == 100) at_100_ = ResidentKiB();
    ++count_;
  }

  EngineToner engine_;
  long count_ = 0;
  long at_100_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::atol(argv[1]) : 10000;
  int width = 64, height = 36;
  if (argc > 2 && std::sscanf(argv[2], "%dx%d", &width, &height) != 2) {
    std::fprintf(stderr, "usage: tavix_memory_bench [FRAMES [WIDTHxHEIGHT]]\n");
    return 2;
  }
  if (frames < 101) {
    std::fprintf(stderr, "tavix_memory_bench: at least 101 frames\n");
    return 2;
  }
  const char* base = fs::exists("/dev/shm") ? "/dev/shm" : "/tmp";
  const fs::path dir = fs::path(base) / ("tavix-memory-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  int status = 1;
  try {
    // Every frame a little different, so that no encoder sees the same bytes twice.
    for (long f = 1; f <= frames; ++f) {
      Image frame(ImageDepth::U8, width, height);
      for (int y = 0; y < height; ++y) {
        auto* px = static_cast<std::uint8_t*>(frame.Address(0, y));
        for (int x = 0; x < width; ++x, px += 4) {
          px[0] = 255;
          px[1] = static_cast<std::uint8_t>(x * 4 + f);
          px[2] = static_cast<std::uint8_t>(y * 7);
          px[3] = static_cast<std::uint8_t>((x + y + f) * 3);
        }
      }
      char name[32];
      std::snprintf(name, sizeof name, "in.%05ld.png", f);
      WriteImageAtomically((dir / name).string(), std::move(frame), SampleType::U8, ImageFile{});
    }
    const Options options = ParseArguments(
        {"render", (dir / "in.#####.png").string(), (dir / "out.#####.png").string(), "--frames",
         "1-" + std::to_string(frames), "--tones", "pentone", "--threads", "4"});
    CountingToner toner(4);
    // Progress goes to stderr one line per frame when it is no terminal: send it away.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    if (std::freopen("/dev/null", "w", stderr) == nullptr) return 1;
    status = RunRender(options, toner);
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    const long at_end = ResidentKiB();
    std::printf(
        "tavix render of %ld frames of %dx%d PNG (Pentone, 4 threads), resident memory:\n"
        "  after frame %6d: %8ld KiB\n  after frame %6ld: %8ld KiB\n  growth:             "
        "%8ld KiB (%.1f bytes a frame)\n",
        toner.count(), width, height, 100, toner.at_100(), frames, at_end, at_end - toner.at_100(),
        static_cast<double>(at_end - toner.at_100()) * 1024.0 / static_cast<double>(frames - 100));
  } catch (const std::exception& e) {
    std::fprintf(stdout, "tavix_memory_bench: %s\n", e.what());
    status = 1;
  }
  fs::remove_all(dir);
  return status;
}
