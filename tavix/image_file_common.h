// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// What reading and writing image files share: error text, sample types, and stderr kept quiet
// while a format library runs.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <OpenImageIO/imageio.h>
#include <cstdint>
#include <mutex>
#include <string>
#include <type_traits>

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
inline OIIO::TypeDesc TypeOf(Depth depth) {
  return TypeOf(StoredTypeOf(depth));
}
// The channel type of each depth.
template <Depth depth>
using Channel = std::conditional_t<depth == Depth::U8, std::uint8_t,
                                   std::conditional_t<depth == Depth::U16, std::uint16_t, float>>;

// The full scale of a depth, as an integer.
template <Depth depth>
constexpr std::uint32_t kFull = static_cast<std::uint32_t>(FullScale(depth));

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
