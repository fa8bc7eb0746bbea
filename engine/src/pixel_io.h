// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Reading and writing pixels, shared by the plain pixel functions and their fast siblings so that
// both read the same input pixel and convert channels with the same arithmetic.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/pixel_functions.h"
#include "tone_table.h"

namespace tavix {

// The channel encodings of each pixel depth, for the engine and every face that reads or writes
// pixels.

// 0 below 0, 1 above 1; a channel that is not a number is written as 0 rather than converted
// to an integer (which would be undefined).
inline double Clamp01(double v) {
  if (!(v >= 0.0)) return 0.0;
  return v < 1.0 ? v : 1.0;
}

// The 8-bit writing rule: truncate(clamp(v) * 255 + 0.5).
inline std::uint8_t ToByte(double v) {
  return static_cast<std::uint8_t>(static_cast<int>(Clamp01(v) * 255.0 + 0.5));
}

// How each sample depth (SampleDepth) encodes a channel: read as a double and written back. Every
// path that reads or writes pixels of a depth goes through these, so that they all agree to the
// bit.

struct Encoding8 {
  using Pixel = Pixel8;
  using Sample = std::uint8_t;
  static constexpr std::uint32_t kFull = 255;
  static double Read(std::uint8_t v);
  static std::uint8_t Write(double v) { return ToByte(v); }
};

// The host's 16 bits: full scale is 32768, not 65535, so reading multiplies by 2^-15 exactly.
struct EncodingHost16 {
  using Pixel = Pixel16;
  using Sample = std::uint16_t;
  static constexpr std::uint32_t kFull = 32768;
  static double Read(std::uint16_t v) { return v * 0x1p-15; }
  static std::uint16_t Write(double v) {
    return static_cast<std::uint16_t>(static_cast<int>(Clamp01(v) * 32768.0 + 0.5));
  }
};

// 16 bits with full scale 65535, as OpenFX hosts and image files hold them: the 8-bit rule at
// that scale, v / 65535 and truncate(clamp(v) * 65535 + 0.5).
struct EncodingFull16 {
  using Sample = std::uint16_t;
  static constexpr std::uint32_t kFull = 65535;
  static double Read(std::uint16_t v) { return v / 65535.0; }
  static std::uint16_t Write(double v) {
    return static_cast<std::uint16_t>(static_cast<int>(Clamp01(v) * 65535.0 + 0.5));
  }
};

// Float pixels are never clamped: out-of-range and non-numbers pass through.
struct EncodingFloat {
  using Pixel = PixelFloat;
  using Sample = float;
  static double Read(float v) { return v; }
  static float Write(double v) { return static_cast<float>(v); }
};

// v / 255.0 for every byte, worked out once by the compiler. Constant evaluation rounds each
// quotient exactly as the run-time division does, so reading through the table gives the same
// bits while sparing four divisions per pixel.
inline constexpr std::array<double, 256> kByteToUnit = [] {
  std::array<double, 256> table{};
  for (int v = 0; v < 256; ++v) table[v] = v / 255.0;
  return table;
}();

inline double Encoding8::Read(std::uint8_t v) {
  return kByteToUnit[v];
}

// The pixel functions' own helpers.
namespace detail {

// The toned colour of one input colour, given on the 0..1 scale: MapColor, then the alpha rule.
// Only a positive alpha keeps the colour: zero, negative and NaN give transparent black.
inline Rgba TonedColour(const ToneTable& table, double r, double g, double b, double a) {
  Rgba c = MapColor(table, r, g, b, a);
  if (!(c.a > 0.0)) c = Rgba{0.0, 0.0, 0.0, 0.0};
  return c;
}

// The source image's pixel for output position (x, y): the one at (x - offset_x, y - offset_y),
// or transparent black outside the window. Addresses are formed in ptrdiff_t with the signed row
// stride, so bottom-up images and images larger than 2 GiB address correctly.
template <typename Pixel>
Pixel FetchThroughWindow(const ToneTable& table, std::int32_t x, std::int32_t y) {
  const std::ptrdiff_t sx = std::ptrdiff_t{x} - table.window_offset_x;
  const std::ptrdiff_t sy = std::ptrdiff_t{y} - table.window_offset_y;
  const SourceImage& src = table.source_world;
  if (sx < 0 || sx >= table.window_width || sy < 0 || sy >= table.window_height ||
      src.data == nullptr) {
    return Pixel{};
  }
  const auto* base = static_cast<const unsigned char*>(src.data);
  const auto* p =
      base + sy * std::ptrdiff_t{src.row_bytes} + sx * static_cast<std::ptrdiff_t>(sizeof(Pixel));
  return *reinterpret_cast<const Pixel*>(p);
}

// The input pixel for output position (x, y): the iterator's, or the one through the window.
template <typename Pixel>
Pixel FetchInput(const ToneTable& table, std::int32_t x, std::int32_t y, const Pixel* in) {
  if (table.use_source_window == 0) return *in;
  return FetchThroughWindow<Pixel>(table, x, y);
}

}  // namespace detail
}  // namespace tavix
