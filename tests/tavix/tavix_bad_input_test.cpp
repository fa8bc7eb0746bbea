// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// End-to-end tests of Bad input to every tavix command: one line on stderr, the exit status, and
// nothing lost.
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

// ---- Bad input ----------------------------------------------------------------------------

// Exit statuses: a wrong command line, and a failure to read, write, load or render.
constexpr int kUsage = 2, kFailure = 1;

// One row of the table below: a command line and how it must fail. The name becomes part of the
// test's name, so it has to be unique and made of letters and digits only.
struct BadCase {
  const char* name;
  std::vector<std::string> args;  // "@" at the start of an argument stands for the folder
  const char* message;            // must appear in the one line on stderr
  int status;                     // the exit status
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in BadCase's namespace.
// Without it, a failing case would be printed as raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.name;
}

// Each row is a whole command, run in a fresh folder that the test below fills, so a row that
// names a new input file needs that file created there too. The message need only be a part of the
// line, which lets a row pin down just the words that matter. Mistakes that show in the command
// line, such as an output that is also an input, expect kUsage; inputs that are missing or
// unreadable and outputs that cannot be written expect kFailure.
const BadCase kBadInput[] = {
    {"UnknownCommand", {"paint", "@in.png"}, "unknown command 'paint'", kUsage},
    {"ControlCharactersAreEscaped",
     {"render", "@in.png", "@out.png", "--depth", "8\n\x01"},
     "--depth wants 8, 16 or float, not '8\\n\\x01'",
     kUsage},
    {"UnknownOption",
     {"render", "@in.png", "@out.png", "--frobnicate"},
     "unknown option '--frobnicate'",
     kUsage},
    {"OptionOfAnotherCommand",
     {"ramp", "@out.png", "--frames", "1-2"},
     "--frames is not an option of 'ramp'",
     kUsage},
    {"MissingValue", {"render", "@in.png", "@out.png", "--blend"}, "--blend needs a value", kUsage},
    {"ShortHexColour",
     {"render", "@in.png", "@out.png", "--highlights", "#12345"},
     "--highlights wants #rrggbb",
     kUsage},
    {"BadHexDigit",
     {"render", "@in.png", "@out.png", "--shadows", "#12345g"},
     "--shadows wants",
     kUsage},
    {"TwoChannelColour",
     {"render", "@in.png", "@out.png", "--midtones", "1,2"},
     "--midtones wants",
     kUsage},
    {"ColourByteTooBig",
     {"render", "@in.png", "@out.png", "--brights", "0,0,256"},
     "--brights wants",
     kUsage},
    {"BlendAboveRange",
     {"render", "@in.png", "@out.png", "--blend", "100.5"},
     "--blend wants a value from 0 to 100, not 100.5",
     kUsage},
    {"BlendBelowRange",
     {"render", "@in.png", "@out.png", "--blend", "-1"},
     "--blend wants a value from 0 to 100",
     kUsage},
    {"BlendNotANumber",
     {"render", "@in.png", "@out.png", "--blend", "nan"},
     "--blend wants a percentage",
     kUsage},
    {"UnknownTones",
     {"render", "@in.png", "@out.png", "--tones", "quadtone"},
     "--tones wants solid, duotone, tritone or pentone, not 'quadtone'",
     kUsage},
    {"UnknownInterpolation",
     {"render", "@in.png", "@out.png", "--interpolation", "cubic"},
     "--interpolation wants rgb, linear-rgb, lab, hcl, hsv-cw or hsv-ccw",
     kUsage},
    {"ZeroThreads",
     {"render", "@in.png", "@out.png", "--threads", "0"},
     "--threads wants a whole number",
     kUsage},
    {"BadDepth",
     {"render", "@in.png", "@out.png", "--depth", "12"},
     "--depth wants 8, 16 or float",
     kUsage},
    // The plug-in's options belong to tavix_plugin_render, not to tavix.
    {"NoRenderProtocol",
     {"render", "@in.png", "@out.png", "--render", "legacy"},
     "--render is no longer an option: tavix tones with the effect's engine and loads no plug-in",
     kUsage},
    {"NoPluginOption",
     {"render", "@in.png", "@out.png", "--plugin", "@notes.txt"},
     "--plugin is no longer an option",
     kUsage},
    {"MissingInput", {"render", "@nothing.png", "@out.png"}, "does not exist", kFailure},
    {"CorruptInput", {"render", "@corrupt.png", "@out.png"}, "cannot read", kFailure},
    {"UnsupportedInput", {"render", "@notes.txt", "@out.png"}, "cannot read", kFailure},
    {"UnsupportedOutput", {"render", "@in.png", "@out.unknownformat"}, "no image format", kUsage},
    {"OutputIsInput", {"render", "@in.png", "@in.png"}, "is an input", kUsage},
    {"OutputIsInputSpelledOtherwise",
     {"render", "@in.png", "@./sub/../in.png"},
     "is an input",
     kUsage},
    {"OutputIsHardLinkToInput", {"render", "@in.png", "@link.png"}, "is an input", kUsage},
    {"OutputFolderMissing", {"render", "@in.png", "@missing/out.png"}, "cannot write", kFailure},
    {"MissingFrame",
     {"render", "@seq.####.png", "@out.####.png", "--frames", "1-3"},
     "missing frame 2: '",
     kFailure},
    {"SequenceOverwritesInput",
     {"render", "@seq.####.png", "@seq.####.png", "--frames", "1-1"},
     "is an input",
     kUsage},
    {"FramesWithoutPattern",
     {"render", "@in.png", "@out.png", "--frames", "1-3"},
     "--frames needs a frame pattern",
     kUsage},
    {"PatternWithoutFrames",
     {"render", "@seq.####.png", "@out.####.png"},
     "holds a frame pattern",
     kUsage},
    {"MissingFrameOfAHugeRange",
     {"render", "@seq.####.png", "@out.####.png", "--frames", "1-2000000000"},
     "missing frame 2: '",
     kFailure},
    {"FramesBeyond64Bits",
     {"render", "@seq.####.png", "@out.####.png", "--frames", "1-9223372036854775808"},
     "--frames wants FIRST-LAST",
     kUsage},
    {"FramePatternTooWide",
     {"render", "@seq." + std::string(256, '#') + ".png", "@out.#.png", "--frames", "1-1"},
     "is wider than 255 digits",
     kUsage},
    {"PrintfFramePatternTooWide",
     {"render", "@seq.%0256d.png", "@out.#.png", "--frames", "1-1"},
     "is wider than 255 digits",
     kUsage},
    {"OutputFormatWrittenOnlyToFiles",
     {"render", "@in.png", "@out.sgi"},
     "out.sgi': the sgi writer cannot report every failed write",
     kUsage},
    {"BackwardsFrames",
     {"render", "@seq.####.png", "@out.####.png", "--frames", "3-1"},
     "--frames wants FIRST-LAST",
     kUsage},
    {"TooFewArguments", {"render", "@in.png"}, "usage: tavix render INPUT OUTPUT", kUsage},
    {"LutSizeTooSmall",
     {"lut", "@out.cube", "--size", "1"},
     "--size wants a whole number from 2 to 129, not '1'",
     kUsage},
    {"LutSizeTooLarge", {"lut", "@out.cube", "--size", "130"}, "from 2 to 129, not '130'", kUsage},
    {"LutSizeOfAnImage",
     {"lut", "@out.cube", "--size", "64x64"},
     "from 2 to 129, not '64x64'",
     kUsage},
    {"LutNotCube", {"lut", "@out.png"}, "a 3D LUT is written as a .cube file", kUsage},
    {"LutOutputIsFolder", {"lut", "@folder.cube"}, "is a folder", kUsage},
    {"LutOutputFolderMissing", {"lut", "@missing/out.cube"}, "cannot write", kFailure},
    {"LutUnknownTones",
     {"lut", "@out.cube", "--tones", "quadtone"},
     "--tones wants solid, duotone, tritone or pentone, not 'quadtone'",
     kUsage},
    {"LutBlendAboveRange",
     {"lut", "@out.cube", "--blend", "101"},
     "--blend wants a value from 0 to 100",
     kUsage},
    {"LutHasNoDepth",
     {"lut", "@out.cube", "--depth", "8"},
     "--depth is not an option of 'lut'",
     kUsage},
    {"LutOneOutput", {"lut", "@a.cube", "@b.cube"}, "usage: tavix lut OUTPUT.cube", kUsage},
    {"RampTooLowForBands",
     {"ramp", "@out.png", "--all-interpolations", "--size", "64x5"},
     "height of at least 6",
     kUsage},
    {"OutputIsAFolder", {"render", "@in.png", "@sub"}, "is a folder", kUsage},
    {"BlendEchoedAsTyped",
     {"render", "@in.png", "@out.png", "--blend", "100.0000001"},
     "--blend wants a value from 0 to 100, not 100.0000001",
     kUsage},
    {"OutputOfTheNullFormat",
     {"render", "@in.png", "@out.null"},
     "no image format for extension '.null'; tavix writes exr, ",
     kUsage},
    {"DepthThePngFormatWouldChange",
     {"render", "@in.png", "@out.png", "--depth", "float"},
     "at --depth float: png files would hold 8-bit samples",
     kUsage},
    {"DepthTheExrFormatWouldChange",
     {"ramp", "@out.exr", "--depth", "16"},
     "at --depth 16: openexr files would hold half samples",
     kUsage},
    {"LuminanceChromaExr",
     {"render", "@luma.exr", "@out.exr"},
     "its colour is luminance and chroma (Y, RY, BY)",
     kFailure},
    {"ChannelNamesOfTheFileAreEscaped",
     {"render", "@odd-names.exr", "@out.exr"},
     "none of its channels (W\\x01, X\\nY, Z\\r) is R, G and B, or Y",
     kFailure},
    {"ReadOnlyOutput",
     {"render", "@in.png", "@read-only.png"},
     "cannot write '@read-only.png': the file there is read-only",
     kFailure},
    {"InputIsAPipe", {"render", "@sub/pipe", "@out.png"}, "pipe' is not a file", kFailure},
};

// Holds no state and only gives the test its parameter; the folder and its files are local to the
// test body.
class BadInput : public testing::TestWithParam<BadCase> {};

// Every case gets the same set of files, whether it uses them or not. The test records their
// contents, runs tavix once, checks the status and both output streams, then compares the files
// with the record.
TEST_P(BadInput, OneLineItsExitStatusAndNothingLost) {
  // A new folder for each case, so files left by one failing case cannot affect the next.
  ScratchFolder dir;
  // The good input that most rows name, so that their only fault is the one under test.
  WriteFile(dir / "in.png", PatternFile(5, 5, 4, TypeDesc::UINT8, 1));
  WriteFile(dir / "seq.0001.png", PatternFile(5, 5, 4, TypeDesc::UINT8, 2));
  // Frame 2 is left out on purpose: the ranges 1-3 and 1-2000000000 must both report it as the
  // first missing frame, while the range 1-1 finds its only frame.
  WriteFile(dir / "seq.0003.png", PatternFile(5, 5, 4, TypeDesc::UINT8, 3));
  // Begins with the 8-byte PNG signature, so the file looks like a PNG from its first bytes, but
  // no valid chunk follows and reading has to fail.
  WriteBytes(dir / "corrupt.png", std::string("\x89PNG\r\n\x1a\n", 8) + "truncated");
  // Text that is no image at all, for the unsupported input; the --plugin row names it as well.
  WriteBytes(dir / "notes.txt", "plain text\n");
  // Serves three purposes: an output that is a folder, a detour in the path "sub/../in.png", and a
  // place for the pipe.
  std::filesystem::create_directory(dir.path() / "sub");
  // The name ends in .cube, so the extension check has nothing to object to and the refusal must
  // come from its being a folder.
  std::filesystem::create_directory(dir.path() / "folder.cube");
  // Gives in.png a second name. Writing to link.png would overwrite the input although the two
  // paths differ.
  ASSERT_EQ(link((dir / "in.png").c_str(), (dir / "link.png").c_str()), 0);
  // The channel names are what matter here: with Y, RY and BY the file holds luminance and chroma,
  // which the command must refuse rather than take for red, green and blue.
  WriteFile(dir / "luma.exr", PatternFile(3, 3, 3, TypeDesc::HALF, 4), {"Y", "RY", "BY"});
  // The names hold control characters, which would split or garble the one-line message if they
  // were printed as they are. OpenEXR keeps channels sorted by name, so the message lists W, X, Z
  // and not the order given here.
  WriteFile(dir / "odd-names.exr", PatternFile(3, 3, 3, TypeDesc::HALF, 4),
            {"X\nY", "Z\r", "W\x01"});
  WriteBytes(dir / "read-only.png", "earlier");
  // Set after the contents are written, because the file can no longer be opened for writing by an
  // ordinary user. It stays readable, which the before and after records need.
  std::filesystem::permissions(dir / "read-only.png", std::filesystem::perms(0444));
  // Opening a pipe for reading normally waits for a writer, and there is none, so a command that
  // simply opened it would hang instead of failing.
  ASSERT_EQ(mkfifo((dir / "sub/pipe").c_str(), 0600), 0);  // in a folder: no one reads it here
  std::map<std::string, std::string> before;
  // Taken after the whole setup and before the run, so any difference found later comes from the
  // command. Files are keyed by name and kept with their full contents.
  for (const std::string& name : dir.Entries()) before[name] = ReadBytes(dir / name);

  std::vector<std::string> args;
  for (const std::string& arg : GetParam().args) {
    // Only a leading '@' is replaced: "@in.png" becomes the path of in.png in the folder, while
    // options and values pass through unchanged.
    args.push_back(arg.rfind('@', 0) == 0 ? dir / arg.substr(1) : arg);
  }
  const RunResult result = RunTavix(args);

  // The stderr text is attached to this and the following checks, since it usually shows at once
  // why a case went wrong.
  EXPECT_EQ(result.exit_code, GetParam().status) << result.err;
  // Errors belong on stderr alone, so a script that reads stdout never mistakes a message for
  // output.
  EXPECT_EQ(result.out, "");
  // With a start position of 0, rfind can only match at the very beginning, so this is a prefix
  // check.
  EXPECT_EQ(result.err.rfind("tavix: ", 0), 0u) << result.err;
  // Exactly one line end: a second message, a usage text over several lines or an unescaped
  // newline from an argument or channel name would all push the count above 1.
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  std::string message = GetParam().message;
  // Unlike in the arguments, the '@' may stand anywhere in the message, as in "cannot write
  // '@read-only.png'", but only the first one is replaced. The folder's path differs from run to
  // run, so the table cannot spell it out.
  if (const std::size_t at = message.find('@'); at != std::string::npos) {
    message.replace(at, 1, dir.path().string() + "/");
  }
  EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
  std::map<std::string, std::string> after;
  for (const std::string& name : dir.Entries()) after[name] = ReadBytes(dir / name);
  // Comparing whole maps catches a changed byte, a deleted file and a new one, such as a
  // half-written output left behind. EXPECT_TRUE is used because EXPECT_EQ would print the binary
  // contents of every file on failure.
  EXPECT_TRUE(after == before) << "files were added, removed or changed";
}

// Names each case after its row, so a single one can be picked with a test filter; without this
// the cases would only be numbered, and adding a row would shift the numbers.
INSTANTIATE_TEST_SUITE_P(TavixCli, BadInput, testing::ValuesIn(kBadInput),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace tavix_test
