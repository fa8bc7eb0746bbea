// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The OpenFX plug-in QV_Tavix.ofx, loaded from its bundle by the project's OpenFX host
// simulation and driven through load, describe, describe in context, create instance, parameter
// changes, render, destroy and unload.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/controls.h"
#include "engine/tone.h"
#include "openfx/contract/required_properties.h"
#include "openfx/host_sim/ofx_host.h"
#include "openfx/host_sim/scenes.h"

namespace tavix::openfx::host_sim {
namespace {

namespace ctl = tavix::controls;

constexpr char kBinary[] = TAVIX_OFX_BINARY;
constexpr unsigned char kUntouched = 0xAB;

// Whatever the host refused as a real host would; each refusal fails the test that caused it.
void ExpectNoRefusals(const Host& host) {
  for (const std::string& refusal : host.refusals()) ADD_FAILURE() << "refused: " << refusal;
}

// A host with the plug-in loaded, described in `context`, and one instance created.
struct Session {
  explicit Session(const char* context = kOfxImageEffectContextFilter,
                   std::set<std::string> missing = {}, bool minimal = false)
      : host(kBinary, minimal) {
    host.missing_suites.insert(missing.begin(), missing.end());
    load = host.Load();
    if (load != kOfxStatOK) return;
    EXPECT_EQ(host.Describe(), kOfxStatOK);
    EXPECT_EQ(host.DescribeInContext(context), kOfxStatOK);
    instance = host.NewInstance(context);
    EXPECT_EQ(host.CreateInstance(*instance), kOfxStatOK);
  }
  ~Session() {
    if (instance) {
      EXPECT_EQ(host.DestroyInstance(*instance), kOfxStatOK);
    }
    if (load == kOfxStatOK) {
      EXPECT_EQ(host.Unload(), kOfxStatOK);
    }
    EXPECT_EQ(host.outstanding_images(), 0);
    ExpectNoRefusals(host);
  }
  Param& param(const char* name) { return *instance->params.Find(name); }

  Host host;
  OfxStatus load = kOfxStatFailed;
  std::unique_ptr<Effect> instance;
};

SampleDepth DepthOf(const std::string& depth) {
  if (depth == kOfxBitDepthByte) return SampleDepth::U8;
  if (depth == kOfxBitDepthShort) return SampleDepth::U16Full;
  return SampleDepth::F32;
}

PixelLayout LayoutOf(const Frame& f) {
  return {DepthOf(f.depth),
          f.components == kOfxImageComponentRGB ? ChannelOrder::Rgb : ChannelOrder::Rgba};
}

// The output the engine's plain reference gives: the window toned row by row from the source,
// transparent black where the source has no pixels, and nothing outside the window.
Frame Expected(const Frame& source, const Frame& output, OfxRectI window,
               const ToneValues& values) {
  const ToneTablePtr table = BuildToneTable(values);
  const RowToner reference(*table, LayoutOf(output), Kernel::Reference);
  Frame expected = output;
  expected.data = expected.storage.data() + (output.data - output.storage.data());
  Frame& src = const_cast<Frame&>(source);
  for (int y = window.y1; y < window.y2; ++y) {
    for (int x = window.x1; x < window.x2; ++x) {
      unsigned char* out = expected.At(x, y);
      const bool inside = x >= source.bounds.x1 && x < source.bounds.x2 && y >= source.bounds.y1 &&
                          y < source.bounds.y2;
      if (inside) {
        reference.ToneRow(src.At(x, y), out, 1);
      } else {
        std::memset(out, 0, output.BytesPerPixel());
      }
    }
  }
  return expected;
}

struct RenderCase {
  const char* depth;
  const char* components;
  OfxRectI source_bounds;
  OfxRectI output_bounds;
  OfxRectI window;
  std::size_t pad;
  bool downwards;
  double scale;
};

// Windows and bounds away from 0, padded and downward rows, two render scales (a host at half
// scale hands over images of half the size).
// clang-format off
const RenderCase kRenderCases[] = {
    // depth              components              source bounds        output bounds        window               pad down   scale
    {kOfxBitDepthByte,  kOfxImageComponentRGBA, {0, 0, 64, 48},      {0, 0, 64, 48},      {0, 0, 64, 48},      0,  false, 1.0},
    {kOfxBitDepthByte,  kOfxImageComponentRGB,  {-10, 5, 50, 40},    {-10, 5, 50, 40},    {-3, 7, 41, 30},     3,  true,  1.0},
    {kOfxBitDepthByte,  kOfxImageComponentRGBA, {-5, -5, 27, 19},    {-5, -5, 27, 19},    {-5, 0, 20, 19},     0,  true,  0.5},
    {kOfxBitDepthShort, kOfxImageComponentRGBA, {10, 10, 70, 50},    {0, 0, 80, 60},      {5, 5, 75, 55},      8,  true,  0.5},
    {kOfxBitDepthShort, kOfxImageComponentRGB,  {100, -40, 160, 0},  {100, -40, 160, 0},  {101, -39, 159, -1}, 2,  false, 1.0},
    {kOfxBitDepthFloat, kOfxImageComponentRGBA, {-20, -20, 20, 20},  {-20, -20, 20, 20},  {-20, -20, 20, 20},  16, true,  0.5},
    {kOfxBitDepthFloat, kOfxImageComponentRGB,  {3, 4, 40, 33},      {0, 0, 45, 35},      {1, 2, 44, 34},      4,  false, 1.0},
};
// clang-format on

void ExpectRenderMatches(Session& s, const RenderCase& c) {
  Frame source = Frame::Make(c.depth, c.components, c.source_bounds, c.pad, c.downwards);
  FillSamples(source, 7u);
  Frame output =
      Frame::Make(c.depth, c.components, c.output_bounds, c.pad + 4, !c.downwards, kUntouched);
  s.instance->FindClip(kOfxImageEffectSimpleSourceClipName)->frame = &source;
  s.instance->FindClip(kOfxImageEffectOutputClipName)->frame = &output;
  SetLook(*s.instance);
  const Frame expected = Expected(source, output, c.window, LookValues());
  ASSERT_EQ(s.host.Render(*s.instance, c.window, c.scale), kOfxStatOK);
  EXPECT_TRUE(output.storage == expected.storage)
      << c.depth << " " << c.components << " window " << c.window.x1 << "," << c.window.y1;
  EXPECT_EQ(s.host.outstanding_images(), 0);
}

TEST(OpenFx, RendersEqualTheEngineReferenceAtEveryDepthAndLayout) {
  for (const char* context : {kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}) {
    Session s(context);
    ASSERT_EQ(s.load, kOfxStatOK);
    s.host.threads = 3;
    for (const RenderCase& c : kRenderCases) ExpectRenderMatches(s, c);
  }
}

TEST(OpenFx, WithoutTheOptionalThreadSuiteRendersAlike) {
  Session s(kOfxImageEffectContextFilter, {kOfxMultiThreadSuite});
  ASSERT_EQ(s.load, kOfxStatOK);
  for (const RenderCase& c : kRenderCases) ExpectRenderMatches(s, c);
}

TEST(OpenFx, WithoutARequiredSuiteLoadReportsTheMissingFeature) {
  for (const char* suite : {kOfxPropertySuite, kOfxParameterSuite, kOfxImageEffectSuite}) {
    Session s(kOfxImageEffectContextFilter, {suite});
    EXPECT_EQ(s.load, kOfxStatErrMissingHostFeature) << suite;
  }
}

// Premultiplied input: the straight colour is toned and the result premultiplied again. With
// alpha 1/2 and 1 every step is exact in float; alpha 0 gives transparent black.
TEST(OpenFx, PremultipliedInputTonesTheStraightColour) {
  Session s;
  ASSERT_EQ(s.load, kOfxStatOK);
  const OfxRectI bounds{0, 0, 24, 10};
  Frame straight = Frame::Make(kOfxBitDepthFloat, kOfxImageComponentRGBA, bounds, 0, false);
  FillSamples(straight, 11u);
  Frame source = straight;
  source.data = source.storage.data();
  source.premultiplication = kOfxImagePreMultiplied;
  const float alphas[] = {0.5f, 1.0f, 0.0f};
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 24; ++x) {
      float* sp = reinterpret_cast<float*>(straight.At(x, y));
      float* pp = reinterpret_cast<float*>(source.At(x, y));
      const float a = alphas[(x + y) % 3];
      sp[3] = pp[3] = a;
      for (int c = 0; c < 3; ++c) pp[c] = sp[c] * a;
    }
  }
  Frame output =
      Frame::Make(kOfxBitDepthFloat, kOfxImageComponentRGBA, bounds, 0, false, kUntouched);
  s.instance->FindClip(kOfxImageEffectSimpleSourceClipName)->frame = &source;
  s.instance->FindClip(kOfxImageEffectOutputClipName)->frame = &output;
  SetLook(*s.instance);
  ASSERT_EQ(s.host.Render(*s.instance, bounds), kOfxStatOK);
  const Frame toned = Expected(straight, output, bounds, LookValues());
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 24; ++x) {
      const float* t = reinterpret_cast<const float*>(const_cast<Frame&>(toned).At(x, y));
      const float* o = reinterpret_cast<const float*>(output.At(x, y));
      for (int c = 0; c < 3; ++c) EXPECT_EQ(o[c], static_cast<float>(double(t[c]) * t[3]));
      EXPECT_EQ(o[3], t[3]);
      if (t[3] == 0.0f) {
        EXPECT_TRUE(o[0] == 0.0f && o[1] == 0.0f && o[2] == 0.0f);
      }
    }
  }
}

// The output keeps the source's premultiplication, whatever it is.
TEST(OpenFx, ClipPreferencesHandBackTheSourcesPremultiplication) {
  Session s;
  ASSERT_EQ(s.load, kOfxStatOK);
  for (const char* state : {kOfxImagePreMultiplied, kOfxImageUnPreMultiplied, kOfxImageOpaque}) {
    s.instance->FindClip(kOfxImageEffectSimpleSourceClipName)
        ->props.SetString(kOfxImageEffectPropPreMultiplication, {state});
    PropertySet out;
    ASSERT_EQ(s.host.ClipPreferences(*s.instance, out), kOfxStatOK);
    EXPECT_EQ(out.String(kOfxImageEffectPropPreMultiplication), state);
  }
}

// Opaque premultiplied pixels are their straight colour: at Byte they equal the straight render.
TEST(OpenFx, OpaquePremultipliedBytesEqualTheStraightRender) {
  Session s;
  ASSERT_EQ(s.load, kOfxStatOK);
  const OfxRectI bounds{0, 0, 32, 8};
  Frame source = Frame::Make(kOfxBitDepthByte, kOfxImageComponentRGBA, bounds, 0, false);
  FillSamples(source, 5u);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 32; ++x) source.At(x, y)[3] = 255;
  }
  source.premultiplication = kOfxImagePreMultiplied;
  Frame output = Frame::Make(kOfxBitDepthByte, kOfxImageComponentRGBA, bounds, 0, false);
  s.instance->FindClip(kOfxImageEffectSimpleSourceClipName)->frame = &source;
  s.instance->FindClip(kOfxImageEffectOutputClipName)->frame = &output;
  SetLook(*s.instance);
  ASSERT_EQ(s.host.Render(*s.instance, bounds), kOfxStatOK);
  EXPECT_TRUE(output.storage == Expected(source, output, bounds, LookValues()).storage);
}

// Premultiplied integer input, the 7 / 70 tie among it: each pixel divided by its alpha, toned and
// multiplied again as the engine's associated rows do, by the exact integer rule.
TEST(OpenFx, PremultipliedIntegersFollowTheEnginesAssociatedRows) {
  for (const char* depth : {kOfxBitDepthByte, kOfxBitDepthShort}) {
    SCOPED_TRACE(depth);
    Session s;
    ASSERT_EQ(s.load, kOfxStatOK);
    const OfxRectI bounds{0, 0, 61, 9};
    Frame source = Frame::Make(depth, kOfxImageComponentRGBA, bounds, 0, false);
    FillSamples(source, 13u);
    if (depth == std::string(kOfxBitDepthByte)) {
      unsigned char* tie = source.At(3, 2);
      tie[0] = 7, tie[3] = 70;  // 7 * 255 / 70 = 25.5
    }
    source.premultiplication = kOfxImagePreMultiplied;
    Frame output = Frame::Make(depth, kOfxImageComponentRGBA, bounds, 0, false, kUntouched);
    s.instance->FindClip(kOfxImageEffectSimpleSourceClipName)->frame = &source;
    s.instance->FindClip(kOfxImageEffectOutputClipName)->frame = &output;
    SetLook(*s.instance);
    ASSERT_EQ(s.host.Render(*s.instance, bounds), kOfxStatOK);
    const ToneTablePtr table = BuildToneTable(LookValues());
    PixelLayout layout = LayoutOf(output);
    layout.alpha = AlphaMode::Associated;
    const RowToner reference(*table, layout, Kernel::Reference);
    std::vector<unsigned char> row(61 * output.BytesPerPixel());
    for (int y = bounds.y1; y < bounds.y2; ++y) {
      reference.ToneRow(source.At(0, y), row.data(), 61);
      EXPECT_EQ(0, std::memcmp(row.data(), output.At(0, y), row.size())) << "row " << y;
    }
  }
}

TEST(OpenFx, MismatchedClipFormatsAreRefused) {
  Session s;
  ASSERT_EQ(s.load, kOfxStatOK);
  const OfxRectI bounds{0, 0, 4, 4};
  Frame source = Frame::Make(kOfxBitDepthByte, kOfxImageComponentRGBA, bounds, 0, false);
  Frame output = Frame::Make(kOfxBitDepthFloat, kOfxImageComponentRGBA, bounds, 0, false);
  s.instance->FindClip(kOfxImageEffectSimpleSourceClipName)->frame = &source;
  s.instance->FindClip(kOfxImageEffectOutputClipName)->frame = &output;
  EXPECT_EQ(s.host.Render(*s.instance, bounds), kOfxStatErrImageFormat);
}

TEST(OpenFx, DescribesTheEffectFromItsIdentity) {
  Session s;
  ASSERT_EQ(s.load, kOfxStatOK);
  const OfxPlugin& p = s.host.plugin();
  EXPECT_EQ(s.host.number_of_plugins(), 1);
  EXPECT_STREQ(p.pluginApi, kOfxImageEffectPluginApi);
  EXPECT_EQ(p.apiVersion, 1);
  EXPECT_STREQ(p.pluginIdentifier, "example.qv-tavix.QV_Tavix");
  EXPECT_EQ(p.pluginVersionMajor, static_cast<unsigned>(ctl::kVersionMajor));
  EXPECT_EQ(p.pluginVersionMinor, static_cast<unsigned>(ctl::kVersionMinor));
  const PropertySet& d = s.host.descriptor().props;
  EXPECT_EQ(d.String(kOfxPropLabel), ctl::kEffectName);
  EXPECT_EQ(d.String(kOfxImageEffectPluginPropGrouping), "Color");
  EXPECT_EQ(d.String(kOfxPropVersionLabel), "1.0.0");
  EXPECT_EQ(
      d.values.at(kOfxImageEffectPropSupportedContexts).strings,
      (std::vector<std::string>{kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}));
  EXPECT_EQ(d.values.at(kOfxImageEffectPropSupportedPixelDepths).strings,
            (std::vector<std::string>{kOfxBitDepthByte, kOfxBitDepthShort, kOfxBitDepthFloat}));
  EXPECT_EQ(d.String(kOfxImageEffectPluginRenderThreadSafety), kOfxImageEffectRenderFullySafe);
  EXPECT_EQ(d.Int(kOfxImageEffectPropSupportsTiles), 1);
  EXPECT_EQ(d.Int(kOfxImageEffectPropSupportsMultiResolution), 1);
  EXPECT_EQ(d.Int(kOfxImageEffectPluginPropHostFrameThreading), 0);
  const Effect& c = s.host.context_descriptor();
  ASSERT_EQ(c.clips.size(), 2u);
  EXPECT_EQ(c.clips[0]->name, kOfxImageEffectSimpleSourceClipName);
  EXPECT_EQ(c.clips[1]->name, kOfxImageEffectOutputClipName);
  for (const auto& clip : c.clips) {
    EXPECT_EQ(clip->props.values.at(kOfxImageEffectPropSupportedComponents).strings,
              (std::vector<std::string>{kOfxImageComponentRGBA, kOfxImageComponentRGB}));
  }
}

// The parameters as the plug-in describes them, against the controls table: its order, names,
// script names (stable keywords), types, choices, defaults and ranges.
TEST(OpenFx, ParametersAreTheControlsTable) {
  Session s;
  ASSERT_EQ(s.load, kOfxStatOK);
  const auto& params = s.host.context_descriptor().params.params;
  ASSERT_EQ(params.size(), std::size(ctl::kControls));
  for (std::size_t i = 0; i < params.size(); ++i) {
    const ctl::Control& control = ctl::kControls[i];
    const Param& p = *params[i];
    SCOPED_TRACE(control.name.text);
    EXPECT_EQ(p.name, control.name.keyword);
    EXPECT_EQ(p.props.String(kOfxParamPropScriptName), control.name.keyword);
    EXPECT_EQ(p.props.String(kOfxPropLabel), control.name.text);
    EXPECT_EQ(p.props.String(kOfxParamPropHint), control.name.explanation);
    switch (control.kind) {
      case ctl::Kind::Popup:
        EXPECT_EQ(p.type, kOfxParamTypeChoice);
        ASSERT_EQ(p.props.values.at(kOfxParamPropChoiceOption).strings.size(),
                  control.choices.size());
        for (std::size_t c = 0; c < control.choices.size(); ++c) {
          EXPECT_EQ(p.props.String(kOfxParamPropChoiceOption, c), control.choices[c].text);
        }
        // OpenFX counts choices from 0, the table from 1.
        EXPECT_EQ(p.props.Int(kOfxParamPropDefault), control.choice_default - 1);
        break;
      case ctl::Kind::Colour: {
        EXPECT_EQ(p.type, kOfxParamTypeRGB);
        const PackedColor d = control.colour_default;
        EXPECT_EQ(p.props.values.at(kOfxParamPropDefault).doubles,
                  (std::vector<double>{RedOf(d) / 255.0, GreenOf(d) / 255.0, BlueOf(d) / 255.0}));
        break;
      }
      case ctl::Kind::Button:
        EXPECT_EQ(p.type, kOfxParamTypePushButton);
        break;
      case ctl::Kind::Percentage:
        EXPECT_EQ(p.type, kOfxParamTypeDouble);
        EXPECT_EQ(p.props.Double(kOfxParamPropMin), control.percent.min);
        EXPECT_EQ(p.props.Double(kOfxParamPropMax), control.percent.max);
        EXPECT_EQ(p.props.Double(kOfxParamPropDefault), control.percent.dephault);
        EXPECT_EQ(p.props.Int(kOfxParamPropDigits), control.percent.precision);
        break;
    }
  }
}

// An instance at its defaults renders exactly the look of the table's defaults.
TEST(OpenFx, DefaultsRenderTheDefaultLook) {
  Session s;
  ASSERT_EQ(s.load, kOfxStatOK);
  const OfxRectI bounds{0, 0, 16, 16};
  Frame source = Frame::Make(kOfxBitDepthFloat, kOfxImageComponentRGBA, bounds, 0, false);
  FillSamples(source, 23u);
  Frame output = Frame::Make(kOfxBitDepthFloat, kOfxImageComponentRGBA, bounds, 0, false);
  s.instance->FindClip(kOfxImageEffectSimpleSourceClipName)->frame = &source;
  s.instance->FindClip(kOfxImageEffectOutputClipName)->frame = &output;
  ASSERT_EQ(s.host.Render(*s.instance, bounds), kOfxStatOK);
  EXPECT_TRUE(output.storage == Expected(source, output, bounds, ctl::DefaultValues()).storage);
}

void ExpectFlipExchanges(Session& s) {
  const char* flip = ctl::ControlOf("flip").name.keyword;
  std::map<ctl::Stop, std::vector<double>> before;
  double shade = 0.013;
  for (const ctl::Control& control : ctl::kControls) {
    if (control.field != ctl::Field::Colour) continue;
    before[control.stop] = {shade, 0.7 - shade, 0.33};  // off the byte grid
    s.param(control.name.keyword).value = before[control.stop];
    shade += 0.1;
  }
  ASSERT_EQ(s.host.InstanceChanged(*s.instance, flip), kOfxStatOK);
  for (const auto& [stop, value] : before) {
    ctl::Stop partner = stop;
    for (const ctl::StopPair& pair : ctl::kFlipSwaps) {
      if (pair.a == stop) partner = pair.b;
      if (pair.b == stop) partner = pair.a;
    }
    EXPECT_EQ(s.param(ctl::ColourControlOf(stop).name.keyword).value, before[partner]);
  }
  ASSERT_EQ(s.host.InstanceChanged(*s.instance, flip), kOfxStatOK);
  for (const auto& [stop, value] : before) {
    EXPECT_EQ(s.param(ctl::ColourControlOf(stop).name.keyword).value, value);
  }
}

TEST(OpenFx, FlipExchangesTheColoursAndTwiceRestoresThem) {
  Session s;
  ASSERT_EQ(s.load, kOfxStatOK);
  ExpectFlipExchanges(s);
}

// A host that cannot group edits into one undo step still gets the colours exchanged.
TEST(OpenFx, FlipExchangesWithoutUndoBlocks) {
  Session s;
  ASSERT_EQ(s.load, kOfxStatOK);
  s.host.edit_blocks = false;
  ExpectFlipExchanges(s);
}

// A host that offers only what the standard requires: no multi-thread suite, none of the
// properties a host may leave out (the version and description are then left undescribed), no
// undo blocks. The effect still describes, renders exactly and flips.
TEST(OpenFx, MinimalHostDescribesRendersAndFlips) {
  for (const char* context : {kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}) {
    Session s(context, {}, true);
    ASSERT_EQ(s.load, kOfxStatOK);
    const PropertySet& d = s.host.descriptor().props;
    EXPECT_EQ(d.String(kOfxPropLabel), ctl::kEffectName);
    EXPECT_FALSE(d.Has(kOfxPropVersionLabel));
    EXPECT_EQ(s.host.context_descriptor().params.params.size(), std::size(ctl::kControls));
    for (const RenderCase& c : kRenderCases) ExpectRenderMatches(s, c);
    ExpectFlipExchanges(s);
  }
}

void ExpectShown(Session& s, ToneMode tones) {
  for (const ctl::Control& control : ctl::kControls) {
    const PropertySet& p = s.param(control.name.keyword).props;
    const bool used = ctl::IsUsed(control, tones);
    EXPECT_EQ(p.Int(kOfxParamPropEnabled), used ? 1 : 0) << control.name.text;
    EXPECT_EQ(p.Int(kOfxParamPropSecret), used ? 0 : 1) << control.name.text;
  }
}

TEST(OpenFx, ControlsTheTonesChoiceLeavesOutAreDisabledAndHidden) {
  Session s;
  ASSERT_EQ(s.load, kOfxStatOK);
  const ctl::Control& tones = ctl::ControlOf("tones");
  ExpectShown(s, static_cast<ToneMode>(tones.choice_default));  // as created
  for (std::size_t i = 0; i < tones.choices.size(); ++i) {
    s.param(tones.name.keyword).value = {double(i)};
    ASSERT_EQ(s.host.InstanceChanged(*s.instance, tones.name.keyword), kOfxStatOK);
    ExpectShown(s, static_cast<ToneMode>(i + 1));
  }
}

// Several instances rendering at once, each on the host's threads as well.
TEST(OpenFx, SeveralRendersAtOnce) {
  Session s;
  ASSERT_EQ(s.load, kOfxStatOK);
  s.host.threads = 2;
  std::vector<std::unique_ptr<Effect>> instances;
  for (int i = 0; i < 4; ++i) {
    instances.push_back(s.host.NewInstance(kOfxImageEffectContextFilter));
    ASSERT_EQ(s.host.CreateInstance(*instances.back()), kOfxStatOK);
    SetLook(*instances.back());
  }
  std::vector<Frame> sources, outputs;
  for (int i = 0; i < 4; ++i) {
    const RenderCase& c = kRenderCases[static_cast<std::size_t>(i) * 2 % std::size(kRenderCases)];
    sources.push_back(Frame::Make(c.depth, c.components, c.source_bounds, c.pad, c.downwards));
    FillSamples(sources.back(), 100u + unsigned(i));
    outputs.push_back(Frame::Make(c.depth, c.components, c.output_bounds, 0, false));
  }
  for (int i = 0; i < 4; ++i) {
    instances[i]->FindClip(kOfxImageEffectSimpleSourceClipName)->frame = &sources[i];
    instances[i]->FindClip(kOfxImageEffectOutputClipName)->frame = &outputs[i];
  }
  std::vector<std::thread> renders;
  std::vector<OfxStatus> status(4, kOfxStatFailed);
  for (int i = 0; i < 4; ++i) {
    renders.emplace_back([&, i] {
      for (int k = 0; k < 3; ++k) status[i] = s.host.Render(*instances[i], outputs[i].bounds);
    });
  }
  for (std::thread& t : renders) t.join();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(status[i], kOfxStatOK);
    EXPECT_TRUE(outputs[i].storage ==
                Expected(sources[i], outputs[i], outputs[i].bounds, LookValues()).storage);
    EXPECT_EQ(s.host.DestroyInstance(*instances[i]), kOfxStatOK);
  }
}

// Every suite call of a whole session fails once in turn: the plug-in reports an error, or, where
// the call only helps a user, carries on to the right result; no image stays fetched and nothing
// crashes. A failed write of a required property fails its action; a failed write of any other
// property is left out and the session renders right.
TEST(OpenFx, FaultSweepEveryHostCallFailsOnce) {
  const OfxRectI bounds{-2, 1, 10, 7};
  const auto run = [&](Host& host, long fail_at, bool& rendered_right) {
    host.threads = 2;
    host.FailCall(fail_at);
    Frame source = Frame::Make(kOfxBitDepthByte, kOfxImageComponentRGBA, bounds, 0, true);
    FillSamples(source, 3u);
    Frame output = Frame::Make(kOfxBitDepthByte, kOfxImageComponentRGBA, bounds, 0, false);
    OfxStatus status = host.Load();
    std::unique_ptr<Effect> instance;
    bool created = false;
    if (status == kOfxStatOK) status = host.Describe();
    if (status == kOfxStatOK) status = host.DescribeInContext(kOfxImageEffectContextFilter);
    if (status == kOfxStatOK) {
      instance = host.NewInstance(kOfxImageEffectContextFilter);
      status = host.CreateInstance(*instance);
      created = status == kOfxStatOK;
    }
    if (status == kOfxStatOK) {
      SetLook(*instance);
      instance->FindClip(kOfxImageEffectSimpleSourceClipName)->frame = &source;
      instance->FindClip(kOfxImageEffectOutputClipName)->frame = &output;
      status = host.InstanceChanged(*instance, "tones");
    }
    PropertySet preferences;
    if (status == kOfxStatOK) status = host.ClipPreferences(*instance, preferences);
    if (status == kOfxStatOK) status = host.Render(*instance, bounds);
    rendered_right = status == kOfxStatOK &&
                     output.storage == Expected(source, output, bounds, LookValues()).storage;
    if (created) host.DestroyInstance(*instance);
    host.Unload();
    return status;
  };
  long total = 0;
  {
    Host host(kBinary);
    bool right = false;
    ASSERT_EQ(run(host, 0, right), kOfxStatOK);
    ASSERT_TRUE(right);
    total = host.calls();
  }
  ASSERT_GT(total, 100);
  long errors = 0;
  long required_writes = 0;
  long optional_writes = 0;
  for (long n = 1; n <= total; ++n) {
    Host host(kBinary);
    bool right = false;
    const OfxStatus status = run(host, n, right);
    EXPECT_TRUE(host.failed()) << n;
    EXPECT_TRUE(status != kOfxStatOK || right) << "call " << n << " failed unnoticed";
    const std::string written = host.failed_property();
    if (!written.empty() && openfx::IsRequiredProperty(written)) {
      ++required_writes;
      EXPECT_NE(status, kOfxStatOK) << "call " << n << ": required " << written << " left out";
    } else if (!written.empty()) {
      ++optional_writes;
      EXPECT_TRUE(status == kOfxStatOK && right) << "call " << n << ": optional " << written;
    }
    EXPECT_EQ(host.outstanding_images(), 0) << n;
    ExpectNoRefusals(host);
    errors += status != kOfxStatOK;
  }
  EXPECT_GT(required_writes, 0);
  EXPECT_GT(optional_writes, 0);
  std::printf(
      "%ld host calls, %ld failures reported as errors, %ld carried on; %ld writes of required "
      "properties, %ld of optional ones\n",
      total, errors, total - errors, required_writes, optional_writes);
}

}  // namespace
}  // namespace tavix::openfx::host_sim
