// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// qv_tavix.so in frei0r hosts this project did not write: ffmpeg's frei0r filter, MLT's melt
// and GStreamer's frei0r elements tone PNG files, and every pixel they write must equal what `tavix
// render` writes for the same file and settings through the After Effects plug-in at 8 bits. Frames
// hold transparent and half-transparent pixels. A test skips, saying why, when its host is not
// installed.
//
// ffmpeg hands frei0r filters its frames without a row stride; rows arrive packed only when a
// row is a multiple of the machine's row alignment (up to 64 bytes), so every width here is a
// multiple of 16 pixels.
#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"

namespace frei0r_test {
namespace {

using test_support::FindOnPath;
using test_support::RunProgram;
using test_support::RunResult;
using test_support::ScratchFolder;

// ---- Files ------------------------------------------------------------------------------------

struct RgbaImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> bytes;  // red, green, blue, alpha
};

// A frame whose pixels sweep the luminance range in colour and grey, with alpha 255, 128, 1 and
// 0 in turn; `seed` varies it from frame to frame.
RgbaImage TestFrame(int width, int height, unsigned seed) {
  RgbaImage image{width, height, std::vector<std::uint8_t>(std::size_t{4} * width * height)};
  const std::uint8_t alphas[] = {255, 255, 128, 1, 0, 255, 64};
  std::uint32_t state = seed * 2654435761u + 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &image.bytes[(std::size_t{4} * y * width) + std::size_t{4} * x];
      state = state * 1664525u + 1013904223u;
      const auto sweep = static_cast<std::uint8_t>(255 * x / (width - 1));
      if (y % 3 == 0) {  // grey ramp
        p[0] = p[1] = p[2] = sweep;
      } else {
        p[0] = static_cast<std::uint8_t>(state >> 24);
        p[1] = static_cast<std::uint8_t>(y % 3 == 1 ? sweep : state >> 16);
        p[2] = static_cast<std::uint8_t>(state >> 8);
      }
      p[3] = alphas[(x + y + seed) % std::size(alphas)];
    }
  }
  return image;
}

void WritePng(const std::string& path, const RgbaImage& image) {
  auto out = OIIO::ImageOutput::create(path);
  ASSERT_TRUE(out) << OIIO::geterror();
  OIIO::ImageSpec description(image.width, image.height, 4, OIIO::TypeDesc::UINT8);
  description.attribute("oiio:UnassociatedAlpha", 1);
  ASSERT_TRUE(out->open(path, description)) << out->geterror();
  ASSERT_TRUE(out->write_image(OIIO::TypeDesc::UINT8, image.bytes.data())) << out->geterror();
  ASSERT_TRUE(out->close()) << out->geterror();
}

// The file's pixels as stored: 8-bit RGBA, alpha not premultiplied. Empty if unreadable.
RgbaImage ReadPng(const std::string& path) {
  OIIO::ImageSpec config;
  config.attribute("oiio:UnassociatedAlpha", 1);
  auto in = OIIO::ImageInput::open(path, &config);
  if (!in) {
    (void)OIIO::geterror();
    return {};
  }
  const OIIO::ImageSpec& description = in->spec();
  RgbaImage image{description.width, description.height, {}};
  if (description.nchannels != 4) return {};
  image.bytes.resize(std::size_t{4} * description.width * description.height);
  if (!in->read_image(0, 0, 0, 4, OIIO::TypeDesc::UINT8, image.bytes.data())) return {};
  return image;
}

// "" when both files hold the same pixels; otherwise the first difference.
std::string Compare(const std::string& want_path, const std::string& got_path) {
  const RgbaImage want = ReadPng(want_path), got = ReadPng(got_path);
  if (want.bytes.empty()) return "cannot read " + want_path;
  if (got.bytes.empty()) return "cannot read " + got_path + " as RGBA";
  if (want.width != got.width || want.height != got.height) return "sizes differ";
  for (std::size_t i = 0; i < want.bytes.size(); ++i) {
    if (want.bytes[i] != got.bytes[i]) {
      const std::size_t pixel = i / 4;
      return "pixel (" + std::to_string(pixel % want.width) + ", " +
             std::to_string(pixel / want.width) + ") channel " + std::to_string(i % 4) + ": want " +
             std::to_string(want.bytes[i]) + ", got " + std::to_string(got.bytes[i]);
    }
  }
  return "";
}

// ---- Programs ---------------------------------------------------------------------------------

// The environment a host needs to find the module. A module built with AddressSanitizer loads
// only into a process that has the sanitizer's runtime first: it is preloaded, and the host's own
// leaks at exit are not this project's.
std::vector<std::string> HostEnvironment() {
  std::vector<std::string> env = {"FREI0R_PATH=" TAVIX_FREI0R_DIR};
#ifdef TAVIX_SANITIZER_RUNTIME
  env.push_back("LD_PRELOAD=" TAVIX_SANITIZER_RUNTIME);
  env.push_back("ASAN_OPTIONS=detect_leaks=0:halt_on_error=1:abort_on_error=1");
#endif
  return env;
}

// Runs tavix at 8 bits; fails the test if tavix fails.
void RunTavix(std::vector<std::string> args) {
  args.insert(args.end(), {"--depth", "8"});
  const RunResult result = RunProgram(TAVIX_BIN, args);
  ASSERT_TRUE(result.exited && result.exit_code == 0) << "tavix: " << result.err;
}

// The effect's settings, as each program takes them.
struct Look {
  const char* name;
  const char* tones;
  const char* colours[5];  // Highlights, Brights, Midtones, Darktones, Shadows as #rrggbb
  const char* interpolation;
  bool flip;
  const char* blend;  // 0..1 for frei0r; tavix gets the percentage
  const char* blend_percent;
};

void PrintTo(const Look& look, std::ostream* os) {
  *os << look.name;
}

constexpr const char* kDefaultColours[5] = {"#ffffff", "#e6d2b4", "#b48250", "#503c28", "#000000"};
constexpr const char* kOwnColours[5] = {"#f4e3a1", "#3fa7d6", "#ee6352", "#59cd90", "#1b1b3a"};

Look With(const char* name, const char* tones, const char* interpolation, bool flip,
          const char* blend, const char* percent, const char* const (&colours)[5]) {
  Look look{name, tones, {}, interpolation, flip, blend, percent};
  std::copy(std::begin(colours), std::end(colours), look.colours);
  return look;
}

// Every Tones choice, every interpolation, Flip, and Blend 0, 0.25 and 1.
const Look kLooks[] = {
    With("Defaults", "duotone", "rgb", false, "0", "0", kDefaultColours),
    With("Solid", "solid", "hcl", false, "0", "0", kOwnColours),
    With("Duotone", "duotone", "hcl", false, "0", "0", kOwnColours),
    With("Tritone", "tritone", "hcl", false, "0", "0", kOwnColours),
    With("Pentone", "pentone", "hcl", false, "0", "0", kOwnColours),
    With("PentoneRgb", "pentone", "rgb", false, "0", "0", kOwnColours),
    With("PentoneLinearRgb", "pentone", "linear-rgb", false, "0", "0", kOwnColours),
    With("PentoneLab", "pentone", "lab", false, "0", "0", kOwnColours),
    With("PentoneHsvCw", "pentone", "hsv-cw", false, "0", "0", kOwnColours),
    With("PentoneHsvCcw", "pentone", "hsv-ccw", false, "0", "0", kOwnColours),
    With("TritoneDefaultsLab", "tritone", "lab", false, "0", "0", kDefaultColours),
    With("PentoneDefaultsHsvCw", "pentone", "hsv-cw", false, "0", "0", kDefaultColours),
    With("FlipDuotone", "duotone", "rgb", true, "0", "0", kOwnColours),
    With("FlipPentoneHcl", "pentone", "hcl", true, "0", "0", kOwnColours),
    With("FlipSolid", "solid", "rgb", true, "0", "0", kOwnColours),
    With("BlendQuarter", "pentone", "lab", false, "0.25", "25", kOwnColours),
    With("BlendFull", "pentone", "lab", false, "1", "100", kOwnColours),
    With("BlendHalfFlipTritone", "tritone", "hsv-ccw", true, "0.5", "50", kOwnColours),
};

const Look& LookNamed(const std::string& name) {
  for (const Look& look : kLooks) {
    if (name == look.name) return look;
  }
  throw std::invalid_argument("no look " + name);
}

std::string FilterParams(const Look& look) {
  std::string params = look.tones;
  for (const char* colour : look.colours) params.append("|").append(colour);
  params.append("|").append(look.interpolation).append(look.flip ? "|y|" : "|n|");
  return params + look.blend;
}

std::vector<std::string> TavixOptions(const Look& look) {
  std::vector<std::string> options = {"--tones",          look.tones, "--interpolation",
                                      look.interpolation, "--blend",  look.blend_percent};
  const char* names[] = {"--highlights", "--brights", "--midtones", "--darktones", "--shadows"};
  for (int i = 0; i < 5; ++i) options.insert(options.end(), {names[i], look.colours[i]});
  if (look.flip) options.push_back("--flip");
  return options;
}

// ffmpeg with the module as filter `qv_tavix`; `output` may be a %04d pattern.
RunResult RunFfmpeg(const std::vector<std::string>& input, const std::string& params,
                    const std::string& output) {
  std::vector<std::string> args = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
  args.insert(args.end(), input.begin(), input.end());
  args.insert(args.end(),
              {"-vf", "frei0r=filter_name=qv_tavix:filter_params=" + params, "-pix_fmt", "rgba"});
  // One picture, not a sequence, unless the name is a pattern.
  if (output.find('%') == std::string::npos) args.insert(args.end(), {"-update", "1"});
  args.push_back(output);
  return RunProgram("ffmpeg", args, "", HostEnvironment());
}

class FfmpegTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FindOnPath("ffmpeg").empty()) GTEST_SKIP() << "ffmpeg is not installed (Debian: ffmpeg)";
  }
  ScratchFolder dir_;
};

// ---- ffmpeg -----------------------------------------------------------------------------------

class FfmpegLookTest : public FfmpegTest, public ::testing::WithParamInterface<Look> {};

// Renders `look` on a frame of the given size with ffmpeg and with tavix.
void ExpectFfmpegRendersAsTavix(const ScratchFolder& dir, const Look& look, int width, int height) {
  SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
  const std::string in = dir / "in.png", out = dir / "out.png", ref = dir / "ref.png";
  WritePng(in, TestFrame(width, height, static_cast<unsigned>(width + height)));
  std::vector<std::string> tavix = {"render", in, ref};
  const std::vector<std::string> options = TavixOptions(look);
  tavix.insert(tavix.end(), options.begin(), options.end());
  RunTavix(tavix);
  const RunResult result = RunFfmpeg({"-i", in}, FilterParams(look), out);
  ASSERT_TRUE(result.exited && result.exit_code == 0) << "ffmpeg: " << result.err;
  EXPECT_EQ(Compare(ref, out), "");
}

TEST_P(FfmpegLookTest, RendersAsTavix) {
  ExpectFfmpegRendersAsTavix(dir_, GetParam(), 48, 13);
}

INSTANTIATE_TEST_SUITE_P(Looks, FfmpegLookTest, ::testing::ValuesIn(kLooks),
                         [](const auto& p) { return std::string(p.param.name); });

// Heights need no alignment; widths are multiples of 16 pixels (see the top of the file).
TEST_F(FfmpegTest, OtherFrameSizesRenderAsTavix) {
  for (const auto& [width, height] : {std::pair{16, 5}, std::pair{16, 1}, std::pair{128, 3}}) {
    ExpectFfmpegRendersAsTavix(dir_, LookNamed("BlendHalfFlipTritone"), width, height);
  }
}

// Any other width: padded to one for the filter and cropped back, as the video editors' page
// advises.
TEST_F(FfmpegTest, PaddedAndCroppedBackAnyWidthRendersAsTavix) {
  const Look& look = LookNamed("PentoneHsvCcw");
  const std::string in = dir_ / "in.png", out = dir_ / "out.png", ref = dir_ / "ref.png";
  WritePng(in, TestFrame(21, 6, 5));
  std::vector<std::string> tavix = {"render", in, ref};
  const std::vector<std::string> options = TavixOptions(look);
  tavix.insert(tavix.end(), options.begin(), options.end());
  RunTavix(tavix);
  const RunResult result =
      RunProgram("ffmpeg",
                 {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", in, "-vf",
                  "pad=32:ih,frei0r=filter_name=qv_tavix:filter_params=" + FilterParams(look) +
                      ",crop=21:ih:0:0",
                  "-pix_fmt", "rgba", "-update", "1", out},
                 "", HostEnvironment());
  ASSERT_TRUE(result.exited && result.exit_code == 0) << "ffmpeg: " << result.err;
  EXPECT_EQ(Compare(ref, out), "");
}

TEST_F(FfmpegTest, SequenceReadAsVideoRendersAsTavix) {
  constexpr int kFrames = 5;
  for (int i = 1; i <= kFrames; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "in_%04d.png", i);
    WritePng(dir_ / name, TestFrame(64, 9, static_cast<unsigned>(i)));
  }
  const Look& look = LookNamed("FlipPentoneHcl");
  std::vector<std::string> tavix = {"render", dir_ / "in_####.png", dir_ / "ref_####.png",
                                    "--frames", "1-5"};
  const std::vector<std::string> options = TavixOptions(look);
  tavix.insert(tavix.end(), options.begin(), options.end());
  RunTavix(tavix);
  const RunResult result =
      RunFfmpeg({"-framerate", "25", "-start_number", "1", "-i", dir_ / "in_%04d.png"},
                FilterParams(look), dir_ / "out_%04d.png");
  ASSERT_TRUE(result.exited && result.exit_code == 0) << "ffmpeg: " << result.err;
  for (int i = 1; i <= kFrames; ++i) {
    char ref[32], out[32];
    std::snprintf(ref, sizeof ref, "ref_%04d.png", i);
    std::snprintf(out, sizeof out, "out_%04d.png", i);
    EXPECT_EQ(Compare(dir_ / ref, dir_ / out), "") << "frame " << i;
  }
  EXPECT_TRUE(ReadPng(dir_ / "out_0006.png").bytes.empty());  // no frame more
}

// A clip of 300 frames, as a long video reaches the module: frames from its start, middle and end
// come out as tavix renders the same frames.
TEST_F(FfmpegTest, LongClipRendersAsTavix) {
  const std::string source = "testsrc2=size=320x180:rate=25:duration=12";  // 300 frames
  const std::string pick = "select='eq(n\\,0)+eq(n\\,149)+eq(n\\,299)'";
  const std::vector<std::string> common = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                           "-f",           "lavfi",     "-i",    source};
  const Look& look = LookNamed("PentoneHsvCcw");
  const auto ffmpeg = [&](const std::string& filters, const std::string& output) {
    std::vector<std::string> args = common;
    args.insert(args.end(),
                {"-vf", filters, "-fps_mode", "passthrough", "-pix_fmt", "rgba", dir_ / output});
    const RunResult result = RunProgram("ffmpeg", args, "", HostEnvironment());
    ASSERT_TRUE(result.exited && result.exit_code == 0) << "ffmpeg: " << result.err;
  };
  ffmpeg("format=rgba," + pick, "in_%04d.png");
  ffmpeg("format=rgba,frei0r=filter_name=qv_tavix:filter_params=" + FilterParams(look) + "," + pick,
         "out_%04d.png");
  std::vector<std::string> tavix = {"render", dir_ / "in_####.png", dir_ / "ref_####.png",
                                    "--frames", "1-3"};
  const std::vector<std::string> options = TavixOptions(look);
  tavix.insert(tavix.end(), options.begin(), options.end());
  RunTavix(tavix);
  for (int i = 1; i <= 3; ++i) {
    char ref[32], out[32];
    std::snprintf(ref, sizeof ref, "ref_%04d.png", i);
    std::snprintf(out, sizeof out, "out_%04d.png", i);
    EXPECT_EQ(Compare(dir_ / ref, dir_ / out), "") << "picked frame " << i;
  }
  EXPECT_TRUE(ReadPng(dir_ / "out_0004.png").bytes.empty());  // no frame more
}

// Values the module must read in a defined way, and texts ffmpeg itself refuses.
struct BadCase {
  const char* name;
  std::string params;
  std::vector<std::string> same_as;  // tavix options giving the same picture; empty: an error
};

void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.name;
}

const std::string kColours = "#f4e3a1|#3fa7d6|#ee6352|#59cd90|#1b1b3a";
const std::vector<std::string> kColourOptions = {
    "--highlights", "#f4e3a1",     "--brights", "#3fa7d6",   "--midtones",
    "#ee6352",      "--darktones", "#59cd90",   "--shadows", "#1b1b3a"};

std::vector<std::string> Options(std::vector<std::string> options) {
  options.insert(options.end(), kColourOptions.begin(), kColourOptions.end());
  return options;
}

const BadCase kBadCases[] = {
    {"UnknownTonesIsTritone", "quadtone|" + kColours + "|hcl|n|0",
     Options({"--tones", "tritone", "--interpolation", "hcl"})},
    {"EmptyTonesIsTritone", "|" + kColours + "|lab|n|0",
     Options({"--tones", "tritone", "--interpolation", "lab"})},
    {"LongTonesIsTritone", std::string(5000, 'x') + "|" + kColours + "|rgb|n|0",
     Options({"--tones", "tritone"})},
    {"UnknownInterpolationIsRgb", "pentone|" + kColours + "|cubic|n|0",
     Options({"--tones", "pentone", "--interpolation", "rgb"})},
    {"CapitalsAreRead", "PENTONE|" + kColours + "|Hsv-Cw|n|0",
     Options({"--tones", "pentone", "--interpolation", "hsv-cw"})},
    {"ColourChannelsClamped",
     "pentone|2/0.5/-1|#3fa7d6|#ee6352|#59cd90|1e40/-inf/inf|lab|n|0",
     {"--tones", "pentone", "--interpolation", "lab", "--highlights", "255,128,0", "--brights",
      "#3fa7d6", "--midtones", "#ee6352", "--darktones", "#59cd90", "--shadows", "255,0,255"}},
    {"NaNColourChannelIsZero",
     "duotone|nan/0.25/1|" + std::string("#3fa7d6|#ee6352|#59cd90|#1b1b3a") + "|rgb|n|0",
     {"--tones", "duotone", "--highlights", "0,64,255", "--shadows", "#1b1b3a"}},
    {"NaNBlendIsTheDefault", "tritone|" + kColours + "|rgb|n|nan",
     Options({"--tones", "tritone", "--blend", "0"})},
    {"BlendAboveOneIsClamped", "tritone|" + kColours + "|rgb|y|2",
     Options({"--tones", "tritone", "--blend", "100", "--flip"})},
    {"BlendBelowZeroIsClamped", "tritone|" + kColours + "|rgb|n|-1",
     Options({"--tones", "tritone", "--blend", "0"})},
    {"ExtraValuesAreIgnored", "tritone|" + kColours + "|rgb|n|0.25|more|and more",
     Options({"--tones", "tritone", "--blend", "25"})},
    {"BadColourIsFfmpegsError", "pentone|#zzzzzz|" + kColours + "|rgb|n|0", {}},
    {"BadBoolIsFfmpegsError", "pentone|" + kColours + "|rgb|maybe|0", {}},
    {"InfiniteBlendIsFfmpegsError", "pentone|" + kColours + "|rgb|n|inf", {}},
    {"MissingColourIsFfmpegsError", "pentone||" + kColours + "|rgb|n|0", {}},
};

class FfmpegBadParamsTest : public FfmpegTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(FfmpegBadParamsTest, EndInADefinedPictureOrFfmpegsOwnError) {
  const BadCase& c = GetParam();
  const std::string in = dir_ / "in.png", out = dir_ / "out.png", ref = dir_ / "ref.png";
  WritePng(in, TestFrame(32, 7, 3));
  const RunResult result = RunFfmpeg({"-i", in}, c.params, out);
  ASSERT_TRUE(result.exited) << "ffmpeg crashed: " << result.err;
  if (c.same_as.empty()) {
    EXPECT_NE(result.exit_code, 0);
    EXPECT_NE(result.err.find("Invalid value"), std::string::npos) << result.err;
    return;
  }
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::vector<std::string> tavix = {"render", in, ref};
  tavix.insert(tavix.end(), c.same_as.begin(), c.same_as.end());
  RunTavix(tavix);
  EXPECT_EQ(Compare(ref, out), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, FfmpegBadParamsTest, ::testing::ValuesIn(kBadCases),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- melt -------------------------------------------------------------------------------------
//
// melt 7's avformat consumer sets its "running" flag only after starting its thread. When the
// thread looks first, as it may on a busy machine, melt writes no frame and exits 0 (or, less
// often, never exits), before any frame reaches a filter: such a run is tried again. Each run is
// cut off after kMeltRunSeconds and all the runs of one test after kMeltTestSeconds, so that no
// test waits for long on any machine.

constexpr int kMeltRunSeconds = 20;
constexpr int kMeltTestSeconds = 40;
constexpr int kTimedOut = 124;  // timeout(1)'s exit status when the time ran out

// Runs melt with `args` until it writes `frame` or fails, within the test's time. Fails the test
// unless melt exited 0 and wrote the frame.
void RunMeltFor(const std::string& frame, const std::vector<std::string>& args,
                std::chrono::steady_clock::time_point deadline) {
  RunResult result;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left < 1) break;
    std::vector<std::string> timed = {std::to_string(std::min<long long>(left, kMeltRunSeconds)),
                                      "melt"};
    timed.insert(timed.end(), args.begin(), args.end());
    result = RunProgram("timeout", timed, "", HostEnvironment());
    const bool lost_race =
        result.exited && (result.exit_code == kTimedOut ||
                          (result.exit_code == 0 && !std::filesystem::exists(frame)));
    if (!lost_race) break;
  }
  ASSERT_TRUE(result.exited && result.exit_code == 0 && std::filesystem::exists(frame))
      << "melt wrote no frame within " << kMeltTestSeconds << " s (exit " << result.exit_code
      << "): " << result.err;
}

// Why melt cannot be tested here, or "" when it renders a frame with no filter attached, in the
// environment the tests give it (a sanitizer build preloads the sanitizer's runtime, under which
// melt has been seen to hang on every run). Found out once per test program.
const std::string& WhyMeltCannotRun() {
  static const std::string why = [] {
    const ScratchFolder dir;
    const std::string frame = dir / "probe_0001.png";
    const std::vector<std::string> args = {"20",
                                           "melt",
                                           "-quiet",
                                           "color:#336699",
                                           "out=0",
                                           "-consumer",
                                           "avformat:" + dir / "probe_%04d.png",
                                           "vcodec=png",
                                           "pix_fmt=rgba"};
    RunResult result;
    for (int attempt = 0; attempt < 2; ++attempt) {  // the start-up race above, once more
      result = RunProgram("timeout", args, "", HostEnvironment());
      if (!(result.exited && result.exit_code == 0 && !std::filesystem::exists(frame))) break;
    }
    if (result.exited && result.exit_code == 0 && std::filesystem::exists(frame)) {
      return std::string();
    }
    std::string env;
    for (const std::string& variable : HostEnvironment()) env += " " + variable;
    return std::string(result.exited && result.exit_code == kTimedOut
                           ? "melt did not finish rendering one frame with no filter in 20 s"
                           : "melt failed to render one frame with no filter (exit " +
                                 std::to_string(result.exit_code) + ")") +
           " in this environment (" + env.substr(1) + "), so its tests cannot run here";
  }();
  return why;
}

class MeltBase : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FindOnPath("melt").empty()) GTEST_SKIP() << "melt is not installed (Debian: melt)";
    if (!WhyMeltCannotRun().empty()) GTEST_SKIP() << WhyMeltCannotRun();
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(kMeltTestSeconds);
  }
  ScratchFolder dir_;
  std::chrono::steady_clock::time_point deadline_;
};

class MeltTest : public MeltBase, public ::testing::WithParamInterface<Look> {
 protected:
  void ExpectMeltRendersAsTavix(const Look& look, int width, int height);
};

// melt renders in its profile's frame size: one the size of the picture, square pixels.
void WriteProfile(const std::string& path, int width, int height) {
  std::ofstream file(path);
  file << "description=test\nframe_rate_num=25\nframe_rate_den=1\nprogressive=1\n"
       << "width=" << width << "\nheight=" << height << "\n"
       << "sample_aspect_num=1\nsample_aspect_den=1\n"
       << "display_aspect_num=" << width << "\ndisplay_aspect_den=" << height << "\n"
       << "colorspace=709\n";
  file.close();
  ASSERT_TRUE(file) << "cannot write " << path;
}

// MLT hands over packed frames of any width.
TEST_P(MeltTest, RendersAsTavix) {
  const Look& look = GetParam();
  for (const auto& [width, height] : {std::pair{48, 13}, std::pair{21, 7}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    ExpectMeltRendersAsTavix(look, width, height);
  }
}

void MeltTest::ExpectMeltRendersAsTavix(const Look& look, int width, int height) {
  const std::string in = dir_ / "in.png", ref = dir_ / "ref.png", profile = dir_ / "profile";
  WritePng(in, TestFrame(width, height, 9));
  WriteProfile(profile, width, height);
  std::vector<std::string> tavix = {"render", in, ref};
  const std::vector<std::string> options = TavixOptions(look);
  tavix.insert(tavix.end(), options.begin(), options.end());
  RunTavix(tavix);

  // Parameters by index; colours as #rrggbb, Flip as 0 or 1.
  std::vector<std::string> args = {
      "-quiet", "-profile", profile,           "avformat:" + in,
      "out=0",  "-attach",  "frei0r.qv_tavix", std::string("0=") + look.tones};
  for (int i = 0; i < 5; ++i) args.push_back(std::to_string(i + 1) + "=" + look.colours[i]);
  args.insert(args.end(),
              {std::string("6=") + look.interpolation, look.flip ? "7=1" : "7=0",
               std::string("8=") + look.blend, "-consumer", "avformat:" + dir_ / "out_%04d.png",
               "vcodec=png", "pix_fmt=rgba", "mlt_image_format=rgba"});
  const std::string frame = dir_ / "out_0001.png";
  RunMeltFor(frame, args, deadline_);
  EXPECT_EQ(Compare(ref, frame), "");
  std::filesystem::remove(frame);
}

INSTANTIATE_TEST_SUITE_P(Looks, MeltTest,
                         ::testing::Values(LookNamed("Defaults"), LookNamed("Solid"),
                                           LookNamed("Tritone"), LookNamed("PentoneHsvCcw"),
                                           LookNamed("FlipPentoneHcl"), LookNamed("BlendQuarter"),
                                           LookNamed("BlendFull")),
                         [](const auto& p) { return std::string(p.param.name); });

// A project as a video editor saves one, with the effect set to a look of its own, rendered by
// melt: the filter's properties exactly as Kdenlive 22.12 and Shotcut 22.12 wrote them when the
// controls were changed in their panels (Kdenlive: parameters by name, a changed colour as
// 0xrrggbbaa, Blend as an animation; Shotcut: parameters by index, colours as #rrggbb).
struct Project {
  const char* name;
  const char* filter;                // the <property> lines of the filter
  std::vector<std::string> same_as;  // tavix options for the same look
};

void PrintTo(const Project& project, std::ostream* os) {
  *os << project.name;
}

const Project kProjects[] = {
    {"Kdenlive",
     R"(<property name="version">1</property>
      <property name="mlt_service">frei0r.qv_tavix</property>
      <property name="kdenlive_id">frei0r.qv_tavix</property>
      <property name="Tones">pentone</property>
      <property name="Highlights">#ffffff</property>
      <property name="Brights">#e6d2b4</property>
      <property name="Midtones">0x2a9d8fff</property>
      <property name="Darktones">#503c28</property>
      <property name="Shadows">#000000</property>
      <property name="Interpolation">hsv-cw</property>
      <property name="Flip Colors">1</property>
      <property name="Blend w. Original">00:00:00.000=0.4</property>
      <property name="kdenlive:collapsed">0</property>)",
     {"--tones", "pentone", "--midtones", "#2a9d8f", "--interpolation", "hsv-cw", "--flip",
      "--blend", "40"}},
    {"Shotcut",
     R"(<property name="version">1</property>
      <property name="mlt_service">frei0r.qv_tavix</property>
      <property name="0">pentone</property>
      <property name="1">#000000</property>
      <property name="2">#503c28</property>
      <property name="3">#2a9d8f</property>
      <property name="4">#e6d2b4</property>
      <property name="5">#ffffff</property>
      <property name="6">hsv-cw</property>
      <property name="7">0</property>
      <property name="8">0.4</property>)",
     {"--tones", "pentone", "--highlights", "#000000", "--brights", "#503c28", "--midtones",
      "#2a9d8f", "--darktones", "#e6d2b4", "--shadows", "#ffffff", "--interpolation", "hsv-cw",
      "--blend", "40"}},
    {"ShownTexts",
     R"(<property name="mlt_service">frei0r.qv_tavix</property>
      <property name="Tones">Tritone</property>
      <property name="Interpolation">Linear RGB</property>
      <property name="Blend w. Original">0.25</property>)",
     {"--tones", "tritone", "--interpolation", "linear-rgb", "--blend", "25"}},
};

class MeltProjectTest : public MeltBase, public ::testing::WithParamInterface<Project> {};

TEST_P(MeltProjectTest, RendersAsTavix) {
  const Project& project = GetParam();
  constexpr int kWidth = 48, kHeight = 13;
  const std::string in = dir_ / "in.png", ref = dir_ / "ref.png", mlt = dir_ / "project.mlt";
  WritePng(in, TestFrame(kWidth, kHeight, 4));
  std::vector<std::string> tavix = {"render", in, ref};
  tavix.insert(tavix.end(), project.same_as.begin(), project.same_as.end());
  RunTavix(tavix);
  {
    std::ofstream file(mlt);
    file << "<?xml version=\"1.0\" standalone=\"no\"?>\n"
         << "<mlt LC_NUMERIC=\"C\" version=\"7.12.0\">\n"
         << "  <profile description=\"test\" width=\"" << kWidth << "\" height=\"" << kHeight
         << "\" progressive=\"1\" sample_aspect_num=\"1\" sample_aspect_den=\"1\""
         << " display_aspect_num=\"" << kWidth << "\" display_aspect_den=\"" << kHeight
         << "\" frame_rate_num=\"25\" frame_rate_den=\"1\" colorspace=\"709\"/>\n"
         << "  <producer id=\"clip\" in=\"0\" out=\"0\">\n"
         << "    <property name=\"resource\">" << in << "</property>\n"
         << "    <property name=\"mlt_service\">avformat</property>\n"
         << "    <filter id=\"filter0\">\n      " << project.filter << "\n    </filter>\n"
         << "  </producer>\n</mlt>\n";
    file.close();
    ASSERT_TRUE(file) << "cannot write " << mlt;
  }
  const std::string frame = dir_ / "out_0001.png";
  RunMeltFor(frame,
             {"-quiet", mlt, "-consumer", "avformat:" + dir_ / "out_%04d.png", "vcodec=png",
              "pix_fmt=rgba", "mlt_image_format=rgba"},
             deadline_);
  EXPECT_EQ(Compare(ref, frame), "");
}

INSTANTIATE_TEST_SUITE_P(Editors, MeltProjectTest, ::testing::ValuesIn(kProjects),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- GStreamer --------------------------------------------------------------------------------

// GStreamer's frei0r plug-in offers the module as element frei0r-filter-qv-tavix, its parameters
// as properties in lower case with dashes and each colour as three properties from 0 to 1.
std::vector<std::string> GstElement(const Look& look) {
  std::vector<std::string> element = {"frei0r-filter-qv-tavix", std::string("tones=") + look.tones,
                                      std::string("interpolation=") + look.interpolation};
  const char* names[] = {"highlights", "brights", "midtones", "darktones", "shadows"};
  for (int i = 0; i < 5; ++i) {
    const unsigned long rgb = std::stoul(look.colours[i] + 1, nullptr, 16);
    const unsigned channel[3] = {static_cast<unsigned>(rgb >> 16) & 255,
                                 static_cast<unsigned>(rgb >> 8) & 255,
                                 static_cast<unsigned>(rgb) & 255};
    for (int c = 0; c < 3; ++c) {
      char value[32];
      std::snprintf(value, sizeof value, "%.9g", channel[c] / 255.0);
      element.push_back(std::string(names[i]) + "-" + "rgb"[c] + "=" + value);
    }
  }
  element.push_back(std::string("flip-colors=") + (look.flip ? "true" : "false"));
  element.push_back(std::string("blend-w--original=") + look.blend);
  return element;
}

class GstreamerTest : public ::testing::TestWithParam<Look> {
 protected:
  void SetUp() override {
    if (FindOnPath("gst-launch-1.0").empty()) {
      GTEST_SKIP() << "gst-launch-1.0 is not installed (Debian: gstreamer1.0-tools)";
    }
  }
  // The module's folder, and a registry of this test's own, so that GStreamer scans the module.
  std::vector<std::string> Environment() const {
    std::vector<std::string> env = HostEnvironment();
    env.push_back("GST_REGISTRY=" + dir_ / "registry.bin");
    return env;
  }
  ScratchFolder dir_;
};

TEST_P(GstreamerTest, RendersAsTavix) {
  const Look& look = GetParam();
  for (const auto& [width, height] : {std::pair{48, 13}, std::pair{21, 7}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const std::string in = dir_ / "in.png", out = dir_ / "out.png", ref = dir_ / "ref.png";
    WritePng(in, TestFrame(width, height, 11));
    std::vector<std::string> tavix = {"render", in, ref};
    const std::vector<std::string> options = TavixOptions(look);
    tavix.insert(tavix.end(), options.begin(), options.end());
    RunTavix(tavix);
    // Cut off after 25 s, so that the test cannot wait for long.
    std::vector<std::string> args = {"25",
                                     "gst-launch-1.0",
                                     "-q",
                                     "filesrc",
                                     "location=" + in,
                                     "!",
                                     "pngdec",
                                     "!",
                                     "videoconvert",
                                     "!",
                                     "video/x-raw,format=RGBA",
                                     "!"};
    const std::vector<std::string> element = GstElement(look);
    args.insert(args.end(), element.begin(), element.end());
    args.insert(args.end(), {"!", "videoconvert", "!", "video/x-raw,format=RGBA", "!", "pngenc",
                             "!", "filesink", "location=" + out});
    const RunResult result = RunProgram("timeout", args, "", Environment());
    if (result.exited && result.exit_code != 0 &&
        result.err.find("no element \"frei0r-filter-qv-tavix\"") != std::string::npos) {
      GTEST_SKIP() << "GStreamer has no frei0r plug-in (Debian: gstreamer1.0-plugins-bad)";
    }
    ASSERT_TRUE(result.exited && result.exit_code == 0) << "gst-launch-1.0: " << result.err;
    EXPECT_EQ(Compare(ref, out), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Looks, GstreamerTest,
                         ::testing::Values(LookNamed("Defaults"), LookNamed("Solid"),
                                           LookNamed("PentoneHsvCcw"), LookNamed("FlipPentoneHcl"),
                                           LookNamed("BlendHalfFlipTritone")),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace frei0r_test
