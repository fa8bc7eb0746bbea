// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The engine's own colour records, beside the plain values of its public interface (PackedColor,
// ToneMode, InterpolationMode, Rgb in engine/controls.h).
#pragma once

#include "engine/controls.h"

namespace tavix {

struct Rgba {
  double r, g, b, a;
};
struct LabColour {
  double L, a, b;
};
struct Hsv {
  double h, s, v;  // h in turns
};

}  // namespace tavix
