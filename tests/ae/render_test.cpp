// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Legacy and smart render at the three depths, compared pixel for pixel with the engine applied
// directly, and the render drivers' geometry and failure paths.
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "ae/render.h"
#include "tests/ae/failing_allocation.h"
#include "tests/ae/host_fixture.h"

namespace tavix::ae::host_sim {
namespace {

// No allocation of the render is this large but the engine's tone table (three ramps of 1025
// doubles alone take 24 KiB; the whole table some hundreds of kilobytes).
constexpr std::size_t kToneTableAtLeast = 256 * 1024;

struct Look {
  const char* name;
  A_long tones;
  A_long interpolation;
  double blend;
};

// The values a render reads after a look is set over the default colours, written out.
ToneValues ValuesOf(const Look& look) {
  return ToneValues{static_cast<ToneMode>(look.tones),
                    PackColor(255, 255, 255),
                    PackColor(230, 210, 180),
                    PackColor(180, 130, 80),
                    PackColor(80, 60, 40),
                    PackColor(0, 0, 0),
                    static_cast<InterpolationMode>(look.interpolation),
                    look.blend};
}
// Test output names the case rather than dumping its bytes.
void PrintTo(const Look& c, std::ostream* os) {
  *os << c.name;
}

const Look kLooks[] = {
    {"DuotoneRgb", 2, 1, 0.0},   // the defaults
    {"PentoneHcl", 4, 4, 25.0},  //
    {"TritoneHsvCcw", 3, 6, 60.0}, {"SolidLab", 1, 3, 0.0}, {"TritoneLinearFullBlend", 3, 2, 100.0},
};

const Depth kDepths[] = {Depth::U8, Depth::U16, Depth::Float};

class RenderTest : public HostTest {
 protected:
  void SetUp() override { SetUpEffect(); }
  void Apply(const Look& look) {
    SetTones(host_, look.tones);
    SetInterpolation(host_, look.interpolation);
    SetBlend(host_, look.blend);
    values_ = ValuesOf(look);
  }
  // Checks every checkout the render made used the host's time, with a step of at least 1.
  void ExpectCheckoutTimes() {
    for (const ParamCheckout& c : host_.records().param_checkouts) {
      EXPECT_EQ(c.what_time, host_.options().current_time);
      EXPECT_EQ(c.time_step, std::max<A_long>(1, host_.options().time_step));
      EXPECT_EQ(c.time_scale, host_.options().time_scale);
    }
  }
  // What the render reads: the defaults until a look is applied.
  ToneValues values_ = ValuesOf(kLooks[0]);
};

class LookTest : public RenderTest,
                 public ::testing::WithParamInterface<std::tuple<Depth, Look>> {};

std::string LookName(const ::testing::TestParamInfo<std::tuple<Depth, Look>>& p) {
  return std::string(DepthLabel(std::get<0>(p.param))) + "_" + std::get<1>(p.param).name;
}

TEST_P(LookTest, LegacyRenderMatchesTheEngine) {
  const auto [depth, look] = GetParam();
  Apply(look);
  const Image input = PatternImage(depth, 13, 7, 11, OddPadding(depth));
  Image output(depth, 13, 7, 2 * OddPadding(depth), /*bottom_up=*/true);
  ASSERT_EQ(host_.LegacyRender(input, output), PF_Err_NONE);
  EXPECT_BALANCED(host_);
  EXPECT_TRUE(SameImage(output, EngineImage(input, values_)));
  EXPECT_EQ(host_.records().iterate_calls, (std::map<Depth, int>{{depth, 1}}));
  EXPECT_EQ(host_.records().pixel_calls, 13 * 7);
}

TEST_P(LookTest, SmartRenderMatchesTheEngine) {
  const auto [depth, look] = GetParam();
  Apply(look);
  const Image input = PatternImage(depth, 11, 9, 5, OddPadding(depth), /*bottom_up=*/true);
  SmartRenderOptions options;
  options.input_row_padding = OddPadding(depth);
  options.output_row_padding = 3 * OddPadding(depth);
  const SmartRenderResult r = host_.SmartRender(input, options);
  ASSERT_EQ(r.pre_render_err, PF_Err_NONE);
  ASSERT_EQ(r.render_err, PF_Err_NONE);
  EXPECT_BALANCED(host_);
  EXPECT_EQ(host_.records().pre_render_deletions, 1);
  EXPECT_TRUE(SameImage(r.output, EngineImage(input, values_)));
  EXPECT_EQ(host_.records().iterate_calls, (std::map<Depth, int>{{depth, 1}}));
  EXPECT_EQ(host_.records().param_checkouts.size(), 9u);
  ExpectCheckoutTimes();
}

INSTANTIATE_TEST_SUITE_P(DepthsByLooks, LookTest,
                         ::testing::Combine(::testing::ValuesIn(kDepths),
                                            ::testing::ValuesIn(kLooks)),
                         LookName);

// The effect declares all three depths, so a composition of each reaches it at that depth: a
// 16-bit one keeps its 16 bits through the effect.
TEST_F(RenderTest, EveryCompositionDepthReachesTheEffectAtThatDepth) {
  for (const Depth depth : kDepths) {
    SCOPED_TRACE(DepthName(depth));
    host_.ClearRecords();
    EXPECT_EQ(host_.RenderDepth(depth), depth);
    const SmartRenderResult r = host_.SmartRender(PatternImage(depth, 6, 4, 2));
    ASSERT_EQ(r.render_err, PF_Err_NONE);
    EXPECT_EQ(r.depth, depth);
    EXPECT_EQ(host_.records().iterate_calls, (std::map<Depth, int>{{depth, 1}}));
  }
}

// ---- Pre-render geometry ------------------------------------------------------------------------

struct RequestCase {
  const char* name;
  PF_LRect request;
  PF_LRect result;  // what the effect reports and asks of the input
};
// Test output names the case rather than dumping its bytes.
void PrintTo(const RequestCase& c, std::ostream* os) {
  *os << c.name;
}

class RequestTest : public RenderTest,
                    public ::testing::WithParamInterface<std::tuple<Depth, RequestCase>> {
 protected:
  void ExpectClippedRender(Depth depth, const RequestCase& c, int input_padding);
};

// A 20 x 15 layer. The input world is either the host's view of the layer itself (rows as long
// as the layer's, starting inside it) or a padded world of its own.
TEST_P(RequestTest, ClipsTheRequestAndRendersItsPart) {
  const auto [depth, c] = GetParam();
  for (const int input_padding : {0, OddPadding(depth)}) {
    SCOPED_TRACE("input row padding " + std::to_string(input_padding));
    host_.ClearRecords();
    ExpectClippedRender(depth, c, input_padding);
  }
}

void RequestTest::ExpectClippedRender(Depth depth, const RequestCase& c, int input_padding) {
  Apply(kLooks[1]);
  const Image input = PatternImage(depth, 20, 15, 3, OddPadding(depth));
  SmartRenderOptions options;
  options.request = c.request;
  options.input_row_padding = input_padding;
  const SmartRenderResult r = host_.SmartRender(input, options);
  ASSERT_EQ(r.pre_render_err, PF_Err_NONE);
  EXPECT_EQ(r.render_err, PF_Err_NONE);
  EXPECT_BALANCED(host_);

  const PF_LRect& got = r.pre_render.result_rect;
  EXPECT_EQ(Sides(got), Sides(c.result));
  const PF_LRect& max = r.pre_render.max_result_rect;
  EXPECT_EQ(Sides(max), std::vector<A_long>({0, 0, 20, 15}));
  EXPECT_FALSE(r.pre_render.solid);

  ASSERT_EQ(r.layer_checkouts.size(), 1u);
  const LayerCheckout& lc = r.layer_checkouts[0];
  EXPECT_EQ(lc.index, 0);
  EXPECT_EQ(lc.checkout_id, 0);
  EXPECT_EQ(Sides(lc.request.rect), Sides(c.result));
  EXPECT_EQ(lc.what_time, host_.options().current_time);
  EXPECT_EQ(lc.time_step, host_.options().time_step);
  EXPECT_EQ(lc.time_scale, host_.options().time_scale);

  // The output world lies at the result rectangle; its pixels are the engine's over that part.
  const PF_LRect& o = r.output_rect;
  const Image part = Crop(input, o.left, o.top, o.right - o.left, o.bottom - o.top);
  EXPECT_TRUE(SameImage(r.output, EngineImage(part, values_)));
}

const RequestCase kRequests[] = {
    {"Whole", {0, 0, 20, 15}, {0, 0, 20, 15}},
    {"Inside", {3, 2, 11, 9}, {3, 2, 11, 9}},
    {"BeyondRightAndBottom", {5, 4, 40, 30}, {5, 4, 20, 15}},
    {"FromNegative", {-4, -6, 7, 5}, {0, 0, 7, 5}},
    {"Around", {-3, -3, 25, 25}, {0, 0, 20, 15}},
    {"OneRow", {0, 14, 20, 15}, {0, 14, 20, 15}},
};

INSTANTIATE_TEST_SUITE_P(Requests, RequestTest,
                         ::testing::Combine(::testing::ValuesIn(kDepths),
                                            ::testing::ValuesIn(kRequests)),
                         [](const auto& p) {
                           return std::string(DepthLabel(std::get<0>(p.param))) + "_" +
                                  std::get<1>(p.param).name;
                         });

TEST_F(RenderTest, RequestWhollyOutsideTheLayerRendersNothing) {
  const Image input = PatternImage(Depth::U8, 20, 15, 3);
  SmartRenderOptions options;
  options.request = PF_LRect{30, 20, 40, 25};
  const SmartRenderResult r = host_.SmartRender(input, options);
  EXPECT_EQ(r.pre_render_err, PF_Err_NONE);
  EXPECT_EQ(r.render_err, PF_Err_NONE);
  EXPECT_BALANCED(host_);
  EXPECT_EQ(r.output.width() * r.output.height(), 0);
}

TEST_F(RenderTest, HalfResolutionRoundsTheLayerSizeUp) {
  Apply(kLooks[2]);
  const Image input = PatternImage(Depth::U16, 101, 41, 8, OddPadding(Depth::U16));
  SmartRenderOptions options;
  options.downsample_x = {1, 2};
  options.downsample_y = {1, 2};
  options.request = PF_LRect{0, 0, 60, 30};  // beyond the downsampled layer
  const SmartRenderResult r = host_.SmartRender(input, options);
  ASSERT_EQ(r.pre_render_err, PF_Err_NONE);
  ASSERT_EQ(r.render_err, PF_Err_NONE);
  EXPECT_BALANCED(host_);
  const PF_LRect& max = r.pre_render.max_result_rect;
  EXPECT_EQ(Sides(max), std::vector<A_long>({0, 0, 51, 21}));  // 50.5 and 20.5 rounded up
  const PF_LRect& res = r.pre_render.result_rect;
  EXPECT_EQ(Sides(res), std::vector<A_long>({0, 0, 51, 21}));
  // The host's half-resolution layer takes every second pixel.
  Image half(Depth::U16, 51, 21);
  for (int y = 0; y < 21; ++y) {
    for (int x = 0; x < 51; ++x) half.Set(x, y, input.Get(2 * x, 2 * y));
  }
  EXPECT_TRUE(SameImage(r.output, EngineImage(half, values_)));
}

TEST_F(RenderTest, ZeroVerticalDownsampleDenominatorDoesNotCrash) {
  const Image input = PatternImage(Depth::U8, 12, 10, 4);
  SmartRenderOptions options;
  options.downsample_y = {1, 0};
  const SmartRenderResult r = host_.SmartRender(input, options);
  EXPECT_EQ(r.pre_render_err, PF_Err_NONE);
  EXPECT_EQ(r.render_err, PF_Err_NONE);
  EXPECT_BALANCED(host_);
  const PF_LRect& res = r.pre_render.result_rect;
  const PF_LRect& max = r.pre_render.max_result_rect;
  EXPECT_EQ(max.left, 0);
  EXPECT_EQ(max.top, 0);
  EXPECT_GE(max.bottom, 1);
  EXPECT_LE(res.right, max.right);
  EXPECT_LE(res.bottom, max.bottom);
}

// The host's layer and the size the effect reports agree at any numerator: one of 0 or below
// gives a layer of one pixel, the first pixel of the frame.
TEST_F(RenderTest, NumeratorOfZeroOrBelowGivesAOnePixelLayer) {
  Apply(kLooks[1]);
  const Image input = PatternImage(Depth::U8, 12, 10, 6);
  for (const A_long num : {0, -3}) {
    SCOPED_TRACE("numerator " + std::to_string(num));
    SmartRenderOptions options;
    options.downsample_x = {num, 1};
    options.downsample_y = {num, 2};
    const SmartRenderResult r = host_.SmartRender(input, options);
    ASSERT_EQ(r.pre_render_err, PF_Err_NONE);
    ASSERT_EQ(r.render_err, PF_Err_NONE);
    EXPECT_BALANCED(host_);
    EXPECT_EQ(Sides(r.pre_render.max_result_rect), std::vector<A_long>({0, 0, 1, 1}));
    EXPECT_EQ(Sides(r.output_rect), std::vector<A_long>({0, 0, 1, 1}));
    EXPECT_TRUE(SameImage(r.output, EngineImage(Crop(input, 0, 0, 1, 1), values_)));
  }
}

// Renders into an output of the caller's that starts out full of colour.
class SmartFaultTest : public RenderTest {
 protected:
  SmartRenderResult Render() {
    output_ = PatternImage(Depth::U8, 9, 8, 99, 5);
    before_ = output_;
    return host_.SmartRender(input_, output_);
  }
  const Image input_ = PatternImage(Depth::U8, 9, 8, 1, 7);
  Image output_, before_;
};

TEST_F(SmartFaultTest, InputCheckoutFailingGivesATransparentFrame) {
  host_.FailCallback(Callback::CheckoutLayerPixels, 1234);
  const SmartRenderResult r = Render();
  EXPECT_EQ(r.render_err, PF_Err_NONE);
  EXPECT_BALANCED(host_);
  EXPECT_TRUE(SameImage(output_, Image(Depth::U8, 9, 8)));
}

TEST_F(SmartFaultTest, PreRenderLayerCheckoutFailingGivesATransparentFrame) {
  host_.FailCallback(Callback::CheckoutLayer, 1234);
  const SmartRenderResult r = Render();
  EXPECT_EQ(r.pre_render_err, PF_Err_NONE);
  EXPECT_BALANCED(host_);
  // The host then refuses the input pixels too, and the frame comes out transparent.
  EXPECT_EQ(r.render_err, PF_Err_NONE);
  EXPECT_TRUE(SameImage(output_, Image(Depth::U8, 9, 8)));
}

TEST_F(SmartFaultTest, OutputCheckoutFailingReturnsItsErrorAfterCheckingInTheInput) {
  host_.FailCallback(Callback::CheckoutOutput, 4321);
  const SmartRenderResult r = Render();
  EXPECT_EQ(r.render_err, 4321);
  EXPECT_BALANCED(host_);
  EXPECT_TRUE(host_.records().param_checkouts.empty());
  EXPECT_TRUE(host_.records().iterate_calls.empty());
  EXPECT_TRUE(SameImage(output_, before_));
}

TEST_F(SmartFaultTest, OutputCheckoutWithoutAWorldFailsAfterCheckingInTheInput) {
  // The host reports success but hands out no output world: nothing can be rendered.
  host_.FailCallback(Callback::CheckoutOutput, PF_Err_NONE);
  const SmartRenderResult r = Render();
  EXPECT_EQ(r.render_err, PF_Err_INTERNAL_STRUCT_DAMAGED);
  EXPECT_BALANCED(host_);
  EXPECT_TRUE(host_.records().iterate_calls.empty());
  EXPECT_TRUE(SameImage(output_, before_));
}

TEST_F(SmartFaultTest, PreRenderRecordThatCannotBeAllocatedFailsThePreRender) {
  const FailingAllocation no_record(sizeof(ae::PreRenderRecord));
  const SmartRenderResult r = Render();
  ASSERT_TRUE(no_record.failed());
  EXPECT_EQ(r.pre_render_err, PF_Err_INTERNAL_STRUCT_DAMAGED);
  EXPECT_FALSE(r.rendered);
  // It fails before asking for anything: no layer checkout, no data for the host to delete.
  EXPECT_TRUE(r.layer_checkouts.empty());
  EXPECT_EQ(r.pre_render.pre_render_data, nullptr);
  EXPECT_EQ(host_.records().pre_render_deletions, 0);
  EXPECT_BALANCED(host_);
  EXPECT_TRUE(SameImage(output_, before_));
}

TEST_F(SmartFaultTest, ToneTableThatCannotBeAllocatedFailsTheRender) {
  const FailingAllocation no_table(FailingAllocation::AtLeast{kToneTableAtLeast});
  const SmartRenderResult r = Render();
  ASSERT_TRUE(no_table.failed());
  EXPECT_EQ(r.pre_render_err, PF_Err_NONE);
  EXPECT_EQ(r.render_err, PF_Err_INTERNAL_STRUCT_DAMAGED);
  EXPECT_EQ(host_.records().pre_render_deletions, 1);
  EXPECT_BALANCED(host_);
  EXPECT_TRUE(host_.records().iterate_calls.empty());
  EXPECT_TRUE(SameImage(output_, before_));
}

TEST_F(RenderTest, LegacyToneTableThatCannotBeAllocatedFailsTheRender) {
  const Image input = PatternImage(Depth::U16, 5, 4, 3);
  Image output = PatternImage(Depth::U16, 5, 4, 8);
  const Image before = output;
  const FailingAllocation no_table(FailingAllocation::AtLeast{kToneTableAtLeast});
  EXPECT_EQ(host_.LegacyRender(input, output), PF_Err_INTERNAL_STRUCT_DAMAGED);
  ASSERT_TRUE(no_table.failed());
  EXPECT_BALANCED(host_);
  EXPECT_TRUE(SameImage(output, before));
}

class ParamCheckoutFailureTest : public SmartFaultTest,
                                 public ::testing::WithParamInterface<int> {};

TEST_P(ParamCheckoutFailureTest, ReturnsThatErrorAndChecksEverythingIn) {
  const int index = GetParam();
  host_.FailCallback(Callback::CheckoutParam, 2000 + index, index);
  const SmartRenderResult r = Render();
  EXPECT_BALANCED(host_);
  if (index == 7) {
    // The Flip button carries no value the render reads: it renders as usual.
    EXPECT_EQ(r.render_err, PF_Err_NONE);
    EXPECT_TRUE(SameImage(output_, EngineImage(input_, values_)));
    return;
  }
  EXPECT_EQ(r.render_err, 2000 + index);
  EXPECT_TRUE(host_.records().iterate_calls.empty());
  EXPECT_TRUE(SameImage(output_, before_));
}

INSTANTIATE_TEST_SUITE_P(EachIndex, ParamCheckoutFailureTest, ::testing::Range(1, 10));

TEST_F(RenderTest, TimeStepZeroIsAskedForAsOne) {
  host_.options().time_step = 0;
  const SmartRenderResult r = host_.SmartRender(PatternImage(Depth::U8, 4, 3, 2));
  ASSERT_EQ(r.render_err, PF_Err_NONE);
  EXPECT_BALANCED(host_);
  ASSERT_EQ(r.layer_checkouts.size(), 1u);
  EXPECT_EQ(r.layer_checkouts[0].time_step, 1);
  ExpectCheckoutTimes();
}

// ---- Suites and pixel formats -------------------------------------------------------------------

struct IterateSuiteCase {
  Depth depth;
  const char* suite;
};
// Test output names the case rather than dumping its bytes.
void PrintTo(const IterateSuiteCase& c, std::ostream* os) {
  *os << DepthLabel(c.depth) << " without " << c.suite;
}

class MissingIterateSuiteTest : public RenderTest,
                                public ::testing::WithParamInterface<IterateSuiteCase> {};

TEST_P(MissingIterateSuiteTest, BothRendersFail) {
  const IterateSuiteCase& c = GetParam();
  host_.RemoveSuite(c.suite);
  const Image input = PatternImage(c.depth, 6, 5, 9);
  Image output(c.depth, 6, 5);
  EXPECT_EQ(host_.LegacyRender(input, output), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_BALANCED(host_);
  const SmartRenderResult r = host_.SmartRender(input);
  EXPECT_EQ(r.render_err, PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_BALANCED(host_);
  EXPECT_TRUE(host_.records().iterate_calls.empty());
}

INSTANTIATE_TEST_SUITE_P(EachDepth, MissingIterateSuiteTest,
                         ::testing::Values(IterateSuiteCase{Depth::U8, "PF Iterate8 Suite"},
                                           IterateSuiteCase{Depth::U16, "PF iterate16 Suite"},
                                           IterateSuiteCase{Depth::Float, "PF iterateFloat Suite"}),
                         [](const auto& p) { return std::string(DepthLabel(p.param.depth)); });

// Whenever the format cannot be learnt or is not one of the three, the effect renders 8-bit.
struct FormatFallbackCase {
  const char* name;
  enum { OddFormat, NoWorldSuite, GetPixelFormatFails } how;
};
// Test output names the case rather than dumping its bytes.
void PrintTo(const FormatFallbackCase& c, std::ostream* os) {
  *os << c.name;
}

class FormatFallbackTest : public RenderTest,
                           public ::testing::WithParamInterface<FormatFallbackCase> {
 protected:
  void Break() {
    switch (GetParam().how) {
      case FormatFallbackCase::OddFormat:
        host_.ReportPixelFormat(0x7A7A7A7A);
        break;
      case FormatFallbackCase::NoWorldSuite:
        host_.RemoveSuite("PF World Suite");
        break;
      case FormatFallbackCase::GetPixelFormatFails:
        host_.FailCallback(Callback::GetPixelFormat, 55);
        break;
    }
  }
};

TEST_P(FormatFallbackTest, RendersAsEightBit) {
  Break();
  Apply(kLooks[1]);
  const Image input = PatternImage(Depth::U8, 7, 6, 21, 3);
  const Image expected = EngineImage(input, values_);
  Image output(Depth::U8, 7, 6, 1);
  ASSERT_EQ(host_.LegacyRender(input, output), PF_Err_NONE);
  EXPECT_BALANCED(host_);
  EXPECT_TRUE(SameImage(output, expected));
  const SmartRenderResult r = host_.SmartRender(input);
  ASSERT_EQ(r.render_err, PF_Err_NONE);
  EXPECT_BALANCED(host_);
  EXPECT_TRUE(SameImage(r.output, expected));
  EXPECT_EQ(host_.records().iterate_calls, (std::map<Depth, int>{{Depth::U8, 2}}));
}

INSTANTIATE_TEST_SUITE_P(
    Fallbacks, FormatFallbackTest,
    ::testing::Values(FormatFallbackCase{"OddFormat", FormatFallbackCase::OddFormat},
                      FormatFallbackCase{"NoWorldSuite", FormatFallbackCase::NoWorldSuite},
                      FormatFallbackCase{"GetPixelFormatFails",
                                         FormatFallbackCase::GetPixelFormatFails}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- Threads ------------------------------------------------------------------------------------

TEST_F(RenderTest, ConcurrentFramesEachMatchTheEngine) {
  Apply(kLooks[1]);
  std::vector<Image> inputs;
  for (std::uint32_t i = 0; i < 4; ++i) inputs.push_back(PatternImage(Depth::Float, 17, 13, i));
  std::vector<SmartRenderResult> results(inputs.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    threads.emplace_back([&, i] { results[i] = host_.SmartRender(inputs[i]); });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_BALANCED(host_);
  EXPECT_EQ(host_.records().pre_render_deletions, 4);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    EXPECT_EQ(results[i].render_err, PF_Err_NONE);
    EXPECT_TRUE(SameImage(results[i].output, EngineImage(inputs[i], values_))) << "frame " << i;
  }
}

// ---- The host's iterate on its own --------------------------------------------------------------

template <typename P>
PF_Err CopyPixel(void*, A_long, A_long, P* in, P* out) {
  *out = *in;
  return PF_Err_NONE;
}

// Host::Iterate with the copying pixel function of `fn_depth`.
PF_Err IterateCopy(Host& host, Depth fn_depth, const Image& src, Image& dst) {
  switch (fn_depth) {
    case Depth::U8:
      return host.Iterate(src, dst, nullptr, &CopyPixel<PF_Pixel8>);
    case Depth::U16:
      return host.Iterate(src, dst, nullptr, &CopyPixel<PF_Pixel16>);
    case Depth::Float:
      return host.Iterate(src, dst, nullptr, &CopyPixel<PF_PixelFloat>);
  }
  return PF_Err_BAD_CALLBACK_PARAM;
}

class HostIterateTest : public HostTest, public ::testing::WithParamInterface<Depth> {};

// Each destination pixel once, handed the source pixel at its place, or a transparent one where
// the smaller source has none, however many threads share the rows.
TEST_P(HostIterateTest, RunsThePixelFunctionOncePerDestinationPixel) {
  const Depth depth = GetParam();
  const Image src = PatternImage(depth, 9, 5, 3, OddPadding(depth), /*bottom_up=*/true);
  Image expected(depth, 11, 7);
  expected.CopyFrom(src, 0, 0);
  for (const int threads : {1, 3, 16}) {
    host_.options().threads = threads;
    host_.ClearRecords();
    Image dst = PatternImage(depth, 11, 7, 4, 2 * OddPadding(depth));
    ASSERT_EQ(IterateCopy(host_, depth, src, dst), PF_Err_NONE) << threads << " threads";
    EXPECT_TRUE(SameImage(dst, expected)) << threads << " threads";
    EXPECT_EQ(host_.records().iterate_calls, (std::map<Depth, int>{{depth, 1}}));
    EXPECT_EQ(host_.records().pixel_calls, 11 * 7);
  }
  EXPECT_BALANCED(host_);
}

// The first failing call ends the iteration and is its result: on one thread right after the
// failing pixel, on several with that pixel's row left unfinished.
PF_Err FailAtThree(void*, A_long x, A_long y, PF_Pixel8*, PF_Pixel8*) {
  return x == 3 && y == 2 ? PF_Err_OUT_OF_MEMORY : PF_Err_NONE;
}

TEST_F(HostTest, IterateStopsAtTheFirstFailure) {
  const Image src = PatternImage(Depth::U8, 11, 7, 3);
  for (const int threads : {1, 3}) {
    host_.options().threads = threads;
    host_.ClearRecords();
    Image dst(Depth::U8, 11, 7);
    EXPECT_EQ(host_.Iterate(src, dst, nullptr, &FailAtThree), PF_Err_OUT_OF_MEMORY);
    const long long calls = host_.records().pixel_calls;
    if (threads == 1) {
      EXPECT_EQ(calls, 2 * 11 + 4);
    } else {
      EXPECT_GE(calls, 4);
      EXPECT_LE(calls, 11 * 7 - 7) << threads << " threads";
    }
  }
  EXPECT_BALANCED(host_);
}

// A pixel function of another depth than the worlds' is refused as misuse, nothing written.
TEST_P(HostIterateTest, RefusesAPixelFunctionOfAnotherDepth) {
  const Depth depth = GetParam();
  const Depth other = depth == Depth::Float ? Depth::U8 : Depth::Float;
  const Image src = PatternImage(depth, 6, 4, 3);
  const Image before = PatternImage(depth, 6, 4, 8);
  Image dst = before;
  EXPECT_EQ(IterateCopy(host_, other, src, dst), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_TRUE(SameImage(dst, before));
  EXPECT_EQ(host_.records().pixel_calls, 0);
  EXPECT_NE(host_.Imbalance().find("iterate over a"), std::string::npos) << host_.Imbalance();
}

INSTANTIATE_TEST_SUITE_P(EachDepth, HostIterateTest, ::testing::ValuesIn(kDepths),
                         [](const auto& p) { return DepthLabel(p.param); });

}  // namespace
}  // namespace tavix::ae::host_sim
