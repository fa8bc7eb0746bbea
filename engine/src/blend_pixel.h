// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The 8-bit pixel function's share of the blend path (blend_bytes.h), inline so that the fast
// pixel functions call nothing on their way, and the integer luminance that the row kernels
// share. Engine-internal.
#pragma once

#include <cstdint>
#include <cstring>

#include "blend_bytes.h"
#include "engine/pixel_functions.h"
#include "tone_table.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tavix {
namespace blend {

// The integer luminance: each byte times a whole weight, 2^20 times its scaled luminance term.
inline constexpr int kLumaFractionBits = 20;
inline constexpr float kLumaFractionUnit = 0x1p-20f;
constexpr std::int32_t LumaWeight(double luma) {
  return static_cast<std::int32_t>(luma * (kRampSamples - 1) / 255.0 * (1 << kLumaFractionBits) +
                                   0.5);
}
inline constexpr std::int32_t kLumaWeightR = LumaWeight(kLumaRed);
inline constexpr std::int32_t kLumaWeightG = LumaWeight(kLumaGreen);
inline constexpr std::int32_t kLumaWeightB = LumaWeight(kLumaBlue);
// The vector kernels multiply 16-bit words: each weight as a high part times 2^11 plus a low part.
inline constexpr int kLumaSplit = 11;
static_assert(kLumaWeightG >> kLumaSplit < (1 << 15) && kLumaWeightR >> kLumaSplit < (1 << 15) &&
              kLumaWeightB >> kLumaSplit < (1 << 15));
// The largest sum, at three bytes of 255, stays inside a signed 32-bit lane and below interval
// 1025.
static_assert(255LL * (kLumaWeightR + kLumaWeightG + kLumaWeightB) <
              static_cast<long long>(kRampSamples) << kLumaFractionBits);

inline std::int32_t LumaOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return red * kLumaWeightR + green * kLumaWeightG + blue * kLumaWeightB;
}

// The channels of a pixel that are not sure (bit c of `sure` clear), from their flat values'
// tables, into `argb` (the pixel's four bytes in memory order), and the pixel into `out`; false
// where a channel has no flat value.
[[gnu::noinline]] inline bool FromFlatValues(const BlendBytes& bb, const Pixel8& p,
                                             std::int32_t luma, int sure, std::uint32_t argb,
                                             Pixel8* out) {
  const std::uint8_t in_bytes[3] = {p.red, p.green, p.blue};
  const std::uint16_t flat_of = bb.flat_of[luma >> kLumaFractionBits];
  for (int channel = 0; channel < 3; ++channel) {
    if ((sure >> channel & 1) != 0) continue;
    const int flat = (flat_of >> (4 * channel)) & 15;
    if (flat == kNotFlat) return false;
    const int shift = 8 * (channel + 1);
    argb = (argb & ~(0xFFu << shift)) |
           static_cast<std::uint32_t>(bb.flat_bytes[flat][in_bytes[channel]]) << shift;
  }
  std::memcpy(out, &argb, sizeof argb);
  return true;
}

}  // namespace blend

#if defined(__SSE2__)

// One 8-bit pixel (the host's ARGB) as PixelFunc8 tones it, the pixel already fetched (through
// the source window where there is one). False, with `out` untouched, where this path does not
// apply or a channel without a flat value lies within the radius of a step: the caller's exact
// path decides. BlendByteModel in four lanes (red, green, blue, nothing).
inline bool ToneBlendedPixel8(const BlendBytes& bb, const Pixel8& p, Pixel8* out) {
  using namespace blend;
  if (bb.usable == 0) return false;
  if (p.alpha == 0) {
    *out = Pixel8{};
    return true;
  }
  if (bb.solid != 0) {
    *out = Pixel8{p.alpha, bb.solid_bytes[0][p.red], bb.solid_bytes[1][p.green],
                  bb.solid_bytes[2][p.blue]};
    return true;
  }
  const std::int32_t luma = LumaOf(p.red, p.green, p.blue);
  const BlendInterval& interval = bb.intervals[luma >> kLumaFractionBits];
  const float f = static_cast<float>(luma & ((1 << kLumaFractionBits) - 1)) * kLumaFractionUnit;
  const __m128 start = _mm_load_ps(interval.start), step = _mm_load_ps(interval.step);
  const __m128 c = _mm_cvtepi32_ps(_mm_setr_epi32(p.red, p.green, p.blue, 0));
  const __m128 v = _mm_add_ps(_mm_add_ps(start, _mm_mul_ps(step, _mm_set1_ps(f))),
                              _mm_mul_ps(c, _mm_set1_ps(bb.weight)));
  const __m128 radius = _mm_shuffle_ps(step, step, _MM_SHUFFLE(3, 3, 3, 3));
  const __m128i lo = _mm_cvttps_epi32(_mm_sub_ps(v, radius));
  const __m128i hi = _mm_cvttps_epi32(_mm_add_ps(v, radius));
  const int sure = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(lo, hi)));
  const __m128i words = _mm_packs_epi32(lo, lo);
  // Bytes (red, green, blue, -) in memory order, shifted up past the alpha byte.
  const std::uint32_t argb =
      static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words))) << 8 | p.alpha;
  if ((sure & 7) == 7) {
    std::memcpy(out, &argb, sizeof argb);
    return true;
  }
  return blend::FromFlatValues(bb, p, luma, sure, argb, out);
}

#else

inline bool ToneBlendedPixel8(const BlendBytes&, const Pixel8&, Pixel8*) {
  return false;
}

#endif

}  // namespace tavix
