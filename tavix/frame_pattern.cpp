// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "tavix/frame_pattern.h"

#include <algorithm>
#include <charconv>

#include "tavix/failure.h"

namespace tavix::cli {
namespace {

// Finds the place of the frame number in a path, builds the name of each frame from it, and reads
// the range of frames to run. FindFramePattern goes through the path from left to right and leaves
// each '%' to PrintfPatternAt; both describe a find as a Match, from `begin` up to but not
// including `end`, with its number of digits. At most one may be found, and the text on either
// side of it becomes the prefix and suffix that FrameName joins again around the number. Text that
// cannot be understood ends in a UsageError.
struct Match {
  std::size_t begin, end;
  std::size_t width;
};

UsageError Malformed(const std::string& path) {
  return UsageError("malformed frame pattern in " + Quoted(path) + " (use %04d or ####)");
}

// A "%d", "%0Nd" or "%Nd" starting at `at` (ffmpeg pads "%Nd" with zeros too), or nothing when
// the '%' begins something else.
std::optional<Match> PrintfPatternAt(const std::string& path, std::size_t at) {
  std::size_t i = at + 1;
  // The width of a plain "%d", which pads nothing. In "a.%04d.png" the '%' is at 2 and the digits
  // at 3 and 4, which gives Match{2, 6, 4}.
  std::size_t width = 1;
  std::size_t digits_end = i;
  while (digits_end < path.size() && path[digits_end] >= '0' && path[digits_end] <= '9') {
    ++digits_end;
  }
  if (digits_end > i) {
    const auto [ptr, ec] = std::from_chars(path.data() + i, path.data() + digits_end, width);
    // A width too large to parse is too wide all the same.
    if (ec == std::errc::result_out_of_range) width = std::size_t{kMaxFrameDigits} + 1;
    // A width of 0, as in "%0d", is refused.
    if ((ec != std::errc{} && ec != std::errc::result_out_of_range) || width < 1) {
      throw Malformed(path);
    }
    i = digits_end;
  }
  if (i < path.size() && path[i] == 'd') return Match{at, i + 1, width};
  // Digits without a 'd', as in "%04x", are taken for a mistyped pattern. A '%' with neither, as
  // in "50%.png", is ordinary text.
  if (i != at + 1) throw Malformed(path);
  return std::nullopt;
}

}  // namespace

std::optional<FramePattern> FindFramePattern(const std::string& path) {
  std::optional<Match> found;
  for (std::size_t i = 0; i < path.size();) {
    std::optional<Match> here;
    if (path[i] == '#') {
      std::size_t end = i;
      while (end < path.size() && path[end] == '#') ++end;
      here = Match{i, end, end - i};
    } else if (path[i] == '%') {
      here = PrintfPatternAt(path, i);
    }
    if (!here) {
      ++i;
      continue;
    }
    if (found) throw UsageError(Quoted(path) + " holds more than one frame pattern");
    found = here;
    // Goes on after the whole match, so that a run of '#' counts once.
    i = here->end;
  }
  if (!found) return std::nullopt;
  if (found->width > kMaxFrameDigits) {
    throw UsageError("the frame pattern in " + Quoted(path) + " is wider than " +
                     std::to_string(kMaxFrameDigits) + " digits, more than a file name can hold");
  }
  return FramePattern{path.substr(0, found->begin), path.substr(found->end),
                      static_cast<int>(found->width)};
}

std::string FrameName(const FramePattern& pattern, std::int64_t frame) {
  const std::string digits = std::to_string(frame);
  const std::size_t width = static_cast<std::size_t>(pattern.width);
  // A number longer than the width is not cut: with width 4, 7 becomes "0007" and 12345 stays
  // "12345".
  const std::size_t padding = digits.size() < width ? width - digits.size() : 0;
  return pattern.prefix + std::string(padding, '0') + digits + pattern.suffix;
}

FrameRange ParseFrameRange(const std::string& text) {
  const auto bad = [&] {
    return UsageError("--frames wants FIRST-LAST with 0 <= FIRST <= LAST, or one frame N, not " +
                      Quoted(text));
  };
  // One frame N is N-N.
  const std::size_t dash = std::min(text.find('-'), text.size());
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  FrameRange range;
  const auto first = std::from_chars(begin, begin + dash, range.first);
  // The number must fill all the text before the dash, so "1x-5" is refused, and so are "-5" and
  // an empty text.
  if (first.ec != std::errc{} || first.ptr != begin + dash || dash == 0 || range.first < 0) {
    throw bad();
  }
  range.last = range.first;
  if (dash == text.size()) return range;
  const auto last = std::from_chars(begin + dash + 1, end, range.last);
  // Refuses "5-", "5-9x" and a range that runs backwards, such as "9-5".
  if (last.ec != std::errc{} || last.ptr != end || dash + 1 == text.size() ||
      range.last < range.first) {
    throw bad();
  }
  return range;
}

}  // namespace tavix::cli
