// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// sRGB transfer function, sRGB <-> CIE L*a*b* (D65) and RGB <-> HSV, on doubles.
//
// The constants are truncated decimals and are used exactly as written (0.2068966 rather than
// 6/29, 0.137931 rather than 4/29, 7.787037 rather than 841/108, 0.008856452 rather than
// (6/29)^3): the tone ramps depend on them to the last bit, including white's small residual
// chroma (a ~ -1.67e-5, b ~ 6.67e-6).
#pragma once

#include "colour_types.h"

namespace tavix {

// Encoded -> linear. x <= 0.04045 (negatives included): x / 12.92; else ((x + 0.055) / 1.055)^2.4.
double SrgbDecode(double x);
// Linear -> encoded. Negatives become 0; no upper clamp.
double SrgbEncode(double x);
// Encoded sRGB (nominally 0..1) -> L*a*b*.
LabColour SrgbToLab(double r, double g, double b);
// L*a*b* -> encoded sRGB, each channel clamped to [0, 1].
Rgb LabToSrgb(double L, double a, double b);
// RGB in 0..1 -> HSV with h in turns within [0, 1).
Hsv RgbToHsv(double r, double g, double b);
// HSV (h in turns) -> RGB.
Rgb HsvToRgb(double h, double s, double v);

}  // namespace tavix
