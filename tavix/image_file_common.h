// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// What reading and writing image files share: error text, sample types, and stderr kept quiet
// while a format library runs.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <OpenImageIO/imageio.h>
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

#include "tavix/image_io.h"

namespace tavix::cli::image_files {

inline std::string FirstLine(std::string text) {
  const std::size_t newline = text.find('\n');
  if (newline != std::string::npos) text.resize(newline);
  return text.empty() ? "unknown error" : text;
}
inline OIIO::TypeDesc TypeOf(SampleType type) {
  switch (type) {
    case SampleType::U8:
      return OIIO::TypeDesc::UINT8;
    case SampleType::U16:
      return OIIO::TypeDesc::UINT16;
    case SampleType::Half:
      return OIIO::TypeDesc::HALF;
    case SampleType::Float:
      break;
  }
  return OIIO::TypeDesc::FLOAT;
}
inline OIIO::TypeDesc TypeOf(ImageDepth depth) {
  return TypeOf(StoredTypeOf(depth));
}
// The channel type of each depth.
template <ImageDepth depth>
using Channel =
    std::conditional_t<depth == ImageDepth::U8, std::uint8_t,
                       std::conditional_t<depth == ImageDepth::U16, std::uint16_t, float>>;

// The full scale of a depth, as an integer.
template <ImageDepth depth>
constexpr std::uint32_t kFull = static_cast<std::uint32_t>(FullScale(depth));

// Runs work(y0, y1) over bands of the image's rows [first, last): one band per processor
// for many pixels, each on a thread of its own but the first, which runs here; a thread that cannot
// start leaves its band to this one. For passes over a whole decoded frame, which would otherwise
// leave every processor but one idle.
template <typename Work>
void InRowBands(const Image& image, int first, int last, Work&& work) {
  constexpr std::uint64_t kPixelsPerBand = 1 << 18;
  const int rows = last - first;
  const std::uint64_t pixels = std::uint64_t(image.width()) * std::uint64_t(rows);
  const auto bands = static_cast<int>(std::min<std::uint64_t>(
      {std::max(1u, std::thread::hardware_concurrency()),
       std::max<std::uint64_t>(1, pixels / kPixelsPerBand), std::uint64_t(std::max(rows, 1))}));
  const auto band = [&](int i) {
    const int y0 = first + static_cast<int>(std::int64_t{rows} * i / bands);
    const int y1 = first + static_cast<int>(std::int64_t{rows} * (i + 1) / bands);
    if (y0 < y1) work(y0, y1);
  };
  std::vector<std::thread> threads;
  for (int i = 1; i < bands; ++i) {
    try {
      threads.emplace_back(band, i);
    } catch (const std::system_error&) {
      band(i);
    }
  }
  band(0);
  for (std::thread& thread : threads) thread.join();
}
template <typename Work>
void InRowBands(const Image& image, Work&& work) {
  InRowBands(image, 0, image.height(), work);
}

// Some format libraries (libpng among them) print their own error text to stderr before
// OpenImageIO reports the same error; while one of these lives, stderr goes to /dev/null so the
// user sees only the tool's one line. A file may be read on one thread while another is written,
// so the redirection is shared: the first to arrive makes it and the last to leave undoes it.
class QuietStderr {
 public:
  QuietStderr() {
    const std::lock_guard lock(mu_);
    if (users_++ > 0) return;
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      dup2(null, STDERR_FILENO);
      close(null);
    }
  }
  ~QuietStderr() {
    const std::lock_guard lock(mu_);
    if (--users_ > 0) return;
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
      saved_ = -1;
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  static inline std::mutex mu_;
  static inline int users_ = 0;
  static inline int saved_ = -1;
};

}  // namespace tavix::cli::image_files
