// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The depth the host hands an effect, seen from the effect's side: a stub plug-in declares each
// combination of the deep-colour, float-colour and smart-render flags and notes the worlds it is
// handed, and its renders copy input to output, so the frame the composition gets back shows
// the conversions the host made on the way.
#include <dlfcn.h>

#include <cmath>
#include <string>

#include "tests/ae/host_fixture.h"
#include "tests/ae/misuse_stub.h"

namespace tavix::ae::host_sim {
namespace {

struct DepthCase {
  const char* name;
  A_long out_flags;
  A_long out_flags2;
  Depth at_8, at_16, at_float;  // the effect's depth in a composition of 8 bits, 16 bits, float
};
// Test output names the case rather than dumping its bytes.
void PrintTo(const DepthCase& c, std::ostream* os) {
  *os << c.name;
}

constexpr A_long kDeep = PF_OutFlag_DEEP_COLOR_AWARE;
constexpr A_long kFloat = PF_OutFlag2_FLOAT_COLOR_AWARE;
constexpr A_long kSmart = PF_OutFlag2_SUPPORTS_SMART_RENDER;

const DepthCase kCases[] = {
    {"NoDepthFlags", 0, 0, Depth::U8, Depth::U8, Depth::U8},
    {"DeepColour", kDeep, 0, Depth::U8, Depth::U16, Depth::U16},
    {"FloatColourAndSmartRender", 0, kFloat | kSmart, Depth::U8, Depth::U8, Depth::Float},
    {"FloatColourWithoutSmartRender", kDeep, kFloat, Depth::U8, Depth::U16, Depth::U16},
    {"DeepAndFloatColour", kDeep, kFloat | kSmart, Depth::U8, Depth::U16, Depth::Float},
    // Interface updates alone beside float colour, smart and threaded render: 16-bit
    // compositions come to such an effect at 8 bits.
    {"UpdateParamsUIWithoutDeepColour", PF_OutFlag_SEND_UPDATE_PARAMS_UI, 0x08001408, Depth::U8,
     Depth::U8, Depth::Float},
};

PF_PixelFormat FormatOf(Depth depth) {
  return depth == Depth::U8    ? PF_PixelFormat_ARGB32
         : depth == Depth::U16 ? PF_PixelFormat_ARGB64
                               : PF_PixelFormat_ARGB128;
}

// One channel stored at `from`, taken to `via` and back as the host converts: scaled by the full
// scales, rounded to the nearest and clamped at 8 and 16 bits (NaN to 0).
double RoundTrip(double v, Depth from, Depth via) {
  if (from == via) return v;
  const double full = FullScale(via);
  const double scaled = v * full / FullScale(from);
  const double stored = !(scaled > 0.0) ? 0.0 : scaled >= full ? full : std::floor(scaled + 0.5);
  return stored * FullScale(from) / full;  // back up: exact at float, rounded again by Set
}

Image RoundTrip(const Image& input, Depth via) {
  Image out(input.depth(), input.width(), input.height());
  if (via == input.depth()) {
    out.CopyFrom(input, 0, 0);
    return out;
  }
  for (int y = 0; y < input.height(); ++y) {
    for (int x = 0; x < input.width(); ++x) {
      const Pixel p = input.Get(x, y);
      const Depth d = input.depth();
      out.Set(x, y,
              {RoundTrip(p.alpha, d, via), RoundTrip(p.red, d, via), RoundTrip(p.green, d, via),
               RoundTrip(p.blue, d, via)});
    }
  }
  return out;
}

class RenderDepthTest : public ::testing::TestWithParam<DepthCase> {
 protected:
  RenderDepthTest() : handle_(dlopen(TAVIX_MISUSE_STUB_PATH, RTLD_NOW | RTLD_LOCAL)) {}
  ~RenderDepthTest() override {
    if (handle_ != nullptr) dlclose(handle_);
  }
  void SetUp() override {
    ASSERT_NE(handle_, nullptr) << dlerror();
    const auto set_flags =
        reinterpret_cast<stub::SetOutFlagsFn>(dlsym(handle_, stub::kSetOutFlagsName));
    get_seen_ = reinterpret_cast<stub::GetSeenFn>(dlsym(handle_, stub::kGetSeenName));
    ASSERT_NE(set_flags, nullptr);
    ASSERT_NE(get_seen_, nullptr);
    set_flags(GetParam().out_flags, GetParam().out_flags2);
    host_ = std::make_unique<Host>(TAVIX_MISUSE_STUB_PATH, TestOptions());
    ASSERT_EQ(host_->GlobalSetup(), PF_Err_NONE);
    ASSERT_EQ(host_->ParamsSetup(), PF_Err_NONE);
  }
  void TearDown() override {
    if (handle_ == nullptr) return;
    // The stub outlives this test's host: it declares nothing for the next one.
    reinterpret_cast<stub::SetOutFlagsFn>(dlsym(handle_, stub::kSetOutFlagsName))(0, 0);
  }
  stub::Seen Seen() const {
    stub::Seen seen;
    get_seen_(&seen);
    return seen;
  }

  void* handle_;
  stub::GetSeenFn get_seen_ = nullptr;
  std::unique_ptr<Host> host_;
};

TEST_P(RenderDepthTest, EachCompositionDepthReachesTheEffectAtTheDepthItsFlagsAllow) {
  const DepthCase& c = GetParam();
  for (const auto& [composition, expected] :
       {std::pair{Depth::U8, c.at_8}, {Depth::U16, c.at_16}, {Depth::Float, c.at_float}}) {
    SCOPED_TRACE(std::string(DepthName(composition)) + " composition");
    EXPECT_EQ(host_->RenderDepth(composition), expected);
    const Image input = PatternImage(composition, 7, 5, 4, OddPadding(composition));
    const Image back = RoundTrip(input, expected);

    const SmartRenderResult r = host_->SmartRender(input);
    ASSERT_EQ(r.render_err, PF_Err_NONE);
    EXPECT_EQ(r.depth, expected);
    EXPECT_EQ(Seen().pre_render_bitdepth,
              expected == Depth::Float ? 32 : 8 * ChannelSize(expected));
    EXPECT_EQ(Seen().output_format, FormatOf(expected));
    EXPECT_TRUE(SameImage(r.output, back));

    // Into the caller's image, through both renders.
    Image smart_output(composition, 7, 5, 2 * OddPadding(composition), /*bottom_up=*/true);
    ASSERT_EQ(host_->SmartRender(input, smart_output).render_err, PF_Err_NONE);
    EXPECT_TRUE(SameImage(smart_output, back));
    Image legacy_output(composition, 7, 5, OddPadding(composition));
    ASSERT_EQ(host_->LegacyRender(input, legacy_output), PF_Err_NONE);
    EXPECT_EQ(Seen().output_format, FormatOf(expected));
    EXPECT_TRUE(SameImage(legacy_output, back));
    EXPECT_BALANCED(*host_);
  }
}

INSTANTIATE_TEST_SUITE_P(Flags, RenderDepthTest, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Before GLOBAL_SETUP has declared anything, every composition renders at 8 bits.
TEST(RenderDepth, IsEightBitsBeforeGlobalSetup) {
  Host host(TAVIX_PLUGIN_PATH, TestOptions());
  for (const Depth depth : {Depth::U8, Depth::U16, Depth::Float}) {
    EXPECT_EQ(host.RenderDepth(depth), Depth::U8) << DepthName(depth);
  }
  ASSERT_EQ(host.GlobalSetup(), PF_Err_NONE);
  EXPECT_EQ(host.RenderDepth(Depth::U16), Depth::U16);
}

}  // namespace
}  // namespace tavix::ae::host_sim
