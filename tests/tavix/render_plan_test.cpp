// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Frame patterns, frame ranges and the checks on a render's files, without running tavix.
#include "tavix/render_plan.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tavix/failure.h"
#include "tavix/frame_pattern.h"

namespace tavix::cli {
namespace {

// 2^63 - 1, which has 19 digits. Any step past it would overflow a signed 64-bit frame number, so
// the tests below use it as the last frame.
constexpr std::int64_t kLargestFrame = std::numeric_limits<std::int64_t>::max();

// The Failure message `action` throws, or "" when it throws none.
template <typename F>
std::string FailureOf(F&& action) {
  // Only Failure is caught. Any other exception passes through and fails the test instead of
  // looking like a message.
  try {
    action();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "";
}

// A path with a frame pattern, the frame to put in it, and the file name that must come out.
struct NameCase {
  std::string path;
  std::int64_t frame;
  std::string expected;
};

// "f", `zeros` zeros, `digits`, ".png".
std::string Name(std::size_t zeros, const std::string& digits) {
  return std::string("f").append(zeros, '0').append(digits).append(".png");
}

// The width is a minimum: shorter numbers are padded with zeros and longer ones keep all their
// digits, so "##" turns 12345 into f12345. At the limit of 255, the 19-digit frame leaves 236
// zeros.
TEST(FramePattern, NamesKeepEveryDigitAtAnyWidth) {
  const NameCase cases[] = {
      {"f####.png", 42, "f0042.png"},
      {"f%04d.png", 42, "f0042.png"},
      {"f%d.png", 0, "f0.png"},
      {"f%4d.png", 42, "f0042.png"},  // as ffmpeg reads it
      {"f##.png", 12345, "f12345.png"},
      {"f#.png", kLargestFrame, "f9223372036854775807.png"},
      {"f%020d.png", kLargestFrame, "f09223372036854775807.png"},
      {std::string("f").append(40, '#').append(".png"), 7, Name(39, "7")},
      {std::string("f").append(255, '#').append(".png"), kLargestFrame,
       Name(255 - 19, "9223372036854775807")},
      {"f%0255d.png", 3, Name(254, "3")},
  };
  for (const NameCase& c : cases) {
    const std::optional<FramePattern> pattern = FindFramePattern(c.path);
    // Must be an ASSERT, as the next line dereferences the optional.
    ASSERT_TRUE(pattern) << c.path;
    EXPECT_EQ(FrameName(*pattern, c.frame), c.expected) << c.path;
  }
}

// 256 is the first width beyond the limit, in both spellings. The last path's width does not fit
// in 64 bits, so it would slip through if reading it wrapped round to a small number.
TEST(FramePattern, PatternsWiderThanAFileNameAreRefused) {
  const std::string too_wide[] = {std::string("f").append(256, '#').append(".png"), "f%0256d.png",
                                  "f%0999999999999999999999999d.png"};
  for (const std::string& path : too_wide) {
    EXPECT_NE(FailureOf([&] { FindFramePattern(path); }).find("is wider than 255 digits"),
              std::string::npos)
        << path;
  }
}

TEST(FrameRange, TakesAnyNonNegative64BitRange) {
  const FrameRange all = ParseFrameRange("0-9223372036854775807");
  // From 0 to 2^63 - 1 there are 2^63 frames, one more than a signed 64-bit number holds, so the
  // count has to be unsigned.
  EXPECT_EQ(all.Count(), std::uint64_t{1} << 63);
  EXPECT_EQ(all.At(all.Count() - 1), kLargestFrame);
  EXPECT_EQ(ParseFrameRange("5-5").Count(), 1u);
  // One frame, as "N".
  EXPECT_EQ(ParseFrameRange("5").Count(), 1u);
  EXPECT_EQ(ParseFrameRange("5").At(0), 5);
  // The first entry ends one above the largest frame. The others are a negative start, a reversed
  // range, missing ends, trailing characters and no number at all.
  for (const char* bad :
       {"1-9223372036854775808", "-1-3", "3-1", "1-", "-", "1-2x", "", "x", "5x"}) {
    EXPECT_NE(FailureOf([&] { ParseFrameRange(bad); }).find("--frames wants FIRST-LAST"),
              std::string::npos)
        << bad;
  }
}

// A plan is indexed like an array but works out each job from its frame number. The first range
// ends at the largest frame, where counting one further would overflow; the second has two billion
// frames, too many to build as a list here.
TEST(RenderPlan, FormsFramesOnDemandUpToTheLast) {
  const RenderPlan plan("in.####.png", "out.%04d.tif",
                        FrameRange{kLargestFrame - 1, kLargestFrame});
  ASSERT_EQ(plan.size(), 2u);
  const Job last = plan[1];
  EXPECT_EQ(last.input, "in.9223372036854775807.png");
  EXPECT_EQ(last.output, "out.9223372036854775807.tif");
  EXPECT_EQ(last.frame, kLargestFrame);

  const RenderPlan long_range("a#.png", "b#.png", FrameRange{1, 2000000000});
  EXPECT_EQ(long_range.size(), 2000000000u);
  // The range starts at 1, so index 1999999999 is frame 2000000000.
  EXPECT_EQ(long_range[1999999999].output, "b2000000000.png");
}

// A scratch folder holding b_1.png to b_12.png.
class CheckFilesTest : public testing::TestWithParam<std::uint64_t> {
 protected:
  // mkdtemp writes the unique name over the X's in place, so it needs a modifiable string, and the
  // folder is read from that string afterwards. Every test thus has a folder of its own.
  void SetUp() override {
    std::string pattern = (std::filesystem::path(testing::TempDir()) / "plan-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // The temporary stream closes at the end of the statement, so each file is complete before a
    // test looks at it.
    for (int frame = 1; frame <= 12; ++frame) std::ofstream(In(frame)) << frame;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string In(int frame) const {
    return (dir_ / ("b_" + std::to_string(frame) + ".png")).string();
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

// Inputs are compared with the outputs a group at a time: the same answers whatever the group.
TEST_P(CheckFilesTest, FindsAnOutputThatIsAnotherFramesInput) {
  // Frame 1's output "b_11" is frame 11's input, frame 2's "b_12" frame 12's.
  const RenderPlan plan(Path("b_#.png"), Path("b_1#.png"), FrameRange{1, 12});
  // With groups of one, frame 2's clash and frame 11's input are met at different times, yet the
  // lowest clashing frame must be the one reported.
  EXPECT_EQ(FailureOf([&] { CheckFiles(plan, GetParam()); }),
            "frame 1: output '" + In(11) + "' is an input; choose another output");
}

TEST_P(CheckFilesTest, FindsAnOutputLinkedToAnInput) {
  // A hard link is a second name for the same file, so comparing path strings would not find this
  // clash.
  ASSERT_EQ(link(In(9).c_str(), Path("c_2.png").c_str()), 0);
  const RenderPlan plan(Path("b_#.png"), Path("c_#.png"), FrameRange{1, 12});
  EXPECT_EQ(FailureOf([&] { CheckFiles(plan, GetParam()); }),
            "frame 2: output '" + Path("c_2.png") + "' is an input; choose another output");
}

TEST_P(CheckFilesTest, PassesOutputsThatAreNoInputs) {
  // An output that already exists is fine as long as it is a file of its own.
  std::ofstream(Path("c_5.png")) << "an earlier output";
  const RenderPlan plan(Path("b_#.png"), Path("c_#.png"), FrameRange{1, 12});
  EXPECT_EQ(FailureOf([&] { CheckFiles(plan, GetParam()); }), "");
}

TEST_P(CheckFilesTest, ReportsTheFirstMissingFrame) {
  // Frames 11 and 12 exist, so 13 is the first gap. The range runs to two billion, so the check
  // has to stop there rather than go through the rest.
  const RenderPlan plan(Path("b_#.png"), Path("c_#.png"), FrameRange{11, 2000000000});
  EXPECT_EQ(FailureOf([&] { CheckFiles(plan, GetParam()); }),
            "missing frame 13: '" + Path("b_13.png") + "' does not exist");
}

// Twelve inputs split into groups of one, evenly into twos, unevenly as 5 + 5 + 2, and into a
// single full group; the last value is the group size the program itself defines.
INSTANTIATE_TEST_SUITE_P(GroupSizes, CheckFilesTest, testing::Values(1, 2, 5, 12, kInputsPerGroup));

}  // namespace
}  // namespace tavix::cli
