// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Building the ramps for each Tones choice, and mapping colours through them.
#include "tone_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace tavix {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The effect's defaults: Duotone, RGB, no blend.
ToneValues Defaults() {
  return ToneValues{ToneMode::Duotone,        PackColor(255, 255, 255),
                    PackColor(230, 210, 180), PackColor(180, 130, 80),
                    PackColor(80, 60, 40),    PackColor(0, 0, 0),
                    InterpolationMode::Rgb,   0.0};
}

std::unique_ptr<ToneTable> Build(const ToneValues& values) {
  auto table = std::make_unique<ToneTable>();  // value-initialised: zero-filled
  BuildToneTable(values, *table);
  return table;
}

void ExpectSample(const ToneTable& t, int i, int r, int g, int b) {
  EXPECT_NEAR(t.ramp_r[i], r / 255.0, 1e-15) << "sample " << i;
  EXPECT_NEAR(t.ramp_g[i], g / 255.0, 1e-15) << "sample " << i;
  EXPECT_NEAR(t.ramp_b[i], b / 255.0, 1e-15) << "sample " << i;
}

bool SameRamps(const ToneTable& a, const ToneTable& b) {
  return std::memcmp(a.ramp_r, b.ramp_r, sizeof a.ramp_r) == 0 &&
         std::memcmp(a.ramp_g, b.ramp_g, sizeof a.ramp_g) == 0 &&
         std::memcmp(a.ramp_b, b.ramp_b, sizeof a.ramp_b) == 0;
}

TEST(BuildToneTable, DuotoneDefaultsRampIsTheIdentity) {
  const auto t = Build(Defaults());
  for (int i = 0; i < kRampSamples; ++i) {
    ASSERT_EQ(t->ramp_r[i], i / 1024.0) << "sample " << i;
    ASSERT_EQ(t->ramp_g[i], i / 1024.0) << "sample " << i;
    ASSERT_EQ(t->ramp_b[i], i / 1024.0) << "sample " << i;
  }
  EXPECT_EQ(t->mode, ToneMode::Duotone);
  EXPECT_EQ(t->use_source_window, 0);
  EXPECT_EQ(t->source_world.data, nullptr);
  EXPECT_EQ(t->window_width, 0);
}

TEST(BuildToneTable, PentoneStopsAtEveryQuarter) {
  ToneValues v = Defaults();
  v.tones = ToneMode::Pentone;
  const auto t = Build(v);
  ExpectSample(*t, 0, 0, 0, 0);
  ExpectSample(*t, 128, 40, 30, 20);  // half way from Shadows to Darktones
  ExpectSample(*t, 256, 80, 60, 40);
  ExpectSample(*t, 512, 180, 130, 80);
  ExpectSample(*t, 768, 230, 210, 180);
  ExpectSample(*t, 1024, 255, 255, 255);
}

TEST(BuildToneTable, TritoneAndOutOfListTonesUseThreeStops) {
  ToneValues v = Defaults();
  v.tones = ToneMode::Tritone;
  v.shadows = PackColor(255, 255, 255);
  v.midtones = PackColor(0, 0, 0);
  v.highlights = PackColor(255, 255, 255);
  const auto tritone = Build(v);
  ExpectSample(*tritone, 0, 255, 255, 255);
  EXPECT_EQ(tritone->ramp_g[256], 0.5);  // half way down the first segment
  ExpectSample(*tritone, 512, 0, 0, 0);
  ExpectSample(*tritone, 1024, 255, 255, 255);
  for (const int tones : {0, 5, -3, 1000}) {
    v.tones = static_cast<ToneMode>(tones);
    EXPECT_TRUE(SameRamps(*Build(v), *tritone)) << "Tones value " << tones;
  }
}

TEST(BuildToneTable, SolidLeavesRampsZero) {
  ToneValues v = Defaults();
  v.tones = ToneMode::Solid;
  v.interpolation = InterpolationMode::Hcl;
  v.blend_percent = 25.0;
  const auto t = Build(v);
  EXPECT_EQ(t->solid_r, 180 / 255.0);
  EXPECT_EQ(t->solid_g, 130 / 255.0);
  EXPECT_EQ(t->solid_b, 80 / 255.0);
  EXPECT_EQ(t->blend, 0.25);
  const ToneTable zero{};
  EXPECT_TRUE(SameRamps(*t, zero));
  // Every input tones to Midtones before blending.
  for (const double y : {0.0, 0.5, 1.0, -2.0, 7.0}) {
    const Rgba c = MapColor(*t, y, y, y, 1.0);
    EXPECT_NEAR(c.g, 130 / 255.0 + (y - 130 / 255.0) * 0.25, 1e-15) << "input " << y;
  }
}

TEST(BuildToneTable, OutOfListInterpolationBehavesAsRgb) {
  ToneValues v = Defaults();
  v.tones = ToneMode::Pentone;
  const auto rgb = Build(v);
  for (const int mode : {0, 7, -1}) {
    v.interpolation = static_cast<InterpolationMode>(mode);
    EXPECT_TRUE(SameRamps(*Build(v), *rgb)) << "Interpolation value " << mode;
  }
  v.interpolation = InterpolationMode::Lab;
  EXPECT_FALSE(SameRamps(*Build(v), *rgb));
}

TEST(BuildToneTable, EveryModeHitsItsStopsAndSegmentsJoin) {
  ToneValues v = Defaults();
  v.tones = ToneMode::Pentone;
  for (int mode = 1; mode <= 6; ++mode) {
    v.interpolation = static_cast<InterpolationMode>(mode);
    const auto t = Build(v);
    const double tolerance = mode <= 2 ? 1e-12 : 5e-6;  // Lab round trip carries truncation
    EXPECT_NEAR(t->ramp_r[256], 80 / 255.0, tolerance) << "mode " << mode;
    EXPECT_NEAR(t->ramp_g[512], 130 / 255.0, tolerance) << "mode " << mode;
    EXPECT_NEAR(t->ramp_b[768], 180 / 255.0, tolerance) << "mode " << mode;
    EXPECT_NEAR(t->ramp_r[1024], 1.0, tolerance) << "mode " << mode;
    // Neighbouring samples differ only a little: no jump at a segment boundary.
    for (int i = 1; i < kRampSamples; ++i) {
      ASSERT_LT(std::fabs(t->ramp_g[i] - t->ramp_g[i - 1]), 0.02) << "mode " << mode << " i " << i;
    }
  }
}

// A Pentone table whose red ramp rises steeply at the top, so that sample 1023 and 1024 differ.
std::unique_ptr<ToneTable> DistinctEnds(double blend_percent) {
  ToneValues v = Defaults();
  v.tones = ToneMode::Pentone;
  v.brights = PackColor(0, 40, 200);
  v.highlights = PackColor(255, 250, 10);
  v.blend_percent = blend_percent;
  return Build(v);
}

TEST(MapColor, LuminanceLookupAtTheEdges) {
  const auto t = DistinctEnds(0.0);
  ASSERT_NE(t->ramp_r[1023], t->ramp_r[1024]);
  struct Case {
    double r, g, b;
    int sample;
  };
  const Case cases[] = {
      {0.0, 0.0, 0.0, 0},      // luminance 0
      {1.0, 1.0, 1.0, 1024},   // exactly 1: k = 1023, f = 1
      {3.0, 2.0, 5.0, 1024},   // above 1
      {-1.0, -0.5, -2.0, 0},   // below 0
      {kNaN, 0.5, 0.5, 0},     // not a number reads as 0
      {0.0, 0.0, kInf, 1024},  // +inf
      {0.0, -kInf, 0.0, 0},    // -inf
      {kInf, -kInf, 0.0, 0},   // inf - inf is not a number
      {0.5, 0.5, 0.5, 512},    // luminance 0.5 is sample 512 exactly
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const Rgba m = MapColor(*t, c.r, c.g, c.b, 1.0);
    // Blend 0: every channel is the pure toned colour, non-finite inputs included.
    EXPECT_EQ(m.r, t->ramp_r[c.sample]) << "case " << i;
    EXPECT_EQ(m.g, t->ramp_g[c.sample]) << "case " << i;
    EXPECT_EQ(m.b, t->ramp_b[c.sample]) << "case " << i;
  }
}

TEST(MapColor, InterpolatesBetweenSamples) {
  const auto t = DistinctEnds(0.0);
  // Luminance of a grey is the grey itself; 1000.25 / 1024 falls a quarter past sample 1000.
  const double y = 1000.25 / 1024.0;
  const Rgba m = MapColor(*t, y, y, y, 1.0);
  EXPECT_NEAR(m.r, t->ramp_r[1000] + (t->ramp_r[1001] - t->ramp_r[1000]) * 0.25, 1e-12);
  EXPECT_GT(std::fabs(m.r - t->ramp_r[1000]), 1e-6);
}

TEST(MapColor, BlendMixesBackToTheInput) {
  const double in[] = {0.9, 0.2, 0.4};
  const double y = (0.7152 * in[1] + 0.2126 * in[0]) + 0.0722 * in[2];
  for (const double blend : {0.0, 50.0, 100.0}) {
    const auto t = DistinctEnds(blend);
    const Rgba toned = MapColor(*DistinctEnds(0.0), in[0], in[1], in[2], 1.0);
    const Rgba m = MapColor(*t, in[0], in[1], in[2], 1.0);
    const double w = blend / 100.0;
    EXPECT_NEAR(m.r, toned.r + (in[0] - toned.r) * w, 1e-15) << "blend " << blend;
    EXPECT_NEAR(m.g, toned.g + (in[1] - toned.g) * w, 1e-15) << "blend " << blend;
    EXPECT_NEAR(m.b, toned.b + (in[2] - toned.b) * w, 1e-15) << "blend " << blend;
    if (blend == 100.0) {
      EXPECT_NEAR(m.r, in[0], 1e-15);
      EXPECT_NEAR(m.g, in[1], 1e-15);
      EXPECT_NEAR(m.b, in[2], 1e-15);
    }
  }
  // At blend 0 the toned colour is the ramp at the input's luminance.
  const auto t = DistinctEnds(0.0);
  const int k = static_cast<int>(y * 1024);
  const Rgba m = MapColor(*t, in[0], in[1], in[2], 1.0);
  EXPECT_GE(m.g, std::fmin(t->ramp_g[k], t->ramp_g[k + 1]));
  EXPECT_LE(m.g, std::fmax(t->ramp_g[k], t->ramp_g[k + 1]));
}

TEST(BuildToneTable, BlendThatIsNotANumberMixesAsTheDefault) {
  ToneValues values = Defaults();
  values.blend_percent = kNaN;
  EXPECT_EQ(Build(values)->blend, 0.0);
  // Out-of-range blends are kept as they are: they extrapolate, as they always have.
  values.blend_percent = 250.0;
  EXPECT_EQ(Build(values)->blend, 2.5);
}

TEST(MapColor, AlphaNeverAffectsTheTonedColour) {
  const auto t = DistinctEnds(30.0);
  const Rgba reference = MapColor(*t, 0.3, 0.6, 0.1, 1.0);
  for (const double a : {0.0, 0.37, 1.0, -1.0, 5.0, kNaN, kInf}) {
    const Rgba m = MapColor(*t, 0.3, 0.6, 0.1, a);
    EXPECT_EQ(m.r, reference.r) << "alpha " << a;
    EXPECT_EQ(m.g, reference.g) << "alpha " << a;
    EXPECT_EQ(m.b, reference.b) << "alpha " << a;
    if (std::isnan(a)) {
      EXPECT_TRUE(std::isnan(m.a));
    } else {
      EXPECT_EQ(m.a, a);
    }
  }
}

}  // namespace
}  // namespace tavix
