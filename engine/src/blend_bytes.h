// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// 8-bit toning at a Blend other than 0, in single precision with an exact decision: what the tone
// table holds for it, its preparation, and its row kernels and pixel function. Engine-internal.
//
// At 8 bits each output channel is truncate(clamp(t + (c - t) * w) * 255 + 0.5), t the toned
// value, c the input channel and w the blend. In real numbers that is floor(X) clamped to 0..255,
// with X = 255 (1 - w) t + w C + 0.5 for the input byte C. Within one ramp interval t is linear
// in the scaled luminance, so X is linear too: a start and a step per channel and interval, and
// w C. The kernels evaluate X in floats, eight lanes at a time, from an integer luminance, and
// keep the byte floor(X) only where X lies further from every integer than a radius that bounds
// every difference from the exact X (the luminance, the float and the double arithmetic; the
// proof is in blend_bytes.cpp). There the plain double chain gives the same byte. The few
// channels that lie within the radius of a step take the exact path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/pixel_functions.h"

namespace tavix {

struct ToneTable;
struct PixelLayout;
enum class VectorUnit;
enum class ChannelOrder;

// One ramp interval at the table's blend, laid out like an RGBA pixel. Lanes 0 to 2 (red, green,
// blue): `start` is 255 (1 - w) times the toned value at the interval's start, plus the writing
// rule's 0.5, and `step` is 255 (1 - w) times the interval's step. Lane 3 of `start` is 0; lane 3
// of `step` is the interval's radius.
struct alignas(32) BlendInterval {
  float start[4];
  float step[4];
};

inline constexpr int kBlendIntervals = 1025;  // as the ramp intervals: 1024 has one of its own

// Where a channel's toned value is the same over an interval and both its neighbours (a ramp held
// at 0 or 1 by the gamut, or two stops that share a channel), its byte depends on the input byte
// alone, and X often lands exactly on an integer (at 50 %, for every other input byte): there
// the exact byte comes from a table of 256, one per such value.
inline constexpr int kFlatValues = 15;
inline constexpr std::uint16_t kNotFlat = 15;

struct alignas(64) BlendBytes {
  std::int32_t usable;  // 0: the blend is 0, not finite or too large, and the kernels do not apply
  std::int32_t solid;   // Solid mode: the bytes come from `solid_bytes`
  float weight;         // the blend, in single precision
  // Solid mode: the exact output byte of red, green and blue for each input byte.
  std::uint8_t solid_bytes[3][256];
  BlendInterval intervals[kBlendIntervals];
  // Per interval, 4 bits per channel (red lowest): the table of its flat value, or kNotFlat.
  std::uint16_t flat_of[kBlendIntervals];
  std::uint8_t flat_bytes[kFlatValues + 1][256];  // and a row of zeros for kNotFlat
  std::uint8_t gather_room[4];                    // the last byte is read as 32 bits
};

// Fills table.blend_bytes from the table's blend and its ramp intervals (or Solid colour). Called
// by the fast pixels' preparation, after the ramp intervals.
void PrepareBlendBytes(ToneTable& table);

// The row kernel for 8-bit rows with alpha (RGBA or ARGB) at the table's blend, with the unit's
// kernels; null where it does not apply.
using BlendRowKernel = void(const ToneTable& table, const void* in, void* out, std::size_t count);
BlendRowKernel* ChooseBlendRowKernel(const ToneTable& table, const PixelLayout& format,
                                     VectorUnit unit);

// The kernels of each unit (vector_kernels.cpp, from blend_bytes_kernels.inc). The unit's row
// kernel for an order with alpha; null for Rgb and where there are no vector kernels.
BlendRowKernel* BlendRowKernelOf(VectorUnit unit, ChannelOrder order);
// The row loop of the kernel with its arithmetic taken out (RGBA, whole groups of eight), for the
// benchmark's floor; null without AVX2 kernels.
BlendRowKernel* BlendFloorRowOf();
// One 8-bit pixel (the host's ARGB) as PixelFunc8 tones it, the pixel already fetched; false,
// with `out` untouched, where the caller's exact path decides. The fast pixel functions inline
// their own copy of it.
bool ToneBlendedPixel8(const BlendBytes& bb, const Pixel8& p, Pixel8* out);

// The scalar model of the kernels' decision for one channel (0 red, 1 green, 2 blue) of an 8-bit
// colour: the byte (sure, or from a flat value's table), or -1 where the plain reference decides.
// The kernels compute exactly this.
int BlendByteModel(const ToneTable& table, int channel, std::uint8_t red, std::uint8_t green,
                   std::uint8_t blue);

}  // namespace tavix
