// End-to-end tests of the tavix command: the built binary is run as a child process on small
// files made here, and every pixel it writes is checked against the engine's pixel functions.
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

#include "file_images.h"
#include "tavix_process.h"

namespace tavix_test {
namespace {

using OIIO::TypeDesc;
using tavix::InterpolationMode;
using tavix::PackColor;
using tavix::ToneMode;

// Runs a sequence render and expects success with nothing on stdout and, on stderr, one progress
// line per frame in order: "frame N: INPUT -> OUTPUT".
void RunSequenceOk(const std::vector<std::string>& args, const std::vector<std::string>& lines) {
  const RunResult result = RunTavix(Join(args, {"--plugin", PluginPath()}));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "");
  std::string expected;
  for (const std::string& line : lines) expected += line + "\n";
  EXPECT_EQ(result.err, expected);
}

// The depth OpenImageIO hands tavix the samples at: the file's, or the --depth one.
TypeDesc RenderType(TypeDesc stored) {
  return stored == TypeDesc::HALF ? TypeDesc(TypeDesc::FLOAT) : stored;
}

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
      // Even 16-bit samples: the host's scale keeps those (TavixCli.SixteenBitSamples).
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
  const RunResult result =
      RunTavix({"render", dir / c.input, dir / c.output, "--plugin", PluginPath()});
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

// ---- 16-bit files and the host's 16-bit scale ----------------------------------------------

// A 16-bit file sample v becomes the host value nearest v * 32768 / 65535, and a host value w
// the file sample nearest w * 65535 / 32768 (32767.5 rounding up). Blended fully back to the
// input, each sample comes out as that round trip: even samples near the ends, odd ones moved.
TEST(TavixCli, SixteenBitSamples) {
  struct RoundTrip {
    double read, written;
  };
  const RoundTrip kSamples[] = {
      {0, 0},         {1, 2},         {2, 2},         {3, 4},         {255, 256},
      {257, 258},     {1000, 1000},   {12345, 12346}, {16383, 16384}, {32767, 32768},
      {32768, 32768}, {32769, 32769}, {40000, 39999}, {45678, 45677}, {49151, 49151},
      {60000, 59999}, {65533, 65533}, {65534, 65533}, {65535, 65535},
  };
  FileImage input{static_cast<int>(std::size(kSamples)), 1, 3, TypeDesc::UINT16, {}};
  FileImage expected = input;
  for (const RoundTrip& sample : kSamples) {
    for (int c = 0; c < 3; ++c) {
      input.samples.push_back(sample.read);
      expected.samples.push_back(sample.written);
    }
  }
  ScratchFolder dir;
  WriteFile(dir / "in.png", input);
  RunOk({"render", dir / "in.png", dir / "out.png", "--blend", "100"});
  EXPECT_EQ(Difference(expected, ReadFile(dir / "out.png")), "");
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
     {"--tones", "PENTONE", "--interpolation", "Lab", "--render", "Legacy", "--compression",
      "Small"},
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

// ---- Render protocol and threads do not change a file --------------------------------------

// Identical pixels; OpenEXR files also carry the time they were written, so not their bytes.
TEST(TavixCli, LegacySmartAndThreadCountsWriteIdenticalPixels) {
  for (const auto& [name, type] : std::map<std::string, TypeDesc>{{"in.png", TypeDesc::UINT8},
                                                                  {"in16.png", TypeDesc::UINT16},
                                                                  {"in.exr", TypeDesc::FLOAT}}) {
    ScratchFolder dir;
    WriteFile(dir / name, PatternFile(64, 33, 4, type, 3));
    const std::string extension = std::filesystem::path(name).extension().string();
    const std::vector<std::vector<std::string>> variants = {
        {"--render", "smart"},
        {"--render", "legacy"},
        {"--threads", "1"},
        {"--render", "legacy", "--threads", "5"}};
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

// ---- Sequences ----------------------------------------------------------------------------

TEST(TavixCli, SequenceRendersEachFrameInOrder) {
  ScratchFolder dir;
  std::vector<FileImage> frames;
  for (int frame = 7; frame <= 9; ++frame) {
    frames.push_back(PatternFile(9, 4, 4, TypeDesc::UINT16, frame));
    WriteFile(dir / ("shot.000" + std::to_string(frame) + ".png"), frames.back());
  }
  const RunResult result = RunTavix({"render", dir / "shot.####.png", dir / "toned_%04d.png",
                                     "--frames", "7-9", "--plugin", PluginPath()});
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
  const RunResult result = RunTavix(
      {"render", dir / "f#.png", dir / "g#.png", "--frames", "1-3", "--plugin", PluginPath()});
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
  const RunResult result = RunTavix(
      {"render", dir / "b_#.png", dir / "b_1#.png", "--frames", "1-12", "--plugin", PluginPath()});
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
  const RunResult one =
      RunTavixAsNobody({"render", dir / "s1.png", dir / "wo/t1.png", "--plugin", PluginPath()});
  EXPECT_EQ(one.exit_code, 0) << one.err;
  EXPECT_EQ(one.err, warning);
  const RunResult sequence = RunTavixAsNobody(
      {"render", dir / "s#.png", dir / "wo/t#.png", "--frames", "1-2", "--plugin", PluginPath()});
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

// A plug-in given by its name alone is the file of that name in the current folder, not a
// library for the system's search.
TEST(TavixCli, PluginGivenByItsNameAloneIsTheFileHere) {
  ScratchFolder dir;
  WriteFile(dir / "in.png", PatternFile(3, 3, 3, TypeDesc::UINT8, 1));
  const std::filesystem::path plugin(PluginPath());
  const RunResult result =
      RunTavix({"render", dir / "in.png", dir / "out.png", "--plugin", plugin.filename()}, "",
               plugin.parent_path());
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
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
    result = RunTavix({"render", dir / "in.png", output, "--plugin", PluginPath()});
  }

  EXPECT_EQ(result.exit_code, 1);  // a failure, not a usage error
  EXPECT_EQ(result.err, "tavix: cannot write '" + output + "': file too large\n");
  std::map<std::string, std::string> after;
  for (const std::string& name : dir.Entries()) after[name] = ReadBytes(dir / name);
  EXPECT_TRUE(after == before) << "files were added, removed or changed";
}

INSTANTIATE_TEST_SUITE_P(TavixCli, FullDisk, testing::ValuesIn(kFullDisk),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- Bad input ----------------------------------------------------------------------------

// Exit statuses: a wrong command line, and a failure to read, write, load or render.
constexpr int kUsage = 2, kFailure = 1;

struct BadCase {
  const char* name;
  std::vector<std::string> args;  // "@" at the start of an argument stands for the folder
  const char* message;            // must appear in the one line on stderr
  int status;                     // the exit status
};

void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.name;
}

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
    {"BadRenderPath",
     {"render", "@in.png", "@out.png", "--render", "fast"},
     "--render wants smart or legacy",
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
    {"MissingPlugin",
     {"render", "@in.png", "@out.png", "--plugin", "@no-plugin.so"},
     "does not exist",
     kFailure},
    {"PluginNotALibrary",
     {"render", "@in.png", "@out.png", "--plugin", "@notes.txt"},
     "cannot load the plug-in",
     kFailure},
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
    {"ReadOnlyOutput",
     {"render", "@in.png", "@read-only.png"},
     "cannot write '@read-only.png': the file there is read-only",
     kFailure},
    {"PluginIsAPipe",
     {"render", "@in.png", "@out.png", "--plugin", "@sub/pipe"},
     "pipe' is not a file",
     kFailure},
};

class BadInput : public testing::TestWithParam<BadCase> {};

TEST_P(BadInput, OneLineItsExitStatusAndNothingLost) {
  ScratchFolder dir;
  WriteFile(dir / "in.png", PatternFile(5, 5, 4, TypeDesc::UINT8, 1));
  WriteFile(dir / "seq.0001.png", PatternFile(5, 5, 4, TypeDesc::UINT8, 2));
  WriteFile(dir / "seq.0003.png", PatternFile(5, 5, 4, TypeDesc::UINT8, 3));
  WriteBytes(dir / "corrupt.png", std::string("\x89PNG\r\n\x1a\n", 8) + "truncated");
  WriteBytes(dir / "notes.txt", "plain text\n");
  std::filesystem::create_directory(dir.path() / "sub");
  std::filesystem::create_directory(dir.path() / "folder.cube");
  ASSERT_EQ(link((dir / "in.png").c_str(), (dir / "link.png").c_str()), 0);
  WriteFile(dir / "luma.exr", PatternFile(3, 3, 3, TypeDesc::HALF, 4), {"Y", "RY", "BY"});
  WriteBytes(dir / "read-only.png", "earlier");
  std::filesystem::permissions(dir / "read-only.png", std::filesystem::perms(0444));
  ASSERT_EQ(mkfifo((dir / "sub/pipe").c_str(), 0600), 0);  // in a folder: no one reads it here
  std::map<std::string, std::string> before;
  for (const std::string& name : dir.Entries()) before[name] = ReadBytes(dir / name);

  std::vector<std::string> args;
  for (const std::string& arg : GetParam().args) {
    args.push_back(arg.rfind('@', 0) == 0 ? dir / arg.substr(1) : arg);
  }
  const bool names_plugin = std::find(args.begin(), args.end(), "--plugin") != args.end();
  if (!names_plugin && args[0] != "paint") {
    args.insert(args.begin() + 1, {"--plugin", PluginPath()});
  }
  const RunResult result = RunTavix(args);

  EXPECT_EQ(result.exit_code, GetParam().status) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err.rfind("tavix: ", 0), 0u) << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  std::string message = GetParam().message;
  if (const std::size_t at = message.find('@'); at != std::string::npos) {
    message.replace(at, 1, dir.path().string() + "/");
  }
  EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
  std::map<std::string, std::string> after;
  for (const std::string& name : dir.Entries()) after[name] = ReadBytes(dir / name);
  EXPECT_TRUE(after == before) << "files were added, removed or changed";
}

INSTANTIATE_TEST_SUITE_P(TavixCli, BadInput, testing::ValuesIn(kBadInput),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- Ramp, info and demo ------------------------------------------------------------------

// The ramp tavix renders from: grey rising from 0 at the left to full scale at the right.
FileImage GreyRamp(int width, int height, TypeDesc type) {
  FileImage ramp{width, height, 3, type, {}};
  ramp.samples.resize(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double grey = static_cast<double>(x) / (width - 1);
      for (int c = 0; c < 3; ++c) {
        ramp.at(x, y, c) = type == TypeDesc::UINT8 ? static_cast<int>(grey * 255 + 0.5)
                                                   : static_cast<double>(static_cast<float>(grey));
      }
    }
  }
  return ramp;
}

TEST(TavixCli, RampIsTheGreyRampToned) {
  for (const auto& [name, type] : std::map<std::string, TypeDesc>{{"ramp.png", TypeDesc::UINT8},
                                                                  {"ramp.exr", TypeDesc::FLOAT}}) {
    ScratchFolder dir;
    RunOk({"ramp", dir / name, "--size", "40x3", "--tones", "pentone", "--interpolation", "hcl",
           "--depth", type == TypeDesc::UINT8 ? "8" : "float"});
    tavix::ToneValues values = DefaultValues();
    values.tones = ToneMode::Pentone;
    values.interpolation = InterpolationMode::Hcl;
    EXPECT_EQ(Difference(ExpectedOutput(GreyRamp(40, 3, type), values, type), ReadFile(dir / name)),
              "")
        << name;
  }
}

// A ramp too large for the memory allowed is refused in one line, as an input too large is.
// (AddressSanitizer reserves more address space than any such limit allows.)
TEST(TavixCli, RampTooLargeForMemorySaysSo) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "an address-space limit and a sanitizer exclude each other";
#else
  ScratchFolder dir;
  const RunResult result = test_support::RunProgram(
      "prlimit", {"--as=1073741824", TAVIX_BIN, "ramp", dir / "h.exr", "--size", "16384x16384",
                  "--depth", "float", "--plugin", PluginPath()});
  EXPECT_EQ(result.exit_code, 1) << result.err;
  EXPECT_EQ(result.err, "tavix: cannot make '" + (dir / "h.exr") +
                            "': not enough memory for 16384 x 16384 pixels\n");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
#endif
}

TEST(TavixCli, RampStacksOneBandPerInterpolation) {
  ScratchFolder dir;
  RunOk(
      {"ramp", dir / "bands.png", "--size", "33x12", "--tones", "tritone", "--all-interpolations"});
  const FileImage written = ReadFile(dir / "bands.png");
  ASSERT_EQ(written.height, 12);
  for (int band = 0; band < 6; ++band) {
    tavix::ToneValues values = DefaultValues();
    values.tones = ToneMode::Tritone;
    values.interpolation = static_cast<InterpolationMode>(band + 1);
    const FileImage expected =
        ExpectedOutput(GreyRamp(33, 2, TypeDesc::UINT8), values, TypeDesc::UINT8);
    FileImage rows = expected;
    std::copy_n(written.samples.begin() + band * 2 * 33 * 3, rows.samples.size(),
                rows.samples.begin());
    EXPECT_EQ(Difference(expected, rows), "") << "band " << band;
  }
}

TEST(TavixCli, InfoReportsTheLoadedLibrary) {
  const RunResult result = RunTavix({"info", "--plugin", PluginPath()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  for (const char* line :
       {"QV Tavix\n", "match name:   QV_Tavix\n", "entry point:  EffectMain\n",
        "kind:         eFKT\n", "API version:  13.29\n",
        "version:      1.0.0 release build 1 (0x00080601)\n",
        "out_flags2:   0x08001408 PARAM_GROUP_START_COLLAPSED_FLAG SUPPORTS_SMART_RENDER "
        "FLOAT_COLOR_AWARE SUPPORTS_THREADED_RENDERING\n",
        "Tones", "popup, default Duotone; choices: solid duotone tritone pentone\n",
        "colour, default #e6d2b4\n", "button \"Flip\"\n", "Blend w. Original",
        "number, default 0; valid 0 to 100\n", "Maps luminance to colour"}) {
    EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
  }
}

TEST(TavixCli, InfoFindsThePluginWithoutBeingTold) {
  const RunResult result = RunTavix({"info"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find("QV_Tavix"), std::string::npos);
}

TEST(TavixCli, DemoWritesTheChartEachToningAndTheContactSheet) {
  ScratchFolder dir;
  const RunResult result = RunTavix({"demo", dir / "demo", "--plugin", PluginPath()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::vector<std::string> names = {
      "chart-duotone.png", "chart-pentone.png", "chart-solid.png", "chart-tritone.png",
      "chart.png",         "contact-sheet.png", "ramp-pentone.png"};
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "demo")) {
    found.push_back(entry.path().filename().string());
  }
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, names);
  // What was written is reported on stderr; the files are the output.
  EXPECT_EQ(result.out, "");
  for (const std::string& name : names) {
    EXPECT_NE(result.err.find("wrote " + (dir / ("demo/" + name)) + "\n"), std::string::npos)
        << name;
  }
  // The Duotone chart is the chart toned: same size, different pixels.
  const FileImage chart = ReadFile(dir / "demo/chart.png");
  const FileImage duotone = ReadFile(dir / "demo/chart-duotone.png");
  EXPECT_EQ(chart.width, duotone.width);
  EXPECT_NE(chart.samples, duotone.samples);
}

}  // namespace
}  // namespace tavix_test
