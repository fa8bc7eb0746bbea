// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// Straight and associated (premultiplied) colour, one sample at a time, by the rule the engine's
// AlphaMode::Associated rows use (engine/tone.h), for callers that convert alpha themselves (an
// image file's associated colour read as straight, and written back). One rule per depth:
//
// - Integer samples with full scale kFull: exact integer rounding, halves up. s = round(c * full
//   / a), at most full; c = round(s * a / full). With c <= a, multiplying s again gives c back,
//   which is what lets a file be read and written again unchanged.
// - Floats: the quotient and the product in float, where alpha is above zero.
//
// Where alpha is not above zero the colour is left as it is on the way in; the toning turns such
// a pixel into transparent black.
#pragma once

#include <algorithm>
#include <cstdint>

namespace tavix {

// Straight colour from associated colour `c` with alpha `a`, full scale kFull. An alpha above full
// scale counts as full; a colour above its alpha gives full scale.
template <std::uint32_t kFull>
constexpr std::uint32_t UnpremultipliedSample(std::uint32_t c, std::uint32_t a) {
  if (a == 0) return c;
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(kFull, (std::uint64_t{c} * kFull + a / 2) / a));
}
// Associated colour from straight colour `s` with alpha `a`; an alpha of 0 gives 0.
template <std::uint32_t kFull>
constexpr std::uint32_t PremultipliedSample(std::uint32_t s, std::uint32_t a) {
  const std::uint64_t alpha = std::min(a, kFull);
  return static_cast<std::uint32_t>((s * alpha + kFull / 2) / kFull);
}

// The same for float samples.
constexpr float Unpremultiplied(float c, float a) {
  return a > 0 ? c / a : c;
}
constexpr float Premultiplied(float s, float a) {
  return a > 0 ? s * a : s;
}

}  // namespace tavix
