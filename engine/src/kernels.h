// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The fast kernels inside the engine: what they need prepared in the table (prepare.cpp), the
// kernels of each vector unit (vector_kernels.cpp) and the choice among them (dispatch.cpp). The
// public faces are ChoosePixelFunc8 and its siblings (engine/pixel_functions.h) and RowToner
// (engine/tone.h).
#pragma once

#include <cstddef>

#include "engine/pixel_functions.h"
#include "engine/tone.h"
#include "engine/vector_unit.h"
#include "tone_table.h"

namespace tavix {

// ---- Preparation (prepare.cpp) ------------------------------------------------------------------

// Fills ramp_intervals, byte_steps and byte_bins from the table's mode, Solid colour and ramps.
// Called by BuildToneTable once the ramps are sampled.
void PrepareKernels(ToneTable& table);

// ---- The kernels of each unit (vector_kernels.cpp) ----------------------------------------------

// Whether this build has AVX2 kernels and the processor runs them. Without SSE2 both units give
// the plain functions.
bool HasAvx2();

// The fast pixel functions by index (see ChooseFastPixelFunc), 0 .. kFastPixelFuncCount - 1: bit 0
// is the blend, bit 1 the source window and bit 2 the vector unit (AVX2 when set);
// kTransparentPixels serves an empty window.
inline constexpr int kBlendBit = 1, kWindowBit = 2, kAvx2Bit = 4, kTransparentPixels = 8;
static_assert(kTransparentPixels + 1 == kFastPixelFuncCount);
PixelFunc8Type* FastPixelFunc8At(int index);
PixelFunc16Type* FastPixelFunc16At(int index);
PixelFuncFloatType* FastPixelFuncFloatAt(int index);

// A row kernel: `count` pixels of straight colour of one layout from `in` to `out` (which may be
// `in`), the same bits as ToneRowPlain. The table's source window is not used.
using ToneRowKernel = RowToner::StraightRow;

// The unit's row kernel for a depth, an order and Blend 0 or not; null where there is none (no
// SSE2). The unit must be available.
ToneRowKernel* RowKernelOf(VectorUnit unit, SampleDepth depth, ChannelOrder order, bool blend);

// ---- The choice (dispatch.cpp) ------------------------------------------------------------------

// The index of the fast pixel function for the table with the given unit's kernels. The unit
// must be available.
int ChooseFastPixelFunc(const ToneTable& table, VectorUnit unit);

// The row kernel for the table and the layout's depth and order, with the given unit's kernels;
// null where there are none, and ToneRowPlain serves. The unit must be available.
ToneRowKernel* ChooseToneRowKernel(const ToneTable& table, PixelLayout layout, VectorUnit unit);

}  // namespace tavix
