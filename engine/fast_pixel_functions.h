// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The fast siblings of the pixel functions: what they need prepared in the tone table, and their
// choice by vector unit. Engine-internal; ChoosePixelFunc8 and its siblings in pixel_functions.h
// are the public face.
#pragma once

#include <cstddef>

#include "engine/pixel_functions.h"
#include "engine/tone_rows.h"
#include "engine/tone_table.h"

namespace tavix {

// Fills ramp_intervals and byte_steps from the table's mode, Solid colour and ramps. Called by
// BuildToneTable once the ramps are sampled.
void PrepareFastPixels(ToneTable& table);

// The x86-64 vector units the fast functions are built for: SSE2, which every x86-64 processor
// has, and AVX2, used where the processor has it. Elsewhere both give the plain functions.
enum class VectorUnit { Sse2, Avx2 };
bool HasAvx2();

// The unit every render uses: the best the processor has, unless the environment variable
// TAVIX_VECTOR_UNIT names one ("sse2" or "avx2"). Read once, at the first call. A unit the
// processor lacks, or an unknown name, is answered with a one-line note on the standard error
// and the best unit. (Valgrind, for one, cannot decode every AVX2 instruction: run it with
// TAVIX_VECTOR_UNIT=sse2.)
VectorUnit ChosenVectorUnit();
// The choice for a setting of TAVIX_VECTOR_UNIT (null when unset) on a processor with or without
// AVX2; `note` gets the reason when the setting is not followed, and is cleared otherwise.
VectorUnit VectorUnitFor(const char* setting, bool has_avx2, const char** note);

// The index of the fast function for the table with the given unit's kernels (see
// ChooseFastPixelFunc). The unit must be available.
int ChooseFastPixelFunc(const ToneTable& table, VectorUnit unit);

// The fast function of an index in 0 .. kFastPixelFuncCount - 1.
PixelFunc8Type* FastPixelFunc8At(int index);
PixelFunc16Type* FastPixelFunc16At(int index);
PixelFuncFloatType* FastPixelFuncFloatAt(int index);

// A row kernel: `count` pixels of one format from `in` to `out` (which may be `in`), the same
// bits as ToneRowPlain. The table's source window is not used.
using ToneRowKernel = void(const ToneTable& table, const void* in, void* out, std::size_t count);

// The row kernel for the table's blend and the format, with the given unit's kernels; null where
// there are none (no SSE2), and ToneRowPlain serves. The unit must be available.
ToneRowKernel* ChooseToneRowKernel(const ToneTable& table, PixelFormat format, VectorUnit unit);

}  // namespace tavix
