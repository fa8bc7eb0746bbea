// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// tavix_input_fuzzer: what the tavix command reads from outside. An input is one of
// - a command line: NUL-separated arguments for the option parser, and every frame pattern in
//   them expanded as the tool would;
// - a frame pattern with a frame range;
// - a file's bytes read as PNG, TIFF or OpenEXR through the tool's reading path, and, when that
//   succeeds with a small image, toned by the engine at the depth read. Decoding takes
//   time in proportion to the pixels a file describes, however few bytes it has (a 360-byte TIFF
//   describes 87 million), and one input that takes minutes under the sanitizers stops the
//   search: the tool is asked to refuse files that describe more than kMaxPixelsRead pixels,
//   which it does after its checks of what its images can hold, before decoding.
// Whatever the input, the tool must answer with its Failure (a one-line message) or succeed;
// any other exception, crash, sanitizer report or leak is a finding. What succeeds is checked:
// an image has a size of at least 1 x 1 and the depth asked for, a toned image the size of its
// input, a frame name the pattern's text around the number.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tavix/failure.h"
#include "tavix/frame_pattern.h"
#include "tavix/image_io.h"
#include "tavix/options.h"
#include "tavix/tone_frame.h"

namespace tavix::fuzz {
namespace {

namespace fs = std::filesystem;

// The tool sends stderr to /dev/null while a format library reads (those libraries print their
// own error text); findings are written to a copy of stderr taken at start-up instead. (For the
// same reason the fuzz test runs libFuzzer with -close_fd_mask=2, which moves libFuzzer's and the
// sanitizers' reports to a descriptor of their own.)
int g_report_fd = STDERR_FILENO;

[[noreturn]] void Fail(const std::string& what) {
  const std::string line = "tavix_input_fuzzer: " + what + "\n";
  [[maybe_unused]] const ssize_t written = write(g_report_fd, line.data(), line.size());
  std::abort();
}
void Check(bool ok, const std::string& what) {
  if (!ok) Fail(what);
}

// Runs `body`; a Failure is the tool's answer, anything else escaping is a finding.
template <typename Body>
void AsTheTool(const char* what, Body&& body) {
  try {
    body();
  } catch (const cli::Failure& failure) {
    const std::string message = failure.what();
    const bool one_line = std::none_of(message.begin(), message.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    Check(!message.empty() && one_line,
          std::string(what) + ": a message that is not one line: " + message);
  } catch (const std::exception& e) {
    Fail(std::string(what) + ": " + e.what());
  }
}

void CheckFrameNames(const cli::FramePattern& pattern, std::int64_t first, std::int64_t last) {
  for (const std::int64_t frame : {first, last}) {
    const std::string name = cli::FrameName(pattern, frame);
    Check(name.size() >= pattern.prefix.size() + pattern.suffix.size() &&
              name.compare(0, pattern.prefix.size(), pattern.prefix) == 0 &&
              name.compare(name.size() - pattern.suffix.size(), pattern.suffix.size(),
                           pattern.suffix) == 0,
          "frame name " + name + " lost the text around the number");
    const std::string digits = name.substr(
        pattern.prefix.size(), name.size() - pattern.prefix.size() - pattern.suffix.size());
    Check(digits.size() >= static_cast<std::size_t>(pattern.width) && std::stoll(digits) == frame,
          "frame name " + name + " does not carry frame " + std::to_string(frame));
  }
}

void CommandLine(FuzzInput& in) {
  std::vector<std::string> args;
  while (!in.empty() && args.size() < 24) args.push_back(in.String(256));
  AsTheTool("arguments", [&] {
    const cli::Options options = cli::ParseArguments(args);
    for (const std::string& argument : options.arguments) {
      const std::optional<cli::FramePattern> pattern = cli::FindFramePattern(argument);
      if (pattern && options.frames) {
        CheckFrameNames(*pattern, options.frames->first, options.frames->last);
      }
    }
  });
}

void FramePattern(FuzzInput& in) {
  const std::string range = in.String(40);
  const std::string path = in.String(512);
  AsTheTool("frame pattern", [&] {
    const cli::FrameRange frames = cli::ParseFrameRange(range);
    Check(frames.first >= 0 && frames.first <= frames.last, "bad frame range accepted: " + range);
    const std::optional<cli::FramePattern> pattern = cli::FindFramePattern(path);
    if (pattern) CheckFrameNames(*pattern, frames.first, frames.last);
  });
}

// A folder of this process's own for the files it reads.
const fs::path& WorkFolder() {
  static const fs::path folder = [] {
    const char* base = fs::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    fs::path p = fs::path(base) / ("tavix_input_fuzzer." + std::to_string(getpid()));
    fs::create_directories(p);
    return p;
  }();
  return folder;
}

constexpr std::uint64_t kMaxPixelsRead = std::uint64_t{1} << 20;

// The look every image read is toned with, built once for the whole run.
const cli::FrameToner& TheToner() {
  static const cli::FrameToner toner(controls::DefaultValues(), 1);
  return toner;
}

void ImageFile(FuzzInput& in) {
  static const char* const kExtensions[] = {".png", ".tif", ".exr"};
  const char* extension = kExtensions[in.Below(3)];
  std::optional<cli::ImageDepth> depth;
  switch (in.Below(4)) {
    case 1:
      depth = cli::ImageDepth::U8;
      break;
    case 2:
      depth = cli::ImageDepth::U16;
      break;
    case 3:
      depth = cli::ImageDepth::Float;
      break;
    default:
      break;
  }
  const std::string bytes = in.Bytes(in.remaining());
  const fs::path file = WorkFolder() / (std::string("input") + extension);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Check(out.good(), "cannot write " + file.string());
  }
  AsTheTool("read", [&] {
    const cli::ImageFile read = cli::ReadImage(file.string(), depth, kMaxPixelsRead);
    const cli::Image& image = read.image;
    Check(image.width() >= 1 && image.height() >= 1, "an image without pixels was read");
    if (depth) Check(image.depth() == *depth, "the depth asked for was not given");
    if (static_cast<long long>(image.width()) * image.height() <= 64 * 64) {
      cli::Image toned = image;
      TheToner().Tone(toned);
      Check(toned.width() == image.width() && toned.height() == image.height() &&
                toned.depth() == image.depth(),
            "the toned image differs in size");
    }
  });
}

}  // namespace
}  // namespace tavix::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const int copy = dup(STDERR_FILENO);
  if (copy >= 0) tavix::fuzz::g_report_fd = copy;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavix::fuzz::FuzzInput in(data, size);
  switch (in.Take<std::uint8_t>() % 3) {
    case 0:
      tavix::fuzz::CommandLine(in);
      break;
    case 1:
      tavix::fuzz::FramePattern(in);
      break;
    default:
      tavix::fuzz::ImageFile(in);
      break;
  }
  return 0;
}
