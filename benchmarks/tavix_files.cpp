// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "benchmarks/tavix_files.h"

#include <unistd.h>

#include <OpenImageIO/imageio.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tavix/failure.h"
#include "tavix/image_io.h"
#include "tavix/look.h"
#include "tavix/tone_frame.h"

namespace tavix::bench {
namespace {

namespace fs = std::filesystem;
using cli::Compression;
using cli::Image;
using cli::ImageDepth;

constexpr int kWidth = 3840, kHeight = 2160;

// Something like a photograph for the codecs: smooth gradients with a little grain, opaque but
// for a soft-edged matte in one corner; float values reach 1.5 in the highlights.
Image PictureImage(ImageDepth depth) {
  Image image(depth, kWidth, kHeight);
  std::uint32_t grain = 12345;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      grain = grain * 1664525u + 1013904223u;
      const double n = (static_cast<double>(grain >> 24) - 127.5) / 127.5 * 0.006;
      const double u = static_cast<double>(x) / kWidth, v = static_cast<double>(y) / kHeight;
      const double top = depth == ImageDepth::Float ? 1.5 : 1.0;
      const double r = std::clamp(0.1 + 0.8 * u * (1 - v) + n, 0.0, top);
      const double g = std::clamp(0.2 + 0.7 * v + 0.3 * std::sin(6 * u) * 0.5 + n, 0.0, top);
      const double b = std::clamp(0.8 - 0.6 * u * v + n, 0.0, top);
      const double corner = std::hypot(u - 1, v - 1);
      const double a = std::clamp((corner - 0.1) / 0.2, 0.0, 1.0);
      const double full = cli::FullScale(depth);
      image.Set(x, y, {a * full, r * full, g * full, b * full});
    }
  }
  return image;
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// OpenImageIO alone: the file read into memory as stored, then written with the same settings.
// Returns the seconds of each.
std::pair<double, double> ReadAndWrite(const std::string& input, const std::string& output) {
  OIIO::ImageSpec stored;
  std::vector<unsigned char> pixels;
  const double read = Seconds([&] {
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto in = OIIO::ImageInput::open(input, &config);
    if (!in) throw cli::Failure("cannot read " + input + ": " + OIIO::geterror());
    stored = in->spec();
    pixels.resize(stored.image_bytes());
    if (!in->read_image(0, 0, 0, stored.nchannels, stored.format, pixels.data())) {
      throw cli::Failure("cannot read " + input + ": " + in->geterror());
    }
  });
  const double write = Seconds([&] {
    auto out = OIIO::ImageOutput::create(output);
    if (!out) throw cli::Failure("cannot write " + output);
    OIIO::ImageSpec written(stored.width, stored.height, stored.nchannels, stored.format);
    written.attribute("oiio:UnassociatedAlpha", 1);
    cli::SetCompression(out->format_name(), Compression::Fast, written);
    if (!out->open(output, written) || !out->write_image(stored.format, pixels.data()) ||
        !out->close()) {
      throw cli::Failure("cannot write " + output + ": " + out->geterror());
    }
  });
  return {read, write};
}

void Measure(const cli::FrameToner& toner, const fs::path& dir, const char* name, ImageDepth depth,
             int runs) {
  const std::string input = (dir / (std::string("in.") + name)).string();
  const std::string output = (dir / (std::string("out.") + name)).string();
  const std::string reference = (dir / (std::string("oiio.") + name)).string();
  cli::ImageFile with_alpha;
  with_alpha.has_alpha = true;
  cli::WriteImageAtomically(input, PictureImage(depth), cli::StoredTypeOf(depth), with_alpha,
                            Compression::Small);
  std::vector<double> read, render, write, total, oiio_read, oiio_write, oiio;
  for (int run = 0; run < runs; ++run) {
    cli::ImageFile file;
    read.push_back(Seconds([&] { file = cli::ReadImage(input, std::nullopt); }));
    render.push_back(Seconds([&] { toner.Tone(file.image); }));
    Image toned = std::move(file.image);
    write.push_back(Seconds([&] {
      cli::WriteImageAtomically(output, std::move(toned), file.stored, file, Compression::Fast);
    }));
    total.push_back(read.back() + render.back() + write.back());
    const auto [r, w] = ReadAndWrite(input, reference);
    oiio_read.push_back(r);
    oiio_write.push_back(w);
    oiio.push_back(r + w);
  }
  const double ms = 1000;
  std::printf("%-5s %7.0f %7.0f %7.0f %7.0f %9.0f %7.0f %7.0f %7.2f   %5.1f / %5.1f MB\n", name,
              Median(read) * ms, Median(render) * ms, Median(write) * ms, Median(total) * ms,
              Median(oiio_read) * ms, Median(oiio_write) * ms, Median(oiio) * ms,
              Median(total) / Median(oiio), static_cast<double>(fs::file_size(input)) / 1e6,
              static_cast<double>(fs::file_size(output)) / 1e6);
}

}  // namespace

void PrintTavixFileFigures(int threads, int runs) {
  const fs::path dir =
      fs::temp_directory_path() / ("tavix-render-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  try {
    cli::ToneOptions tone;
    tone.values.push_back({"tones", "pentone"});
    const cli::FrameToner toner(cli::ValuesOf(tone), static_cast<unsigned>(threads));
    std::printf(
        "\ntavix render of a %dx%d file, Pentone, toned in place on %d threads: ms per stage "
        "(medians of %d runs)\nbeside OpenImageIO reading the same file and writing it with "
        "the same settings (oiio); ratio: tavix total over oiio total;\nsizes of the input and of "
        "tavix's output. tavix's write includes flushing the file to disk.\n",
        kWidth, kHeight, threads, runs);
    std::printf("%-5s %7s %7s %7s %7s %9s %7s %7s %7s   %s\n", "file", "read", "render", "write",
                "total", "oiio read", "write", "total", "ratio", "sizes");
    Measure(toner, dir, "png", ImageDepth::U8, runs);
    Measure(toner, dir, "exr", ImageDepth::Float, runs);
  } catch (const std::exception& e) {
    std::printf("tavix file figures failed: %s\n", e.what());
  }
  fs::remove_all(dir);
}

}  // namespace tavix::bench
