// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// qv:tavix through the real gegl command, with GEGL_PATH naming the build's module folder and the
// system's: 8-bit and 16-bit PNG files tone to what `tavix render` writes for the same file and
// settings (16-bit ones also to the engine's plain reference at 0..65535); float buffers (GEGL's
// own files, handed over in the operation's own float format) tone to what the engine's plain
// reference gives for the same numbers; transparent pixels come out transparent black at every
// depth; an unknown choice gets gegl's own error.
#include <OpenImageIO/imageio.h>
#include <gegl.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/controls.h"
#include "engine/tone.h"
#include "tests/support/child_process.h"

namespace gegl_test {
namespace {

namespace ctl = tavix::controls;
using test_support::RunProgram;
using test_support::RunResult;
using test_support::ScratchFolder;

// ---- Settings ---------------------------------------------------------------------------------

// The effect's settings, as gegl and tavix take them.
struct Look {
  const char* name;
  const char* tones;
  const char* colours[5];  // Highlights, Brights, Midtones, Darktones, Shadows as #rrggbb
  const char* interpolation;
  bool flip;
  const char* blend;  // percent
};

void PrintTo(const Look& look, std::ostream* os) {
  *os << look.name;
}

constexpr const char* kColourKeywords[5] = {"highlights", "brights", "midtones", "darktones",
                                            "shadows"};
constexpr const char* kDefaultColours[5] = {"#ffffff", "#e6d2b4", "#b48250", "#503c28", "#000000"};
constexpr const char* kOwnColours[5] = {"#f4e3a1", "#3fa7d6", "#ee6352", "#59cd90", "#1b1b3a"};

Look With(const char* name, const char* tones, const char* interpolation, bool flip,
          const char* blend, const char* const (&colours)[5]) {
  Look look{name, tones, {}, interpolation, flip, blend};
  std::copy(std::begin(colours), std::end(colours), look.colours);
  return look;
}

// Every Tones choice, every interpolation, Flip, and Blend 0, 25, 50 and 100.
const Look kLooks[] = {
    With("Defaults", "duotone", "rgb", false, "0", kDefaultColours),
    With("Solid", "solid", "hcl", false, "0", kOwnColours),
    With("Duotone", "duotone", "hcl", false, "0", kOwnColours),
    With("Tritone", "tritone", "lab", false, "0", kOwnColours),
    With("PentoneRgb", "pentone", "rgb", false, "0", kOwnColours),
    With("PentoneLinearRgb", "pentone", "linear-rgb", false, "0", kOwnColours),
    With("PentoneLab", "pentone", "lab", false, "0", kOwnColours),
    With("PentoneHcl", "pentone", "hcl", false, "0", kOwnColours),
    With("PentoneHsvCw", "pentone", "hsv-cw", false, "0", kOwnColours),
    With("PentoneHsvCcw", "pentone", "hsv-ccw", false, "0", kOwnColours),
    With("PentoneDefaultsHsvCw", "pentone", "hsv-cw", false, "0", kDefaultColours),
    With("FlipDuotone", "duotone", "rgb", true, "0", kOwnColours),
    With("FlipPentoneHcl", "pentone", "hcl", true, "0", kOwnColours),
    With("BlendQuarter", "pentone", "lab", false, "25", kOwnColours),
    With("BlendFull", "pentone", "lab", false, "100", kOwnColours),
    With("BlendHalfFlipTritone", "tritone", "hsv-ccw", true, "50", kOwnColours),
};

// The look as property assignments after the operation's name in gegl's chain.
std::vector<std::string> GeglProperties(const Look& look) {
  std::vector<std::string> args = {"qv:tavix", std::string("tones=") + look.tones,
                                   std::string("interpolation=") + look.interpolation,
                                   std::string("blend=") + look.blend,
                                   look.flip ? "flip=true" : "flip=false"};
  for (int i = 0; i < 5; ++i)
    args.push_back(std::string(kColourKeywords[i]) + "=" + look.colours[i]);
  return args;
}

std::vector<std::string> TavixOptions(const Look& look) {
  std::vector<std::string> options = {"--tones",          look.tones, "--interpolation",
                                      look.interpolation, "--blend",  look.blend};
  for (int i = 0; i < 5; ++i) {
    options.insert(options.end(), {std::string("--") + kColourKeywords[i], look.colours[i]});
  }
  if (look.flip) options.push_back("--flip");
  return options;
}

tavix::PackedColor ParseHex(const char* hex) {
  const unsigned long v = std::strtoul(hex + 1, nullptr, 16);
  return tavix::PackColor(static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                          static_cast<std::uint8_t>(v));
}

// The engine's values for the look, read from the table of controls.
tavix::ToneValues ValuesOf(const Look& look) {
  tavix::ToneValues values = ctl::DefaultValues();
  ctl::SetChoice(values, ctl::ControlOf("tones"),
                 ctl::FindChoice(ctl::ControlOf("tones"), look.tones));
  ctl::SetChoice(values, ctl::ControlOf("interpolation"),
                 ctl::FindChoice(ctl::ControlOf("interpolation"), look.interpolation));
  for (int i = 0; i < 5; ++i) {
    ctl::SetColour(values, ctl::ControlOf(kColourKeywords[i]), ParseHex(look.colours[i]));
  }
  ctl::SetPercent(values, ctl::ControlOf("blend"), std::strtod(look.blend, nullptr));
  return look.flip ? ctl::Flipped(values) : values;
}

// ---- Images -----------------------------------------------------------------------------------

// Straight RGBA samples of one type.
template <typename Sample>
struct Image {
  int width = 0, height = 0;
  std::vector<Sample> samples;
};

std::uint32_t Next(std::uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state;
}

// Rows that sweep the luminance range in grey and colour, and random colours, with alpha
// opaque, half, nearly transparent and transparent in turn; transparent pixels keep a colour.
template <typename Sample>
Image<Sample> TestFrame(int width, int height, double full_scale) {
  Image<Sample> image{width, height, std::vector<Sample>(std::size_t{4} * width * height)};
  const double alphas[] = {1.0, 1.0, 0.5, 1.0 / full_scale, 0.0, 1.0, 0.25};
  std::uint32_t state = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Sample* p = &image.samples[std::size_t{4} * (std::size_t{1} * y * width + x)];
      const double sweep = static_cast<double>(x) / (width - 1);
      const auto random = [&] { return (Next(state) >> 8) / double(1 << 24); };
      double rgb[3] = {sweep, sweep, sweep};
      if (y % 3 == 1) rgb[0] = random(), rgb[2] = random();
      if (y % 3 == 2) rgb[0] = random(), rgb[1] = random(), rgb[2] = random();
      for (int c = 0; c < 3; ++c) p[c] = static_cast<Sample>(std::lround(rgb[c] * full_scale));
      p[3] = static_cast<Sample>(std::lround(alphas[(x + y) % std::size(alphas)] * full_scale));
    }
  }
  return image;
}

template <typename Sample>
void WritePng(const std::string& path, const Image<Sample>& image) {
  const OIIO::TypeDesc type = sizeof(Sample) == 1 ? OIIO::TypeDesc::UINT8 : OIIO::TypeDesc::UINT16;
  auto out = OIIO::ImageOutput::create(path);
  ASSERT_TRUE(out) << OIIO::geterror();
  OIIO::ImageSpec description(image.width, image.height, 4, type);
  description.attribute("oiio:UnassociatedAlpha", 1);
  ASSERT_TRUE(out->open(path, description)) << out->geterror();
  ASSERT_TRUE(out->write_image(type, image.samples.data())) << out->geterror();
  ASSERT_TRUE(out->close()) << out->geterror();
}

// The file's RGBA as stored, alpha not premultiplied; empty if unreadable or not of that depth.
template <typename Sample>
Image<Sample> ReadPng(const std::string& path) {
  const OIIO::TypeDesc type = sizeof(Sample) == 1 ? OIIO::TypeDesc::UINT8 : OIIO::TypeDesc::UINT16;
  OIIO::ImageSpec config;
  config.attribute("oiio:UnassociatedAlpha", 1);
  auto in = OIIO::ImageInput::open(path, &config);
  if (!in) {
    (void)OIIO::geterror();
    return {};
  }
  const OIIO::ImageSpec& description = in->spec();
  if (description.nchannels != 4 || description.format != type) return {};
  Image<Sample> image{description.width, description.height, {}};
  image.samples.resize(std::size_t{4} * description.width * description.height);
  if (!in->read_image(0, 0, 0, 4, type, image.samples.data())) return {};
  return image;
}

// "" when both hold the same samples, bit for bit; otherwise the first difference.
template <typename Sample>
std::string Compare(const Image<Sample>& want, const Image<Sample>& got) {
  if (got.samples.empty()) return "no image of that depth";
  if (want.width != got.width || want.height != got.height) return "sizes differ";
  for (std::size_t i = 0; i < want.samples.size(); ++i) {
    if (std::memcmp(&want.samples[i], &got.samples[i], sizeof(Sample)) != 0) {
      const std::size_t pixel = i / 4;
      return "pixel (" + std::to_string(pixel % want.width) + ", " +
             std::to_string(pixel / want.width) + ") channel " + std::to_string(i % 4) + ": want " +
             std::to_string(+want.samples[i]) + ", got " + std::to_string(+got.samples[i]);
    }
  }
  return "";
}

// Every pixel whose input alpha is 0 is (0, 0, 0, 0) in `out`.
template <typename Sample>
void ExpectTransparentBlack(const Image<Sample>& in, const Image<Sample>& out) {
  ASSERT_EQ(in.samples.size(), out.samples.size());
  int seen = 0;
  for (std::size_t i = 0; i < in.samples.size(); i += 4) {
    if (!(in.samples[i + 3] > 0)) {
      ++seen;
      for (int c = 0; c < 4; ++c) ASSERT_EQ(out.samples[i + c], Sample{0}) << "pixel " << i / 4;
    }
  }
  EXPECT_GT(seen, 0);
}

// The engine's plain per-pixel reference for the look.
template <typename Sample>
Image<Sample> Reference(const Image<Sample>& in, const Look& look, tavix::SampleDepth depth) {
  const tavix::ToneTablePtr table = tavix::BuildToneTable(ValuesOf(look));
  Image<Sample> out = in;
  const tavix::RowToner toner(*table, {depth, tavix::ChannelOrder::Rgba}, tavix::Kernel::Reference);
  toner.ToneRow(in.samples.data(), out.samples.data(), in.samples.size() / 4);
  return out;
}

// ---- Programs ---------------------------------------------------------------------------------

// gegl finds the build's module beside its own: GEGL_PATH replaces its folders, so it names both.
// A module built with AddressSanitizer loads only into a process that has the sanitizer's runtime
// first: it is preloaded, and gegl's own leaks at exit are not this project's.
std::vector<std::string> GeglEnvironment() {
  std::vector<std::string> env = {"GEGL_PATH=" TAVIX_GEGL_MODULE_DIR ":" TAVIX_GEGL_SYSTEM_DIR,
                                  "GEGL_SWAP=RAM"};
#ifdef TAVIX_SANITIZER_RUNTIME
  env.push_back("LD_PRELOAD=" TAVIX_SANITIZER_RUNTIME);
  env.push_back("ASAN_OPTIONS=detect_leaks=0:halt_on_error=1:abort_on_error=1");
#endif
  return env;
}

RunResult RunGegl(const std::vector<std::string>& args) {
  return RunProgram("gegl", args, "", GeglEnvironment());
}

// gegl -- <source> qv:tavix <properties> <sink>: the whole chain on the command line.
void ToneWithGegl(const std::vector<std::string>& source, const Look& look,
                  const std::vector<std::string>& sink) {
  std::vector<std::string> args = {"--"};
  args.insert(args.end(), source.begin(), source.end());
  const std::vector<std::string> properties = GeglProperties(look);
  args.insert(args.end(), properties.begin(), properties.end());
  args.insert(args.end(), sink.begin(), sink.end());
  const RunResult result = RunGegl(args);
  ASSERT_TRUE(result.exited && result.exit_code == 0) << "gegl: " << result.err;
}

void RunTavix(const std::vector<std::string>& args) {
  const RunResult result = RunProgram(TAVIX_BIN, args);
  ASSERT_TRUE(result.exited && result.exit_code == 0) << "tavix: " << result.err;
}

// ---- GEGL's own buffer files, for the float path ----------------------------------------------

class GeglLibrary : public ::testing::Environment {
 public:
  // Buffer files need no operation: GEGL's core ones only.
  void SetUp() override {
    g_setenv("GEGL_PATH", TAVIX_GEGL_CORE_DIR, TRUE);
    g_setenv("GEGL_SWAP", "RAM", TRUE);
    gegl_init(nullptr, nullptr);
  }
  void TearDown() override { gegl_exit(); }
};
const ::testing::Environment* const kGegl = ::testing::AddGlobalTestEnvironment(new GeglLibrary);

const Babl* FloatFormat() {
  return babl_format("R'G'B'A float");
}

void WriteBufferFile(const std::string& path, const Image<float>& image) {
  const GeglRectangle rect = {0, 0, image.width, image.height};
  GeglBuffer* buffer = gegl_buffer_new(&rect, FloatFormat());
  gegl_buffer_set(buffer, &rect, 0, FloatFormat(), image.samples.data(), GEGL_AUTO_ROWSTRIDE);
  gegl_buffer_save(buffer, path.c_str(), &rect);
  g_object_unref(buffer);
}

// The file's samples, if it holds "R'G'B'A float" (so that nothing was converted on the way).
Image<float> ReadBufferFile(const std::string& path) {
  GeglBuffer* buffer = gegl_buffer_load(path.c_str());
  if (buffer == nullptr) return {};
  const GeglRectangle* extent = gegl_buffer_get_extent(buffer);
  Image<float> image{extent->width, extent->height, {}};
  if (gegl_buffer_get_format(buffer) == FloatFormat()) {
    image.samples.resize(std::size_t{4} * extent->width * extent->height);
    gegl_buffer_get(buffer, extent, 1.0, FloatFormat(), image.samples.data(), GEGL_AUTO_ROWSTRIDE,
                    GEGL_ABYSS_NONE);
  }
  g_object_unref(buffer);
  return image;
}

// Float numbers as a float image may hold them: the 0..1 range finely, below 0 and above 1,
// huge values, and colours whose luminance is not a number.
Image<float> FloatFrame(int width, int height) {
  Image<float> image = TestFrame<float>(width, height, 1.0);
  const float specials[] = {-0.25f, 1.5f, 4.0f,
                            -3.0f,  1e6f, std::numeric_limits<float>::quiet_NaN()};
  std::uint32_t state = 99;
  for (std::size_t i = 0; i < image.samples.size(); i += 4) {
    image.samples[i + 3] = static_cast<float>((i / 4) % 5) / 4.0f;  // 0, 0.25 .. 1
    if (Next(state) % 4 == 0) image.samples[i + Next(state) % 3] = specials[Next(state) % 6];
  }
  return image;
}

// ---- Tests ------------------------------------------------------------------------------------

class GeglLookTest : public ::testing::TestWithParam<Look> {
 protected:
  ScratchFolder dir_;
};

TEST_P(GeglLookTest, EightBitPngRendersAsTavix) {
  const Look& look = GetParam();
  const std::string in = dir_ / "in.png", out = dir_ / "out.png", ref = dir_ / "ref.png";
  const Image<std::uint8_t> image = TestFrame<std::uint8_t>(67, 9, 255);
  WritePng(in, image);
  std::vector<std::string> tavix = {"render", in, ref, "--depth", "8"};
  const std::vector<std::string> options = TavixOptions(look);
  tavix.insert(tavix.end(), options.begin(), options.end());
  RunTavix(tavix);
  ToneWithGegl({"png-load", "path=" + in}, look, {"png-save", "path=" + out, "bitdepth=8"});
  const Image<std::uint8_t> got = ReadPng<std::uint8_t>(out);
  EXPECT_EQ(Compare(ReadPng<std::uint8_t>(ref), got), "");
  ExpectTransparentBlack(image, got);
}

TEST_P(GeglLookTest, SixteenBitPngRendersAsTavixAtFullScale) {
  const Look& look = GetParam();
  const std::string in = dir_ / "in.png", out = dir_ / "out.png", ref = dir_ / "ref.png";
  const Image<std::uint16_t> image = TestFrame<std::uint16_t>(67, 9, 65535);
  WritePng(in, image);
  std::vector<std::string> tavix = {"render", in, ref, "--depth", "16"};
  const std::vector<std::string> options = TavixOptions(look);
  tavix.insert(tavix.end(), options.begin(), options.end());
  RunTavix(tavix);
  ToneWithGegl({"png-load", "path=" + in}, look, {"png-save", "path=" + out, "bitdepth=16"});
  const Image<std::uint16_t> got = ReadPng<std::uint16_t>(out);
  EXPECT_EQ(Compare(ReadPng<std::uint16_t>(ref), got), "");
  EXPECT_EQ(Compare(Reference(image, look, tavix::SampleDepth::U16Full), got), "");
  ExpectTransparentBlack(image, got);
}

TEST_P(GeglLookTest, FloatBufferTonesUnclamped) {
  const Look& look = GetParam();
  const std::string in = dir_ / "in.gegl", out = dir_ / "out.gegl";
  const Image<float> image = FloatFrame(37, 11);
  WriteBufferFile(in, image);
  ToneWithGegl({"gegl-buffer-load", "path=" + in}, look, {"gegl-buffer-save", "path=" + out});
  const Image<float> got = ReadBufferFile(out);
  EXPECT_EQ(Compare(Reference(image, look, tavix::SampleDepth::F32), got), "");
  ExpectTransparentBlack(image, got);
}

INSTANTIATE_TEST_SUITE_P(Looks, GeglLookTest, ::testing::ValuesIn(kLooks),
                         [](const auto& p) { return std::string(p.param.name); });

// A colour reaches the engine as the bytes it was typed as, although GEGL holds it as linear
// floats: Solid at Blend 0 paints every visible pixel in exactly that colour.
TEST(GeglColourTest, TypedColourComesBackAsItsBytes) {
  ScratchFolder dir;
  const std::string in = dir / "in.png", out = dir / "out.png";
  const Image<std::uint8_t> image = TestFrame<std::uint8_t>(32, 3, 255);
  WritePng(in, image);
  for (const char* midtones : {"#b48250", "#010203", "#fefdfc"}) {
    SCOPED_TRACE(midtones);
    Look look = With("Solid", "solid", "rgb", false, "0", kOwnColours);
    look.colours[2] = midtones;
    ToneWithGegl({"png-load", "path=" + in}, look, {"png-save", "path=" + out, "bitdepth=8"});
    const Image<std::uint8_t> got = ReadPng<std::uint8_t>(out);
    ASSERT_EQ(got.samples.size(), image.samples.size());
    const tavix::PackedColor want = ParseHex(midtones);
    for (std::size_t i = 0; i < got.samples.size(); i += 4) {
      if (image.samples[i + 3] == 0) continue;
      ASSERT_EQ(got.samples[i], tavix::RedOf(want)) << "pixel " << i / 4;
      ASSERT_EQ(got.samples[i + 1], tavix::GreenOf(want)) << "pixel " << i / 4;
      ASSERT_EQ(got.samples[i + 2], tavix::BlueOf(want)) << "pixel " << i / 4;
      ASSERT_EQ(got.samples[i + 3], image.samples[i + 3]) << "pixel " << i / 4;
    }
  }
}

// A choice outside a popup's list is refused by gegl itself, naming the value and the choices.
TEST(GeglChoiceTest, UnknownChoiceGetsGeglsErrorNamingTheChoices) {
  ScratchFolder dir;
  const std::string in = dir / "in.png", out = dir / "out.png";
  WritePng(in, TestFrame<std::uint8_t>(8, 2, 255));
  for (const char* keyword : {"tones", "interpolation"}) {
    SCOPED_TRACE(keyword);
    const RunResult result =
        RunGegl({"--", "png-load", "path=" + in, "qv:tavix", std::string(keyword) + "=heptone",
                 "png-save", "path=" + out, "bitdepth=8"});
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_NE(result.err.find("heptone"), std::string::npos) << result.err;
    std::string choices;
    for (const ctl::Choice& choice : ctl::ControlOf(keyword).choices) {
      if (!choices.empty()) choices += ' ';
      choices += choice.keyword;
    }
    EXPECT_NE(result.err.find(choices), std::string::npos) << result.err;
  }
}

// gegl --info describes the operation: its title and summary, and every control by its keyword
// with its explanation.
TEST(GeglInfoTest, InfoDescribesTheOperation) {
  const RunResult result = RunGegl({"--info", "qv:tavix"});
  ASSERT_TRUE(result.exited && result.exit_code == 0) << result.err;
  EXPECT_NE(result.out.find("qv:tavix"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(ctl::kEffectName), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(ctl::kEffectSummary), std::string::npos) << result.out;
  for (const ctl::Control& control : ctl::kControls) {
    std::string line = "\n";
    line += control.name.keyword;
    line += ' ';
    EXPECT_NE(result.out.find(line), std::string::npos) << control.name.keyword << result.out;
  }
}

}  // namespace
}  // namespace gegl_test
