// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Building the tone table once per render, and mapping one colour through it.
//
// All colour-space work happens here 1025 times per frame while the three ramps are sampled;
// mapping a pixel is then one weighted sum, one clamp, one truncation and three lerps.
#include "tone_table.h"

#include <cmath>
#include <new>

#include "engine/controls.h"
#include "gradient_segment.h"
#include "kernels.h"

namespace tavix {
namespace {

constexpr int kRampIntervals = kRampSamples - 1;  // 1024
constexpr int kMaxSegments = 4;

}  // namespace

void BuildToneTable(const ToneValues& values, ToneTable& table) {
  table.mode = values.tones;
  const Rgb solid = controls::UnitsOfColour(values.midtones);
  table.solid_r = solid.r;
  table.solid_g = solid.g;
  table.solid_b = solid.b;
  // A Blend that is not a number (no slider gives one, but a host or a saved project may) mixes
  // as the default, 0: a NaN factor meeting a NaN channel would otherwise leave the sign and
  // payload of the result to the compiler's choice of operand order.
  table.blend = std::isnan(values.blend_percent)
                    ? controls::ControlOf("blend").percent.dephault / 100.0
                    : values.blend_percent / 100.0;
  if (values.tones == ToneMode::Solid) {
    PrepareKernels(table);
    return;
  }

  // Stops from Shadows (luminance 0) to Highlights (luminance 1), as the Tones choice uses them.
  const controls::StopList used = controls::StopsOf(values.tones);
  PackedColor stops[kMaxSegments + 1];
  const int count = used.count;
  for (int i = 0; i < count; ++i) stops[i] = controls::ColourOf(values, used.stops[i]);

  const int n = count - 1;  // segments: 1 (Duotone) to 4 (Pentone)

  // A value outside the list interpolates as the table's stand-in for one.
  const auto mode = static_cast<InterpolationMode>(controls::CleanChoice(
      controls::ControlOf("interpolation"), static_cast<int>(values.interpolation)));
  GradientSegment segments[kMaxSegments];
  for (int i = 0; i < n; ++i) PrecomputeSegment(segments[i], stops[i], stops[i + 1], mode);

  // Sample i sits at x = (i / 1024) * n along the chain of segments: segment k = floor(x) at
  // t = x - k, with the last sample taken as the end of the last segment (t = 1).
  for (int i = 0; i < kRampSamples; ++i) {
    const double x = (i * 0x1p-10) * n;
    int k = static_cast<int>(x);
    if (k > n - 1) k = n - 1;
    const double t = x - k;
    const Rgb c = EvaluateSegment(segments[k], t, mode);
    table.ramp_r[i] = c.r;
    table.ramp_g[i] = c.g;
    table.ramp_b[i] = c.b;
  }
  PrepareKernels(table);
}

void ToneTableDeleter::operator()(ToneTable* table) const noexcept {
  delete table;
}

ToneTablePtr BuildToneTable(const ToneValues& values) noexcept {
  // Value-initialised: zero-filled, as the fill below expects.
  ToneTablePtr table(new (std::nothrow) ToneTable{});
  if (table) BuildToneTable(values, *table);
  return table;
}

Rgb LookUpRamps(const ToneTable& table, double y) {
  // Written so that a luminance that is not a number reads as 0 (every comparison with NaN is
  // false) and never reaches the integer conversion below; +inf becomes 1, -inf 0.
  if (!(y >= 0)) y = 0;
  if (y > 1) y = 1;
  const double u = y * kRampIntervals;
  int k = static_cast<int>(u);
  if (k >= kRampIntervals) k = kRampIntervals - 1;  // luminance 1 is sample 1024 at f = 1
  const double f = u - k;
  return Rgb{table.ramp_r[k] + (table.ramp_r[k + 1] - table.ramp_r[k]) * f,
             table.ramp_g[k] + (table.ramp_g[k + 1] - table.ramp_g[k]) * f,
             table.ramp_b[k] + (table.ramp_b[k + 1] - table.ramp_b[k]) * f};
}

Rgba MapColor(const ToneTable& table, double r, double g, double b, double a) {
  Rgb t{table.solid_r, table.solid_g, table.solid_b};
  // Rec. 709 luminance of the encoded values as they are.
  if (table.mode != ToneMode::Solid)
    t = LookUpRamps(table, kLumaGreen * g + kLumaRed * r + kLumaBlue * b);
  const double tr = t.r, tg = t.g, tb = t.b;
  // Blend 0 is the pure toned colour for every input: mixing by 0 would still turn an infinite
  // or NaN channel into NaN (inf * 0).
  if (table.blend == 0.0) return Rgba{tr, tg, tb, a};
  // Mix back toward the input; an out-of-range input is carried through in proportion.
  return Rgba{tr + (r - tr) * table.blend, tg + (g - tg) * table.blend, tb + (b - tb) * table.blend,
              a};
}

}  // namespace tavix
