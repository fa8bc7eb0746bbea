// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The files of one `tavix render`: an input and an output, or one pair per frame of a sequence.
// The pairs are formed on demand, so a range of any length costs no memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tavix/frame_pattern.h"

namespace tavix::cli {

struct Job {
  std::string input, output;
  std::optional<std::int64_t> frame;  // set for sequences
};

// "frame 7: " for a frame of a sequence, nothing otherwise; for messages.
std::string FramePrefix(const Job& job);

class RenderPlan {
 public:
  // Throws UsageError when a name holds a frame pattern without a range, or a range comes without
  // a pattern in both names.
  RenderPlan(const std::string& input, const std::string& output,
             const std::optional<FrameRange>& frames);

  bool sequence() const { return frames_.has_value(); }
  // How many jobs: 1, or the frames in the range.
  std::uint64_t size() const { return frames_ ? frames_->Count() : 1; }
  // Job `index`, 0 <= index < size(), in frame order.
  Job operator[](std::uint64_t index) const;

 private:
  std::string input_, output_;
  std::optional<FramePattern> in_, out_;
  std::optional<FrameRange> frames_;
};

// How many inputs CheckFiles compares outputs with at a time (16 bytes each).
inline constexpr std::uint64_t kInputsPerGroup = std::uint64_t{1} << 20;

// Everything about the files that can be known wrong before anything is rendered: a missing
// input, an output that is a folder, an output that is one of the inputs (same device and inode,
// through any name or link). Throws naming the first found: Failure for a missing input,
// UsageError for an output. The inputs are walked once for the first missing one (so one missing
// early in a long range is reported at once), then taken `group` at a time, each group compared
// with every output: memory stays bounded however long the range.
void CheckFiles(const RenderPlan& plan, std::uint64_t group = kInputsPerGroup);

}  // namespace tavix::cli
