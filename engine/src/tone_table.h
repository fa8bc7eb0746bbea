// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The per-render record that the pixel functions read: the Tones choice, the Solid colour, the
// blend factor, an optional source window and three ramps sampled at 1025 luminance values.
// Written once by BuildToneTable (and, for the window, by the smart-render driver) before any
// pixel is mapped; read-only afterwards, so any number of threads may map through it at once.
#pragma once

#include <cstdint>

#include "blend_bytes.h"
#include "colour_types.h"
#include "engine/pixel_functions.h"
#include "engine/tone.h"

namespace tavix {

inline constexpr int kRampSamples = 1025;  // luminance i / 1024 for i = 0..1024, both ends

// One interval of the ramps, laid out like a pixel (alpha, red, green, blue) so that a single
// aligned load fetches all three channels: the toned colour at sample k (start) and the step to
// sample k + 1, so that MapColor's lerp is start + step * f. The alpha lanes hold 0.
struct alignas(64) RampInterval {
  double start[4];
  double step[4];
};

// How the 8-bit colour of one ramp interval moves at Blend 0. Over the interval each channel is a
// monotone step function of the scaled luminance u = y * 1024; where it steps at most once, its
// byte is that of `base`, plus that of `step` (1, or 255 for -1) from u >= its threshold on. The
// record is 32 bytes, loaded as one vector of four doubles whose first lane, the two words, never
// counts: byte 0 of `step` is always 0.
struct alignas(32) ByteSteps {
  std::uint32_t base;   // bytes (several, red, green, blue) in memory order; `several` is nonzero
                        // when a channel steps more than once, and the lerp decides instead
  std::uint32_t step;   // bytes (0, red, green, blue) in memory order
  double threshold[3];  // red, green, blue; +infinity where the byte does not step
};

// The 8-bit colour at Blend 0 over fine bins of the scaled luminance u = y * 1024: bin j covers u
// from j / kByteBinsPerInterval up to the next bin, widened on both sides by more than the error
// of the integer luminance that picks it (byte_bins.h). An entry holds bytes
// (dirty, red, green, blue) in memory order; where the colour is the same over the whole widened
// bin, `dirty` is 0 and the bytes are that colour, else `dirty` is 1 and the exact path decides.
inline constexpr int kByteBinsPerInterval = 64;
inline constexpr double kByteBinSlack = 0x1p-10;  // the widening on each side, in u
inline constexpr int kByteBins = kByteBinsPerInterval * (kRampSamples - 1) + 1;

// Zero-filled before use (value-initialise it: `ToneTable table{};`); outside the engine it is
// built only by BuildToneTable(values), which allocates it. Every render thread reads
// it for every pixel, so it owns whole cache lines: a neighbour on the heap written while the
// frame renders would otherwise share its first or last line and stall every thread's reads.
struct alignas(64) ToneTable {
  ToneMode mode;
  double solid_r, solid_g, solid_b;  // Midtones / 255, used only in Solid mode
  double blend;                      // Blend w. Original / 100
  std::int32_t use_source_window;    // 0: input from the iterator; 1: fetched through the window
  SourceImage source_world;
  std::int32_t window_offset_x, window_offset_y;  // subtracted from output coordinates
  std::int32_t window_width, window_height;       // valid input area; 0 makes it empty
  double ramp_r[kRampSamples];
  double ramp_g[kRampSamples];
  double ramp_b[kRampSamples];
  // Filled by BuildToneTable from the ramps, or in Solid mode from the Solid colour, for the fast
  // pixel functions and row kernels (prepare.cpp). Entry k covers the scaled luminance
  // u = y * 1024 from k up to k + 1; the last entry, k = 1024, is the constant colour MapColor
  // gives at u = 1024, so that k = trunc(u) needs no clamp.
  RampInterval ramp_intervals[kRampSamples];
  ByteSteps byte_steps[kRampSamples];
  std::uint32_t byte_bins[kByteBins];
  BlendBytes blend_bytes;  // 8 bits at other blends (blend_bytes.h)
};

// The Rec. 709 luminance weights, applied to the encoded values as they are.
inline constexpr double kLumaRed = 0.2126;
inline constexpr double kLumaGreen = 0.7152;
inline constexpr double kLumaBlue = 0.0722;

// Fills a zero-filled table from the values. Any values will do: nothing can fail.
void BuildToneTable(const ToneValues& values, ToneTable& table);

// Tones one colour given on the encoded 0..1 scale; alpha passes through. Nothing is clamped
// except the luminance used for the lookup; a luminance that is not a number looks up as 0. At
// blend 0 the result is the toned colour whatever the input, infinities and NaN included.
Rgba MapColor(const ToneTable& table, double r, double g, double b, double a);

// MapColor's lookup outside Solid mode: the three ramps interpolated at luminance y, clamped to
// [0, 1] first (NaN reads as 0).
Rgb LookUpRamps(const ToneTable& table, double y);

}  // namespace tavix
