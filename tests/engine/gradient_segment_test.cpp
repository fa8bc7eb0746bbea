// The characteristic path of each interpolation mode between two stops.
#include "gradient_segment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace tavix {
namespace {

constexpr PackedColor kRed = PackColor(255, 0, 0);
constexpr PackedColor kBlue = PackColor(0, 0, 255);
constexpr PackedColor kBlack = PackColor(0, 0, 0);
constexpr PackedColor kWhite = PackColor(255, 255, 255);

double Degrees(double radians) {
  return radians * 180.0 / std::numbers::pi;
}

GradientSegment Make(PackedColor from, PackedColor to, InterpolationMode mode) {
  GradientSegment s;
  std::memset(&s, 0x5a, sizeof s);  // stale content must not survive
  PrecomputeSegment(s, from, to, mode);
  return s;
}

void ExpectRgbNear(const Rgb& got, double r, double g, double b, double tolerance,
                   const char* what) {
  EXPECT_NEAR(got.r, r, tolerance) << what;
  EXPECT_NEAR(got.g, g, tolerance) << what;
  EXPECT_NEAR(got.b, b, tolerance) << what;
}

TEST(GradientSegment, FieldsOfOtherModesStayZero) {
  const GradientSegment rgb = Make(kRed, kBlue, InterpolationMode::Rgb);
  EXPECT_EQ(rgb.r0, 1.0);
  EXPECT_EQ(rgb.b1, 1.0);
  EXPECT_EQ(rgb.lr0, 0.0);
  EXPECT_EQ(rgb.L0, 0.0);
  EXPECT_EQ(rgb.hue_delta, 0.0);
  EXPECT_EQ(rgb.hsv_s0, 0.0);
  const GradientSegment lab = Make(kRed, kBlue, InterpolationMode::Lab);
  EXPECT_GT(lab.L0, 50.0);
  EXPECT_EQ(lab.chroma0, 0.0);  // chroma and hue belong to HCL only
  EXPECT_EQ(lab.hue0, 0.0);
  EXPECT_EQ(lab.lr0, 0.0);
}

TEST(GradientSegment, HclTakesTheShorterHuePath) {
  const GradientSegment s = Make(kRed, kBlue, InterpolationMode::Hcl);
  EXPECT_NEAR(Degrees(s.hue_delta), -93.714, 0.001);
  EXPECT_NEAR(Degrees(s.hue0), 39.999, 0.001);
  // Reversed, the same arc is travelled the other way.
  EXPECT_NEAR(Degrees(Make(kBlue, kRed, InterpolationMode::Hcl).hue_delta), 93.714, 0.001);
  // Blue (-53.7 degrees) to green (136.0 degrees) is shorter across the +-180 degree seam.
  const PackedColor green = PackColor(0, 255, 0);
  EXPECT_NEAR(Degrees(Make(kBlue, green, InterpolationMode::Hcl).hue_delta), -170.269, 0.001);
  EXPECT_NEAR(Degrees(Make(green, kBlue, InterpolationMode::Hcl).hue_delta), 170.269, 0.001);
}

TEST(GradientSegment, HclGreyEnds) {
  // Black converts to a = b = 0 exactly: it takes the other end's hue, and only chroma changes.
  const GradientSegment to_black = Make(kRed, kBlack, InterpolationMode::Hcl);
  EXPECT_EQ(to_black.hue_delta, 0.0);
  EXPECT_EQ(to_black.chroma1, 0.0);
  const GradientSegment from_black = Make(kBlack, kRed, InterpolationMode::Hcl);
  EXPECT_EQ(from_black.hue0, to_black.hue0);
  EXPECT_EQ(from_black.hue_delta, 0.0);
  // White keeps a residual chroma of about 1.8e-5 at about 158.2 degrees, so a segment towards
  // white turns its hue there the shorter way.
  const GradientSegment to_white = Make(kRed, kWhite, InterpolationMode::Hcl);
  EXPECT_NEAR(to_white.chroma1, 1.795e-5, 1e-8);
  EXPECT_NEAR(Degrees(to_white.hue0 + to_white.hue_delta), 158.199, 0.001);
  EXPECT_NEAR(Degrees(to_white.hue_delta), 118.2, 0.01);
}

TEST(GradientSegment, HsvTurnsTheChosenWay) {
  const GradientSegment cw = Make(kRed, kBlue, InterpolationMode::HsvCw);
  EXPECT_NEAR(cw.hsv_hue_delta, 2.0 / 3.0, 1e-15);
  ExpectRgbNear(EvaluateSegment(cw, 0.5, InterpolationMode::HsvCw), 0, 1, 0, 1e-12,
                "CW half way is green");
  ExpectRgbNear(EvaluateSegment(cw, 0.25, InterpolationMode::HsvCw), 1, 1, 0, 1e-12,
                "CW a quarter of the way is yellow");
  const GradientSegment ccw = Make(kRed, kBlue, InterpolationMode::HsvCcw);
  EXPECT_NEAR(ccw.hsv_hue_delta, -1.0 / 3.0, 1e-15);
  ExpectRgbNear(EvaluateSegment(ccw, 0.5, InterpolationMode::HsvCcw), 1, 0, 1, 1e-12,
                "CCW half way is magenta");
  for (const InterpolationMode mode : {InterpolationMode::HsvCw, InterpolationMode::HsvCcw}) {
    const GradientSegment s = Make(kRed, kBlue, mode);
    ExpectRgbNear(EvaluateSegment(s, 0.0, mode), 1, 0, 0, 1e-12, "start");
    ExpectRgbNear(EvaluateSegment(s, 1.0, mode), 0, 0, 1, 1e-12, "end");
  }
}

TEST(GradientSegment, HsvSameHueStaysClockwiseAndCirclesCounterClockwise) {
  const PackedColor dark_red = PackColor(128, 0, 0);
  EXPECT_EQ(Make(kRed, dark_red, InterpolationMode::HsvCw).hsv_hue_delta, 0.0);
  const GradientSegment ccw = Make(kRed, dark_red, InterpolationMode::HsvCcw);
  EXPECT_EQ(ccw.hsv_hue_delta, -1.0);
  // Half a turn backwards from red is cyan.
  const double v = 1.0 + (128 / 255.0 - 1.0) * 0.5;
  ExpectRgbNear(EvaluateSegment(ccw, 0.5, InterpolationMode::HsvCcw), 0, v, v, 1e-12,
                "CCW full circle passes cyan");
}

TEST(GradientSegment, HsvGreyEndsTakeTheOtherHue) {
  // Grey towards blue: the grey takes blue's hue, so only saturation and value change.
  const PackedColor grey = PackColor(100, 100, 100);
  const GradientSegment s = Make(grey, kBlue, InterpolationMode::HsvCcw);
  EXPECT_NEAR(s.hsv_h0, 2.0 / 3.0, 1e-15);
  EXPECT_EQ(s.hsv_hue_delta, -1.0);  // equal hues: CCW still turns once
  const GradientSegment cw = Make(grey, kBlue, InterpolationMode::HsvCw);
  const Rgb mid = EvaluateSegment(cw, 0.5, InterpolationMode::HsvCw);
  EXPECT_NEAR(mid.r, mid.g, 1e-15);
  EXPECT_LT(mid.r, mid.b);
  // Blue towards grey: the grey end keeps blue's hue, so nothing turns.
  const GradientSegment back = Make(kBlue, grey, InterpolationMode::HsvCw);
  EXPECT_EQ(back.hsv_hue_delta, 0.0);
  const Rgb back_mid = EvaluateSegment(back, 0.5, InterpolationMode::HsvCw);
  EXPECT_NEAR(back_mid.r, back_mid.g, 1e-15);
  EXPECT_LT(back_mid.r, back_mid.b);
  // Two greys stay grey all the way.
  const PackedColor light = PackColor(200, 200, 200);
  for (const InterpolationMode mode : {InterpolationMode::HsvCw, InterpolationMode::HsvCcw}) {
    for (double t = 0.0; t <= 1.0; t += 0.125) {
      const Rgb c = EvaluateSegment(Make(grey, light, mode), t, mode);
      const double v = 100 / 255.0 + (200 / 255.0 - 100 / 255.0) * t;
      ExpectRgbNear(c, v, v, v, 1e-15, "grey to grey");
    }
  }
}

TEST(GradientSegment, LinearRgbMixesLight) {
  const GradientSegment s = Make(kBlack, kWhite, InterpolationMode::LinearRgb);
  ExpectRgbNear(EvaluateSegment(s, 0.5, InterpolationMode::LinearRgb), 0.7353569830524495,
                0.7353569830524495, 0.7353569830524495, 1e-12, "linear mid-grey");
  ExpectRgbNear(EvaluateSegment(s, 0.0, InterpolationMode::LinearRgb), 0, 0, 0, 0.0, "black");
  ExpectRgbNear(EvaluateSegment(s, 1.0, InterpolationMode::LinearRgb), 1, 1, 1, 1e-15, "white");
}

TEST(GradientSegment, OutOfListModesBehaveAsRgb) {
  for (const int value : {0, 7, -1, 1000}) {
    const auto mode = static_cast<InterpolationMode>(value);
    const Rgb c = EvaluateSegment(Make(kRed, kBlue, mode), 0.25, mode);
    ExpectRgbNear(c, 0.75, 0.0, 0.25, 0.0, "plain RGB lerp");
  }
}

TEST(GradientSegment, LabAndHclStayInGamutAndHitTheirEnds) {
  const PackedColor colours[] = {kRed,   kBlue,  PackColor(0, 255, 0),  PackColor(255, 0, 255),
                                 kWhite, kBlack, PackColor(255, 255, 0)};
  for (const InterpolationMode mode : {InterpolationMode::Lab, InterpolationMode::Hcl}) {
    for (const PackedColor from : colours) {
      for (const PackedColor to : colours) {
        const GradientSegment s = Make(from, to, mode);
        for (int i = 0; i <= 64; ++i) {
          const Rgb c = EvaluateSegment(s, i / 64.0, mode);
          for (const double v : {c.r, c.g, c.b}) {
            ASSERT_TRUE(v >= 0.0 && v <= 1.0)
                << "mode " << static_cast<int>(mode) << " from " << std::hex << from << " to " << to
                << std::dec << " sample " << i << " value " << v;
          }
        }
        ExpectRgbNear(EvaluateSegment(s, 0.0, mode), s.r0, s.g0, s.b0, 5e-6, "start");
        ExpectRgbNear(EvaluateSegment(s, 1.0, mode), s.r1, s.g1, s.b1, 5e-6, "end");
      }
    }
  }
}

}  // namespace
}  // namespace tavix
