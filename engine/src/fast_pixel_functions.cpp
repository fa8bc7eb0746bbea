// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The fast siblings of the pixel functions. They do the plain functions' arithmetic, operation for
// operation, so every output bit is the same, but on a whole colour at a time and with every
// per-render decision taken once:
//
// - A colour travels in vector registers laid out like a pixel (alpha, red, green, blue). A ramp
//   lookup loads one prepared interval (start, step), and the lerp, the blend, the clamp and the
//   conversion to the pixel depth are a vector instruction or two each. Vector adds, subtracts,
//   multiplies and conversions round lane by lane exactly as the scalar ones do (and nothing in
//   the build contracts them into fused multiply-adds).
// - At 8 bits the three weighted luminance terms come from tables of the very products
//   0.2126 * (v / 255) etc. that the plain path computes, pre-scaled by 1024: scaling by a power
//   of two commutes with rounding, so their sum is exactly the plain luminance times 1024.
// - At 8 bits and Blend 0 the output bytes are a step function of the luminance within each ramp
//   interval, and the steps are found once per table. Fine bins of the luminance hold the bytes
//   wherever no step falls inside them, picked by an integer luminance close enough to the exact
//   one: a pixel is a multiply-add and a lookup, and only the rare bins that hold a step compare.
// - Row kernels run four pixels side by side where there is arithmetic to share.
// - Solid mode is data, not code: its ramp intervals hold the Solid colour.
// - Blend 0 and the source window are template arguments, chosen once per render.
//
// SSE2 is part of every x86-64 processor. Elsewhere the plain functions are chosen.
#include "fast_pixel_functions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "blend_bytes.h"
#include "blend_pixel.h"
#include "pixel_io.h"
#include "tavix/pixel_functions.h"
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
namespace {

constexpr int kIntervals = kRampSamples - 1;  // 1024

std::uint64_t BitsOf(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}
double FromBits(std::uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// The byte that MapColor and PixelFunc8 give one channel (lane 1 to 3) at Blend 0 for a scaled
// luminance u = y * 1024 in interval k: the lerp, then the 8-bit writing rule.
int ByteAt(const RampInterval& interval, int k, int lane, double u) {
  return ToByte(interval.start[lane] + interval.step[lane] * (u - k));
}

// Where in interval k, whose u runs from `first` to `last`, a channel's byte steps from `from`
// to `to`: the smallest u whose byte is `to`. Non-negative doubles order as their bit patterns,
// and the byte is monotone in u, so this bisects over the patterns. The real solution of
// start + step * (u - k) = (the higher byte - 0.5) / 255 lies within a few rounding errors of
// the exact one, so brackets around it, widening eightfold, come first; the whole interval is
// the last resort.
double StepPoint(const RampInterval& interval, int k, int lane, double first, double last, int from,
                 int to) {
  const auto byte_at = [&](std::uint64_t bits) {
    return ByteAt(interval, k, lane, FromBits(bits));
  };
  std::uint64_t lo = BitsOf(first), hi = BitsOf(last);  // the byte is `from` at lo, `to` at hi
  const double level = ((from > to ? from : to) - 0.5) / 255.0;
  const double guess = k + (level - interval.start[lane]) / interval.step[lane];
  if (guess > first && guess < last) {
    const std::uint64_t at = BitsOf(guess);
    for (std::uint64_t reach = 4; reach < (hi - lo) / 2; reach *= 8) {
      const std::uint64_t below = at - lo > reach ? at - reach : lo;
      const std::uint64_t above = hi - at > reach ? at + reach : hi;
      if (byte_at(below) == from && byte_at(above) == to) {
        lo = below;
        hi = above;
        break;
      }
    }
  }
  while (hi - lo > 1) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    (byte_at(mid) == to ? hi : lo) = mid;
  }
  return FromBits(hi);
}

// Within interval k, u runs from k to just below k + 1, and is exactly 1024 in the last one. Each
// step of the lerp, the clamp and the writing rule is monotone (IEEE rounding is), so each byte
// is monotone in u: its values at both ends tell how often it steps.
ByteSteps StepsOf(const RampInterval& interval, int k) {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  const double first = k;
  const double last = k < kIntervals ? std::nextafter(k + 1.0, 0.0) : first;
  ByteSteps s{0, 0, {kNever, kNever, kNever}};
  for (int lane = 1; lane < 4; ++lane) {
    const int from = ByteAt(interval, k, lane, first);
    const int to = ByteAt(interval, k, lane, last);
    s.base |= static_cast<std::uint32_t>(from) << (8 * lane);
    if (to == from) continue;
    if (to - from > 1 || from - to > 1) {
      s.base |= 1;  // several
      continue;
    }
    s.step |= static_cast<std::uint32_t>((to - from) & 0xFF) << (8 * lane);
    s.threshold[lane - 1] = StepPoint(interval, k, lane, first, last, from, to);
  }
  return s;
}

// How far, in u, the integer luminance that picks a byte bin may be from the exact one; each bin
// is widened by this much on both sides. The kernels' weights are checked against it where they
// are defined.
constexpr double kBinSlack = kByteBinSlack;

// The bytes (0, red, green, blue) that interval `s` gives at u, for an interval whose channels
// step at most once. Each byte adds its step on its own, with no carry into the next.
std::uint32_t BytesAt(const ByteSteps& s, double u) {
  std::uint32_t bytes = 0;
  for (int lane = 1; lane < 4; ++lane) {
    std::uint32_t byte = (s.base >> (8 * lane)) & 0xFF;
    if (u >= s.threshold[lane - 1]) byte += (s.step >> (8 * lane)) & 0xFF;
    bytes |= (byte & 0xFF) << (8 * lane);
  }
  return bytes;
}

bool SeveralSteps(const ByteSteps& s) {
  return (s.base & 0xFF) != 0;
}

// The byte bins from the byte steps: each bin takes the colour at its start, and every bin whose
// widened range holds a change of colour is marked dirty. The colour changes only at the steps'
// thresholds, inside intervals that step each channel at most once, at the integer u where one
// interval ends and the next begins, and anywhere in an interval that steps a channel more than
// once.
void FillByteBins(ToneTable& table) {
  constexpr double kPerInterval = kByteBinsPerInterval;
  std::uint32_t* const bins = table.byte_bins;
  // Within an interval the colour at a bin's start changes only at the first bin that starts at
  // or after a threshold (scaling by the power of two kPerInterval is exact): at most four runs.
  for (int k = 0; k <= kIntervals; ++k) {
    const ByteSteps& s = table.byte_steps[k];
    const int first = k * kByteBinsPerInterval;
    const int end = k < kIntervals ? first + kByteBinsPerInterval : kByteBins;
    if (SeveralSteps(s)) {
      std::fill(bins + first, bins + end, 1u);
      continue;
    }
    int cuts[5] = {first, end, end, end, end};
    int count = 1;
    for (const double threshold : s.threshold) {
      const double at = std::ceil(threshold * kPerInterval);
      if (!(at > first && at < end)) continue;
      int i = count++;  // kept in order as they come
      for (; cuts[i - 1] > at; --i) cuts[i] = cuts[i - 1];
      cuts[i] = static_cast<int>(at);
    }
    for (int i = 0; i < count; ++i) {
      std::fill(bins + cuts[i], bins + cuts[i + 1], BytesAt(s, cuts[i] / kPerInterval));
    }
  }
  // Bin j holds the u from j / kPerInterval - kBinSlack up to (j + 1) / kPerInterval + kBinSlack;
  // those in which u runs from `from` (excluded) up to `to` are dirty.
  bool several = false;
  const auto mark = [&](double from, double to) {
    const double first = std::floor((from - kBinSlack) * kPerInterval);
    const double last = std::ceil((to + kBinSlack) * kPerInterval) - 1;
    for (int j = first < 0 ? 0 : static_cast<int>(first);
         j <= (last > kByteBins - 1 ? kByteBins - 1 : static_cast<int>(last)); ++j) {
      bins[j] |= 1;
    }
  };
  for (int k = 0; k <= kIntervals; ++k) {
    const ByteSteps& s = table.byte_steps[k];
    if (SeveralSteps(s)) {
      mark(k, k + 1);
      several = true;
      continue;
    }
    for (const double threshold : s.threshold) {
      if (threshold != std::numeric_limits<double>::infinity()) mark(threshold, threshold);
    }
    if (k == 0) continue;
    const ByteSteps& before = table.byte_steps[k - 1];
    if (!SeveralSteps(before) && BytesAt(before, std::nextafter(k, 0.0)) != BytesAt(s, k)) {
      mark(k, k);
    }
  }
  if (!several) return;
  // Where an interval steps a channel more than once, its bins are judged one by one: the colour
  // from the lerp at both ends of each interval's share of the widened bin. Each byte is monotone
  // within an interval, so equal ends mean the same colour throughout.
  const auto bytes_at = [&](double u) {
    const int k = static_cast<int>(u);
    std::uint32_t bytes = 0;
    for (int lane = 1; lane < 4; ++lane) {
      bytes |= static_cast<std::uint32_t>(ByteAt(table.ramp_intervals[k], k, lane, u))
               << (8 * lane);
    }
    return bytes;
  };
  for (int k = 0; k < kIntervals; ++k) {
    if (!SeveralSteps(table.byte_steps[k])) continue;
    for (int j = k * kByteBinsPerInterval - 1; j <= (k + 1) * kByteBinsPerInterval; ++j) {
      if (j < 0 || j >= kByteBins) continue;
      const double lo = std::fmax(0.0, j / kPerInterval - kBinSlack);
      const double hi = std::fmin(kIntervals, (j + 1) / kPerInterval + kBinSlack);
      const std::uint32_t bytes = bytes_at(lo);
      bool same = bytes_at(hi) == bytes;
      for (double m = std::floor(lo) + 1; same && m <= hi; ++m) {
        same = bytes_at(std::nextafter(m, 0.0)) == bytes && bytes_at(m) == bytes;
      }
      bins[j] = same ? bytes : 1;
    }
  }
}

}  // namespace

void PrepareFastPixels(ToneTable& table) {
  struct Sample {
    double lane[4];
  };
  const bool solid = table.mode == ToneMode::Solid;
  const auto sample = [&](int i) {
    return solid ? Sample{{0.0, table.solid_r, table.solid_g, table.solid_b}}
                 : Sample{{0.0, table.ramp_r[i], table.ramp_g[i], table.ramp_b[i]}};
  };
  for (int k = 0; k < kIntervals; ++k) {
    const Sample lo = sample(k), hi = sample(k + 1);
    RampInterval& interval = table.ramp_intervals[k];
    for (int lane = 0; lane < 4; ++lane) {
      interval.start[lane] = lo.lane[lane];
      interval.step[lane] = hi.lane[lane] - lo.lane[lane];
    }
  }
  // MapColor takes u = 1024 as the end of interval 1023 (f = 1); here it has an interval of its
  // own whose start is that value. Its step is -0: adding -0 leaves every value, -0 included, as
  // it is.
  const RampInterval& end = table.ramp_intervals[kIntervals - 1];
  RampInterval& top = table.ramp_intervals[kIntervals];
  for (int lane = 0; lane < 4; ++lane) {
    top.start[lane] = end.start[lane] + end.step[lane] * 1.0;
    top.step[lane] = -0.0;
  }
  for (int k = 0; k <= kIntervals; ++k) {
    table.byte_steps[k] = StepsOf(table.ramp_intervals[k], k);
  }
  FillByteBins(table);
  PrepareBlendBytes(table);
}

#if defined(__SSE2__)

namespace {

// 1024 times each weighted luminance term of a byte.
struct LumaTerms8 {
  double r[256], g[256], b[256];
};
constexpr LumaTerms8 kLuma8x1024 = [] {
  LumaTerms8 t{};
  for (int v = 0; v < 256; ++v) {
    t.r[v] = kLumaRed * kByteToUnit[v] * kIntervals;
    t.g[v] = kLumaGreen * kByteToUnit[v] * kIntervals;
    t.b[v] = kLumaBlue * kByteToUnit[v] * kIntervals;
  }
  return t;
}();

// The integer luminance that picks a byte bin: the bytes times whole weights, a sum of about
// u * 2^20 that no pixel takes past 2^30, shifted down to the bin. Each weighted byte is within a
// quarter of kBinSlack of the exact term (checked below for every byte), so the sum is within
// three quarters of it, and the exact sum's two roundings are far below the rest.
constexpr int kBinFractionBits = 20;
constexpr int kBinShift =
    kBinFractionBits - std::countr_zero(static_cast<unsigned>(kByteBinsPerInterval));
static_assert(kByteBinsPerInterval << kBinShift == 1 << kBinFractionBits);
constexpr std::int32_t BinWeight(double luma) {
  return static_cast<std::int32_t>(luma * kIntervals / 255.0 * (1 << kBinFractionBits) + 0.5);
}
constexpr std::int32_t kBinWeightR = BinWeight(kLumaRed);
constexpr std::int32_t kBinWeightG = BinWeight(kLumaGreen);
constexpr std::int32_t kBinWeightB = BinWeight(kLumaBlue);
constexpr bool WeightsWithinSlack(std::int32_t weight, const double (&terms)[256]) {
  for (int v = 0; v < 256; ++v) {
    const double error = v * static_cast<double>(weight) / (1 << kBinFractionBits) - terms[v];
    if (error > kBinSlack / 4 || error < -kBinSlack / 4) return false;
  }
  return true;
}
static_assert(WeightsWithinSlack(kBinWeightR, kLuma8x1024.r) &&
              WeightsWithinSlack(kBinWeightG, kLuma8x1024.g) &&
              WeightsWithinSlack(kBinWeightB, kLuma8x1024.b));
// The vector kernels multiply 16-bit words: each weight as a high part times 2^11 plus a low part.
constexpr int kWeightSplit = 11;
static_assert(kBinWeightG >> kWeightSplit < (1 << 15));
// A pair of 16-bit words in one 32-bit lane, low word first.
constexpr std::int32_t WordPair(std::int32_t low, std::int32_t high) {
  return low | high << 16;
}

// Every output pixel transparent black: the source window is empty or has no pixels.
template <typename Pixel>
std::int32_t TransparentPixel(void* refcon, std::int32_t, std::int32_t, Pixel*, Pixel* out) {
  if (refcon != nullptr) *out = Pixel{};
  return 0;
}

}  // namespace

namespace sse2 {
#define TAVIX_KERNELS_AVX2 0
#include "fast_pixel_kernels.inc"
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
#include "fast_pixel_kernels.inc"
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

// The fast functions by index: bit 0 is the blend, bit 1 the source window and bit 2 the vector
// unit (AVX2 when set); kTransparent serves an empty window.
constexpr int kBlendBit = 1, kWindowBit = 2, kAvx2Bit = 4, kTransparent = 8;
static_assert(kTransparent + 1 == kFastPixelFuncCount);

// The kernel of an index. An AVX2 kernel cannot be inlined into a function built without AVX2,
// so those fast functions are a jump to their kernel.
template <int kIndex, typename Sse2Depth, typename WideDepth, typename Pixel>
std::int32_t FastPixelOf(void* refcon, std::int32_t x, std::int32_t y, Pixel* in, Pixel* out) {
  constexpr bool kBlend = (kIndex & kBlendBit) != 0, kWindow = (kIndex & kWindowBit) != 0;
  if constexpr (kIndex == kTransparent) {
    return TransparentPixel(refcon, x, y, in, out);
  } else if constexpr ((kIndex & kAvx2Bit) != 0) {
    return wide::FastPixel<WideDepth, kBlend, kWindow>(refcon, x, y, in, out);
  } else {
    return sse2::FastPixel<Sse2Depth, kBlend, kWindow>(refcon, x, y, in, out);
  }
}

}  // namespace

// At Blend 0 an 8-bit pixel is table lookups and a compare, and at other blends nearly always
// the single-precision path of blend_pixel.h, with nothing for 256-bit registers to do: the SSE2
// kernel, inlined, is quicker than a jump to the AVX2 one (same bits either way).
template <int kIndex>
std::int32_t FastPixelFunc8(void* refcon, std::int32_t x, std::int32_t y, Pixel8* in, Pixel8* out) {
  constexpr bool kBlended = (kIndex & kBlendBit) != 0 && kIndex != kTransparent;
  if constexpr (kBlended) {
    // Other blends: single precision with an exact decision (blend_pixel.h), else the kernel.
    if (refcon == nullptr) return 0;
    const ToneTable& table = *static_cast<const ToneTable*>(refcon);
    const Pixel8* source = in;
    if constexpr ((kIndex & kWindowBit) != 0) source = sse2::WindowPixel<Pixel8>(table, x, y);
    if (source == nullptr) {
      *out = Pixel8{};
      return 0;
    }
    if (ToneBlendedPixel8(table.blend_bytes, *source, out)) return 0;
  }
  return FastPixelOf < kIndex == kTransparent ? kIndex : kIndex & ~kAvx2Bit, sse2::Fast8,
         wide::Fast8 > (refcon, x, y, in, out);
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

int ChooseFastPixelFunc(const ToneTable& table, VectorUnit unit) {
  if (table.use_source_window != 0 &&
      (table.window_width <= 0 || table.window_height <= 0 || table.source_world.data == nullptr)) {
    return kTransparent;
  }
  const bool avx2 = unit == VectorUnit::Avx2 && TAVIX_HAVE_AVX2_KERNELS;
  return (table.blend == 0.0 ? 0 : kBlendBit) | (table.use_source_window != 0 ? kWindowBit : 0) |
         (avx2 ? kAvx2Bit : 0);
}

namespace {

// The row kernels by unit, sample type, layout and blend (1 when not 0).
template <typename Sse2Depth, typename WideDepth, ChannelOrder kLayout, bool kBlend>
constexpr ToneRowKernel* RowKernelOf(VectorUnit unit) {
  if (unit == VectorUnit::Avx2) return &wide::ToneRowKernel<WideDepth, kLayout, kBlend>;
  return &sse2::ToneRowKernel<Sse2Depth, kLayout, kBlend>;
}
template <typename Sse2Depth, typename WideDepth, bool kBlend>
ToneRowKernel* RowKernelOf(VectorUnit unit, ChannelOrder layout) {
  switch (layout) {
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
ToneRowKernel* RowKernelOf(VectorUnit unit, ChannelOrder layout, bool blend) {
  return blend ? RowKernelOf<Sse2Depth, WideDepth, true>(unit, layout)
               : RowKernelOf<Sse2Depth, WideDepth, false>(unit, layout);
}

}  // namespace

ToneRowKernel* ChooseToneRowKernel(const ToneTable& table, PixelLayout format, VectorUnit unit) {
  if (!TAVIX_HAVE_AVX2_KERNELS) unit = VectorUnit::Sse2;
  if (ToneRowKernel* const blended = ChooseBlendRowKernel(table, format, unit)) return blended;
  const bool blend = table.blend != 0.0;
  switch (format.depth) {
    case SampleDepth::U8:
      return RowKernelOf<sse2::Fast8, wide::Fast8>(unit, format.order, blend);
    case SampleDepth::U16Host:
      return RowKernelOf<sse2::Fast16, wide::Fast16>(unit, format.order, blend);
    case SampleDepth::U16Full:
      return RowKernelOf<sse2::Fast16Full, wide::Fast16Full>(unit, format.order, blend);
    case SampleDepth::F32:
      break;
  }
  return RowKernelOf<sse2::FastFloat, wide::FastFloat>(unit, format.order, blend);
}

#else  // no SSE2: every index is the plain function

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

int ChooseFastPixelFunc(const ToneTable&, VectorUnit) {
  return 0;
}

ToneRowKernel* ChooseToneRowKernel(const ToneTable&, PixelLayout, VectorUnit) {
  return nullptr;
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

int ChooseFastPixelFunc(const ToneTable& table) {
  return ChooseFastPixelFunc(table, ActiveVectorUnit());
}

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

PixelFunc8Type* ChoosePixelFunc8(const ToneTable& table) {
  return FastPixelFunc8At(ChooseFastPixelFunc(table));
}
PixelFunc16Type* ChoosePixelFunc16(const ToneTable& table) {
  return FastPixelFunc16At(ChooseFastPixelFunc(table));
}
PixelFuncFloatType* ChoosePixelFuncFloat(const ToneTable& table) {
  return FastPixelFuncFloatAt(ChooseFastPixelFunc(table));
}

}  // namespace tavix
