// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "tavix/cube_lut.h"

#include <charconv>
#include <cmath>
#include <cstddef>

#include "tavix/failure.h"

namespace tavix::cli {
namespace {

// A title is one line in double quotes: quotes and control characters become spaces.
std::string TitleText(const std::string& title) {
  std::string text;
  for (const char c : title) {
    // The cast matters where char is signed: the bytes of UTF-8 letters would be negative there,
    // count as less than 0x20 and turn into spaces.
    text += c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
  }
  return text;
}

void AppendValue(std::string& text, float value) {
  if (!std::isfinite(value)) {
    throw Failure("the effect gave a colour that is not a finite number; no LUT written");
  }
  // Negative zero compares equal to zero, so this replaces it with the positive one.
  if (value == 0.0f) value = 0.0f;  // no "-0"
  // Enough for any finite float in fixed notation: the largest has 39 digits before the point, and
  // the smallest needs 45 after it.
  char digits[64];
  // Fixed notation (no exponent, which some readers reject), shortest that reads back exactly.
  const auto [end, ec] =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
  if (ec != std::errc{}) throw Failure("cannot format a LUT value");
  text.append(digits, end);
}

}  // namespace

float LutGridValue(int index, int size) {
  // `size` must be at least 2, or this divides by zero. A size of 5 gives 0, 0.25, 0.5, 0.75 and
  // exactly 1.
  return static_cast<float>(index) / static_cast<float>(size - 1);
}

Image MakeLutGrid(int size) {
  Image grid(ImageDepth::Float, size, size * size);
  for (int b = 0; b < size; ++b) {
    for (int g = 0; g < size; ++g) {
      // Each blue value takes `size` rows, one per green value: with size 65, blue 2 and green 3
      // lie in row 2 * 65 + 3 = 133.
      float* px = static_cast<float*>(grid.Address(0, b * size + g));
      for (int r = 0; r < size; ++r, px += 4) {
        // Alpha comes first in a pixel, then red, green and blue; CubeText reads the same places.
        px[0] = 1.0f;
        px[1] = LutGridValue(r, size);
        px[2] = LutGridValue(g, size);
        px[3] = LutGridValue(b, size);
      }
    }
  }
  return grid;
}

std::string CubeText(const std::string& title, const Image& toned) {
  const int size = toned.width();
  // The loops below step through size * size rows of four floats per pixel, so another shape or
  // depth would be misread.
  if (toned.depth() != ImageDepth::Float || toned.height() != size * size) {
    throw Failure("internal error: a LUT grid has the wrong shape");
  }
  std::string text = "TITLE \"" + TitleText(title) + "\"\nLUT_3D_SIZE " + std::to_string(size) +
                     "\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n";
  text.reserve(text.size() + static_cast<std::size_t>(size) * size * size * 32);
  for (int row = 0; row < toned.height(); ++row) {
    const float* px = static_cast<const float*>(toned.Address(0, row));
    for (int r = 0; r < size; ++r, px += 4) {
      AppendValue(text, px[1]);
      text += ' ';
      AppendValue(text, px[2]);
      text += ' ';
      AppendValue(text, px[3]);
      text += '\n';
    }
  }
  return text;
}

}  // namespace tavix::cli
