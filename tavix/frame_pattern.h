// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Frame patterns in file names: a run of '#' (one digit each, "####" -> 0042) or a printf-style
// "%04d" / "%d", or "%4d" as ffmpeg takes it (zero-padded like "%04d"). A name holds at most one
// pattern; frame numbers are never negative and run up to the largest signed 64-bit number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavix::cli {

// The widest pattern: no file system takes a longer name than this.
inline constexpr int kMaxFrameDigits = 255;

struct FramePattern {
  std::string prefix;  // text before the pattern
  std::string suffix;  // text after it
  int width = 1;       // minimum digits, zero-padded; 1 .. kMaxFrameDigits
};

// The frames FIRST to LAST, both included, 0 <= FIRST <= LAST. Walked by index so that no frame
// number is ever formed beyond LAST: frame i is At(i) for i in [0, Count()).
struct FrameRange {
  std::int64_t first = 0;
  std::int64_t last = 0;

  std::uint64_t Count() const {
    return static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(first) + 1;
  }
  std::int64_t At(std::uint64_t index) const {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(first) + index);
  }
};

// The pattern in `path`, or nothing when it holds none. Throws UsageError when it holds more than
// one pattern, a malformed "%...d", or one wider than kMaxFrameDigits.
std::optional<FramePattern> FindFramePattern(const std::string& path);

// The file name of one frame (frame >= 0).
std::string FrameName(const FramePattern& pattern, std::int64_t frame);

// "FIRST-LAST", both non-negative with FIRST <= LAST, or "N" for the one frame N. Throws
// UsageError otherwise.
FrameRange ParseFrameRange(const std::string& text);

}  // namespace tavix::cli
