// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// Straight and associated (premultiplied) colour. The effect tones straight colour: an image whose
// colour is stored multiplied by alpha has it divided by alpha before toning and multiplied again
// after. Where alpha is not above zero the colour is left as it is; the toning turns such a pixel
// into transparent black.
//
// Two forms of the same rule. On the 0..1 scale (floats, and integer samples read as a fraction
// of full scale and written back by their depth's rule) the division and the product are made in
// the sample's own type. On integer samples the rounding is exact: s = round(c * full / a) and
// round(s * a / full), halves rounded up, in integer arithmetic. With c <= a, multiplying s again
// gives c back, which is what lets a file be read and written again unchanged.
//
// The two agree to the bit on every product with alpha above 0 (checked over every 8-bit and
// 16-bit pair), but not on every quotient: where c * full / a lies exactly halfway between two
// integers, the 0..1 form may land just below the half in doubles and round down (7 / 70 at 8 bits
// gives 25 instead of 25.5 rounded up to 26). The OpenFX plug-in has always divided on the 0..1
// scale and tavix exactly, so each keeps its own form of the division.
#pragma once

#include <algorithm>
#include <cstdint>

namespace tavix {

// Straight colour from associated colour `c` with alpha `a`, on the 0..1 scale.
template <typename T>
constexpr T Unpremultiplied(T c, T a) {
  return a > 0 ? c / a : c;
}
// Associated colour from straight colour `s` with alpha `a`, on the 0..1 scale.
template <typename T>
constexpr T Premultiplied(T s, T a) {
  return a > 0 ? s * a : s;
}

// The same for integer samples with full scale kFull, rounded exactly. An alpha above full scale
// counts as full; a colour above its alpha gives full scale. Unlike the 0..1 form, the product
// multiplies by an alpha of 0 too, giving 0.
template <std::uint32_t kFull>
constexpr std::uint32_t UnpremultipliedSample(std::uint32_t c, std::uint32_t a) {
  if (a == 0) return c;
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(kFull, (std::uint64_t{c} * kFull + a / 2) / a));
}
template <std::uint32_t kFull>
constexpr std::uint32_t PremultipliedSample(std::uint32_t s, std::uint32_t a) {
  const std::uint64_t alpha = std::min(a, kFull);
  return static_cast<std::uint32_t>((s * alpha + kFull / 2) / kFull);
}

}  // namespace tavix
