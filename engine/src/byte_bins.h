// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Byte bins: at 8 bits and Blend 0 the output bytes are a step function of the luminance within
// each ramp interval, and the steps are found once per table (byte_bins.cpp). Fine bins of the
// scaled luminance u = y * 1024 hold the bytes wherever no step falls inside them, picked by an
// integer luminance close enough to the exact one: a pixel is a multiply-add and a look-up, and
// only the rare bins that hold a step go the exact way.
//
// This header holds what picks a bin, with its scalar reference (ByteBinOf, BinnedBytes), which
// the vector kernel (row_kernels.inc: ToneBinnedPixels) mirrors word for word.
#pragma once

#include <bit>
#include <cstdint>

#include "integer_luma.h"
#include "pixel_io.h"
#include "tone_table.h"

namespace tavix {

inline constexpr int kIntervals = kRampSamples - 1;  // 1024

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

// The integer luminance (integer_luma.h) picks a byte bin: a sum of about u * 2^20 that no pixel
// takes past 2^30, shifted down to the bin. Each weighted byte is within a quarter of
// kByteBinSlack of the exact term (checked below for every byte), so the sum is within three
// quarters of it, and the exact sum's two roundings are far below the rest.
constexpr int kBinShift =
    kLumaFractionBits - std::countr_zero(static_cast<unsigned>(kByteBinsPerInterval));
static_assert(kByteBinsPerInterval << kBinShift == 1 << kLumaFractionBits);
constexpr bool WeightsWithinSlack(std::int32_t weight, const double (&terms)[256]) {
  for (int v = 0; v < 256; ++v) {
    const double error = v * static_cast<double>(weight) / (1 << kLumaFractionBits) - terms[v];
    if (error > kByteBinSlack / 4 || error < -kByteBinSlack / 4) return false;
  }
  return true;
}
static_assert(WeightsWithinSlack(kLumaWeightR, kLuma8x1024.r) &&
              WeightsWithinSlack(kLumaWeightG, kLuma8x1024.g) &&
              WeightsWithinSlack(kLumaWeightB, kLuma8x1024.b));

// The byte bin of an 8-bit colour: the integer luminance shifted down to the bin.
constexpr int ByteBinOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return LumaOf(red, green, blue) >> kBinShift;
}

// The bytes (0, red, green, blue) in memory order that the colour's bin holds, or 1 in the lowest
// byte where the bin is dirty and the exact path decides.
inline std::uint32_t BinnedBytes(const ToneTable& table, std::uint8_t red, std::uint8_t green,
                                 std::uint8_t blue) {
  return table.byte_bins[ByteBinOf(red, green, blue)];
}

// How the 8-bit colour of interval k moves at Blend 0 (ByteSteps).
ByteSteps StepsOf(const RampInterval& interval, int k);

// The byte bins from the table's byte steps and ramp intervals.
void FillByteBins(ToneTable& table);

}  // namespace tavix
