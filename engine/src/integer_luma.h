// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The integer luminance of an 8-bit colour, read by the byte bins at Blend 0 (byte_bins.h) and by
// the single-precision path at other blends (blend_bytes.h): each byte times a whole weight,
// about 2^20 times its term of the scaled luminance u = y * 1024. Each reader bounds the weights'
// error for its own use. The vector form is IntegerLuma (row_kernels.inc). Engine-internal.
#pragma once

#include <cstdint>

#include "tone_table.h"

namespace tavix {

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
// A pair of 16-bit words in one 32-bit lane, low word first.
constexpr std::int32_t WordPair(std::int32_t low, std::int32_t high) {
  return low | high << 16;
}

// The largest sum, at three bytes of 255, stays inside a signed 32-bit lane and below interval
// 1025.
static_assert(255LL * (kLumaWeightR + kLumaWeightG + kLumaWeightB) <
              static_cast<long long>(kRampSamples) << kLumaFractionBits);

constexpr std::int32_t LumaOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return red * kLumaWeightR + green * kLumaWeightG + blue * kLumaWeightB;
}

}  // namespace tavix
