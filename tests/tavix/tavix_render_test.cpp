// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// End-to-end tests of tavix render on one file: formats and depths, alpha, channels by name, what
// the file says, write settings, 16-bit files, the effect options, and the render paths and
// threads.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// ---- Formats and depths -------------------------------------------------------------------

struct FormatCase {
  const char* name;
  const char* input;   // file name; the extension picks the format
  int channels;        // 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA
  TypeDesc stored;     // how the input stores samples
  const char* output;  // output file name
  TypeDesc written;    // how the output must store them
  std::vector<std::string> options = {};
};

void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << c.name;
}

const FormatCase kFormats[] = {
    {"Png8Rgba", "in.png", 4, TypeDesc::UINT8, "out.png", TypeDesc::UINT8},
    {"Png8Rgb", "in.png", 3, TypeDesc::UINT8, "out.png", TypeDesc::UINT8},
    {"Png8Grey", "in.png", 1, TypeDesc::UINT8, "out.png", TypeDesc::UINT8},
    {"Png16Rgba", "in.png", 4, TypeDesc::UINT16, "out.png", TypeDesc::UINT16},
    {"Png16Rgb", "in.png", 3, TypeDesc::UINT16, "out.png", TypeDesc::UINT16},
    {"Png16GreyAlpha", "in.png", 2, TypeDesc::UINT16, "out.png", TypeDesc::UINT16},
    {"Tiff8Rgba", "in.tif", 4, TypeDesc::UINT8, "out.tif", TypeDesc::UINT8},
    {"Tiff16Rgb", "in.tif", 3, TypeDesc::UINT16, "out.tif", TypeDesc::UINT16},
    {"Tiff16Rgba", "in.tif", 4, TypeDesc::UINT16, "out.tif", TypeDesc::UINT16},
    {"TiffFloatRgba", "in.tif", 4, TypeDesc::FLOAT, "out.tif", TypeDesc::FLOAT},
    {"ExrHalfRgba", "in.exr", 4, TypeDesc::HALF, "out.exr", TypeDesc::HALF},
    {"ExrHalfGrey", "in.exr", 1, TypeDesc::HALF, "out.exr", TypeDesc::HALF},
    {"ExrFloatRgb", "in.exr", 3, TypeDesc::FLOAT, "out.exr", TypeDesc::FLOAT},
    {"ExrFloatRgba", "in.exr", 4, TypeDesc::FLOAT, "out.exr", TypeDesc::FLOAT},
    {"JpegToPng", "in.jpg", 3, TypeDesc::UINT8, "out.png", TypeDesc::UINT8},
    {"Png8ToTiff", "in.png", 4, TypeDesc::UINT8, "out.tif", TypeDesc::UINT8},
    {"Png8AsDepth16", "in.png", 4, TypeDesc::UINT8, "out.png", TypeDesc::UINT16, {"--depth", "16"}},
    {"Png16AsDepth8", "in.png", 4, TypeDesc::UINT16, "out.png", TypeDesc::UINT8, {"--depth", "8"}},
    {"Png8AsFloatExr",
     "in.png",
     4,
     TypeDesc::UINT8,
     "out.exr",
     TypeDesc::FLOAT,
     {"--depth", "float"}},
    {"ExrFloatAsDepth8",
     "in.exr",
     4,
     TypeDesc::FLOAT,
     "out.png",
     TypeDesc::UINT8,
     {"--depth", "8"}},
    {"Tiff16AsFloat",
     "in.tif",
     3,
     TypeDesc::UINT16,
     "out.tif",
     TypeDesc::FLOAT,
     {"--depth", "float"}},
};

class Formats : public testing::TestWithParam<FormatCase> {};

TEST_P(Formats, EveryPixelMatchesTheEngine) {
  const FormatCase& c = GetParam();
  ScratchFolder dir;
  WriteFile(dir / c.input, PatternFile(19, 7, c.channels, c.stored, 11));
  RunOk(Join({"render", dir / c.input, dir / c.output}, c.options));

  // The samples as tavix receives them: converted by OpenImageIO to the render depth, which is
  // the written depth (half renders in float).
  const FileImage input = ReadFile(dir / c.input, RenderType(c.written));
  // PNG holds straight colour, OpenEXR associated, TIFF either: the input's.
  const std::string format = std::filesystem::path(c.output).extension().string();
  const bool associated = format == ".exr" || (format != ".png" && input.associated);
  const FileImage expected = ExpectedOutput(input, DefaultValues(), c.written, true, associated);
  EXPECT_EQ(Difference(expected, ReadFile(dir / c.output)), "");
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{c.input, c.output}));
}

INSTANTIATE_TEST_SUITE_P(TavixCli, Formats, testing::ValuesIn(kFormats),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- Alpha, straight or associated ------------------------------------------------------

// Blended fully back to the input, every sample comes out exactly as stored, with alpha stored
// the same way: premultiplying a straight file, or reading an associated one as straight and
// writing it straight, would change the values or the look (a 16-bit TIFF at alpha 1/2 looked
// half as bright).
TEST(TavixCli, BlendFullyBackKeepsEverySampleAndItsAlpha) {
  const struct {
    const char* name;
    FileImage image;
  } kCases[] = {
      {"straight.png", {2, 1, 4, TypeDesc::UINT8, {200, 100, 50, 128, 30, 240, 90, 1}}},
      {"straight.tif", {2, 1, 4, TypeDesc::UINT8, {200, 100, 50, 128, 30, 240, 90, 1}}},
      {"associated.tif", {2, 1, 4, TypeDesc::UINT8, {100, 50, 25, 128, 1, 0, 1, 1}, true}},
      {"associated16.tif",
       {3, 1, 4, TypeDesc::UINT16, {19660, 19660, 19660, 32768, 2, 4, 6, 8, 0, 0, 0, 0}, true}},
      {"associated.exr",
       {2, 1, 4, TypeDesc::HALF, {0.25, 0.125, 0.0625, 0.5, 0.75, 1.5, 0.09375, 0.75}, true}},
  };
  for (const auto& c : kCases) {
    ScratchFolder dir;
    const std::string extension = std::filesystem::path(c.name).extension().string();
    WriteFile(dir / c.name, c.image);
    RunOk({"render", dir / c.name, dir / ("out" + extension), "--blend", "100"});
    const FileImage out = ReadFile(dir / ("out" + extension));
    EXPECT_EQ(Difference(c.image, out), "") << c.name;
    EXPECT_EQ(out.associated, c.image.associated) << c.name;
  }
}

// ---- Channels by name ----------------------------------------------------------------------

// Colour is taken from the channels named R, G and B, alpha from the one the file calls alpha:
// a fourth channel of another name (depth, or a TIFF sample of no stated meaning) is no alpha,
// and goes to the output untouched where the format holds it, or is left out with a warning.
struct ChannelsCase {
  const char* name;
  const char* input;
  std::vector<std::string> names;  // of the input's four channels
  TypeDesc stored;
  const char* output;
  std::vector<std::string> written;  // the output's channel names
  const char* warning;               // the one line on stderr, after "tavix: warning: "; or ""
};

void PrintTo(const ChannelsCase& c, std::ostream* os) {
  *os << c.name;
}

const ChannelsCase kChannels[] = {
    {"ExrDepthKept",
     "in.exr",
     {"R", "G", "B", "Z"},
     TypeDesc::HALF,
     "out.exr",
     {"R", "G", "B", "Z"},
     ""},
    // TIFF names no channel: OpenImageIO calls a fourth sample of no stated meaning "channel3".
    {"TiffUnstatedSampleKept",
     "in.tif",
     {"R", "G", "B", "channel3"},
     TypeDesc::UINT16,
     "out.tif",
     {"R", "G", "B", "channel3"},
     ""},
    {"TiffUnstatedSampleLeftOutOfPng",
     "in.tif",
     {"R", "G", "B", "channel3"},
     TypeDesc::UINT8,
     "out.png",
     {"R", "G", "B"},
     "cannot hold the channels channel3; they are left out"},
};

class Channels : public testing::TestWithParam<ChannelsCase> {};

TEST_P(Channels, ColourByNameOtherChannelsKept) {
  const ChannelsCase& c = GetParam();
  ScratchFolder dir;
  WriteFile(dir / c.input, PatternFile(13, 5, 4, c.stored, 4), c.names);
  const RunResult result = RunTavix({"render", dir / c.input, dir / c.output});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err,
            *c.warning ? "tavix: warning: '" + (dir / c.output) + "' " + c.warning + "\n" : "");

  // The colour, opaque, toned; the fourth channel as it was.
  const FileImage input = ReadFile(dir / c.input, RenderType(c.stored));
  FileImage colour{input.width, input.height, 3, input.type, {}};
  for (std::size_t i = 0; i < input.samples.size(); ++i) {
    if (i % 4 != 3) colour.samples.push_back(input.samples[i]);
  }
  const FileImage out = ReadFile(dir / c.output);
  FileImage out_colour{out.width, out.height, 3, out.type, {}};
  for (std::size_t i = 0; i < out.samples.size(); ++i) {
    if (static_cast<int>(i % out.channels) < 3) out_colour.samples.push_back(out.samples[i]);
  }
  EXPECT_EQ(Difference(ExpectedOutput(colour, DefaultValues(), out.type), out_colour), "");
  auto reader = OIIO::ImageInput::open(dir / c.output);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->spec().channelnames, c.written);
  EXPECT_EQ(reader->spec().alpha_channel, -1);
  if (c.written.size() == 4) {
    const FileImage stored = ReadFile(dir / c.input);
    for (std::size_t i = 3; i < stored.samples.size(); i += 4) {
      ASSERT_EQ(out.samples[i], stored.samples[i]) << "sample " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(TavixCli, Channels, testing::ValuesIn(kChannels),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- What the file says ------------------------------------------------------------------

// What `oiiotool --info -v` says of `path` under `key` ("Orientation: 6 (rotated 90 deg CW)").
std::string InfoLine(const std::string& path, const std::string& key) {
  const RunResult info = test_support::RunProgram("oiiotool", {"--info", "-v", path});
  std::istringstream lines(info.out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos && line.compare(start, key.size() + 1, key + ":") == 0) {
      return line.substr(start);
    }
  }
  return "";
}

// The output says what the input says of its windows, pixel aspect, timecode and frame rate,
// orientation, resolution, ICC profile and gamma, as oiiotool reads them from both.
struct MetadataCase {
  const char* name;
  const char* input;
  const char* output;
  void (*describe)(OIIO::ImageSpec& spec);
  std::vector<std::string> keys;  // as oiiotool --info -v names them
};

void PrintTo(const MetadataCase& c, std::ostream* os) {
  *os << c.name;
}

const MetadataCase kMetadata[] = {
    {"ExrWindowsAspectTimecode",
     "in.exr",
     "out.exr",
     [](OIIO::ImageSpec& spec) {
       spec.x = 2, spec.y = 3, spec.full_width = 10, spec.full_height = 8;
       spec.attribute("PixelAspectRatio", 2.0f);
       const unsigned timecode[2] = {0x01020304, 0};
       spec.attribute("smpte:TimeCode", OIIO::TypeTimeCode, timecode);
       const int rate[2] = {24, 1};
       spec.attribute("FramesPerSecond", OIIO::TypeRational, rate);
     },
     {"channel list", "pixel data origin", "full/display size", "full/display origin",
      "PixelAspectRatio", "smpte:TimeCode", "FramesPerSecond"}},
    {"TiffOrientationResolutionIcc",
     "in.tif",
     "out.tif",
     [](OIIO::ImageSpec& spec) {
       spec.attribute("Orientation", 6);
       spec.attribute("XResolution", 300.0f);
       spec.attribute("YResolution", 300.0f);
       spec.attribute("ResolutionUnit", "in");
       const std::vector<unsigned char> profile(200, 7);
       spec.attribute("ICCProfile", OIIO::TypeDesc(TypeDesc::UINT8, 200), profile.data());
     },
     {"Orientation", "XResolution", "YResolution", "ResolutionUnit", "ICCProfile"}},
    {"PngGamma",
     "in.png",
     "out.png",
     [](OIIO::ImageSpec& spec) {
       spec.attribute("oiio:ColorSpace", "Gamma2.2");
       spec.attribute("oiio:Gamma", 2.2f);
     },
     {"oiio:ColorSpace", "oiio:Gamma"}},
    {"JpegOrientation",
     "in.jpg",
     "out.jpg",
     [](OIIO::ImageSpec& spec) { spec.attribute("Orientation", 8); },
     {"Orientation"}},
};

class Metadata : public testing::TestWithParam<MetadataCase> {};

TEST_P(Metadata, KeptFromInputToOutput) {
  const MetadataCase& c = GetParam();
  ScratchFolder dir;
  OIIO::ImageSpec spec(5, 4, 3, TypeDesc::UINT8);
  c.describe(spec);
  auto writer = OIIO::ImageOutput::create(dir / c.input);
  const std::vector<unsigned char> pixels(5 * 4 * 3, 100);
  ASSERT_TRUE(writer && writer->open(dir / c.input, spec) &&
              writer->write_image(TypeDesc::UINT8, pixels.data()) && writer->close());
  RunOk({"render", dir / c.input, dir / c.output});
  for (const std::string& key : c.keys) {
    const std::string said = InfoLine(dir / c.input, key);
    EXPECT_NE(said, "") << key;
    EXPECT_EQ(InfoLine(dir / c.output, key), said) << key;
  }
}

INSTANTIATE_TEST_SUITE_P(TavixCli, Metadata, testing::ValuesIn(kMetadata),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- Write settings -----------------------------------------------------------------------

// --compression small writes the same samples as the default fast settings, in fewer bytes for
// an image that compresses at all.
TEST(TavixCli, CompressionSmallWritesTheSamePixelsInFewerBytes) {
  for (const auto& [extension, type] :
       {std::pair{".png", TypeDesc::UINT8}, std::pair{".exr", TypeDesc::FLOAT},
        std::pair{".tif", TypeDesc::UINT16}}) {
    ScratchFolder dir;
    FileImage gradient{96, 64, 4, type, {}};
    const double full = type == TypeDesc::UINT8 ? 255 : type == TypeDesc::UINT16 ? 65535 : 1;
    for (int y = 0; y < gradient.height; ++y) {
      for (int x = 0; x < gradient.width; ++x) {
        for (int c = 0; c < 4; ++c) {
          gradient.samples.push_back(c == 3 ? full
                                            : std::round(full * (x + y * c) / 256.0 * 64) / 64);
        }
      }
    }
    const std::string in = dir / (std::string("in") + extension);
    const std::string fast = dir / (std::string("fast") + extension);
    const std::string small = dir / (std::string("small") + extension);
    WriteFile(in, gradient);
    RunOk({"render", in, fast, "--tones", "pentone"});
    RunOk({"render", in, small, "--tones", "pentone", "--compression", "small"});
    EXPECT_EQ(Difference(ReadFile(fast), ReadFile(small)), "") << extension;
    EXPECT_LT(std::filesystem::file_size(small), std::filesystem::file_size(fast)) << extension;
  }
}

// ---- 16-bit files keep their 65,536 levels -----------------------------------------------------

// 16-bit files are toned at their own full scale: blended fully back to the input, every one of
// the 65,536 sample values comes back exactly, in colour and in alpha. (Through a 32768 scale
// about a third of them came back one off.)
TEST(TavixCli, SixteenBitFilesKeepEverySampleValue) {
  for (const int channels : {3, 4}) {
    FileImage input{256, 256, channels, TypeDesc::UINT16, {}};
    for (std::uint32_t i = 0; i < 65536; ++i) {
      input.samples.push_back(i);
      input.samples.push_back(65535 - i);
      input.samples.push_back(i * 7919 % 65536);
      // Alpha above 0 everywhere: a transparent pixel turns black, whatever the blend.
      if (channels == 4) input.samples.push_back(std::max<std::uint32_t>(1, i * 40503 % 65536));
    }
    ScratchFolder dir;
    WriteFile(dir / "in.png", input);
    RunOk({"render", dir / "in.png", dir / "out.png", "--blend", "100"});
    EXPECT_EQ(Difference(input, ReadFile(dir / "out.png")), "") << channels << " channels";
  }
}

// ---- Effect options -----------------------------------------------------------------------

struct OptionsCase {
  const char* name;
  std::vector<std::string> options;
  tavix::ToneValues values;
};

tavix::ToneValues With(void (*change)(tavix::ToneValues&)) {
  tavix::ToneValues values = DefaultValues();
  change(values);
  return values;
}

void Flip(tavix::ToneValues& v) {
  std::swap(v.highlights, v.shadows);
  std::swap(v.brights, v.darktones);
}

void PrintTo(const OptionsCase& c, std::ostream* os) {
  *os << c.name;
}

const OptionsCase kOptions[] = {
    {"SolidMidtones", {"--tones", "solid", "--midtones", "#336699"}, With([](auto& v) {
       v.tones = ToneMode::Solid, v.midtones = PackColor(0x33, 0x66, 0x99);
     })},
    {"TritoneLab", {"--tones", "tritone", "--interpolation", "lab"}, With([](auto& v) {
       v.tones = ToneMode::Tritone, v.interpolation = InterpolationMode::Lab;
     })},
    {"PentoneHsvCcw",
     {"--tones=pentone", "--interpolation=HSV-CCW", "--brights", "10,200,30"},
     With([](auto& v) {
       v.tones = ToneMode::Pentone, v.interpolation = InterpolationMode::HsvCcw;
       v.brights = PackColor(10, 200, 30);
     })},
    {"LinearRgbBlend", {"--interpolation", "linear-rgb", "--blend", "37.5"}, With([](auto& v) {
       v.interpolation = InterpolationMode::LinearRgb, v.blend_percent = 37.5;
     })},
    {"HsvCwFull",
     {"--tones", "pentone", "--interpolation", "hsv-cw", "--blend", "100"},
     With([](auto& v) {
       v.tones = ToneMode::Pentone, v.interpolation = InterpolationMode::HsvCw;
       v.blend_percent = 100;
     })},
    {"Flip", {"--flip"}, With(Flip)},
    // Keywords ignore case, those of the effect and the tool's own alike.
    {"KeywordsInAnyCase",
     {"--tones", "PENTONE", "--interpolation", "Lab", "--compression", "Small"},
     With([](auto& v) { v.tones = ToneMode::Pentone, v.interpolation = InterpolationMode::Lab; })},
    // The Flip button is pressed after the colours are set.
    {"ColoursThenFlip",
     {"--tones", "pentone", "--highlights", "#ff0000", "--darktones", "0,0,255", "--flip",
      "--interpolation", "hcl"},
     With([](auto& v) {
       v.tones = ToneMode::Pentone, v.interpolation = InterpolationMode::Hcl;
       v.highlights = PackColor(255, 0, 0), v.darktones = PackColor(0, 0, 255);
       Flip(v);
     })},
};

class Options : public testing::TestWithParam<OptionsCase> {};

TEST_P(Options, SetTheEffectsParameters) {
  const OptionsCase& c = GetParam();
  for (const TypeDesc type : {TypeDesc::UINT8, TypeDesc::UINT16, TypeDesc::FLOAT}) {
    ScratchFolder dir;
    const std::string extension = type == TypeDesc::FLOAT ? ".exr" : ".png";
    FileImage input = PatternFile(23, 5, 4, type, 5);
    input.associated = extension == ".exr";
    WriteFile(dir / ("in" + extension), input);
    RunOk(Join({"render", dir / ("in" + extension), dir / ("out" + extension)}, c.options));
    EXPECT_EQ(
        Difference(ExpectedOutput(input, c.values, type), ReadFile(dir / ("out" + extension))), "")
        << type;
  }
}

INSTANTIATE_TEST_SUITE_P(TavixCli, Options, testing::ValuesIn(kOptions),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- Threads do not change a file ------------------------------------------------------------

// Identical pixels however many bands the frame is toned in; OpenEXR files also carry the time
// they were written, so not their bytes. Two megapixels: the engine splits a frame into bands
// from one megapixel on, one to each half megapixel, so --threads 1 tones it in one band and the
// others in four.
TEST(TavixCli, ThreadCountsWriteIdenticalPixels) {
  for (const auto& [name, type] : std::map<std::string, TypeDesc>{{"in.png", TypeDesc::UINT8},
                                                                  {"in16.png", TypeDesc::UINT16},
                                                                  {"in.exr", TypeDesc::FLOAT}}) {
    ScratchFolder dir;
    WriteFile(dir / name, PatternFile(1600, 1300, 4, type, 3));
    const std::string extension = std::filesystem::path(name).extension().string();
    const std::vector<std::vector<std::string>> variants = {
        {"--threads", "1"}, {}, {"--threads", "5"}, {"--threads", "256"}};
    FileImage first;
    for (std::size_t i = 0; i < variants.size(); ++i) {
      const std::string out = dir / ("out" + std::to_string(i) + extension);
      RunOk(Join({"render", dir / name, out, "--tones", "tritone", "--interpolation", "hcl"},
                 variants[i]));
      if (i == 0) {
        first = ReadFile(out);
      } else {
        EXPECT_EQ(Difference(first, ReadFile(out)), "") << name << " with variant " << i;
      }
    }
  }
}

}  // namespace
}  // namespace tavix_test
