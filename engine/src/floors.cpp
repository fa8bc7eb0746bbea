// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The floors under the row kernels (tavix/floors.h), beside the kernels they measure.
#include "tavix/floors.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "blend_bytes.h"
#include "fast_pixel_functions.h"
#include "tone_table.h"

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TAVIX_HAVE_INDEX_FLOOR 1
#else
#define TAVIX_HAVE_INDEX_FLOOR 0
#endif

namespace tavix::floors {
namespace {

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
      const RampInterval& at = intervals[(p >> 4) & 1023];
      std::uint64_t lanes[8];
      std::memcpy(lanes, &at, sizeof lanes);
      const auto v = static_cast<std::uint32_t>(lanes[1] ^ lanes[2] ^ lanes[3] ^ lanes[5] ^
                                                lanes[6] ^ lanes[7]);
      std::memcpy(dst, &v, sizeof v);
    }
  }
}

#if TAVIX_HAVE_INDEX_FLOOR
// Compiled for AVX2 in this block alone, as the engine compiles its AVX2 kernels.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
// The ramp's start colour of four lanes of scaled luminance, one channel.
inline __m256d StartLanes(const RampInterval* intervals, __m128i k, int channel) {
  alignas(16) std::int32_t at[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(at), k);
  return _mm256_set_pd(intervals[at[3]].start[channel], intervals[at[2]].start[channel],
                       intervals[at[1]].start[channel], intervals[at[0]].start[channel]);
}

// Scaled luminance, clamped to the ramp (NaN reads as 0), truncated to the interval's index.
inline __m128i IntervalLanes(__m256d r, __m256d g, __m256d b, double unit) {
  const double n = kRampSamples - 1;
  const __m256d u =
      _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(g, _mm256_set1_pd(kLumaGreen * n * unit)),
                                  _mm256_mul_pd(r, _mm256_set1_pd(kLumaRed * n * unit))),
                    _mm256_mul_pd(b, _mm256_set1_pd(kLumaBlue * n * unit)));
  const __m256d clamped = _mm256_min_pd(_mm256_max_pd(u, _mm256_setzero_pd()), _mm256_set1_pd(n));
  return _mm256_cvttpd_epi32(clamped);
}

// Four lanes of floats, or of whole samples as 32-bit words, as doubles.
template <typename Sample>
inline __m256d WideLanes(__m128 lanes) {
  if constexpr (std::is_same_v<Sample, float>) {
    return _mm256_cvtps_pd(lanes);
  } else {
    return _mm256_cvtepi32_pd(_mm_castps_si128(lanes));
  }
}

template <typename Sample>
void RampIndexRow(const RampInterval* intervals, double full, const unsigned char* src,
                  unsigned char* dst, std::size_t width) {
  const __m256d scale = _mm256_set1_pd(full);
  for (std::size_t x = 0; x + 4 <= width;
       x += 4, src += 16 * sizeof(Sample), dst += 16 * sizeof(Sample)) {
    if constexpr (std::is_same_v<Sample, std::uint8_t>) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
      const __m128i byte = _mm_set1_epi32(0xFF);
      const __m128i k =
          IntervalLanes(_mm256_cvtepi32_pd(_mm_and_si128(v, byte)),
                        _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(v, 8), byte)),
                        _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(v, 16), byte)), 1.0 / full);
      const auto channel = [&](int c, int shift) {
        return _mm_slli_epi32(
            _mm256_cvttpd_epi32(_mm256_mul_pd(StartLanes(intervals, k, c), scale)), shift);
      };
      const __m128i out = _mm_or_si128(
          _mm_or_si128(channel(1, 0), channel(2, 8)),
          _mm_or_si128(channel(3, 16),
                       _mm_and_si128(v, _mm_set1_epi32(static_cast<int>(0xFF000000u)))));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), out);
    } else {
      // Four pixels' channels transposed into four lanes each, as 32-bit words or floats.
      __m128 c[4];
      if constexpr (std::is_same_v<Sample, float>) {
        for (int i = 0; i < 4; ++i)
          c[i] = _mm_loadu_ps(reinterpret_cast<const float*>(src) + 4 * i);
      } else {
        const __m128i zero = _mm_setzero_si128();
        const __m128i p01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i p23 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
        c[0] = _mm_castsi128_ps(_mm_unpacklo_epi16(p01, zero));
        c[1] = _mm_castsi128_ps(_mm_unpackhi_epi16(p01, zero));
        c[2] = _mm_castsi128_ps(_mm_unpacklo_epi16(p23, zero));
        c[3] = _mm_castsi128_ps(_mm_unpackhi_epi16(p23, zero));
      }
      _MM_TRANSPOSE4_PS(c[0], c[1], c[2], c[3]);
      const __m128i k = IntervalLanes(WideLanes<Sample>(c[0]), WideLanes<Sample>(c[1]),
                                      WideLanes<Sample>(c[2]), 1.0 / full);
      for (int i = 0; i < 3; ++i) {
        const __m256d v = _mm256_mul_pd(StartLanes(intervals, k, i + 1), scale);
        if constexpr (std::is_same_v<Sample, float>) {
          c[i] = _mm256_cvtpd_ps(v);
        } else {
          c[i] = _mm_castsi128_ps(_mm256_cvttpd_epi32(v));
        }
      }
      _MM_TRANSPOSE4_PS(c[0], c[1], c[2], c[3]);
      if constexpr (std::is_same_v<Sample, float>) {
        for (int i = 0; i < 4; ++i) _mm_storeu_ps(reinterpret_cast<float*>(dst) + 4 * i, c[i]);
      } else {
        // Whole samples below 2^16: packed back to words without saturating.
        const auto words = [](__m128 a, __m128 b) {
          const __m128i low = _mm_set1_epi32(0xFFFF);
          return _mm_packus_epi32(_mm_and_si128(_mm_castps_si128(a), low),
                                  _mm_and_si128(_mm_castps_si128(b), low));
        };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), words(c[0], c[1]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), words(c[2], c[3]));
      }
    }
  }
}
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif  // TAVIX_HAVE_INDEX_FLOOR

}  // namespace

void LookUpRow(const ToneTable& table, SampleDepth depth, const void* in, void* out,
               std::size_t width) {
  const std::size_t pixel_bytes = BytesPerPixel({depth, ChannelOrder::Rgba});
  const auto* src = static_cast<const unsigned char*>(in);
  auto* dst = static_cast<unsigned char*>(out);
  if (depth == SampleDepth::U8) return LookUps<true>(table, pixel_bytes, src, dst, width);
  LookUps<false>(table, pixel_bytes, src, dst, width);
}

bool HasIndexRow() {
  return TAVIX_HAVE_INDEX_FLOOR && HasAvx2();
}

void IndexRow(const ToneTable& table, SampleDepth depth, const void* in, void* out,
              std::size_t width) {
#if TAVIX_HAVE_INDEX_FLOOR
  const auto* src = static_cast<const unsigned char*>(in);
  auto* dst = static_cast<unsigned char*>(out);
  switch (depth) {
    case SampleDepth::U8:
      return RampIndexRow<std::uint8_t>(table.ramp_intervals, 255.0, src, dst, width);
    case SampleDepth::U16Host:
      return RampIndexRow<std::uint16_t>(table.ramp_intervals, 32768.0, src, dst, width);
    case SampleDepth::U16Full:
      return RampIndexRow<std::uint16_t>(table.ramp_intervals, 65535.0, src, dst, width);
    case SampleDepth::F32:
      return RampIndexRow<float>(table.ramp_intervals, 1.0, src, dst, width);
  }
#else
  (void)table, (void)depth, (void)in, (void)out, (void)width;
#endif
}

void BlendIndexRow(const ToneTable& table, const void* in, void* out, std::size_t width) {
  if (BlendRowKernel* const row = BlendFloorRowOf()) row(table, in, out, width);
}

}  // namespace tavix::floors
