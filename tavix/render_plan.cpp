// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "tavix/render_plan.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "tavix/failure.h"

namespace tavix::cli {

// Pairs the input and output names of a render and checks the files on disk before work starts.
// The constructor decides whether the names stand for one pair or a sequence, and the index
// operator relies on that decision when it fills a frame number into both patterns. CheckFiles
// walks the plan by index, forming each pair afresh, and compares files by identity rather than by
// name.
std::string FramePrefix(const Job& job) {
  return job.frame ? "frame " + std::to_string(*job.frame) + ": " : "";
}

RenderPlan::RenderPlan(const std::string& input, const std::string& output,
                       const std::optional<FrameRange>& frames)
    : input_(input),
      output_(output),
      in_(FindFramePattern(input)),
      out_(FindFramePattern(output)),
      frames_(frames) {
  if (!frames_) {
    if (in_ || out_) {
      throw UsageError(Quoted(in_ ? input : output) +
                       " holds a frame pattern: give --frames FIRST-LAST");
    }
    return;
  }
  if (!in_) {
    throw UsageError("--frames needs a frame pattern (#### or %04d) in INPUT " + Quoted(input));
  }
  if (!out_) {
    throw UsageError("--frames needs a frame pattern (#### or %04d) in OUTPUT " + Quoted(output));
  }
}

Job RenderPlan::operator[](std::uint64_t index) const {
  if (!frames_) return {input_, output_, std::nullopt};
  // Both patterns are dereferenced unchecked because the constructor refuses a range unless both
  // names hold one.
  const std::int64_t frame = frames_->At(index);
  return {FrameName(*in_, frame), FrameName(*out_, frame), frame};
}

void CheckFiles(const RenderPlan& plan, std::uint64_t group) {
  using FileId = std::pair<dev_t, ino_t>;
  // stat follows symbolic links, so a link and its target give the same pair. Any stat failure,
  // not only a missing file, gives nullopt.
  const auto id = [](const std::string& path) -> std::optional<FileId> {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileId{info.st_dev, info.st_ino};
  };
  // Every input first, stopping at the first one missing.
  for (std::uint64_t i = 0; i < plan.size(); ++i) {
    const Job job = plan[i];
    if (!id(job.input)) {
      throw Failure((job.frame ? "missing frame " + std::to_string(*job.frame) + ": " : "") +
                    Quoted(job.input) + " does not exist");
    }
  }
  // Then each group of inputs against every output.
  group = std::max<std::uint64_t>(1, group);
  std::vector<FileId> inputs;
  for (std::uint64_t begin = 0, end = 0; begin < plan.size(); begin = end) {
    // Taking the minimum with what is left keeps the sum from overflowing for a huge group. Ten
    // jobs in groups of 4 give 0-3, 4-7 and 8-9.
    end = begin + std::min(group, plan.size() - begin);
    inputs.clear();
    for (std::uint64_t i = begin; i < end; ++i) {
      // An input that went away since is not one an output could overwrite.
      if (const auto input = id(plan[i].input)) inputs.push_back(*input);
    }
    // The binary search below needs sorted identities.
    std::sort(inputs.begin(), inputs.end());
    for (std::uint64_t i = 0; i < plan.size(); ++i) {
      const Job job = plan[i];
      struct stat info {};
      // An output that does not exist yet can be neither an input nor a folder.
      if (stat(job.output.c_str(), &info) != 0) continue;
      if (std::binary_search(inputs.begin(), inputs.end(), FileId{info.st_dev, info.st_ino})) {
        throw UsageError(FramePrefix(job) + "output " + Quoted(job.output) +
                         " is an input; choose another output");
      }
      if (S_ISDIR(info.st_mode)) throw UsageError("output " + Quoted(job.output) + " is a folder");
    }
  }
}

}  // namespace tavix::cli
