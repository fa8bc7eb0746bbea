// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The fast siblings of the pixel functions: what they need prepared in the tone table, and their
// choice by vector unit. Engine-internal; ChoosePixelFunc8 and its siblings in pixel_functions.h
// are the public face.
#pragma once

#include <cstddef>

#include "tavix/pixel_functions.h"
#include "tavix/tone.h"
#include "tavix/vector_unit.h"
#include "tone_table.h"

namespace tavix {

// Fills ramp_intervals and byte_steps from the table's mode, Solid colour and ramps. Called by
// BuildToneTable once the ramps are sampled.
void PrepareFastPixels(ToneTable& table);

// Whether this build has AVX2 kernels and the processor runs them. Elsewhere both units give the
// plain functions.
bool HasAvx2();

// The index of the fast function for the table with the given unit's kernels (see
// ChooseFastPixelFunc). The unit must be available.
int ChooseFastPixelFunc(const ToneTable& table, VectorUnit unit);

// The fast function of an index in 0 .. kFastPixelFuncCount - 1.
PixelFunc8Type* FastPixelFunc8At(int index);
PixelFunc16Type* FastPixelFunc16At(int index);
PixelFuncFloatType* FastPixelFuncFloatAt(int index);

// A row kernel: `count` pixels of straight colour of one layout from `in` to `out` (which may be
// `in`), the same bits as ToneRowPlain. The table's source window is not used.
using ToneRowKernel = RowToner::StraightRow;

// The row kernel for the table's blend and the layout's depth and order, with the given unit's
// kernels; null where there are none (no SSE2), and ToneRowPlain serves. The unit must be
// available.
ToneRowKernel* ChooseToneRowKernel(const ToneTable& table, PixelLayout layout, VectorUnit unit);

}  // namespace tavix
