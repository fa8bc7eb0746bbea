// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The fast kernels, instantiated once per vector unit: the op layer (vector_ops.inc), the pixel
// kernels (pixel_kernels.inc), the row kernels (row_kernels.inc) and those of the blend path
// (blend_bytes_kernels.inc) included inside a namespace
// of their own, once for SSE2, which every x86-64 processor has, and once under an AVX2 target
// for the processors that have it. Here the engine's fast pixel functions and its row kernels are
// taken from them by index and by layout; dispatch.cpp chooses among them. Elsewhere than x86-64
// the plain functions serve.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "blend_bytes.h"
#include "byte_bins.h"
#include "engine/pixel_functions.h"
#include "integer_luma.h"
#include "kernels.h"
#include "pixel_io.h"
#include "tone_rows.h"
#include "tone_table.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// The AVX2 kernels are compiled for an AVX2 target within this file alone: by GCC's target pragma,
// or by Clang's attribute on every function between push and pop. Other compilers use SSE2 alone.
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define TAVIX_HAVE_AVX2_KERNELS 1
#else
#define TAVIX_HAVE_AVX2_KERNELS 0
#endif

namespace tavix {

#if defined(__SSE2__)

namespace sse2 {
#define TAVIX_KERNELS_AVX2 0
// The op layer first, then the kernels written on it.
#include "vector_ops.inc"

#include "pixel_kernels.inc"

#include "row_kernels.inc"

#include "blend_bytes_kernels.inc"
#undef TAVIX_KERNELS_AVX2
}  // namespace sse2

#if TAVIX_HAVE_AVX2_KERNELS
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
#define TAVIX_KERNELS_AVX2 1
// The op layer first, then the kernels written on it.
#include "vector_ops.inc"

#include "pixel_kernels.inc"

#include "row_kernels.inc"

#include "blend_bytes_kernels.inc"
#undef TAVIX_KERNELS_AVX2
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
namespace wide = avx2;
#else
namespace wide = sse2;  // never chosen
#endif

namespace {

// Every output pixel transparent black: the source window is empty or has no pixels.
template <typename Pixel>
std::int32_t TransparentPixel(void* refcon, std::int32_t, std::int32_t, Pixel*, Pixel* out) {
  if (refcon != nullptr) *out = Pixel{};
  return 0;
}

// The kernel of an index. An AVX2 kernel cannot be inlined into a function built without AVX2,
// so those fast functions are a jump to their kernel.
template <int kIndex, typename Sse2Depth, typename WideDepth, typename Pixel>
std::int32_t FastPixelOf(void* refcon, std::int32_t x, std::int32_t y, Pixel* in, Pixel* out) {
  constexpr bool kBlend = (kIndex & kBlendBit) != 0, kWindow = (kIndex & kWindowBit) != 0;
  if constexpr (kIndex == kTransparentPixels) {
    return TransparentPixel(refcon, x, y, in, out);
  } else if constexpr ((kIndex & kAvx2Bit) != 0) {
    return wide::FastPixel<WideDepth, kBlend, kWindow>(refcon, x, y, in, out);
  } else {
    return sse2::FastPixel<Sse2Depth, kBlend, kWindow>(refcon, x, y, in, out);
  }
}

}  // namespace

// At Blend 0 an 8-bit pixel is table lookups and a compare, and at other blends nearly always
// the single-precision path of blend_bytes_kernels.inc, with nothing for 256-bit registers to do:
// the SSE2 kernel, inlined, is quicker than a jump to the AVX2 one (same bits either way).
template <int kIndex>
std::int32_t FastPixelFunc8(void* refcon, std::int32_t x, std::int32_t y, Pixel8* in, Pixel8* out) {
  constexpr bool kBlended = (kIndex & kBlendBit) != 0 && kIndex != kTransparentPixels;
  if constexpr (kBlended) {
    // Other blends: single precision with an exact decision (blend_bytes.h), else the kernel.
    if (refcon == nullptr) return 0;
    const ToneTable& table = *static_cast<const ToneTable*>(refcon);
    const Pixel8* source = in;
    if constexpr ((kIndex & kWindowBit) != 0) source = sse2::WindowPixel<Pixel8>(table, x, y);
    if (source == nullptr) {
      *out = Pixel8{};
      return 0;
    }
    if (sse2::ToneBlendedPixel8(table.blend_bytes, *source, out)) return 0;
  }
  constexpr int kKernel = kIndex == kTransparentPixels ? kIndex : kIndex & ~kAvx2Bit;
  return FastPixelOf<kKernel, sse2::Fast8, wide::Fast8>(refcon, x, y, in, out);
}
template <int kIndex>
std::int32_t FastPixelFunc16(void* refcon, std::int32_t x, std::int32_t y, Pixel16* in,
                             Pixel16* out) {
  return FastPixelOf<kIndex, sse2::Fast16, wide::Fast16>(refcon, x, y, in, out);
}
template <int kIndex>
std::int32_t FastPixelFuncFloat(void* refcon, std::int32_t x, std::int32_t y, PixelFloat* in,
                                PixelFloat* out) {
  return FastPixelOf<kIndex, sse2::FastFloat, wide::FastFloat>(refcon, x, y, in, out);
}

bool HasAvx2() {
#if TAVIX_HAVE_AVX2_KERNELS
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

namespace {

// The row kernel of each unit for a depth's kernels (Sse2Depth, WideDepth), an order and a blend.
template <typename Sse2Depth, typename WideDepth, ChannelOrder kOrder, bool kBlend>
ToneRowKernel* RowKernelOf(VectorUnit unit) {
  if (unit == VectorUnit::Avx2) return &wide::ToneRowKernel<WideDepth, kOrder, kBlend>;
  return &sse2::ToneRowKernel<Sse2Depth, kOrder, kBlend>;
}
template <typename Sse2Depth, typename WideDepth, bool kBlend>
ToneRowKernel* RowKernelOf(VectorUnit unit, ChannelOrder order) {
  switch (order) {
    case ChannelOrder::Argb:
      return RowKernelOf<Sse2Depth, WideDepth, ChannelOrder::Argb, kBlend>(unit);
    case ChannelOrder::Rgba:
      return RowKernelOf<Sse2Depth, WideDepth, ChannelOrder::Rgba, kBlend>(unit);
    case ChannelOrder::Rgb:
      break;
  }
  return RowKernelOf<Sse2Depth, WideDepth, ChannelOrder::Rgb, kBlend>(unit);
}
template <typename Sse2Depth, typename WideDepth>
ToneRowKernel* RowKernelOf(VectorUnit unit, ChannelOrder order, bool blend) {
  return blend ? RowKernelOf<Sse2Depth, WideDepth, true>(unit, order)
               : RowKernelOf<Sse2Depth, WideDepth, false>(unit, order);
}

}  // namespace

ToneRowKernel* RowKernelOf(VectorUnit unit, SampleDepth depth, ChannelOrder order, bool blend) {
  if (!TAVIX_HAVE_AVX2_KERNELS) unit = VectorUnit::Sse2;
  switch (depth) {
    case SampleDepth::U8:
      return RowKernelOf<sse2::Fast8, wide::Fast8>(unit, order, blend);
    case SampleDepth::U16Host:
      return RowKernelOf<sse2::Fast16, wide::Fast16>(unit, order, blend);
    case SampleDepth::U16Full:
      return RowKernelOf<sse2::Fast16Full, wide::Fast16Full>(unit, order, blend);
    case SampleDepth::F32:
      break;
  }
  return RowKernelOf<sse2::FastFloat, wide::FastFloat>(unit, order, blend);
}

BlendRowKernel* BlendRowKernelOf(VectorUnit unit, ChannelOrder order) {
  if (order == ChannelOrder::Rgb) return nullptr;
  const bool argb = order == ChannelOrder::Argb;
  if (TAVIX_HAVE_AVX2_KERNELS && unit == VectorUnit::Avx2) {
    return argb ? &wide::BlendRow<ChannelOrder::Argb> : &wide::BlendRow<ChannelOrder::Rgba>;
  }
  return argb ? &sse2::BlendRow<ChannelOrder::Argb> : &sse2::BlendRow<ChannelOrder::Rgba>;
}

BlendRowKernel* BlendFloorRowOf() {
  return TAVIX_HAVE_AVX2_KERNELS ? &wide::BlendFloorRow : nullptr;
}

bool ToneBlendedPixel8(const BlendBytes& bb, const Pixel8& p, Pixel8* out) {
  return sse2::ToneBlendedPixel8(bb, p, out);
}

#else  // no SSE2: every index is the plain function, and there are no row kernels

template <int kIndex>
std::int32_t FastPixelFunc8(void* refcon, std::int32_t x, std::int32_t y, Pixel8* in, Pixel8* out) {
  return PixelFunc8(refcon, x, y, in, out);
}
template <int kIndex>
std::int32_t FastPixelFunc16(void* refcon, std::int32_t x, std::int32_t y, Pixel16* in,
                             Pixel16* out) {
  return PixelFunc16(refcon, x, y, in, out);
}
template <int kIndex>
std::int32_t FastPixelFuncFloat(void* refcon, std::int32_t x, std::int32_t y, PixelFloat* in,
                                PixelFloat* out) {
  return PixelFuncFloat(refcon, x, y, in, out);
}

bool HasAvx2() {
  return false;
}

ToneRowKernel* RowKernelOf(VectorUnit, SampleDepth, ChannelOrder, bool) {
  return nullptr;
}

BlendRowKernel* BlendRowKernelOf(VectorUnit, ChannelOrder) {
  return nullptr;
}

BlendRowKernel* BlendFloorRowOf() {
  return nullptr;
}

bool ToneBlendedPixel8(const BlendBytes&, const Pixel8&, Pixel8*) {
  return false;
}

#endif

#define TAVIX_INSTANTIATE_FAST_PIXEL_FUNCS(kIndex)                                                 \
  template std::int32_t FastPixelFunc8<kIndex>(void*, std::int32_t, std::int32_t, Pixel8*,         \
                                               Pixel8*);                                           \
  template std::int32_t FastPixelFunc16<kIndex>(void*, std::int32_t, std::int32_t, Pixel16*,       \
                                                Pixel16*);                                         \
  template std::int32_t FastPixelFuncFloat<kIndex>(void*, std::int32_t, std::int32_t, PixelFloat*, \
                                                   PixelFloat*);
TAVIX_INSTANTIATE_FAST_PIXEL_FUNCS(0)
TAVIX_INSTANTIATE_FAST_PIXEL_FUNCS(1)
TAVIX_INSTANTIATE_FAST_PIXEL_FUNCS(2)
TAVIX_INSTANTIATE_FAST_PIXEL_FUNCS(3)
TAVIX_INSTANTIATE_FAST_PIXEL_FUNCS(4)
TAVIX_INSTANTIATE_FAST_PIXEL_FUNCS(5)
TAVIX_INSTANTIATE_FAST_PIXEL_FUNCS(6)
TAVIX_INSTANTIATE_FAST_PIXEL_FUNCS(7)
TAVIX_INSTANTIATE_FAST_PIXEL_FUNCS(8)
#undef TAVIX_INSTANTIATE_FAST_PIXEL_FUNCS
static_assert(kFastPixelFuncCount == 9, "every index is instantiated above");

namespace {

template <std::size_t... kIndex>
PixelFunc8Type* FastPixelFunc8Of(int index, std::index_sequence<kIndex...>) {
  static constexpr PixelFunc8Type* kFuncs[] = {&FastPixelFunc8<static_cast<int>(kIndex)>...};
  return kFuncs[index];
}
template <std::size_t... kIndex>
PixelFunc16Type* FastPixelFunc16Of(int index, std::index_sequence<kIndex...>) {
  static constexpr PixelFunc16Type* kFuncs[] = {&FastPixelFunc16<static_cast<int>(kIndex)>...};
  return kFuncs[index];
}
template <std::size_t... kIndex>
PixelFuncFloatType* FastPixelFuncFloatOf(int index, std::index_sequence<kIndex...>) {
  static constexpr PixelFuncFloatType* kFuncs[] = {
      &FastPixelFuncFloat<static_cast<int>(kIndex)>...};
  return kFuncs[index];
}
constexpr auto kAllIndices = std::make_index_sequence<kFastPixelFuncCount>{};

}  // namespace

PixelFunc8Type* FastPixelFunc8At(int index) {
  return FastPixelFunc8Of(index, kAllIndices);
}
PixelFunc16Type* FastPixelFunc16At(int index) {
  return FastPixelFunc16Of(index, kAllIndices);
}
PixelFuncFloatType* FastPixelFuncFloatAt(int index) {
  return FastPixelFuncFloatOf(index, kAllIndices);
}

}  // namespace tavix
