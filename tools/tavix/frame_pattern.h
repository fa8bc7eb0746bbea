// Frame patterns in file names: a run of '#' (one digit each, "####" -> 0042) or a printf-style
// "%04d" / "%d". A name holds at most one pattern; frame numbers are never negative.
#pragma once

#include <optional>
#include <string>

namespace tavix::cli {

struct FramePattern {
  std::string prefix;  // text before the pattern
  std::string suffix;  // text after it
  int width = 1;       // minimum digits, zero-padded
};

struct FrameRange {
  int first = 0;
  int last = 0;
};

// The pattern in `path`, or nothing when it holds none. Throws UsageError when it holds more than
// one pattern or a malformed "%...d".
std::optional<FramePattern> FindFramePattern(const std::string& path);

// The file name of one frame.
std::string FrameName(const FramePattern& pattern, int frame);

// "FIRST-LAST", both non-negative with FIRST <= LAST. Throws UsageError otherwise.
FrameRange ParseFrameRange(const std::string& text);

}  // namespace tavix::cli
