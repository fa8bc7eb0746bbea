// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// qv_tavix.so loaded with dlopen and driven through its f0r_* entry points as a frei0r host
// would: its info, its parameters, their defaults and how odd values are read, many instances
// at once, odd frame sizes, and every pixel against the engine's own 8-bit pixel function.
#include <dlfcn.h>
#include <frei0r.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/pixel_functions.h"
#include "engine/tone.h"

namespace frei0r_test {
namespace {

using tavix::InterpolationMode;
using tavix::PackColor;
using tavix::ToneMode;
using tavix::ToneValues;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The module's entry points.
class Module {
 public:
  Module() : handle_(dlopen(TAVIX_FREI0R_MODULE, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) return;
    Bind(init, "f0r_init");
    Bind(deinit, "f0r_deinit");
    Bind(get_plugin_info, "f0r_get_plugin_info");
    Bind(get_param_info, "f0r_get_param_info");
    Bind(construct, "f0r_construct");
    Bind(destruct, "f0r_destruct");
    Bind(set_param_value, "f0r_set_param_value");
    Bind(get_param_value, "f0r_get_param_value");
    Bind(update, "f0r_update");
  }
  ~Module() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  bool loaded() const { return handle_ != nullptr && missing_.empty(); }
  std::string error() const { return handle_ ? "missing " + missing_ : dlerror(); }

  decltype(&f0r_init) init = nullptr;
  decltype(&f0r_deinit) deinit = nullptr;
  decltype(&f0r_get_plugin_info) get_plugin_info = nullptr;
  decltype(&f0r_get_param_info) get_param_info = nullptr;
  decltype(&f0r_construct) construct = nullptr;
  decltype(&f0r_destruct) destruct = nullptr;
  decltype(&f0r_set_param_value) set_param_value = nullptr;
  decltype(&f0r_get_param_value) get_param_value = nullptr;
  decltype(&f0r_update) update = nullptr;

 private:
  template <typename F>
  void Bind(F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(handle_, name));
    if (f == nullptr) missing_ += std::string(missing_.empty() ? "" : ", ") + name;
  }
  void* handle_;
  std::string missing_;
};

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module_.loaded()) << module_.error();
    ASSERT_EQ(module_.init(), 1);
  }
  void TearDown() override {
    if (module_.loaded()) module_.deinit();
  }

  // An instance that is destructed when the test ends.
  f0r_instance_t Instance(unsigned width, unsigned height) {
    f0r_instance_t instance = module_.construct(width, height);
    if (instance != nullptr) instances_.emplace_back(instance, module_.destruct);
    return instance;
  }

  void SetString(f0r_instance_t instance, int index, const char* text) {
    f0r_param_string value = const_cast<char*>(text);
    module_.set_param_value(instance, &value, index);
  }
  void SetDouble(f0r_instance_t instance, int index, double value) {
    module_.set_param_value(instance, &value, index);
  }
  void SetColour(f0r_instance_t instance, int index, float r, float g, float b) {
    f0r_param_color_t value{r, g, b};
    module_.set_param_value(instance, &value, index);
  }

  std::vector<std::uint32_t> Render(f0r_instance_t instance, const std::vector<std::uint32_t>& in) {
    std::vector<std::uint32_t> out(in.size(), 0xDEADBEEF);
    module_.update(instance, 0.0, in.data(), out.data());
    return out;
  }

  Module module_;
  std::vector<std::unique_ptr<void, void (*)(f0r_instance_t)>> instances_;
};

// ---- Reference -------------------------------------------------------------------------------

// RGBA8888 pixels (red first in memory) covering the byte range with alpha 0, 1, 128 and 255.
std::vector<std::uint32_t> Frame(std::size_t count, unsigned seed) {
  std::vector<std::uint32_t> frame(count);
  std::uint32_t state = seed * 2654435761u + 1;
  const std::uint8_t alphas[] = {255, 255, 128, 0, 1, 200};
  for (std::size_t i = 0; i < count; ++i) {
    state = state * 1664525u + 1013904223u;
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(state >> 24),
                                   static_cast<std::uint8_t>(state >> 16),
                                   static_cast<std::uint8_t>(state >> 8), alphas[i % 6]};
    std::memcpy(&frame[i], bytes, 4);
  }
  return frame;
}

// What the engine's 8-bit pixel function makes of `in` with `values`.
std::vector<std::uint32_t> Expected(const ToneValues& values,
                                    const std::vector<std::uint32_t>& in) {
  const tavix::ToneTablePtr table = tavix::BuildToneTable(values);
  std::vector<std::uint32_t> out(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    std::uint8_t b[4];
    std::memcpy(b, &in[i], 4);
    tavix::Pixel8 pixel{b[3], b[0], b[1], b[2]};
    tavix::Pixel8 toned{};
    tavix::PixelFunc8(table.get(), 0, 0, &pixel, &toned);
    const std::uint8_t o[4] = {toned.red, toned.green, toned.blue, toned.alpha};
    std::memcpy(&out[i], o, 4);
  }
  return out;
}

ToneValues Defaults() {
  return ToneValues{ToneMode::Duotone,        PackColor(255, 255, 255),
                    PackColor(230, 210, 180), PackColor(180, 130, 80),
                    PackColor(80, 60, 40),    PackColor(0, 0, 0),
                    InterpolationMode::Rgb,   0.0};
}

// "" when equal, else the first differing pixel.
std::string Difference(const std::vector<std::uint32_t>& want,
                       const std::vector<std::uint32_t>& got) {
  if (want.size() != got.size()) return "sizes differ";
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (want[i] != got[i]) {
      char text[96];
      std::snprintf(text, sizeof text, "pixel %zu: want %08x, got %08x", i, want[i], got[i]);
      return text;
    }
  }
  return "";
}

// ---- Info and defaults ------------------------------------------------------------------------

TEST_F(ModuleTest, PluginInfoNamesAStraightAlphaRgbaFilter) {
  f0r_plugin_info_t info{};
  module_.get_plugin_info(&info);
  EXPECT_STREQ(info.name, "QV Tavix");
  EXPECT_STRNE(info.author, "");
  EXPECT_EQ(info.plugin_type, F0R_PLUGIN_TYPE_FILTER);
  EXPECT_EQ(info.color_model, F0R_COLOR_MODEL_RGBA8888);
  EXPECT_EQ(info.frei0r_version, 1);
  EXPECT_EQ(info.major_version, 1);
  EXPECT_EQ(info.num_params, 9);
  ASSERT_NE(info.explanation, nullptr);
  EXPECT_NE(std::string(info.explanation).find("luminance"), std::string::npos);
}

TEST_F(ModuleTest, ParametersAreTheEffectsControlsInOrder) {
  const struct {
    const char* name;
    int type;
    const char* explained;  // a part of the explanation
  } expected[] = {
      {"Tones", F0R_PARAM_STRING, "solid, duotone, tritone or pentone"},
      {"Highlights", F0R_PARAM_COLOR, ""},
      {"Brights", F0R_PARAM_COLOR, ""},
      {"Midtones", F0R_PARAM_COLOR, ""},
      {"Darktones", F0R_PARAM_COLOR, ""},
      {"Shadows", F0R_PARAM_COLOR, ""},
      {"Interpolation", F0R_PARAM_STRING, "rgb, linear-rgb, lab, hcl, hsv-cw or hsv-ccw"},
      {"Flip Colors", F0R_PARAM_BOOL, ""},
      {"Blend w. Original", F0R_PARAM_DOUBLE, ""},
  };
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE("parameter " + std::to_string(i));
    f0r_param_info_t info{};
    module_.get_param_info(&info, i);
    EXPECT_STREQ(info.name, expected[i].name);
    EXPECT_EQ(info.type, expected[i].type);
    ASSERT_NE(info.explanation, nullptr);
    EXPECT_NE(std::string(info.explanation).find(expected[i].explained), std::string::npos)
        << info.explanation;
  }
  // Outside the list: nothing is written.
  for (int i : {-1, 9, 1000, std::numeric_limits<int>::min()}) {
    f0r_param_info_t info{"untouched", 77, nullptr};
    module_.get_param_info(&info, i);
    EXPECT_STREQ(info.name, "untouched");
    EXPECT_EQ(info.type, 77);
  }
  module_.get_param_info(nullptr, 0);
  module_.get_plugin_info(nullptr);
}

TEST_F(ModuleTest, DefaultsAreTheEffectsOwn) {
  f0r_instance_t instance = Instance(16, 8);
  ASSERT_NE(instance, nullptr);
  const auto text = [&](int index) {
    f0r_param_string value = nullptr;
    module_.get_param_value(instance, &value, index);
    return std::string(value ? value : "(null)");
  };
  const auto number = [&](int index) {
    double value = -1;
    module_.get_param_value(instance, &value, index);
    return value;
  };
  EXPECT_EQ(text(0), "duotone");
  const int colours[5][3] = {
      {255, 255, 255}, {230, 210, 180}, {180, 130, 80}, {80, 60, 40}, {0, 0, 0}};
  for (int i = 0; i < 5; ++i) {
    f0r_param_color_t c{-1, -1, -1};
    module_.get_param_value(instance, &c, i + 1);
    EXPECT_FLOAT_EQ(c.r, colours[i][0] / 255.0f) << i + 1;
    EXPECT_FLOAT_EQ(c.g, colours[i][1] / 255.0f) << i + 1;
    EXPECT_FLOAT_EQ(c.b, colours[i][2] / 255.0f) << i + 1;
  }
  EXPECT_EQ(text(6), "rgb");
  EXPECT_EQ(number(7), 0.0);
  EXPECT_EQ(number(8), 0.0);

  const std::vector<std::uint32_t> in = Frame(16 * 8, 1);
  EXPECT_EQ(Difference(Expected(Defaults(), in), Render(instance, in)), "");
}

// ---- Settings ---------------------------------------------------------------------------------

// A frei0r setting: an index and its value.
struct Set {
  int index;
  const char* text = nullptr;  // string parameters
  double number = 0;           // bool and double
  f0r_param_color_t colour{};  // colours
};
Set Text(int index, const char* text) {
  return {index, text};
}
Set Number(int index, double number) {
  return {index, nullptr, number};
}
Set Colour(int index, float r, float g, float b) {
  return {index, nullptr, 0, {r, g, b}};
}

struct SettingsCase {
  const char* name;
  std::vector<Set> sets;
  ToneValues values;  // what the engine must be given
};

void PrintTo(const SettingsCase& c, std::ostream* os) {
  *os << c.name;
}

ToneValues With(ToneValues v, void (*change)(ToneValues&)) {
  change(v);
  return v;
}

const SettingsCase kSettings[] = {
    {"Defaults", {}, Defaults()},
    {"PentoneHclFlipBlend",
     {Text(0, "pentone"), Colour(1, 0.2f, 0.4f, 0.6f), Colour(2, 1, 0, 0.5f), Colour(3, 0, 0, 0),
      Colour(4, 0.1f, 0.8f, 0.3f), Colour(5, 1, 1, 1), Text(6, "hcl"), Number(7, 1),
      Number(8, 0.25)},
     // Flip: Highlights <-> Shadows, Brights <-> Darktones. 0.5 x 255 = 127.5 rounds up.
     ToneValues{ToneMode::Pentone, PackColor(255, 255, 255), PackColor(26, 204, 77),
                PackColor(0, 0, 0), PackColor(255, 0, 128), PackColor(51, 102, 153),
                InterpolationMode::Hcl, 25.0}},
    {"SolidInCapitals",
     {Text(0, "SOLID"), Colour(3, 0.5f, 0.25f, 0.75f), Text(6, "HSV-CCW")},
     With(Defaults(),
          [](ToneValues& v) {
            v.tones = ToneMode::Solid;
            v.midtones = PackColor(128, 64, 191);
            v.interpolation = InterpolationMode::HsvCcw;
          })},
    {"EachInterpolation",
     {Text(0, "tritone"), Text(6, "linear-rgb")},
     With(Defaults(),
          [](ToneValues& v) {
            v.tones = ToneMode::Tritone;
            v.interpolation = InterpolationMode::LinearRgb;
          })},
    {"ShownTextsInAnyCase",
     {Text(0, "Pentone"), Text(6, "linear rgb")},
     With(Defaults(),
          [](ToneValues& v) {
            v.tones = ToneMode::Pentone;
            v.interpolation = InterpolationMode::LinearRgb;
          })},
    {"ShownTextsInCapitals",
     {Text(0, "TRITONE"), Text(6, "HSV CW")},
     With(Defaults(),
          [](ToneValues& v) {
            v.tones = ToneMode::Tritone;
            v.interpolation = InterpolationMode::HsvCw;
          })},
    {"UnknownTextsActAsTritoneAndRgb",
     {Text(6, "lab"), Text(0, "quadtone"), Text(6, "cubic")},
     With(Defaults(), [](ToneValues& v) { v.tones = ToneMode::Tritone; })},
    {"EmptyAndNullTexts",
     {Text(0, ""), Text(6, "hsv-cw"), Text(6, nullptr)},
     With(Defaults(), [](ToneValues& v) { v.tones = ToneMode::Tritone; })},
    {"NumbersAreClamped",
     {Number(8, 2.0), Colour(1, 1.5f, -0.2f, 0.998f), Colour(5, 0.002f, 0.0019f, 1e30f)},
     With(Defaults(),
          [](ToneValues& v) {
            v.blend_percent = 100;
            v.highlights = PackColor(255, 0, 254);
            v.shadows = PackColor(1, 0, 255);
          })},
    {"NegativeBlendAndInfinity",
     {Number(8, -1), Colour(1, -kInf, kInf, 0)},
     With(Defaults(), [](ToneValues& v) { v.highlights = PackColor(0, 255, 0); })},
    {"NaNTakesTheDefault",
     {Number(8, 0.5), Number(8, kNaN), Number(7, 1), Number(7, kNaN),
      Colour(1, std::nanf(""), 1, std::nanf(""))},
     With(Defaults(), [](ToneValues& v) { v.highlights = PackColor(0, 255, 0); })},
    {"BoolFromHalf",
     {Number(7, 0.5)},
     With(Defaults(),
          [](ToneValues& v) {
            std::swap(v.highlights, v.shadows);
            std::swap(v.brights, v.darktones);
          })},
    {"BoolBelowHalf", {Number(7, 0.49)}, Defaults()},
    {"BlendInBetween",
     {Number(8, 0.5)},
     With(Defaults(), [](ToneValues& v) { v.blend_percent = 50; })},
};

class SettingsTest : public ModuleTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsTest, RenderAsTheEngineWithTheEffectsValues) {
  const SettingsCase& c = GetParam();
  f0r_instance_t instance = Instance(24, 5);
  ASSERT_NE(instance, nullptr);
  for (const Set& set : c.sets) {
    if (set.index == 0 || set.index == 6) {
      SetString(instance, set.index, set.text);
    } else if (set.index >= 1 && set.index <= 5) {
      SetColour(instance, set.index, set.colour.r, set.colour.g, set.colour.b);
    } else {
      SetDouble(instance, set.index, set.number);
    }
  }
  const std::vector<std::uint32_t> in = Frame(24 * 5, 7);
  EXPECT_EQ(Difference(Expected(c.values, in), Render(instance, in)), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsTest, ::testing::ValuesIn(kSettings),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ModuleTest, ValuesReadBackAsInEffect) {
  f0r_instance_t instance = Instance(8, 8);
  ASSERT_NE(instance, nullptr);
  SetString(instance, 0, "Pentone");
  SetString(instance, 6, "nonsense");
  SetColour(instance, 2, 0.5f, 2.0f, std::nanf(""));
  SetDouble(instance, 7, 0.7);
  SetDouble(instance, 8, 0.3);
  f0r_param_string text = nullptr;
  module_.get_param_value(instance, &text, 0);
  EXPECT_STREQ(text, "pentone");
  module_.get_param_value(instance, &text, 6);
  EXPECT_STREQ(text, "rgb");
  f0r_param_color_t c{};
  module_.get_param_value(instance, &c, 2);
  EXPECT_FLOAT_EQ(c.r, 128 / 255.0f);
  EXPECT_EQ(c.g, 1.0f);
  EXPECT_EQ(c.b, 0.0f);
  double number = -1;
  module_.get_param_value(instance, &number, 7);
  EXPECT_EQ(number, 1.0);
  module_.get_param_value(instance, &number, 8);
  EXPECT_EQ(number, 0.3);
}

// ---- Robustness -------------------------------------------------------------------------------

TEST_F(ModuleTest, CallsWithoutAnInstanceOrRecordDoNothing) {
  const std::vector<std::uint32_t> in = Frame(64, 3);
  std::vector<std::uint32_t> out(64, 0);
  double number = 0.5;
  module_.set_param_value(nullptr, &number, 8);
  module_.get_param_value(nullptr, &number, 8);
  module_.update(nullptr, 0.0, in.data(), out.data());
  module_.destruct(nullptr);

  f0r_instance_t instance = Instance(8, 8);
  ASSERT_NE(instance, nullptr);
  for (int index : {-1, 9, 1000, std::numeric_limits<int>::max()}) {
    module_.set_param_value(instance, &number, index);
    module_.get_param_value(instance, &number, index);
  }
  for (int index = 0; index < 9; ++index) {
    module_.set_param_value(instance, nullptr, index);
    module_.get_param_value(instance, nullptr, index);
  }
  module_.update(instance, 0.0, nullptr, out.data());
  module_.update(instance, 0.0, in.data(), nullptr);
  EXPECT_EQ(out, std::vector<std::uint32_t>(64, 0));
  EXPECT_EQ(Difference(Expected(Defaults(), in), Render(instance, in)), "");
}

// Frames exactly width x height pixels: AddressSanitizer sees any access past the end.
TEST_F(ModuleTest, AnyFrameSizeIsTonedToTheLastPixel) {
  const struct {
    unsigned width, height;
  } sizes[] = {{1, 1}, {7, 13}, {3, 1}, {1, 17}, {33, 5}, {8, 8}, {1000, 3}, {0, 4}, {4, 0}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    f0r_instance_t instance = Instance(size.width, size.height);
    ASSERT_NE(instance, nullptr);
    SetString(instance, 0, "pentone");
    SetString(instance, 6, "lab");
    const std::size_t count = std::size_t{size.width} * size.height;
    const auto in = std::make_unique<std::uint32_t[]>(count + 1);  // never empty
    const std::vector<std::uint32_t> pixels = Frame(count, size.width);
    std::copy(pixels.begin(), pixels.end(), in.get());
    const auto out = std::make_unique<std::uint32_t[]>(count + 1);
    out[count] = 0x12345678;
    module_.update(instance, 1.5, in.get(), out.get());
    const std::vector<std::uint32_t> got(out.get(), out.get() + count);
    ToneValues values = Defaults();
    values.tones = ToneMode::Pentone;
    values.interpolation = InterpolationMode::Lab;
    EXPECT_EQ(Difference(Expected(values, pixels), got), "");
    EXPECT_EQ(out[count], 0x12345678u);  // nothing written past the frame
  }
}

TEST_F(ModuleTest, TonesInPlace) {
  f0r_instance_t instance = Instance(16, 4);
  ASSERT_NE(instance, nullptr);
  SetString(instance, 0, "tritone");
  std::vector<std::uint32_t> frame = Frame(64, 11);
  const std::vector<std::uint32_t> in = frame;
  module_.update(instance, 0.0, frame.data(), frame.data());
  ToneValues values = Defaults();
  values.tones = ToneMode::Tritone;
  EXPECT_EQ(Difference(Expected(values, in), frame), "");
}

TEST_F(ModuleTest, SizesBeyondPixelPositionsAreRefused) {
  EXPECT_EQ(module_.construct(std::numeric_limits<unsigned>::max(), 8), nullptr);
  EXPECT_EQ(module_.construct(8, 0x80000000u), nullptr);
}

// ---- Many instances ---------------------------------------------------------------------------

ToneValues CaseValues(int i) {
  ToneValues v = Defaults();
  v.tones = static_cast<ToneMode>(1 + i % 4);
  v.interpolation = static_cast<InterpolationMode>(1 + i % 6);
  v.midtones = PackColor(static_cast<std::uint8_t>(i * 37), 90, static_cast<std::uint8_t>(255 - i));
  v.blend_percent = (i % 5) * 25.0;
  return v;
}

class ManyInstancesTest : public ModuleTest {
 protected:
  const char* kTones[4] = {"solid", "duotone", "tritone", "pentone"};
  const char* kModes[6] = {"rgb", "linear-rgb", "lab", "hcl", "hsv-cw", "hsv-ccw"};

  void Configure(f0r_instance_t instance, int i) {
    SetString(instance, 0, kTones[i % 4]);
    SetString(instance, 6, kModes[i % 6]);
    const ToneValues v = CaseValues(i);
    SetColour(instance, 3, tavix::RedOf(v.midtones) / 255.0f, tavix::GreenOf(v.midtones) / 255.0f,
              tavix::BlueOf(v.midtones) / 255.0f);
    SetDouble(instance, 8, (i % 5) * 0.25);
  }
};

TEST_F(ManyInstancesTest, EachKeepsItsOwnSettings) {
  constexpr int kCount = 48;
  std::vector<f0r_instance_t> all;
  for (int i = 0; i < kCount; ++i) {
    all.push_back(Instance(16 + i % 3, 8));
    ASSERT_NE(all.back(), nullptr);
    Configure(all.back(), i);
  }
  // Interleaved: every instance renders, then every other one again after the rest.
  for (int round = 0; round < 2; ++round) {
    for (int i = round; i < kCount; i += 1 + round) {
      SCOPED_TRACE("instance " + std::to_string(i));
      std::vector<std::uint32_t> frame = Frame((16 + i % 3) * 8, i);
      EXPECT_EQ(Difference(Expected(CaseValues(i), frame), Render(all[i], frame)), "");
    }
  }
}

TEST_F(ManyInstancesTest, InstancesRenderOnSeveralThreadsAtOnce) {
  constexpr int kThreads = 6;
  std::vector<f0r_instance_t> all;
  for (int i = 0; i < kThreads; ++i) {
    all.push_back(Instance(32, 16));
    ASSERT_NE(all.back(), nullptr);
    Configure(all.back(), i);
  }
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      const std::vector<std::uint32_t> in = Frame(32 * 16, i);
      const std::vector<std::uint32_t> want = Expected(CaseValues(i), in);
      for (int frame = 0; frame < 20 && failures[i].empty(); ++frame) {
        std::vector<std::uint32_t> out(in.size());
        module_.update(all[i], frame, in.data(), out.data());
        failures[i] = Difference(want, out);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(failures[i], "") << "instance " << i;
}

}  // namespace
}  // namespace frei0r_test
