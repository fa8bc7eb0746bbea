// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The six ways of travelling between two colour stops. Everything that depends only on the two
// ends (transfer functions, Lab coordinates, hue angles and the direction of hue travel) is
// settled once in PrecomputeSegment; EvaluateSegment then only interpolates.
#include "gradient_segment.h"

#include <cmath>

#include "colour_conversions.h"
#include "engine/controls.h"

namespace tavix {
namespace {

constexpr double kTwoPi = 6.283185307179586;
// Below these, a colour counts as grey and its hue angle means nothing.
constexpr double kGreyChroma = 1e-6;      // L*a*b* chroma
constexpr double kGreySaturation = 1e-9;  // HSV saturation

double Lerp(double p, double q, double t) {
  return p + (q - p) * t;
}

}  // namespace

void PrecomputeSegment(GradientSegment& segment, PackedColor from, PackedColor to,
                       InterpolationMode mode) {
  GradientSegment s{};
  const Rgb unit_from = controls::UnitsOfColour(from), unit_to = controls::UnitsOfColour(to);
  s.r0 = unit_from.r;
  s.g0 = unit_from.g;
  s.b0 = unit_from.b;
  s.r1 = unit_to.r;
  s.g1 = unit_to.g;
  s.b1 = unit_to.b;

  switch (mode) {
    case InterpolationMode::LinearRgb:
      s.lr0 = SrgbDecode(s.r0);
      s.lg0 = SrgbDecode(s.g0);
      s.lb0 = SrgbDecode(s.b0);
      s.lr1 = SrgbDecode(s.r1);
      s.lg1 = SrgbDecode(s.g1);
      s.lb1 = SrgbDecode(s.b1);
      break;

    case InterpolationMode::Lab:
    case InterpolationMode::Hcl: {
      const LabColour start = SrgbToLab(s.r0, s.g0, s.b0);
      const LabColour end = SrgbToLab(s.r1, s.g1, s.b1);
      s.L0 = start.L;
      s.a0 = start.a;
      s.bb0 = start.b;
      s.L1 = end.L;
      s.a1 = end.a;
      s.bb1 = end.b;
      if (mode != InterpolationMode::Hcl) break;
      s.chroma0 = std::sqrt(s.a0 * s.a0 + s.bb0 * s.bb0);
      s.chroma1 = std::sqrt(s.a1 * s.a1 + s.bb1 * s.bb1);
      s.hue0 = std::atan2(s.bb0, s.a0);
      const double hue1 = std::atan2(s.bb1, s.a1);
      // A grey start takes the end's hue; a grey end keeps the start's hue. Only black is grey
      // here in practice: white keeps a residual chroma of about 1.8e-5.
      if (s.chroma0 < kGreyChroma) s.hue0 = hue1;
      const double target = s.chroma1 < kGreyChroma ? s.hue0 : hue1;
      // The shorter way round: IEEE remainder lands in [-pi, pi].
      s.hue_delta = std::remainder(target - s.hue0, kTwoPi);
      break;
    }

    case InterpolationMode::HsvCw:
    case InterpolationMode::HsvCcw: {
      const Hsv start = RgbToHsv(s.r0, s.g0, s.b0);
      const Hsv end = RgbToHsv(s.r1, s.g1, s.b1);
      s.hsv_h0 = start.h;
      s.hsv_s0 = start.s;
      s.hsv_v0 = start.v;
      s.hsv_h1 = end.h;
      s.hsv_s1 = end.s;
      s.hsv_v1 = end.v;
      if (s.hsv_s0 < kGreySaturation) s.hsv_h0 = s.hsv_h1;
      if (s.hsv_s1 < kGreySaturation) s.hsv_h1 = s.hsv_h0;
      // Travel in turns: [0, 1) increasing for CW, the same end reached backwards, [-1, 0), for
      // CCW. Equal hues therefore stay put CW and turn a full circle CCW.
      double d = std::fmod(s.hsv_h1 - s.hsv_h0, 1.0);
      if (d < 0.0) d += 1.0;
      if (mode == InterpolationMode::HsvCcw) d -= 1.0;
      s.hsv_hue_delta = d;
      break;
    }

    case InterpolationMode::Rgb:
    default:
      break;
  }
  segment = s;
}

Rgb EvaluateSegment(const GradientSegment& s, double t, InterpolationMode mode) {
  switch (mode) {
    case InterpolationMode::LinearRgb:
      // Negative values are raised to 0 by the encoding; nothing is lowered to 1.
      return Rgb{SrgbEncode(Lerp(s.lr0, s.lr1, t)), SrgbEncode(Lerp(s.lg0, s.lg1, t)),
                 SrgbEncode(Lerp(s.lb0, s.lb1, t))};

    case InterpolationMode::Lab:
      return LabToSrgb(Lerp(s.L0, s.L1, t), Lerp(s.a0, s.a1, t), Lerp(s.bb0, s.bb1, t));

    case InterpolationMode::Hcl: {
      const double L = Lerp(s.L0, s.L1, t);
      const double h = t * s.hue_delta + s.hue0;
      const double c = Lerp(s.chroma0, s.chroma1, t);
      return LabToSrgb(L, std::cos(h) * c, std::sin(h) * c);
    }

    case InterpolationMode::HsvCw:
    case InterpolationMode::HsvCcw: {
      // +2 turns keeps the fmod argument positive for any travel within [-1, 1).
      const double h = std::fmod(t * s.hsv_hue_delta + s.hsv_h0 + 2.0, 1.0);
      return HsvToRgb(h, Lerp(s.hsv_s0, s.hsv_s1, t), Lerp(s.hsv_v0, s.hsv_v1, t));
    }

    case InterpolationMode::Rgb:
    default:
      return Rgb{Lerp(s.r0, s.r1, t), Lerp(s.g0, s.g1, t), Lerp(s.b0, s.b1, t)};
  }
}

}  // namespace tavix
