// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The characteristic path of each interpolation mode between two stops, seen in the colours that
// EvaluateSegment gives along the segment.
#include "gradient_segment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tavix {
namespace {

constexpr PackedColor kRed = PackColor(255, 0, 0);
constexpr PackedColor kGreen = PackColor(0, 255, 0);
constexpr PackedColor kBlue = PackColor(0, 0, 255);
constexpr PackedColor kBlack = PackColor(0, 0, 0);
constexpr PackedColor kWhite = PackColor(255, 255, 255);

constexpr InterpolationMode kAllModes[] = {InterpolationMode::Rgb,   InterpolationMode::LinearRgb,
                                           InterpolationMode::Lab,   InterpolationMode::Hcl,
                                           InterpolationMode::HsvCw, InterpolationMode::HsvCcw};

GradientSegment Make(PackedColor from, PackedColor to, InterpolationMode mode) {
  GradientSegment s;
  std::memset(&s, 0x5a, sizeof s);  // stale content must not survive
  PrecomputeSegment(s, from, to, mode);
  return s;
}

// The colour `t` of the way along the segment from `from` to `to`.
Rgb At(PackedColor from, PackedColor to, InterpolationMode mode, double t) {
  return EvaluateSegment(Make(from, to, mode), t, mode);
}

void ExpectRgbNear(const Rgb& got, double r, double g, double b, double tolerance,
                   const std::string& what) {
  EXPECT_NEAR(got.r, r, tolerance) << what;
  EXPECT_NEAR(got.g, g, tolerance) << what;
  EXPECT_NEAR(got.b, b, tolerance) << what;
}

void ExpectRgbEq(const Rgb& got, const Rgb& want, const std::string& what) {
  EXPECT_EQ(got.r, want.r) << what;
  EXPECT_EQ(got.g, want.g) << what;
  EXPECT_EQ(got.b, want.b) << what;
}

// The same segment travelled backwards passes the same colours.
void ExpectReverseRetraces(PackedColor from, PackedColor to, InterpolationMode mode,
                           double tolerance) {
  for (int i = 0; i <= 16; ++i) {
    const Rgb back = At(to, from, mode, 1.0 - i / 16.0);
    const Rgb forth = At(from, to, mode, i / 16.0);
    ExpectRgbNear(back, forth.r, forth.g, forth.b, tolerance, "sample " + std::to_string(i));
  }
}

// Each mode prepares the segment afresh, whatever the memory held before, and fills only what
// it reads: the fields of every other mode stay zero, so a segment read in a mode it was not
// prepared for reads a start and end of zero.
TEST(GradientSegment, FieldsOfOtherModesStayZero) {
  for (const InterpolationMode mode : kAllModes) {
    GradientSegment fresh{};
    PrecomputeSegment(fresh, kRed, kBlue, mode);
    const GradientSegment stale = Make(kRed, kBlue, mode);
    for (const double t : {0.0, 0.3, 1.0}) {
      ExpectRgbEq(EvaluateSegment(stale, t, mode), EvaluateSegment(fresh, t, mode),
                  "mode " + std::to_string(static_cast<int>(mode)) + " t " + std::to_string(t));
    }
  }
  // RGB fills the plain ends only.
  const GradientSegment rgb = Make(kRed, kBlue, InterpolationMode::Rgb);
  ExpectRgbNear(EvaluateSegment(rgb, 0.0, InterpolationMode::Rgb), 1, 0, 0, 0.0, "RGB start");
  ExpectRgbNear(EvaluateSegment(rgb, 1.0, InterpolationMode::Rgb), 0, 0, 1, 0.0, "RGB end");
  ExpectRgbNear(EvaluateSegment(rgb, 0.5, InterpolationMode::LinearRgb), 0, 0, 0, 0.0,
                "RGB read as linear: no linear ends");
  // L*a*b* (0, 0, 0) converts to a grey of 5.7e-8, not to black: the truncated constants.
  ExpectRgbNear(EvaluateSegment(rgb, 0.5, InterpolationMode::Lab), 5.7212681506421853e-08,
                5.7212676085406193e-08, 5.7212677942186442e-08, 1e-15, "RGB read as Lab: no Lab");
  for (const InterpolationMode hsv : {InterpolationMode::HsvCw, InterpolationMode::HsvCcw}) {
    ExpectRgbNear(EvaluateSegment(rgb, 0.5, hsv), 0, 0, 0, 0.0, "RGB read as HSV: no HSV ends");
  }
  // Lab fills L*a*b* ends (red's lightness is about 53), but neither chroma nor hue, which
  // belong to HCL: read as HCL it is a neutral grey at the mean lightness.
  const GradientSegment lab = Make(kRed, kBlue, InterpolationMode::Lab);
  ExpectRgbNear(EvaluateSegment(lab, 0.5, InterpolationMode::Lab), 0.7902415191793688, 0.0,
                0.53527589883929338, 1e-12, "Lab half way");
  ExpectRgbNear(EvaluateSegment(lab, 0.5, InterpolationMode::Hcl), 0.39593553435186962,
                0.39593551654893522, 0.39593552264671084, 1e-12, "Lab read as HCL: no chroma");
  ExpectRgbNear(EvaluateSegment(lab, 0.5, InterpolationMode::LinearRgb), 0, 0, 0, 0.0,
                "Lab read as linear: no linear ends");
}

TEST(GradientSegment, HclTakesTheShorterHuePath) {
  // Red (hue 40.0 degrees) to blue (-53.7 degrees): -93.7 degrees through pink and violet rather
  // than +266.3 through yellow, green and cyan, so green stays off all the way.
  ExpectRgbNear(At(kRed, kBlue, InterpolationMode::Hcl, 0.25), 1.0, 0.0, 0.26939468411722517, 1e-12,
                "a quarter of the way");
  ExpectRgbNear(At(kRed, kBlue, InterpolationMode::Hcl, 0.5), 0.98228220891527729, 0.0,
                0.50342344359865532, 1e-12, "half way");
  ExpectRgbNear(At(kRed, kBlue, InterpolationMode::Hcl, 0.75), 0.77301138817995541, 0.0,
                0.76351027966407969, 1e-12, "three quarters of the way");
  for (int i = 0; i <= 16; ++i) {
    EXPECT_LE(At(kRed, kBlue, InterpolationMode::Hcl, i / 16.0).g, 2e-6) << "sample " << i;
  }
  // Reversed, the same arc is travelled the other way (+93.7 degrees).
  ExpectReverseRetraces(kRed, kBlue, InterpolationMode::Hcl, 1e-12);

  // Blue (-53.7 degrees) to green (136.0 degrees) is shorter across the +-180 degree seam
  // (-170.3 degrees, through azure and cyan) than through violet, red and yellow: red stays off.
  ExpectRgbNear(At(kBlue, kGreen, InterpolationMode::Hcl, 0.25), 0.0, 0.53045529004416037, 1.0,
                1e-12, "blue to green, a quarter of the way");
  ExpectRgbNear(At(kBlue, kGreen, InterpolationMode::Hcl, 0.5), 0.0, 0.72972722296982317, 1.0,
                1e-12, "blue to green, half way");
  ExpectRgbNear(At(kBlue, kGreen, InterpolationMode::Hcl, 0.75), 0.0, 0.88420950860517911,
                0.67801960900547686, 1e-12, "blue to green, three quarters of the way");
  for (int i = 0; i <= 16; ++i) {
    EXPECT_LE(At(kBlue, kGreen, InterpolationMode::Hcl, i / 16.0).r, 1e-6) << "sample " << i;
  }
  // Green to blue crosses the seam the other way (+170.3 degrees).
  ExpectReverseRetraces(kBlue, kGreen, InterpolationMode::Hcl, 1e-12);
}

TEST(GradientSegment, HclGreyEnds) {
  // Black converts to a = b = 0 exactly: it takes the other end's hue, and only chroma and
  // lightness change. Red towards black darkens through red-browns of red's own hue.
  ExpectRgbNear(At(kRed, kBlack, InterpolationMode::Hcl, 0.25), 0.73141031881329743,
                0.096905669223213281, 0.035127546676427146, 1e-12, "red to black, a quarter");
  ExpectRgbNear(At(kRed, kBlack, InterpolationMode::Hcl, 0.5), 0.47943750300587112,
                0.10516435016160219, 0.047426265644087286, 1e-12, "red to black, half way");
  ExpectRgbNear(At(kRed, kBlack, InterpolationMode::Hcl, 0.75), 0.24858454762085236,
                0.081094453240874081, 0.03332451178341999, 1e-12, "red to black, three quarters");
  // From black the hue is red's from the start: the same colours the other way round.
  ExpectReverseRetraces(kRed, kBlack, InterpolationMode::Hcl, 1e-12);

  // White keeps a residual chroma of about 1.8e-5 at about 158.2 degrees, so a segment towards
  // white turns its hue there the shorter way (+118.2 degrees from red's 40.0): half way sits at
  // about 99.1 degrees, a pale olive, where a hue held at red's would give a pink.
  ExpectRgbNear(At(kRed, kWhite, InterpolationMode::Hcl, 0.25), 0.89149466056432103,
                0.53333581497032878, 0.0, 1e-12, "red to white, a quarter");
  ExpectRgbNear(At(kRed, kWhite, InterpolationMode::Hcl, 0.5), 0.80028368498422309,
                0.74945464206668455, 0.35428897387125269, 1e-12, "red to white, half way");
  ExpectRgbNear(At(kRed, kWhite, InterpolationMode::Hcl, 0.75), 0.80460401775263224,
                0.90003780801949751, 0.71468789124035725, 1e-12, "red to white, three quarters");
  ExpectRgbNear(At(kRed, kWhite, InterpolationMode::Hcl, 1.0), 0.99999995845856027, 1.0,
                0.99999998967480719, 1e-12, "white");
}

TEST(GradientSegment, HsvTurnsTheChosenWay) {
  // Red (0) to blue (2/3 turn): CW travels +2/3 turn through yellow, green and cyan.
  const GradientSegment cw = Make(kRed, kBlue, InterpolationMode::HsvCw);
  ExpectRgbNear(EvaluateSegment(cw, 0.5, InterpolationMode::HsvCw), 0, 1, 0, 1e-12,
                "CW half way is green");
  ExpectRgbNear(EvaluateSegment(cw, 0.25, InterpolationMode::HsvCw), 1, 1, 0, 1e-12,
                "CW a quarter of the way is yellow");
  ExpectRgbNear(EvaluateSegment(cw, 0.75, InterpolationMode::HsvCw), 0, 1, 1, 1e-12,
                "CW three quarters of the way is cyan");
  // CCW travels -1/3 turn through magenta and violet.
  const GradientSegment ccw = Make(kRed, kBlue, InterpolationMode::HsvCcw);
  ExpectRgbNear(EvaluateSegment(ccw, 0.5, InterpolationMode::HsvCcw), 1, 0, 1, 1e-12,
                "CCW half way is magenta");
  ExpectRgbNear(EvaluateSegment(ccw, 0.75, InterpolationMode::HsvCcw), 0.5, 0, 1, 1e-12,
                "CCW three quarters of the way is violet");
  for (const InterpolationMode mode : {InterpolationMode::HsvCw, InterpolationMode::HsvCcw}) {
    const GradientSegment s = Make(kRed, kBlue, mode);
    ExpectRgbNear(EvaluateSegment(s, 0.0, mode), 1, 0, 0, 1e-12, "start");
    ExpectRgbNear(EvaluateSegment(s, 1.0, mode), 0, 0, 1, 1e-12, "end");
  }
}

TEST(GradientSegment, HsvSameHueStaysClockwiseAndCirclesCounterClockwise) {
  const PackedColor dark_red = PackColor(128, 0, 0);
  // CW: equal hues do not turn; red only darkens.
  ExpectRgbNear(At(kRed, dark_red, InterpolationMode::HsvCw, 0.25), 0.87549019607843137, 0, 0,
                1e-12, "CW a quarter of the way");
  ExpectRgbNear(At(kRed, dark_red, InterpolationMode::HsvCw, 0.5), 0.75098039215686274, 0, 0, 1e-12,
                "CW half way");
  ExpectRgbNear(At(kRed, dark_red, InterpolationMode::HsvCw, 0.75), 0.62647058823529411, 0, 0,
                1e-12, "CW three quarters of the way");
  // CCW: one full turn backwards, through violet, cyan (half a turn from red) and chartreuse.
  ExpectRgbNear(At(kRed, dark_red, InterpolationMode::HsvCcw, 0.25), 0.43774509803921569, 0,
                0.87549019607843137, 1e-12, "CCW full circle passes violet");
  const double v = 1.0 + (128 / 255.0 - 1.0) * 0.5;
  ExpectRgbNear(At(kRed, dark_red, InterpolationMode::HsvCcw, 0.5), 0, v, v, 1e-12,
                "CCW full circle passes cyan");
  ExpectRgbNear(At(kRed, dark_red, InterpolationMode::HsvCcw, 0.75), 0.31323529411764706,
                0.62647058823529411, 0, 1e-12, "CCW full circle passes chartreuse");
}

TEST(GradientSegment, HsvGreyEndsTakeTheOtherHue) {
  // Grey towards blue: the grey takes blue's hue (2/3 turn). CCW still turns once, from blue's
  // hue back round to it: through green-cyan, yellow and rose, saturating as it goes.
  const PackedColor grey = PackColor(100, 100, 100);
  ExpectRgbNear(At(grey, kBlue, InterpolationMode::HsvCcw, 0.25), 0.4080882352941177,
                0.54411764705882359, 0.47610294117647051, 1e-12, "CCW a quarter: green-cyan");
  ExpectRgbNear(At(grey, kBlue, InterpolationMode::HsvCcw, 0.5), 0.69607843137254899,
                0.69607843137254866, 0.34803921568627449, 1e-12, "CCW half way: yellow");
  ExpectRgbNear(At(grey, kBlue, InterpolationMode::HsvCcw, 0.75), 0.84803921568627461,
                0.21200980392156865, 0.53002450980392224, 1e-12, "CCW three quarters: rose");
  // CW does not turn: only saturation and value change, every colour a blue.
  const Rgb mid = At(grey, kBlue, InterpolationMode::HsvCw, 0.5);
  EXPECT_NEAR(mid.r, mid.g, 1e-15);
  EXPECT_LT(mid.r, mid.b);
  ExpectRgbNear(mid, 0.34803921568627449, 0.34803921568627483, 0.69607843137254899, 1e-12,
                "CW half way");
  // Blue towards grey: the grey end keeps blue's hue, so nothing turns.
  const Rgb back_mid = At(kBlue, grey, InterpolationMode::HsvCw, 0.5);
  EXPECT_NEAR(back_mid.r, back_mid.g, 1e-15);
  EXPECT_LT(back_mid.r, back_mid.b);
  for (int i = 0; i <= 8; ++i) {
    const Rgb c = At(kBlue, grey, InterpolationMode::HsvCw, i / 8.0);
    EXPECT_NEAR(c.r, c.g, 1e-15) << "sample " << i;
    EXPECT_LE(c.r, c.b) << "sample " << i;
  }
  // Two greys stay grey all the way.
  const PackedColor light = PackColor(200, 200, 200);
  for (const InterpolationMode mode : {InterpolationMode::HsvCw, InterpolationMode::HsvCcw}) {
    for (double t = 0.0; t <= 1.0; t += 0.125) {
      const Rgb c = At(grey, light, mode, t);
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
  const PackedColor colours[] = {
      kRed, kBlue, kGreen, PackColor(255, 0, 255), kWhite, kBlack, PackColor(255, 255, 0)};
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
        ExpectRgbNear(EvaluateSegment(s, 0.0, mode), RedOf(from) / 255.0, GreenOf(from) / 255.0,
                      BlueOf(from) / 255.0, 5e-6, "start");
        ExpectRgbNear(EvaluateSegment(s, 1.0, mode), RedOf(to) / 255.0, GreenOf(to) / 255.0,
                      BlueOf(to) / 255.0, 5e-6, "end");
      }
    }
  }
}

}  // namespace
}  // namespace tavix
