// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The colour-space conversions used while sampling the tone ramps. They run 1025 times per frame,
// never per pixel, so they favour plain, bit-reproducible arithmetic over speed: every sum is
// evaluated left to right as written below, and the constants are the truncated decimals that
// the ramps are defined by.
#include "colour_conversions.h"

#include <algorithm>
#include <cmath>

namespace tavix {
namespace {

// The CIE L*a*b* companding constants as truncated decimals. They are part of the result: with
// them sRGB white lands at a ~ -1.67e-5, b ~ 6.67e-6 instead of exactly zero.
constexpr double kLabEpsilon = 0.008856452;  // (6/29)^3, truncated
constexpr double kLabDelta = 0.2068966;      // 6/29, truncated
constexpr double kLabSlope = 7.787037;       // 841/108, truncated
constexpr double kLabOffset = 0.137931;      // 4/29, truncated

// D65 reference white (X and Z; Y is 1).
constexpr double kWhiteX = 0.95047;
constexpr double kWhiteZ = 1.08883;

// CIE L*a*b* companding: cbrt(t) above (6/29)^3, else the linear toe t / (3 (6/29)^2) + 4/29.
double LabF(double t) {
  return t > kLabEpsilon ? std::cbrt(t) : kLabSlope * t + kLabOffset;
}

// The inverse of LabF: the cube above 6/29, else the inverse of the linear toe.
double LabFInverse(double t) {
  return t > kLabDelta ? t * t * t : (t - kLabOffset) / kLabSlope;
}

}  // namespace

double SrgbDecode(double x) {
  if (x <= 0.04045) return x / 12.92;
  return std::pow((x + 0.055) / 1.055, 2.4);
}

double SrgbEncode(double x) {
  x = std::max(0.0, x);
  if (x <= 0.0031308) return 12.92 * x;
  // 1 / 2.4 as the nearest double, so the exponent does not depend on how a compiler folds it.
  return 1.055 * std::pow(x, 0.4166666666666667) - 0.055;
}

LabColour SrgbToLab(double r, double g, double b) {
  r = SrgbDecode(r);
  g = SrgbDecode(g);
  b = SrgbDecode(b);
  // Linear sRGB -> XYZ (D65), X and Z normalised by the white point. The Y row sums to slightly
  // more than 1 and is deliberately not normalised.
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / kWhiteX;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.072175 * b;
  const double z = (0.0193339 * r + 0.119192 * g + 0.9503041 * b) / kWhiteZ;
  const double fx = LabF(x);
  const double fy = LabF(y);
  const double fz = LabF(z);
  return LabColour{116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

Rgb LabToSrgb(double L, double a, double b) {
  const double fy = (L + 16.0) / 116.0;
  const double fx = a / 500.0 + fy;
  const double fz = fy - b / 200.0;
  const double x = LabFInverse(fx) * kWhiteX;
  const double y = LabFInverse(fy);
  const double z = LabFInverse(fz) * kWhiteZ;
  // XYZ (D65) -> linear sRGB.
  const double lr = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
  const double lg = -0.969266 * x + 1.8760108 * y + 0.041556 * z;
  const double lb = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
  // Out-of-gamut mixtures are clipped per channel.
  const auto clip = [](double v) { return v < 0.0 ? 0.0 : std::min(v, 1.0); };
  return Rgb{clip(SrgbEncode(lr)), clip(SrgbEncode(lg)), clip(SrgbEncode(lb))};
}

Hsv RgbToHsv(double r, double g, double b) {
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  const double d = max - min;
  const double s = max > 1e-9 ? d / max : 0.0;
  double h = 0.0;
  if (d < 1e-9) {
    h = 0.0;
  } else if (r == max) {  // red first: a tie between red and another channel counts as red
    h = std::fmod((g - b) / d + 6.0, 6.0) / 6.0;
  } else if (g == max) {
    h = ((b - r) / d + 2.0) / 6.0;
  } else {
    h = ((r - g) / d + 4.0) / 6.0;
  }
  return Hsv{h, s, max};
}

Rgb HsvToRgb(double h, double s, double v) {
  if (s < 1e-9) return Rgb{v, v, v};
  double x = std::fmod(h * 6.0, 6.0);
  if (x < 0.0) x += 6.0;
  // A hue that is not a finite number would make the sector index undefined; read it as red.
  // Every finite hue already lies in [0, 6] here, so this never changes a finite result.
  if (!(x >= 0.0 && x <= 6.0)) x = 0.0;
  const int i = static_cast<int>(x);
  const double f = x - i;
  const double p = (1.0 - s) * v;
  const double q = (1.0 - f * s) * v;
  const double u = (1.0 - (1.0 - f) * s) * v;
  switch (i % 6) {
    case 0:
      return Rgb{v, u, p};
    case 1:
      return Rgb{q, v, p};
    case 2:
      return Rgb{p, v, u};
    case 3:
      return Rgb{p, q, v};
    case 4:
      return Rgb{u, p, v};
    default:
      return Rgb{v, p, q};
  }
}

}  // namespace tavix
