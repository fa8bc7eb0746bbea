// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Floors under the row kernels, for the engine's benchmark: the kernels' loops with their
// arithmetic taken out, over the same prepared table, so that a row's time can be read against
// the cost of its look-ups alone. Not part of the engine's interface: only benchmarks link them
// (tavix_engine_floors).
#pragma once

#include <cstddef>

#include "engine/tone.h"

namespace tavix::floors {

// Look-ups alone: 8-bit: one 32-bit load per pixel from the table's byte bins, indexed by the
// pixel's first two bytes. Other depths: the six doubles of a ramp interval (start and step of
// red, green and blue) per pixel, indexed by ten bits of its first sample, their bits folded
// together into its first samples. No luminance, no lerp, no writing rule. RGBA pixels.
void LookUpRow(const ToneTable& table, SampleDepth depth, const void* in, void* out,
               std::size_t width);

// Whether IndexRow runs here: it is written for AVX2.
bool HasIndexRow();

// The row loop with the arithmetic removed, as the row kernels run it with AVX2: four pixels side
// by side, read and widened to doubles lane by lane, their luminance scaled to the ramp and
// clamped, its whole part picking each pixel's ramp interval, the interval's start colour loaded
// lane by lane as the kernels load it, and written back, truncated to the sample type, with each
// pixel's alpha. Left out: the reading rule's division, the lerp (the step loads and their
// multiply-add), the blend, and the writing rule's rounding and clamp. RGBA pixels, whole fours.
void IndexRow(const ToneTable& table, SampleDepth depth, const void* in, void* out,
              std::size_t width);

// The 8-bit row loop at Blends other than 0 with its arithmetic removed, as the kernel runs it with
// AVX2: eight pixels' integer luminance, each pixel's interval of single-precision starts and
// steps loaded in pairs, start + step truncated, packed and written with the alpha. Left out: the
// fraction, w C, the radius test, transparency and the exact path. The table's blend must not be
// 0; RGBA pixels, whole eights. Null where the loop cannot run here (HasIndexRow).
void BlendIndexRow(const ToneTable& table, const void* in, void* out, std::size_t width);

}  // namespace tavix::floors
