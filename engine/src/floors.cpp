// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The floors under the row kernels (engine/floors.h), beside the kernels they measure and on the
// same op layer (vector_ops.inc).
#include "engine/floors.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "blend_bytes.h"
#include "kernels.h"
#include "tone_table.h"

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// Defined as 0 or 1 rather than left undefined, because HasIndexRow also uses it as a value in an
// expression.
#define TAVIX_HAVE_INDEX_FLOOR 1
#else
#define TAVIX_HAVE_INDEX_FLOOR 0
#endif

namespace tavix::floors {
namespace {

// Reads four bytes of each pixel, does one table lookup and writes four bytes back, with no
// luminance arithmetic. The index comes straight from the pixel's bits, so it varies with the
// data. Each pixel is read before it is written, so `dst` may equal `src`.
template <bool kBytes>
void LookUps(const ToneTable& table, std::size_t pixel_bytes, const unsigned char* src,
             unsigned char* dst, std::size_t width) {
  const std::uint32_t* const bins = table.byte_bins;
  const RampInterval* const intervals = table.ramp_intervals;
  for (std::size_t x = 0; x < width; ++x, src += pixel_bytes, dst += pixel_bytes) {
    std::uint32_t p;
    std::memcpy(&p, src, sizeof p);
    if constexpr (kBytes) {
      const std::uint32_t b = bins[p & 0xFFFF];
      std::memcpy(dst, &b, sizeof b);
    } else {
      // Bits 4 to 13 of the loaded word give an index from 0 to 1023, so the separate last
      // interval at 1024 is never reached.
      const RampInterval& at = intervals[(p >> 4) & 1023];
      std::uint64_t lanes[8];
      std::memcpy(lanes, &at, sizeof lanes);
      // Folding the three colour starts and three colour steps into the output makes the result
      // depend on each of those loads, so the compiler cannot drop them. Lanes 0 and 4 belong to
      // alpha and are left out.
      const auto v = static_cast<std::uint32_t>(lanes[1] ^ lanes[2] ^ lanes[3] ^ lanes[5] ^
                                                lanes[6] ^ lanes[7]);
      std::memcpy(dst, &v, sizeof v);
    }
  }
}

}  // namespace
}  // namespace tavix::floors

#if TAVIX_HAVE_INDEX_FLOOR
// On the kernels' own op layer for AVX2, compiled for AVX2 in this block alone as the kernels are.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace tavix::floors::avx2 {
#define TAVIX_KERNELS_AVX2 1
#include "vector_ops.inc"
#undef TAVIX_KERNELS_AVX2
namespace {

// Scaled luminance of four pixels' samples (times `unit`, the reading rule's scale), clamped to
// the ramp (NaN reads as 0) and truncated to the interval's index.
Int4 IntervalLanes(Double4 r, Double4 g, Double4 b, double unit) {
  constexpr double n = kRampSamples - 1;
  // The reading scale is folded into the weights, leaving one multiply per channel. For a grey
  // byte of 128 with `unit` 1/255, u is about 1024 * 128 / 255 = 514.01, which truncates to
  // interval 514.
  const Double4 u = g * Splat(kLumaGreen * n * unit) + r * Splat(kLumaRed * n * unit) +
                    b * Splat(kLumaBlue * n * unit);
  return TruncatedLanes(Min(ZeroUnlessNonNegative(u), Splat(n)));
}

// Each lane's interval start of one channel (1 red, 2 green, 3 blue), scaled back to the samples'
// full scale.
Double4 StartLanes(const RampInterval* intervals, Int4 k, int channel, double full) {
  // An interval is eight doubles, four starts and four steps, so shifting by 3 turns its number
  // into an offset in doubles: interval 514 begins at element 4112.
  return GatherLanes(intervals[0].start + channel, ShiftLeft<3>(k)) * Splat(full);
}

// Replaces each colour by the start of its ramp interval, without the lerp, and carries alpha
// through. Pixels go four at a time in red, green, blue, alpha order; a remainder is not written,
// so at width 10 the last two pixels of `dst` keep their contents.
template <typename Sample>
void RampIndexRow(const RampInterval* intervals, double full, const unsigned char* src,
                  unsigned char* dst, std::size_t width) {
  for (std::size_t x = 0; x + 4 <= width;
       x += 4, src += 16 * sizeof(Sample), dst += 16 * sizeof(Sample)) {
    if constexpr (std::is_same_v<Sample, std::uint8_t>) {
      const Int4 v = LoadInt4(src);
      const Int4 k = IntervalLanes(FromInt32(LaneByte<0>(v)), FromInt32(LaneByte<8>(v)),
                                   FromInt32(LaneByte<16>(v)), 1.0 / full);
      // Truncates rather than rounds: a start of 0.5 gives 127.5 and so byte 127. The shifts and
      // ORs below need each result within 0 to 255.
      const auto channel = [&](int c) { return TruncatedLanes(StartLanes(intervals, k, c, full)); };
      StoreInt4(dst, Or(Or(channel(1), ShiftLeft<8>(channel(2))),
                        Or(ShiftLeft<16>(channel(3)),
                           And(v, SplatInt4(static_cast<std::int32_t>(0xFF000000u))))));
    } else if constexpr (std::is_same_v<Sample, float>) {
      const auto* in = reinterpret_cast<const float*>(src);
      Float4 c[4] = {LoadFloat4(in), LoadFloat4(in + 4), LoadFloat4(in + 8), LoadFloat4(in + 12)};
      Transpose(c);
      const Int4 k = IntervalLanes(FromFloats(c[0]), FromFloats(c[1]), FromFloats(c[2]), 1.0);
      // The loop stops before c[3], which holds the four alphas, so the second transpose puts them
      // back unchanged.
      for (int i = 0; i < 3; ++i) c[i] = ToFloats(StartLanes(intervals, k, i + 1, full));
      Transpose(c);
      auto* out = reinterpret_cast<float*>(dst);
      for (int i = 0; i < 4; ++i) StoreFloat4(out + 4 * i, c[i]);
    } else {
      const Int4 p01 = LoadInt4(src), p23 = LoadInt4(src + 16);
      Int4 c[4] = {WidenLowWords(p01), WidenHighWords(p01), WidenLowWords(p23),
                   WidenHighWords(p23)};
      Transpose(c);
      const Int4 k = IntervalLanes(FromInt32(c[0]), FromInt32(c[1]), FromInt32(c[2]), 1.0 / full);
      for (int i = 0; i < 3; ++i) c[i] = TruncatedLanes(StartLanes(intervals, k, i + 1, full));
      Transpose(c);
      StoreInt4(dst, PackWords(c[0], c[1]));
      StoreInt4(dst + 16, PackWords(c[2], c[3]));
    }
  }
}

}  // namespace
}  // namespace tavix::floors::avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif  // TAVIX_HAVE_INDEX_FLOOR

namespace tavix::floors {
namespace {}  // namespace

void LookUpRow(const ToneTable& table, SampleDepth depth, const void* in, void* out,
               std::size_t width) {
  // Four channels per pixel whatever the depth, so the stride is 4, 8 or 16 bytes.
  const std::size_t pixel_bytes = BytesPerPixel({depth, ChannelOrder::Rgba});
  const auto* src = static_cast<const unsigned char*>(in);
  auto* dst = static_cast<unsigned char*>(out);
  if (depth == SampleDepth::U8) return LookUps<true>(table, pixel_bytes, src, dst, width);
  LookUps<false>(table, pixel_bytes, src, dst, width);
}

// Ask this before IndexRow, which runs AVX2 code without testing the processor itself.
bool HasIndexRow() {
  return TAVIX_HAVE_INDEX_FLOOR && HasAvx2();
}

// The scale passed on is the sample value that stands for 1.0, used both to read samples and to
// write them back. A build without the AVX2 block leaves `out` untouched.
void IndexRow(const ToneTable& table, SampleDepth depth, const void* in, void* out,
              std::size_t width) {
#if TAVIX_HAVE_INDEX_FLOOR
  const auto* src = static_cast<const unsigned char*>(in);
  auto* dst = static_cast<unsigned char*>(out);
  switch (depth) {
    case SampleDepth::U8:
      return avx2::RampIndexRow<std::uint8_t>(table.ramp_intervals, 255.0, src, dst, width);
    case SampleDepth::U16Host:
      return avx2::RampIndexRow<std::uint16_t>(table.ramp_intervals, 32768.0, src, dst, width);
    case SampleDepth::U16Full:
      return avx2::RampIndexRow<std::uint16_t>(table.ramp_intervals, 65535.0, src, dst, width);
    case SampleDepth::F32:
      return avx2::RampIndexRow<float>(table.ramp_intervals, 1.0, src, dst, width);
  }
#else
  (void)table, (void)depth, (void)in, (void)out, (void)width;
#endif
}

void BlendIndexRow(const ToneTable& table, const void* in, void* out, std::size_t width) {
  // With no kernel to run, nothing is written to `out`.
  if (BlendRowKernel* const row = BlendFloorRowOf()) row(table, in, out, width);
}

}  // namespace tavix::floors
