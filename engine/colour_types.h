// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Plain value types shared by the whole tone engine.
#pragma once

#include <cstdint>

namespace tavix {

// The 32-bit value of a colour parameter: the host's 8-bit pixel with bytes alpha, red, green,
// blue in memory order. Read as a little-endian number, red is bits 8-15, green 16-23 and blue
// 24-31. The alpha byte is never used by the engine.
using PackedColor = std::uint32_t;

constexpr PackedColor PackColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                std::uint8_t alpha = 255) {
  return PackedColor{alpha} | PackedColor{red} << 8 | PackedColor{green} << 16 |
         PackedColor{blue} << 24;
}
constexpr std::uint8_t RedOf(PackedColor c) {
  return static_cast<std::uint8_t>(c >> 8);
}
constexpr std::uint8_t GreenOf(PackedColor c) {
  return static_cast<std::uint8_t>(c >> 16);
}
constexpr std::uint8_t BlueOf(PackedColor c) {
  return static_cast<std::uint8_t>(c >> 24);
}

// The Tones popup value. A saved project may hold any 32-bit value; values outside the list
// are carried as they are and behave as documented where they are read.
enum class ToneMode : std::int32_t { Solid = 1, Duotone = 2, Tritone = 3, Pentone = 4 };

// The Interpolation popup value; any value outside the list behaves as Rgb.
enum class InterpolationMode : std::int32_t {
  Rgb = 1,
  LinearRgb = 2,
  Lab = 3,
  Hcl = 4,
  HsvCw = 5,
  HsvCcw = 6,
};

struct Rgb {
  double r, g, b;
};
struct Rgba {
  double r, g, b, a;
};
struct LabColour {
  double L, a, b;
};
struct Hsv {
  double h, s, v;  // h in turns
};

}  // namespace tavix
