// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Every face writes the same pixels. One frame of straight RGBA samples at each depth, toned with
// several looks by
// - the After Effects plug-in in the host simulation, by legacy and by smart render, at its 8-bit,
//   16-bit (full at 32768) and float depths;
// - the OpenFX plug-in in its host simulation, at 8 bits, 16 bits (full at 65535) and float;
// - the frei0r module, at 8 bits;
// - tavix, on 8-bit and 16-bit PNG files and float TIFF files;
// and compared value by value wherever two faces share a depth, and with the engine's plain
// per-pixel reference at every depth, which is the only peer of the After Effects 16 bits.
#include <dlfcn.h>
#include <frei0r.h>

#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ae/host_sim/host_sim.h"
#include "engine/controls.h"
#include "engine/tone.h"
#include "openfx/host_sim/ofx_host.h"
#include "tests/tavix/tavix_process.h"

namespace tavix_test {
namespace {

namespace ctl = tavix::controls;
namespace th = tavix::ae::host_sim;

// The depths the faces hold samples at are the engine's.
using tavix::SampleDepth;

// The switch has no default label and the F32 case leaves it for the return below, so a compiler
// that checks enum switches can point out a depth left unhandled, while every path still returns a
// value.
const char* NameOf(SampleDepth depth) {
  switch (depth) {
    case SampleDepth::U8:
      return "8-bit";
    case SampleDepth::U16Host:
      return "16-bit, full at 32768";
    case SampleDepth::U16Full:
      return "16-bit, full at 65535";
    case SampleDepth::F32:
      break;
  }
  return "float";
}

// The stored value that stands for 1.0. MakeFrame bounds its samples by it, and Tavix divides by
// it before writing integer files and multiplies by it after reading them.
double FullOf(SampleDepth depth) {
  return depth == SampleDepth::U8        ? 255
         : depth == SampleDepth::U16Host ? 32768
         : depth == SampleDepth::U16Full ? 65535
                                         : 1;
}

// Straight red, green, blue and alpha per pixel, as stored at the frame's depth.
struct Frame {
  SampleDepth depth;
  int width, height;
  std::vector<double> rgba;
};

// Every frame has this size, 259 pixels, and Unpack and the faces rely on these constants instead
// of the frame's own width and height. 37 is odd, so rows worked on in groups of 2, 4, 8 or 16
// pixels leave a remainder.
constexpr int kWidth = 37, kHeight = 7;

// Mixes the bits by xor-shifts and odd multipliers. Each step can be undone modulo 2^32, so
// different inputs never collide, and with no random state the same frame comes out on every run.
std::uint32_t Hash(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  return x ^ (x >> 16);
}

// Zero, full scale, halves and random values, alpha 0 among them; in float, values outside
// 0..1 and one that is not a number.
Frame MakeFrame(SampleDepth depth) {
  Frame frame{depth, kWidth, kHeight, {}};
  const double full = FullOf(depth);
  for (int i = 0; i < kWidth * kHeight * 4; ++i) {
    // The unsigned product wraps on overflow, which is well defined, and its odd factor keeps the
    // hash inputs distinct for every sample.
    const std::uint32_t h = Hash(static_cast<std::uint32_t>(i) * 2654435761u + 17);
    const bool alpha = i % 4 == 3;
    double v = 0;
    // The low three bits choose the kind of value: zero, full and half get one remainder of eight
    // each, and the other five give a varied value. That value is drawn from bit 8 upwards, so it
    // does not depend on the choice.
    switch (h % 8) {
      case 0:
        v = 0;
        break;
      case 1:
        v = full;
        break;
      case 2:
        // Integer depths need a whole number, so the half is rounded down: 127 of 255, 16384 of
        // 32768, 32767 of 65535.
        v = depth == SampleDepth::F32 ? 0.5 : std::floor(full / 2);
        break;
      default:
        // Both ranges include their ends: the float divides 0..999 by 999, and the integer takes
        // the remainder by full + 1, so 0..255 at 8 bits. Rounding to float here matters because
        // the frame stores doubles: Pack then loses nothing, and an exact comparison stays
        // possible.
        v = depth == SampleDepth::F32
                ? static_cast<float>((h >> 8) % 1000 / 999.0)
                : static_cast<double>((h >> 8) % (static_cast<std::uint32_t>(full) + 1));
    }
    // Overrides whatever the switch chose, for colour samples only, so alpha stays within 0..1.
    // Both values are exact in binary floating point.
    if (depth == SampleDepth::F32 && !alpha && h % 29 == 3) v = (h >> 5) % 2 ? 1.75 : -0.375;
    if (alpha && i / 4 == 5) v = 0;  // one transparent pixel at least
    frame.rgba.push_back(v);
  }
  // Sample 13 is the green of pixel 3. It is set after the loop so that nothing overwrites it.
  if (depth == SampleDepth::F32) frame.rgba[4 * 3 + 1] = std::numeric_limits<double>::quiet_NaN();
  return frame;
}

// One look: the controls tavix and the hosts set; the colours stay at their defaults.
struct Look {
  const char* name;
  int tones;          // from 1
  int interpolation;  // from 1
  double blend;       // percent
};

// The blends run from 0 to 100 and include a fraction, 12.5, which has to survive each face's own
// way of passing it. The test expects a visible change only from looks with a blend under 100.
const Look kLooks[] = {
    {"Duotone", 2, 1, 0},    {"PentoneHcl", 4, 4, 30},         {"TritoneLab", 3, 3, 0},
    {"SolidHalf", 1, 1, 50}, {"PentoneHsvCcwFull", 4, 6, 100}, {"TritoneLinearRgb", 3, 2, 12.5},
};

// Gives the settings to the reference only. Each face receives the same look through its own
// parameters, so a control added to Look has to be set here and in every face function.
tavix::ToneValues ValuesOf(const Look& look) {
  tavix::ToneValues values = ctl::DefaultValues();
  ctl::SetChoice(values, ctl::ControlOf("tones"), look.tones);
  ctl::SetChoice(values, ctl::ControlOf("interpolation"), look.interpolation);
  ctl::SetPercent(values, ctl::ControlOf("blend"), look.blend);
  return values;
}

// ---- The faces ----------------------------------------------------------------------------

// Samples of `frame` packed at its depth in the channel order `order` (indices into RGBA).
template <typename T>
std::vector<T> Pack(const Frame& frame, const int (&order)[4]) {
  std::vector<T> packed;
  for (std::size_t p = 0; p < frame.rgba.size(); p += 4) {
    // Position k of a packed pixel takes the RGBA sample order[k]. Samples at integer depths are
    // already whole and in range, so the cast does not change them.
    for (const int c : order) packed.push_back(static_cast<T>(frame.rgba[p + c]));
  }
  return packed;
}
// The inverse of Pack for the same order: packed position k goes back to RGBA index order[k]. The
// pointer carries no length, so it must lead to at least kWidth * kHeight * 4 samples.
template <typename T>
Frame Unpack(SampleDepth depth, const T* samples, const int (&order)[4]) {
  Frame frame{depth, kWidth, kHeight, std::vector<double>(kWidth * kHeight * 4)};
  for (std::size_t p = 0; p < frame.rgba.size(); p += 4) {
    for (int k = 0; k < 4; ++k) frame.rgba[p + order[k]] = static_cast<double>(samples[p + k]);
  }
  return frame;
}
constexpr int kRgba[4] = {0, 1, 2, 3};
constexpr int kArgb[4] = {3, 0, 1, 2};

// The engine's plain reference, one pixel at a time.
Frame Reference(const Look& look, const Frame& input) {
  const tavix::ToneTablePtr table = tavix::BuildToneTable(ValuesOf(look));
  // Only the type of the first argument counts; its value is ignored. The pixels lie without gaps,
  // so the whole frame is toned in place as a single row of 259 pixels.
  const auto tone = [&](auto sample, tavix::SampleDepth depth) {
    using T = decltype(sample);
    std::vector<T> pixels = Pack<T>(input, kRgba);
    tavix::RowToner(*table, {depth, tavix::ChannelOrder::Rgba}, tavix::Kernel::Reference)
        .ToneRow(pixels.data(), pixels.data(), pixels.size() / 4);
    return Unpack(input.depth, pixels.data(), kRgba);
  };
  // Both 16-bit depths use the same sample type, so the depth passed along is what tells the
  // engine where full scale lies.
  switch (input.depth) {
    case SampleDepth::U8:
      return tone(std::uint8_t{}, tavix::SampleDepth::U8);
    case SampleDepth::U16Host:
      return tone(std::uint16_t{}, tavix::SampleDepth::U16Host);
    case SampleDepth::U16Full:
      return tone(std::uint16_t{}, tavix::SampleDepth::U16Full);
    case SampleDepth::F32:
      break;
  }
  return tone(float{}, tavix::SampleDepth::F32);
}

// Takes U8, U16Host or F32 frames; U16Full has no branch of its own and would be handled as float.
// Each call starts a new host, so no setting carries over from an earlier look.
Frame AfterEffects(const Look& look, const Frame& input, bool smart) {
  th::Host host(TAVIX_PLUGIN);
  // These checks are EXPECT and not ASSERT because ASSERT returns without a value, which a
  // function returning a Frame cannot do. A failed step is recorded and the run goes on.
  EXPECT_EQ(host.GlobalSetup(), 0);
  EXPECT_EQ(host.ParamsSetup(), 0);
  // Popups take the choice counted from 1, just as Look holds it, whereas OpenFx has to subtract
  // 1.
  host.SetPopup(ctl::ControlOf("tones").ae_index, look.tones);
  host.SetPopup(ctl::ControlOf("interpolation").ae_index, look.interpolation);
  host.SetFloat(ctl::ControlOf("blend").ae_index, look.blend);
  const th::Depth depth = input.depth == SampleDepth::U8        ? th::Depth::U8
                          : input.depth == SampleDepth::U16Host ? th::Depth::U16
                                                                : th::Depth::Float;
  th::Image in(depth, kWidth, kHeight), out(depth, kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Rows follow each other without padding, so pixel x = 5, y = 2 starts at sample (2 * 37 +
      // 5) * 4 = 316.
      const double* p = &input.rgba[(static_cast<std::size_t>(y) * kWidth + x) * 4];
      const std::size_t bytes = static_cast<std::size_t>(in.pixel_size());
      // Written as stored, so that a float that is not a number stays one.
      if (depth == th::Depth::Float) {
        const float argb[4] = {float(p[3]), float(p[0]), float(p[1]), float(p[2])};
        std::memcpy(in.Address(x, y), argb, bytes);
      } else {
        in.Set(x, y, th::Pixel{p[3], p[0], p[1], p[2]});
      }
    }
  }
  if (smart) {
    const th::SmartRenderResult result = host.SmartRender(in, out);
    EXPECT_EQ(result.pre_render_err, 0);
    EXPECT_EQ(result.render_err, 0);
  } else {
    EXPECT_EQ(host.LegacyRender(in, out), 0);
  }
  Frame frame{input.depth, kWidth, kHeight, {}};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const th::Pixel p = out.Get(x, y);
      // The host's pixels start with alpha; listing the members by name puts them back in the
      // frame's red, green, blue, alpha order.
      for (const double c : {p.red, p.green, p.blue, p.alpha}) frame.rgba.push_back(c);
    }
  }
  return frame;
}

// Walks the plug-in through its life in order: load, describe, describe in the filter context,
// create, render, destroy, unload. Takes U8, U16Full or F32 frames; any other depth would be
// handled as float.
Frame OpenFx(const Look& look, const Frame& input) {
  namespace os = tavix::openfx::host_sim;
  os::Host host(TAVIX_OFX_BINARY);
  EXPECT_EQ(host.Load(), kOfxStatOK);
  EXPECT_EQ(host.Describe(), kOfxStatOK);
  EXPECT_EQ(host.DescribeInContext(kOfxImageEffectContextFilter), kOfxStatOK);
  std::unique_ptr<os::Effect> instance = host.NewInstance(kOfxImageEffectContextFilter);
  EXPECT_EQ(host.CreateInstance(*instance), kOfxStatOK);
  // A choice holds its index, counted from 0.
  instance->params.Find("tones")->value = {double(look.tones - 1)};
  instance->params.Find("interpolation")->value = {double(look.interpolation - 1)};
  instance->params.Find("blend")->value = {look.blend};
  const char* depth = input.depth == SampleDepth::U8        ? kOfxBitDepthByte
                      : input.depth == SampleDepth::U16Full ? kOfxBitDepthShort
                                                            : kOfxBitDepthFloat;
  const OfxRectI bounds{0, 0, kWidth, kHeight};
  os::Frame source = os::Frame::Make(depth, kOfxImageComponentRGBA, bounds, 0, false);
  os::Frame output = os::Frame::Make(depth, kOfxImageComponentRGBA, bounds, 0, false);
  // Bytes of pixel data in one row. Copying row by row through At leaves the host frame free to
  // place its rows as it likes, while the packed samples stay contiguous.
  const std::size_t row = kWidth * source.BytesPerPixel();
  // The argument only selects the sample type, which must match the depth chosen above: the row
  // size comes from the host frame, so a narrower type would make the copy read past the packed
  // samples.
  const auto put = [&](auto sample) {
    const auto packed = Pack<decltype(sample)>(input, kRgba);
    for (int y = 0; y < kHeight; ++y) {
      std::memcpy(source.At(0, y), reinterpret_cast<const char*>(packed.data()) + y * row, row);
    }
  };
  const auto get = [&](auto sample) {
    std::vector<decltype(sample)> packed(kWidth * kHeight * 4);
    for (int y = 0; y < kHeight; ++y) {
      std::memcpy(reinterpret_cast<char*>(packed.data()) + y * row, output.At(0, y), row);
    }
    return Unpack(input.depth, packed.data(), kRgba);
  };
  if (input.depth == SampleDepth::U8) {
    put(std::uint8_t{});
  } else if (input.depth == SampleDepth::U16Full) {
    put(std::uint16_t{});
  } else {
    put(float{});
  }
  // The clips hold plain pointers to local frames, so both frames have to stay alive until the
  // render is over.
  instance->FindClip(kOfxImageEffectSimpleSourceClipName)->frame = &source;
  instance->FindClip(kOfxImageEffectOutputClipName)->frame = &output;
  EXPECT_EQ(host.Render(*instance, bounds), kOfxStatOK);
  EXPECT_EQ(host.DestroyInstance(*instance), kOfxStatOK);
  // The output frame belongs to this function, so it can still be read after the instance is
  // destroyed.
  Frame frame = input.depth == SampleDepth::U8        ? get(std::uint8_t{})
                : input.depth == SampleDepth::U16Full ? get(std::uint16_t{})
                                                      : get(float{});
  EXPECT_EQ(host.Unload(), kOfxStatOK);
  return frame;
}

Frame Frei0r(const Look& look, const Frame& input) {
  void* module = dlopen(TAVIX_FREI0R_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    // The empty frame returned here has no samples, so Difference also reports that the sizes
    // differ, without reading anything.
    ADD_FAILURE() << dlerror();
    return {};
  }
  const auto find = [&](const char* name) { return dlsym(module, name); };
  // The frei0r header supplies only the function types: decltype does not evaluate its operand, so
  // the test needs no link-time definition of these functions and calls those found in the module.
  const auto construct = reinterpret_cast<decltype(&f0r_construct)>(find("f0r_construct"));
  const auto set_value =
      reinterpret_cast<decltype(&f0r_set_param_value)>(find("f0r_set_param_value"));
  const auto update = reinterpret_cast<decltype(&f0r_update)>(find("f0r_update"));
  const auto destruct = reinterpret_cast<decltype(&f0r_destruct)>(find("f0r_destruct"));
  // The module has to be initialised before an instance is constructed.
  reinterpret_cast<decltype(&f0r_init)>(find("f0r_init"))();
  f0r_instance_t instance = construct(kWidth, kHeight);
  // The parameter number is the control's position in kControls, found by subtracting addresses,
  // so the module must number its parameters in the order of that table.
  const auto index = [](const char* keyword) {
    return static_cast<int>(&ctl::ControlOf(keyword) - ctl::kControls);
  };
  // Choices are passed as their keyword, not as a number. A frei0r string parameter is handed over
  // as the address of a char pointer, and the local string keeps the characters alive during the
  // call.
  const auto choose = [&](const char* keyword, int choice) {
    std::string text =
        ctl::ControlOf(keyword).choices[static_cast<std::size_t>(choice - 1)].keyword;
    f0r_param_string param = text.data();
    set_value(instance, &param, index(keyword));
  };
  choose("tones", look.tones);
  choose("interpolation", look.interpolation);
  // The blend parameter runs from 0 to 1, so 12.5 percent becomes 0.125.
  double unit = look.blend / 100;
  set_value(instance, &unit, index("blend"));
  const std::vector<std::uint8_t> in = Pack<std::uint8_t>(input, kRgba);
  std::vector<std::uint8_t> out(in.size());
  // frei0r counts one 32-bit value per pixel, which here covers the four bytes red, green, blue
  // and alpha in memory order.
  update(instance, 0.0, reinterpret_cast<const std::uint32_t*>(in.data()),
         reinterpret_cast<std::uint32_t*>(out.data()));
  // The instance must go first, because the code that destroys it is unmapped with the module.
  destruct(instance);
  dlclose(module);
  return Unpack(SampleDepth::U8, out.data(), kRgba);
}

// tavix on a file: 8-bit or 16-bit PNG, float TIFF, each with straight alpha.
Frame Tavix(const Look& look, const Frame& input) {
  ScratchFolder dir;
  const bool is_float = input.depth == SampleDepth::F32;
  const std::string in = dir / (is_float ? "in.tif" : "in.png");
  const std::string out = dir / (is_float ? "out.tif" : "out.png");
  // Takes U8, U16Full or F32 frames. Samples that are full at 32768 have no file type here.
  const OIIO::TypeDesc type = input.depth == SampleDepth::U8        ? OIIO::TypeDesc::UINT8
                              : input.depth == SampleDepth::U16Full ? OIIO::TypeDesc::UINT16
                                                                    : OIIO::TypeDesc::FLOAT;
  {
    auto file = OIIO::ImageOutput::create(in);
    OIIO::ImageSpec image_spec(kWidth, kHeight, 4, type);
    // Declares the samples as straight, so the writer does not take the colours for ones already
    // multiplied by alpha.
    image_spec.attribute("oiio:UnassociatedAlpha", 1);
    // OpenImageIO takes integer samples as fractions of full scale.
    std::vector<float> samples = Pack<float>(input, kRgba);
    if (!is_float) {
      for (float& v : samples) v = static_cast<float>(v / FullOf(input.depth));
    }
    // The chain stops at the first step that fails, so a writer that could not be created is never
    // used. Closing completes the file before tavix reads it.
    EXPECT_TRUE(file && file->open(in, image_spec) &&
                file->write_image(OIIO::TypeDesc::FLOAT, samples.data()) && file->close());
  }
  std::ostringstream blend;
  // Default stream formatting gives the short decimal form, such as 12.5 or 30, for the command
  // line.
  blend << look.blend;
  const RunResult result = RunTavix(
      {"render", in, out, "--tones", ctl::ControlOf("tones").choices[look.tones - 1].keyword,
       "--interpolation", ctl::ControlOf("interpolation").choices[look.interpolation - 1].keyword,
       "--blend", blend.str()});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  OIIO::ImageSpec config;
  // Asks the reader for the colours as stored. Otherwise it would multiply them by alpha, and the
  // colours of transparent pixels would be lost.
  config.attribute("oiio:UnassociatedAlpha", 1);
  auto file = OIIO::ImageInput::open(out, &config);
  if (!file) {
    ADD_FAILURE() << "cannot read " << out;
    return {};
  }
  // The file itself must have kept the input's sample type; the values alone would not show a
  // change, since they are converted while reading.
  EXPECT_EQ(file->spec().format, type);
  EXPECT_EQ(file->spec().nchannels, 4);
  std::vector<double> samples(kWidth * kHeight * 4);
  // Subimage 0, mip level 0, channels 0 up to but not including 4, converted to double.
  EXPECT_TRUE(file->read_image(0, 0, 0, 4, OIIO::TypeDesc::DOUBLE, samples.data()));
  // Back to the stored values: OpenImageIO reads integers as fractions of full scale.
  if (!is_float) {
    // Scaling back can miss the whole number by a tiny error, and Difference compares exactly, so
    // the result is rounded.
    for (double& v : samples) v = std::round(v * FullOf(input.depth));
  }
  return {input.depth, kWidth, kHeight, samples};
}

// ---- The comparison ---------------------------------------------------------------------------

// "" when equal (values that are not numbers equal each other); else the first differences.
std::string Difference(const Frame& expected, const Frame& actual) {
  // Keeps the loop from indexing past the shorter frame, and catches the empty frames that faces
  // return on failure.
  if (expected.rgba.size() != actual.rgba.size()) return "the sizes differ";
  std::ostringstream text;
  int wrong = 0;
  for (std::size_t i = 0; i < expected.rgba.size(); ++i) {
    const double e = expected.rgba[i], a = actual.rgba[i];
    // There is no tolerance: one step of difference in an 8-bit sample counts. The extra test is
    // needed because a value that is not a number never compares equal, even to itself.
    if (e == a || (std::isnan(e) && std::isnan(a))) continue;
    // Counts every difference but describes only the first three. Sample 13, for example, is shown
    // as pixel 3 channel G.
    if (wrong++ < 3) {
      text << "pixel " << i / 4 << " channel "
           << "RGBA"[i % 4] << ": " << e << " against " << a << "; ";
    }
  }
  // With no difference nothing is written, so the result stays the empty string the test looks
  // for.
  if (wrong) text << wrong << " samples differ";
  return text.str();
}

using Face = std::function<Frame(const Look&, const Frame&)>;

struct DepthCase {
  SampleDepth depth;
  std::vector<std::pair<const char*, Face>> faces;
};

class SamePixels : public testing::TestWithParam<SampleDepth> {};

// Compares each face with the reference instead of with every other face. The comparison is exact,
// so faces that match the reference also match each other, and a failure names the face that
// departs.
TEST_P(SamePixels, AtEveryDepthTwoFacesShare) {
  const SampleDepth depth = GetParam();
  // The two lambdas fix the render path, which gives AfterEffects the two-argument signature of
  // Face.
  const Face legacy = [](const Look& l, const Frame& f) { return AfterEffects(l, f, false); };
  const Face smart = [](const Look& l, const Frame& f) { return AfterEffects(l, f, true); };
  std::vector<std::pair<const char*, Face>> faces;
  switch (depth) {
    case SampleDepth::U8:
      faces = {{"After Effects legacy render", legacy},
               {"After Effects smart render", smart},
               {"OpenFX", OpenFx},
               {"frei0r", Frei0r},
               {"tavix", Tavix}};
      break;
    case SampleDepth::U16Host:
      faces = {{"After Effects legacy render", legacy}, {"After Effects smart render", smart}};
      break;
    case SampleDepth::U16Full:
      faces = {{"OpenFX", OpenFx}, {"tavix", Tavix}};
      break;
    case SampleDepth::F32:
      faces = {{"After Effects legacy render", legacy},
               {"After Effects smart render", smart},
               {"OpenFX", OpenFx},
               {"tavix", Tavix}};
      break;
  }
  // One input serves all looks and faces; it is passed as const, so no face can alter what the
  // next one receives.
  const Frame input = MakeFrame(depth);
  for (const Look& look : kLooks) {
    SCOPED_TRACE(std::string(NameOf(depth)) + ", " + look.name);
    const Frame reference = Reference(look, input);
    // The look shows.
    if (look.blend < 100) {
      EXPECT_NE(Difference(input, reference), "");
    }
    for (const auto& [name, face] : faces) {
      // An empty expected string makes a failure print the differing samples, next to the face's
      // name and the depth and look from the trace.
      EXPECT_EQ(Difference(reference, face(look, input)), "") << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Faces, SamePixels,
                         testing::Values(SampleDepth::U8, SampleDepth::U16Host,
                                         SampleDepth::U16Full, SampleDepth::F32),
                         [](const auto& test) {
                           // GoogleTest needs parameter names that are unique and free of spaces
                           // and punctuation, so the texts of NameOf cannot be used here.
                           switch (test.param) {
                             case SampleDepth::U8:
                               return std::string("Bytes");
                             case SampleDepth::U16Host:
                               return std::string("HostSixteenBits");
                             case SampleDepth::U16Full:
                               return std::string("FullSixteenBits");
                             case SampleDepth::F32:
                               break;
                           }
                           return std::string("Float");
                         });

}  // namespace
}  // namespace tavix_test
