// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Checking `tavix lut` with consumers this project did not write: ffmpeg's lut3d filter and
// OpenColorIO's ocioconvert each apply an exported .cube file to an 8-bit image, and their
// results are compared with a trilinear or tetrahedral interpolation of the grid that
// `tavix render` gives at the grid colours, and with `tavix render` of the image itself.
#pragma once

#include <array>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "tests/tavix/file_images.h"

namespace tavix_test {

using Rgb = std::array<double, 3>;

// A 3D LUT's values, red varying fastest, then green, then blue.
struct LutGrid {
  int size = 0;
  std::vector<std::array<float, 3>> values;

  const std::array<float, 3>& at(int r, int g, int b) const {
    return values[(static_cast<std::size_t>(b) * size + g) * size + r];
  }
};

enum class LutInterpolation { Trilinear, Tetrahedral };

// The grid interpolated at `rgb` (each 0 to 1, the LUT's domain; clamped to it), in double.
Rgb Interpolate(const LutGrid& grid, LutInterpolation interpolation, const Rgb& rgb);

// A .cube file as written.
struct CubeFile {
  std::string title;
  Rgb domain_min{0, 0, 0}, domain_max{1, 1, 1};
  LutGrid grid;
};

// Reads a .cube file strictly: TITLE, LUT_3D_SIZE, DOMAIN_MIN and DOMAIN_MAX each at most once
// and before the values, then exactly size^3 lines of three numbers, nothing else but comments
// and blank lines. Throws std::runtime_error naming the line at fault.
CubeFile ReadCube(const std::string& path);

// The .cube text of `cube`, values with 9 significant digits.
std::string CubeText(const CubeFile& cube);

// The grid's input colours as a float RGB image, size wide and size^2 high, in .cube order: grid
// index i on each axis holds i * step (1 / (size - 1) for a correct grid).
FileImage GridImage(int size, double step);
// The toned grid read back from a rendered GridImage.
LutGrid GridFromImage(const FileImage& toned, int size);

// An 8-bit RGB image of varied colours: the 8 corners of the colour cube, grey, red, green and
// blue ramps over all 256 codes, then pseudo-random colours.
FileImage VariedImage();

// ---- Consumers ------------------------------------------------------------------------------

enum class Rounding { Truncate, Nearest };

enum class Program { Ffmpeg, OpenColorIO };

struct Consumer {
  const char* name;
  Program program;
  LutInterpolation interpolation;
  Rounding rounding;  // how the consumer turns its float result into 8-bit codes
};

// ffmpeg lut3d interp=trilinear and interp=tetrahedral (8-bit results truncated);
// OpenColorIO FileTransform with interpolation linear and tetrahedral (rounded).
const std::vector<Consumer>& Consumers();

// Whether the consumer programs were found when the tests were built.
bool ConsumersAvailable();

// Applies `folder`/`cube` to the 8-bit RGB PNG `folder`/`input`, writing `folder`/`output` as an
// 8-bit RGB PNG. "" on success, else what went wrong.
std::string ApplyLut(const Consumer& consumer, const std::string& folder, const std::string& cube,
                     const std::string& input, const std::string& output);

// How far an 8-bit code `code` lies outside what `rounding` can make of `value` (0-to-1 scale),
// in codes: 0 when `code` is a possible result.
double RoundingExcess(Rounding rounding, double value, double code);

// Maximum and mean of absolute differences.
struct ErrorStats {
  double max = 0, sum = 0;
  std::size_t count = 0;

  void Add(double difference);
  double mean() const { return count ? sum / static_cast<double>(count) : 0.0; }
};

// ---- Looks ----------------------------------------------------------------------------------

// A set of effect options: every Tones choice and, beyond Solid, every Interpolation choice,
// over saturated colours of widely different hue, which make steep ramps; and one blended back
// toward the input.
struct Look {
  std::string name;  // e.g. "PentoneHsvCw"
  std::vector<std::string> options;
};
std::vector<Look> AllLooks();
inline void PrintTo(const Look& look, std::ostream* os) {
  *os << look.name;
}
// The look of that name; throws std::runtime_error if there is none.
Look LookNamed(const std::string& name);

}  // namespace tavix_test
