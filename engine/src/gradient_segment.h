// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// One stretch of the tone ramp between two adjacent colour stops, prepared once in the space of
// its interpolation mode and then evaluated at each ramp sample that falls in it.
#pragma once

#include "colour_types.h"

namespace tavix {

// Fields not used by the segment's mode stay zero.
struct GradientSegment {
  double r0, g0, b0;                    // start colour, encoded sRGB, bytes / 255
  double r1, g1, b1;                    // end colour
  double lr0, lg0, lb0, lr1, lg1, lb1;  // LinearRgb: both ends through SrgbDecode
  double L0, a0, bb0;                   // Lab, Hcl: start as L*a*b*
  double L1, a1, bb1;                   // Lab, Hcl: end as L*a*b*
  double chroma0, chroma1;              // Hcl
  double hue0;                          // Hcl: start hue in radians
  double hue_delta;                     // Hcl: signed travel in radians, within [-pi, pi]
  double hsv_h0, hsv_s0, hsv_v0;        // HsvCw, HsvCcw: start (hue in turns)
  double hsv_h1, hsv_s1, hsv_v1;        // HsvCw, HsvCcw: end
  double hsv_hue_delta;                 // turns: [0, 1) for HsvCw, [-1, 0) for HsvCcw
};

void PrecomputeSegment(GradientSegment& segment, PackedColor from, PackedColor to,
                       InterpolationMode mode);
// t in [0, 1]: 0 gives `from`, 1 gives `to`. Result on the encoded 0..1 scale.
Rgb EvaluateSegment(const GradientSegment& segment, double t, InterpolationMode mode);

}  // namespace tavix
