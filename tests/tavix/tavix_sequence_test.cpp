// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// End-to-end tests of tavix render over sequences of frames, and what it does to the files it
// writes: replacing an earlier output, a folder that cannot be flushed, a full disk.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tavix/tavix_cli_fixture.h"

namespace tavix_test {
namespace {

// ---- Sequences ----------------------------------------------------------------------------

TEST(TavixCli, SequenceRendersEachFrameInOrder) {
  ScratchFolder dir;
  std::vector<FileImage> frames;
  for (int frame = 7; frame <= 9; ++frame) {
    frames.push_back(PatternFile(9, 4, 4, TypeDesc::UINT16, frame));
    WriteFile(dir / ("shot.000" + std::to_string(frame) + ".png"), frames.back());
  }
  const RunResult result =
      RunTavix({"render", dir / "shot.####.png", dir / "toned_%04d.png", "--frames", "7-9"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // Progress is no output: it goes to stderr.
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "frame 7: " + (dir / "shot.0007.png") + " -> " + (dir / "toned_0007.png") +
                            "\nframe 8: " + (dir / "shot.0008.png") + " -> " +
                            (dir / "toned_0008.png") + "\nframe 9: " + (dir / "shot.0009.png") +
                            " -> " + (dir / "toned_0009.png") + "\n");
  for (int frame = 7; frame <= 9; ++frame) {
    const FileImage written = ReadFile(dir / ("toned_000" + std::to_string(frame) + ".png"));
    EXPECT_EQ(
        Difference(ExpectedOutput(frames[frame - 7], DefaultValues(), TypeDesc::UINT16), written),
        "")
        << "frame " << frame;
  }
}

TEST(TavixCli, FailedFrameStopsTheSequenceNamingTheFile) {
  ScratchFolder dir;
  WriteFile(dir / "f1.png", PatternFile(4, 4, 3, TypeDesc::UINT8, 1));
  WriteBytes(dir / "f2.png", "not a picture");
  WriteFile(dir / "f3.png", PatternFile(4, 4, 3, TypeDesc::UINT8, 3));
  const RunResult result = RunTavix({"render", dir / "f#.png", dir / "g#.png", "--frames", "1-3"});
  EXPECT_NE(result.exit_code, 0);
  // The finished frame's progress line, then the one line that names the failure.
  const std::string done = "frame 1: " + (dir / "f1.png") + " -> " + (dir / "g1.png") + "\n";
  EXPECT_EQ(result.err.rfind(done + "tavix: frame 2: cannot read '" + (dir / "f2.png") + "'", 0),
            0u)
      << result.err;
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"f1.png", "f2.png", "f3.png", "g1.png"}));
}

TEST(TavixCli, ExistingOutputThatIsNoInputIsReplaced) {
  ScratchFolder dir;
  const FileImage input = PatternFile(6, 6, 4, TypeDesc::UINT8, 9);
  WriteFile(dir / "in.png", input);
  WriteBytes(dir / "out.png", "old contents");
  RunOk({"render", dir / "in.png", dir / "out.png"});
  EXPECT_EQ(Difference(ExpectedOutput(input, DefaultValues(), TypeDesc::UINT8),
                       ReadFile(dir / "out.png")),
            "");
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"in.png", "out.png"}));
}

TEST(TavixCli, OutputOfOneFrameThatIsAnotherFramesInputIsRefused) {
  // Frame 2 of "b_1#" is "b_12", the input of frame 12: nothing may be written at all.
  ScratchFolder dir;
  for (int frame = 1; frame <= 12; ++frame) {
    WriteFile(dir / ("b_" + std::to_string(frame) + ".png"),
              PatternFile(3, 3, 3, TypeDesc::UINT8, frame));
  }
  std::map<std::string, std::string> before;
  for (const std::string& name : dir.Entries()) before[name] = ReadBytes(dir / name);
  const RunResult result =
      RunTavix({"render", dir / "b_#.png", dir / "b_1#.png", "--frames", "1-12"});
  EXPECT_EQ(result.exit_code, 2);  // a usage error
  EXPECT_EQ(result.err, "tavix: frame 1: output '" + (dir / "b_11.png") +
                            "' is an input; choose another output\n");
  std::map<std::string, std::string> after;
  for (const std::string& name : dir.Entries()) after[name] = ReadBytes(dir / name);
  EXPECT_TRUE(after == before) << "files were added, removed or changed";
}

TEST(TavixCli, FramesUpToTheLargest32BitNumberEnd) {
  // The last frame is INT32_MAX: a 32-bit frame counter would wrap instead of stopping.
  ScratchFolder dir;
  WriteFile(dir / "s2147483646.png", PatternFile(3, 3, 3, TypeDesc::UINT8, 1));
  WriteFile(dir / "s2147483647.png", PatternFile(3, 3, 3, TypeDesc::UINT8, 2));
  RunSequenceOk(
      {"render", dir / "s#.png", dir / "t#.png", "--frames", "2147483646-2147483647"},
      {"frame 2147483646: " + (dir / "s2147483646.png") + " -> " + (dir / "t2147483646.png"),
       "frame 2147483647: " + (dir / "s2147483647.png") + " -> " + (dir / "t2147483647.png")});
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"s2147483646.png", "s2147483647.png",
                                                     "t2147483646.png", "t2147483647.png"}));
}

TEST(TavixCli, LongFramePatternsKeepEveryDigit) {
  // 40 digits per frame number: more than any fixed-size buffer for a number would hold.
  ScratchFolder dir;
  const std::string run(40, '#');
  const std::string digits(39, '0');
  WriteFile(dir / ("in" + digits + "1.png"), PatternFile(3, 3, 3, TypeDesc::UINT8, 1));
  WriteFile(dir / ("in" + digits + "2.png"), PatternFile(3, 3, 3, TypeDesc::UINT8, 2));
  RunSequenceOk(
      {"render", dir / ("in" + run + ".png"), dir / ("out" + run + ".png"), "--frames", "1-2"},
      {"frame 1: " + (dir / ("in" + digits + "1.png")) + " -> " +
           (dir / ("out" + digits + "1.png")),
       "frame 2: " + (dir / ("in" + digits + "2.png")) + " -> " +
           (dir / ("out" + digits + "2.png"))});
  for (int frame = 1; frame <= 2; ++frame) {
    const std::string name = digits + std::to_string(frame) + ".png";
    EXPECT_EQ(
        Difference(ExpectedOutput(ReadFile(dir / ("in" + name)), DefaultValues(), TypeDesc::UINT8),
                   ReadFile(dir / ("out" + name))),
        "")
        << "frame " << frame;
  }
}

// ---- Replacing an earlier output ----------------------------------------------------------

// An earlier output is replaced as cp would overwrite it: its permission bits and owner stay, a
// symbolic link is written through to its file; and a name up to the file system's limit can
// be written, however long the temporary name beside it would be.
struct ReplaceCase {
  const char* name;
  std::string output;
  void (*before)(const ScratchFolder& dir, const std::string& output);
  void (*after)(const ScratchFolder& dir, const std::string& output);
};

void PrintTo(const ReplaceCase& c, std::ostream* os) {
  *os << c.name;
}

constexpr uid_t kNobody = 65534;

const ReplaceCase kReplace[] = {
    {"ModeAndOwnerStay", "out.png",
     [](const ScratchFolder& dir, const std::string& output) {
       WriteBytes(dir / output, "earlier");
       ASSERT_EQ(chmod((dir / output).c_str(), 0640), 0);
       ASSERT_EQ(chown((dir / output).c_str(), kNobody, kNobody), 0);
     },
     [](const ScratchFolder& dir, const std::string& output) {
       struct stat st {};
       ASSERT_EQ(stat((dir / output).c_str(), &st), 0);
       EXPECT_EQ(st.st_mode & 07777, 0640u);
       EXPECT_EQ(st.st_uid, kNobody);
       EXPECT_EQ(st.st_gid, kNobody);
     }},
    {"LinkWrittenThrough", "link.png",
     [](const ScratchFolder& dir, const std::string& output) {
       WriteBytes(dir / "target.png", "earlier");
       std::filesystem::create_symlink("target.png", dir / output);
     },
     [](const ScratchFolder& dir, const std::string& output) {
       EXPECT_TRUE(std::filesystem::is_symlink(dir / output));
       EXPECT_EQ(std::filesystem::read_symlink(dir / output), "target.png");
       EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"in.png", "link.png", "target.png"}));
     }},
    {"NameOf255Bytes", std::string(251, 'o') + ".png",
     [](const ScratchFolder&, const std::string&) {},
     [](const ScratchFolder& dir, const std::string& output) {
       EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"in.png", output}));
     }},
};

class ReplaceOutput : public testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceOutput, AsCpWouldWithTheTonedPixels) {
  const ReplaceCase& c = GetParam();
  ScratchFolder dir;
  const FileImage input = PatternFile(6, 6, 4, TypeDesc::UINT8, 9);
  WriteFile(dir / "in.png", input);
  c.before(dir, c.output);
  RunOk({"render", dir / "in.png", dir / c.output});
  EXPECT_EQ(
      Difference(ExpectedOutput(input, DefaultValues(), TypeDesc::UINT8), ReadFile(dir / c.output)),
      "");
  c.after(dir, c.output);
}

INSTANTIATE_TEST_SUITE_P(TavixCli, ReplaceOutput, testing::ValuesIn(kReplace),
                         [](const auto& test) { return std::string(test.param.name); });

// A folder that may be written but not read (mode 333) cannot be flushed once a file is renamed
// into it: the file is there all the same, so this is a warning, given once, and every frame is
// written. Root may read any folder, so the command runs as nobody.
TEST(TavixCli, FolderThatCannotBeFlushedGetsEveryFileAndOneWarning) {
  if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  ScratchFolder dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  std::vector<FileImage> frames;
  for (int frame = 1; frame <= 2; ++frame) {
    frames.push_back(PatternFile(5, 4, 4, TypeDesc::UINT8, frame));
    WriteFile(dir / ("s" + std::to_string(frame) + ".png"), frames.back());
  }
  std::filesystem::create_directory(dir.path() / "wo");
  WriteBytes(dir / "wo/t1.png", "earlier");
  ASSERT_EQ(chown((dir / "wo/t1.png").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod((dir / "wo").c_str(), 0333), 0);

  const std::string warning = "tavix: warning: '" + (dir / "wo/t1.png") +
                              "' is written, but its folder could not be flushed to disk "
                              "(permission denied): a crash soon after may lose its new name\n";
  const RunResult one = RunTavixAsNobody({"render", dir / "s1.png", dir / "wo/t1.png"});
  EXPECT_EQ(one.exit_code, 0) << one.err;
  EXPECT_EQ(one.err, warning);
  const RunResult sequence =
      RunTavixAsNobody({"render", dir / "s#.png", dir / "wo/t#.png", "--frames", "1-2"});
  EXPECT_EQ(sequence.exit_code, 0) << sequence.err;
  EXPECT_EQ(sequence.err, warning + "frame 1: " + (dir / "s1.png") + " -> " + (dir / "wo/t1.png") +
                              "\nframe 2: " + (dir / "s2.png") + " -> " + (dir / "wo/t2.png") +
                              "\n");
  ASSERT_EQ(chmod((dir / "wo").c_str(), 0755), 0);
  for (int frame = 1; frame <= 2; ++frame) {
    EXPECT_EQ(Difference(ExpectedOutput(frames[frame - 1], DefaultValues(), TypeDesc::UINT8),
                         ReadFile(dir / ("wo/t" + std::to_string(frame) + ".png"))),
              "")
        << "frame " << frame;
  }
}

// ---- Full disk ----------------------------------------------------------------------------

struct FullDiskCase {
  const char* name;
  const char* output;
  std::vector<std::string> earlier;  // names that exist before, with contents of their own
};

void PrintTo(const FullDiskCase& c, std::ostream* os) {
  *os << c.name;
}

const FullDiskCase kFullDisk[] = {
    {"PngReplacingAnEarlierOutput", "out.png", {"out.png"}},
    {"TiffReplacingAnEarlierOutput", "out.tif", {"out.tif"}},
    {"ExrReplacingAnEarlierOutput", "out.exr", {"out.exr"}},
    {"PngWithoutAnEarlierOutput", "out.png", {}},
};

class FullDisk : public testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDisk, FailsNamingTheFileAndLeavesEveryFileAsItWas) {
  // Files may grow to 4 KiB: the toned 48x48 16-bit noise does not fit in any of the formats.
  constexpr std::uint64_t kRoom = 4096;
  ScratchFolder dir;
  WriteFile(dir / "in.png", PatternFile(48, 48, 4, TypeDesc::UINT16, 5));
  for (const std::string& name : GetParam().earlier) WriteBytes(dir / name, "earlier " + name);
  std::map<std::string, std::string> before;
  for (const std::string& name : dir.Entries()) before[name] = ReadBytes(dir / name);

  const std::string output = dir / GetParam().output;
  RunResult result;
  {
    const FileSizeLimit nearly_full(kRoom);
    result = RunTavix({"render", dir / "in.png", output});
  }

  EXPECT_EQ(result.exit_code, 1);  // a failure, not a usage error
  EXPECT_EQ(result.err, "tavix: cannot write '" + output + "': file too large\n");
  std::map<std::string, std::string> after;
  for (const std::string& name : dir.Entries()) after[name] = ReadBytes(dir / name);
  EXPECT_TRUE(after == before) << "files were added, removed or changed";
}

INSTANTIATE_TEST_SUITE_P(TavixCli, FullDisk, testing::ValuesIn(kFullDisk),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace tavix_test
