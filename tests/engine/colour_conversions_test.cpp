// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The conversions at their thresholds, their clamps and the values that the truncated Lab
// constants produce.
#include "colour_conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavix {
namespace {

TEST(SrgbTransfer, EdgeValues) {
  // sRGB encoding of linear mid-grey.
  EXPECT_NEAR(SrgbEncode(0.5), 0.7353569830524495, 1e-12);
  // Negatives are raised to 0; there is no upper clamp.
  EXPECT_EQ(SrgbEncode(-0.2), 0.0);
  EXPECT_NEAR(SrgbEncode(1.2), 1.0832683112047328, 1e-12);
  // Both thresholds belong to the linear branch.
  EXPECT_EQ(SrgbDecode(0.04045), 0.04045 / 12.92);
  EXPECT_EQ(SrgbEncode(0.0031308), 12.92 * 0.0031308);
  // Negative encoded input takes the linear branch unclamped.
  EXPECT_EQ(SrgbDecode(-0.1), -0.1 / 12.92);
  EXPECT_EQ(SrgbDecode(0.0), 0.0);
  EXPECT_EQ(SrgbDecode(1.0), 1.0);
}

TEST(SrgbTransfer, DecodeThenEncodeRoundTrips) {
  for (int i = 0; i <= 255; ++i) {
    const double x = i / 255.0;
    EXPECT_NEAR(SrgbEncode(SrgbDecode(x)), x, 1e-12) << "byte " << i;
  }
}

TEST(SrgbToLab, BlackAndWhiteCarryTheTruncatedConstants) {
  // Black: all three f values are 0.137931, so a and b cancel exactly and L = 116 * 0.137931 - 16.
  const LabColour black = SrgbToLab(0, 0, 0);
  EXPECT_EQ(black.a, 0.0);
  EXPECT_EQ(black.b, 0.0);
  EXPECT_NEAR(black.L, -4.0e-6, 1e-9);
  // White: the unnormalised Y row and the truncated white point leave a residual chroma.
  const LabColour white = SrgbToLab(1, 1, 1);
  EXPECT_NEAR(white.L, 100.0000038666, 1e-8);
  EXPECT_NEAR(white.a, -1.6666666e-5, 1e-10);
  EXPECT_NEAR(white.b, 6.6666665e-6, 1e-10);
}

TEST(LabToSrgb, ClipsOutOfGamutAndInvertsSrgbToLab) {
  struct Case {
    double L, a, b;
    double r, g, bl;
    double tolerance;
  };
  const Case cases[] = {
      {90, -120, 120, 0.0, 1.0, 0.0, 0.0},               // beyond green: pinned exactly
      {60, 120, -120, 0.8562793651783, 0.0, 1.0, 1e-9},  // beyond magenta: green 0, blue 1
      {-50, 0, 0, 0.0, 0.0, 0.0, 0.0},                   // below black
      {150, 0, 0, 1.0, 1.0, 1.0, 0.0},                   // above white
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const Rgb out = LabToSrgb(c.L, c.a, c.b);
    EXPECT_NEAR(out.r, c.r, c.tolerance) << "case " << i;
    EXPECT_NEAR(out.g, c.g, c.tolerance) << "case " << i;
    EXPECT_NEAR(out.b, c.bl, c.tolerance) << "case " << i;
  }
  // The two directions agree to within the truncation of the constants.
  const double colours[][3] = {
      {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {180 / 255.0, 130 / 255.0, 0.3}, {0.02, 0.5, 0.9}};
  for (const auto& c : colours) {
    const LabColour lab = SrgbToLab(c[0], c[1], c[2]);
    const Rgb back = LabToSrgb(lab.L, lab.a, lab.b);
    EXPECT_NEAR(back.r, c[0], 5e-6) << c[0] << ", " << c[1] << ", " << c[2];
    EXPECT_NEAR(back.g, c[1], 5e-6) << c[0] << ", " << c[1] << ", " << c[2];
    EXPECT_NEAR(back.b, c[2], 5e-6) << c[0] << ", " << c[1] << ", " << c[2];
  }
}

TEST(Hsv, RgbToHsvCases) {
  struct Case {
    double r, g, b, h, s, v;
  };
  const Case cases[] = {
      {0.3, 0.3, 0.3, 0.0, 0.0, 0.3},         // grey: no hue, no saturation
      {0.0, 0.0, 0.0, 0.0, 0.0, 0.0},         // black: s is 0, not 0/0
      {0.0, 0.0, 1.0, 2.0 / 3.0, 1.0, 1.0},   // blue
      {1.0, 0.0, 0.0, 0.0, 1.0, 1.0},         // red
      {1.0, 1.0, 0.0, 1.0 / 6.0, 1.0, 1.0},   // red-green tie counts as red
      {1.0, 0.0, 1.0, 5.0 / 6.0, 1.0, 1.0},   // magenta: red branch wraps below 0
      {0.2, 0.8, 0.5, 2.5 / 6.0, 0.75, 0.8},  // green branch
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const Hsv hsv = RgbToHsv(c.r, c.g, c.b);
    EXPECT_NEAR(hsv.h, c.h, 1e-12) << "case " << i;
    EXPECT_NEAR(hsv.s, c.s, 1e-12) << "case " << i;
    EXPECT_EQ(hsv.v, c.v) << "case " << i;
  }
}

TEST(Hsv, HsvToRgbCases) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double h, s, v, r, g, b;
  };
  const Case cases[] = {
      {5.0 / 6.0, 1.0, 1.0, 1.0, 0.0, 1.0},   // magenta
      {0.5, 1e-10, 0.4, 0.4, 0.4, 0.4},       // unsaturated: grey whatever the hue
      {1.0 / 3.0, 1.0, 1.0, 0.0, 1.0, 0.0},   // green
      {1.0, 1.0, 1.0, 1.0, 0.0, 0.0},         // one full turn is red again
      {-1.0 / 6.0, 1.0, 1.0, 1.0, 0.0, 1.0},  // negative hue wraps to magenta
      {0.25, 0.5, 0.8, 0.6, 0.8, 0.4},        // between yellow and green
      {nan, 1.0, 1.0, 1.0, 0.0, 0.0},         // not a number: read as red, no undefined cast
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const Rgb rgb = HsvToRgb(c.h, c.s, c.v);
    EXPECT_NEAR(rgb.r, c.r, 1e-12) << "case " << i << " h=" << c.h;
    EXPECT_NEAR(rgb.g, c.g, 1e-12) << "case " << i << " h=" << c.h;
    EXPECT_NEAR(rgb.b, c.b, 1e-12) << "case " << i << " h=" << c.h;
  }
}

TEST(Hsv, RoundTripsEveryHueSector) {
  for (int i = 0; i < 360; i += 7) {
    const double h = i / 360.0;
    const Rgb rgb = HsvToRgb(h, 0.6, 0.9);
    const Hsv back = RgbToHsv(rgb.r, rgb.g, rgb.b);
    EXPECT_NEAR(back.h, h, 1e-12) << "degrees " << i;
    EXPECT_NEAR(back.s, 0.6, 1e-12) << "degrees " << i;
    EXPECT_NEAR(back.v, 0.9, 1e-12) << "degrees " << i;
  }
}

}  // namespace
}  // namespace tavix
