// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// 8-bit toning at a Blend other than 0 (see blend_bytes.h): the preparation, the scalar model of
// the kernels' decision (the kernels are in blend_bytes_kernels.inc) and the choice of row
// kernels.
//
// Why a sure byte is the plain byte. Write e = 2^-53 and h = 2^-24 for the unit roundoffs of
// doubles and floats, C for the input byte of a channel and w for the blend.
//
// 1. The plain chain. For a pixel whose scaled luminance (MapColor's y * 1024) is u, in ramp
//    interval k = trunc(u) (u = 1024 being an interval of its own, as in the ramp intervals) with
//    start s and step d, the plain chain rounds t = s + d (u - k), c = C / 255, v = t + (c - t) w
//    and then 255 clamp(v) + 0.5, each operation once. Let X(u) = 255 (1 - w) (s + d (u - k)) +
//    w C + 0.5, exactly. With m = |s| + |d| (which bounds |t|), the computed 255 v + 0.5 differs
//    from X(u) by at most about 2^12 e (1 + m) (1 + |w|), and the writing rule's two roundings
//    add at most 2^9 e. So wherever X(u) lies further than E = 2^-36 (1 + m) (1 + |w|) from every
//    integer, the plain byte is floor(X(u)) held within 0..255: clamping v to [0, 1] clamps
//    255 v + 0.5 to [0.5, 255.5], whose ends lie half a unit from any integer, and every step
//    of the chain is monotone. Wherever X(u) is below 1 - E the plain byte is 0.
// 2. The luminance. The kernels take u from an integer L = R wR + G wG + B wB with whole weights
//    of 20 fraction bits. For every byte each product is within a known error of the plain term
//    (checked at compile time below), and the plain sum's two roundings add less than 2^-40, so
//    |L / 2^20 - u| <= kLumaError (about 2^-13.3). Then k' = floor(L / 2^20) is k, k - 1 or
//    k + 1, and f' = L / 2^20 - k' is exact in a float. Interval k' evaluated at L / 2^20
//    differs from interval k at u by at most 255 |1 - w| (3 D kLumaError + e m), D being the
//    largest |step| of intervals k' - 1, k' and k' + 1: one step times the luminance error, plus
//    the difference between two neighbouring linear pieces near their common end, where they
//    meet to within the rounding of the step (s_{k+1} - s_k - d_k is that rounding).
// 3. The floats. start and step are rounded to floats once (h times each), w and w C once or
//    twice, and X = (start + step f') + w C rounds three times; the two ends X -/+ radius once
//    each. With G = |start| + |step| + 256 |w| + 2, bounding every partial sum, all of these
//    stay below 8 h G + h.
// Each interval's radius is the sum of the bounds in 1 to 3, enlarged for its own rounding. A
// lane whose ends X - radius and X + radius truncate (toward zero) to the same integer n has
// X(u) strictly between them and further than E from their ends. Where n > 0, or n = 0 with
// X - radius >= 0, truncation is floor: X(u) lies strictly between n and n + 1, further than E
// from both, and the plain byte is n held within 0..255. Where the ends lie in (-1, 1), or both
// below -1, X(u) is below 1 - E and both paths give 0. An interval whose radius or size would
// be too large for this holds a radius that no lane passes.
//
// Solid mode has no luminance: each channel's byte depends on its input byte alone, and all 256
// are worked out exactly by the plain arithmetic. So are the bytes of flat values (blend_bytes.h),
// for the channels that are not sure.
#include "blend_bytes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "integer_luma.h"
#include "kernels.h"
#include "pixel_io.h"
#include "tone_table.h"

namespace tavix {
namespace {

static_assert(kBlendIntervals == kRampSamples);
// The largest distance, over every byte, between a weighted byte and the plain term it stands
// for: luma * (v / 255) as the plain path rounds it, times 1024.
constexpr double TermError(std::int32_t weight, double luma) {
  double worst = 0;
  for (int v = 0; v < 256; ++v) {
    const double term = luma * kByteToUnit[v] * (kRampSamples - 1);
    const double error = v * static_cast<double>(weight) / (1 << kLumaFractionBits) - term;
    worst = std::max(worst, error < 0 ? -error : error);
  }
  return worst;
}
constexpr double kLumaError = TermError(kLumaWeightR, kLumaRed) +
                              TermError(kLumaWeightG, kLumaGreen) +
                              TermError(kLumaWeightB, kLumaBlue) + 0x1p-40;
static_assert(kLumaError < 0x1p-10);

// Beyond this size the blend makes the floats too coarse to be worth it; NaN and infinities too.
constexpr double kLargestBlend = 1024;
// Intervals whose radius would pass this, or whose values pass kLargestX, go to the exact path
// for every pixel: they hold no start or step and this radius, which no X of theirs passes
// (|w C| stays below 2^18).
constexpr double kLargestRadius = 0.25;
constexpr double kLargestX = 0x1p20;
constexpr float kNeverSure = 0x1p22f;

constexpr double kE = 0x1p-53, kH = 0x1p-24;

// The model's decision for one lane, as the kernels compute it.
int BlendByteOf(const BlendInterval& interval, int lane, float f, float wc) {
  const float x = (interval.start[lane] + interval.step[lane] * f) + wc;
  const float radius = interval.step[3];
  const int lo = static_cast<int>(x - radius);
  const int hi = static_cast<int>(x + radius);
  if (lo != hi) return -1;
  return std::clamp(lo, 0, 255);
}

}  // namespace

void PrepareBlendBytes(ToneTable& table) {
  BlendBytes& bb = table.blend_bytes;
  bb.usable = 0;
  bb.solid = 0;
  const double w = table.blend;
  if (w == 0.0 || !(std::fabs(w) <= kLargestBlend)) return;
  bb.weight = static_cast<float>(w);
  bb.usable = 1;
  if (table.mode == ToneMode::Solid) {
    // MapColor's blend, then the writing rule, for every input byte.
    bb.solid = 1;
    const double solid[3] = {table.solid_r, table.solid_g, table.solid_b};
    for (int channel = 0; channel < 3; ++channel) {
      const double t = solid[channel];
      for (int c = 0; c < 256; ++c) {
        bb.solid_bytes[channel][c] = ToByte(t + (kByteToUnit[c] - t) * w);
      }
    }
    return;
  }
  const double a = 255.0 * (1.0 - w);
  const int last = kBlendIntervals - 1;
  for (int k = 0; k <= last; ++k) {
    const RampInterval& interval = table.ramp_intervals[k];
    BlendInterval& out = bb.intervals[k];
    double steepest = 0, m = 0, g = 0;
    for (int j = std::max(0, k - 1); j <= std::min(last, k + 1); ++j) {
      for (int lane = 1; lane < 4; ++lane) {
        const RampInterval& near = table.ramp_intervals[j];
        steepest = std::max(steepest, std::fabs(near.step[lane]));
        m = std::max(m, std::fabs(near.start[lane]) + std::fabs(near.step[lane]));
      }
    }
    for (int lane = 0; lane < 3; ++lane) {
      out.start[lane] = static_cast<float>(a * interval.start[lane + 1] + 0.5);
      out.step[lane] = static_cast<float>(a * interval.step[lane + 1]);
      g = std::max(g, std::fabs(double{out.start[lane]}) + std::fabs(double{out.step[lane]}));
    }
    g += 256 * std::fabs(w) + 2;
    out.start[3] = 0;
    const double radius = std::fabs(a) * (3 * steepest * kLumaError + kE * m) + 8 * kH * g + kH +
                          0x1p-36 * (1 + m) * (1 + std::fabs(w));
    if (!(radius <= kLargestRadius) || !(g <= kLargestX)) {
      out = BlendInterval{{0, 0, 0, 0}, {0, 0, 0, kNeverSure}};
      continue;
    }
    // Rounded to a float (within h of itself) and enlarged for the rounding of X -/+ radius.
    out.step[3] = static_cast<float>((radius + 2 * kH * g) * (1 + 0x1p-20));
  }
  // Flat values. The plain lerp over an interval whose step is +0 or -0 gives its start exactly,
  // and the interval that picks a pixel's record is the plain one or a neighbour (2 above).
  double flat_values[kFlatValues];
  int flats = 0;
  for (int k = 0; k <= last; ++k) {
    std::uint16_t of = 0;
    for (int lane = 1; lane < 4; ++lane) {
      const double value = table.ramp_intervals[k].start[lane];
      bool flat = true;
      for (int j = std::max(0, k - 1); j <= std::min(last, k + 1); ++j) {
        const RampInterval& near = table.ramp_intervals[j];
        flat = flat && near.step[lane] == 0.0 && near.start[lane] == value;
      }
      int slot = 0;
      while (slot < flats && !(flat_values[slot] == value)) ++slot;
      if (flat && slot == flats && flats < kFlatValues) {
        flat_values[flats++] = value;
        for (int c = 0; c < 256; ++c) {
          bb.flat_bytes[slot][c] = ToByte(value + (kByteToUnit[c] - value) * w);
        }
      }
      const int index = flat && slot < flats ? slot : kNotFlat;
      of = static_cast<std::uint16_t>(of | index << (4 * (lane - 1)));
    }
    bb.flat_of[k] = of;
  }
}

int BlendByteModel(const ToneTable& table, int channel, std::uint8_t red, std::uint8_t green,
                   std::uint8_t blue) {
  const BlendBytes& bb = table.blend_bytes;
  const std::uint8_t bytes[3] = {red, green, blue};
  if (bb.usable == 0) return -1;
  if (bb.solid != 0) return bb.solid_bytes[channel][bytes[channel]];
  const std::int32_t luma = LumaOf(red, green, blue);
  const float f = static_cast<float>(luma & ((1 << kLumaFractionBits) - 1)) * kLumaFractionUnit;
  const int k = luma >> kLumaFractionBits;
  const int byte =
      BlendByteOf(bb.intervals[k], channel, f, static_cast<float>(bytes[channel]) * bb.weight);
  if (byte >= 0) return byte;
  const int flat = (bb.flat_of[k] >> (4 * channel)) & 15;
  return flat == kNotFlat ? -1 : bb.flat_bytes[flat][bytes[channel]];
}

namespace {

// Solid mode: three table look-ups per pixel.
template <ChannelOrder kLayout>
void SolidRow(const ToneTable& table, const void* in, void* out, std::size_t count) {
  constexpr int kA = kLayout == ChannelOrder::Argb ? 0 : 3;
  constexpr int kR = kLayout == ChannelOrder::Argb ? 1 : 0;
  const BlendBytes& bb = table.blend_bytes;
  const auto* src = static_cast<const unsigned char*>(in);
  auto* dst = static_cast<unsigned char*>(out);
  for (std::size_t i = 0; i < count; ++i, src += 4, dst += 4) {
    unsigned char p[4];
    std::memcpy(p, src, 4);
    if (p[kA] == 0) {
      std::memset(p, 0, 4);
    } else {
      for (int c = 0; c < 3; ++c) p[kR + c] = bb.solid_bytes[c][p[kR + c]];
    }
    std::memcpy(dst, p, 4);
  }
}

}  // namespace

BlendRowKernel* ChooseBlendRowKernel(const ToneTable& table, const PixelLayout& format,
                                     VectorUnit unit) {
  const BlendBytes& bb = table.blend_bytes;
  if (format.depth != SampleDepth::U8 || bb.usable == 0) return nullptr;
  // Null for Rgb, and where there are no vector kernels: the exact paths serve.
  BlendRowKernel* const kernel = BlendRowKernelOf(unit, format.order);
  if (kernel == nullptr) return nullptr;
  if (bb.solid != 0) {
    return format.order == ChannelOrder::Argb ? &SolidRow<ChannelOrder::Argb>
                                              : &SolidRow<ChannelOrder::Rgba>;
  }
  return kernel;
}

}  // namespace tavix
