// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Choosing a kernel, once per frame: the per-render decisions (Blend 0 or not, a source window or
// not, an empty window, the vector unit, the pixel layout) are taken here and never again per
// pixel or per row.
#include "blend_bytes.h"
#include "kernels.h"

namespace tavix {

int ChooseFastPixelFunc(const ToneTable& table, VectorUnit unit) {
  if (table.use_source_window != 0 &&
      (table.window_width <= 0 || table.window_height <= 0 || table.source_world.data == nullptr)) {
    return kTransparentPixels;
  }
  return (table.blend == 0.0 ? 0 : kBlendBit) | (table.use_source_window != 0 ? kWindowBit : 0) |
         (unit == VectorUnit::Avx2 && HasAvx2() ? kAvx2Bit : 0);
}

int ChooseFastPixelFunc(const ToneTable& table) {
  return ChooseFastPixelFunc(table, ActiveVectorUnit());
}

PixelFunc8Type* ChoosePixelFunc8(const ToneTable& table) {
  return FastPixelFunc8At(ChooseFastPixelFunc(table));
}
PixelFunc16Type* ChoosePixelFunc16(const ToneTable& table) {
  return FastPixelFunc16At(ChooseFastPixelFunc(table));
}
PixelFuncFloatType* ChoosePixelFuncFloat(const ToneTable& table) {
  return FastPixelFuncFloatAt(ChooseFastPixelFunc(table));
}

ToneRowKernel* ChooseToneRowKernel(const ToneTable& table, PixelLayout layout, VectorUnit unit) {
  // Kernels made for one case alone come first: 8-bit rows at a Blend above 0, where the bytes are
  // decided in single precision (blend_bytes.h).
  if (ToneRowKernel* const blended = ChooseBlendRowKernel(table, layout, unit)) return blended;
  return RowKernelOf(unit, layout.depth, layout.order, table.blend != 0.0);
}

}  // namespace tavix
