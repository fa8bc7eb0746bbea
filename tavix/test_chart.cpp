// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "tavix/test_chart.h"

#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tavix::cli {
namespace {

// Draws a grey ramp, a test chart and a contact sheet of labelled tiles, pixel by pixel. Colours
// are worked out as doubles on a 0..1 scale and stored through PutUnit, which scales them to the
// image's depth; Unit goes the other way when tiles are copied. The chart stacks a ramp, a hue
// sweep from Hue and a landscape from Scene, which depend only on their arguments. The sheet gets
// its labels from TextCoverage and closes up the label strips when no font is found.
constexpr double kPi = 3.14159265358979323846;

struct Colour {
  double r, g, b;
};

// t is not clamped here, so callers keep it within 0..1.
Colour Mix(Colour a, Colour b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The fully saturated colour of hue h (turns, 0..1) at value v: the six sectors of the HSV model,
// red at 0 and 1.
Colour Hue(double h, double v) {
  // A hue of 1 gives 6.0, which fmod wraps to 0, so both ends are red. A hue of 0.25 gives 1.5:
  // sector 1, halfway through, or {v/2, v, 0}.
  double x = std::fmod(h * 6.0, 6.0);
  if (x < 0.0) x += 6.0;
  const int i = static_cast<int>(x);
  const double f = x - i;
  const double p = 0.0 * v;
  const double q = (1.0 - f) * v;
  const double u = (1.0 - (1.0 - f)) * v;
  // Adding 6 to a tiny negative x can round to exactly 6; the remainder sends that to sector 0.
  switch (i % 6) {
    case 0:
      return {v, u, p};
    case 1:
      return {q, v, p};
    case 2:
      return {p, v, u};
    case 3:
      return {p, q, v};
    case 4:
      return {u, p, v};
    default:
      return {v, p, q};
  }
}

// The edges must differ, or this divides by zero. Outside them the result is flat at 0 or 1;
// midway it is 0.5.
double SmoothStep(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// The landscape at (u, v), both 0..1 from the top left.
Colour Scene(double u, double v) {
  // Sky from deep blue overhead to a warm horizon, with a glowing low sun.
  Colour colour = Mix({0.10, 0.20, 0.45}, {0.98, 0.72, 0.45}, SmoothStep(0.0, 0.62, v));
  // The horizontal distance is stretched by 1.6, so the sun is round where the scene is 1.6 times
  // as wide as it is high.
  const double du = (u - 0.70) * 1.6, dv = v - 0.42;
  const double distance2 = du * du + dv * dv;
  const double glow = 0.55 * std::exp(-distance2 / (2 * 0.16 * 0.16));
  const double disc = 1 - SmoothStep(0.045, 0.06, std::sqrt(distance2));
  // At the sun's centre glow and disc add up to 1.55, which the minimum cuts to 1 so that Mix does
  // not overshoot.
  colour = Mix(colour, {1.0, 0.93, 0.75}, std::min(1.0, glow + disc));

  // Far hills, hazy and lit from behind; near hills, dark green brightening towards the front.
  const double far_ridge =
      0.52 + 0.06 * std::sin(2 * kPi * (u * 1.3 + 0.1)) + 0.025 * std::sin(2 * kPi * u * 3.7);
  // far_ridge stays at or below 0.605 and near_ridge below 0.8, so the edges passed with 1.0 never
  // meet.
  const Colour far = Mix({0.45, 0.42, 0.50}, {0.30, 0.32, 0.40}, SmoothStep(far_ridge, 1.0, v));
  // v grows downwards, so the hills fill everything below the ridge, with a soft edge 0.012 high.
  // The near hills are mixed in later and so cover these.
  colour = Mix(colour, far, SmoothStep(far_ridge - 0.006, far_ridge + 0.006, v));
  const double near_ridge =
      0.70 + 0.07 * std::sin(2 * kPi * (u * 0.8 + 0.4)) + 0.02 * std::sin(2 * kPi * u * 5.1);
  const Colour near = Mix({0.10, 0.18, 0.08}, {0.32, 0.45, 0.18}, SmoothStep(near_ridge, 1.0, v));
  colour = Mix(colour, near, SmoothStep(near_ridge - 0.006, near_ridge + 0.006, v));

  // A gentle vignette.
  const double cu = u - 0.5, cv = v - 0.5;
  // The factor is 1 in the centre and 0.825 in the corners, where the squares sum to 0.5.
  const double vignette = 1 - 0.35 * (cu * cu + cv * cv);
  return {colour.r * vignette, colour.g * vignette, colour.b * vignette};
}

// The red, green and blue of a pixel on the 0..1 scale.
Colour Unit(const Image& image, int x, int y) {
  const Pixel p = image.Get(x, y);
  const double full = FullScale(image.depth());
  return {p.red / full, p.green / full, p.blue / full};
}

// Coverage (0..1) of `text` drawn in a width x height box, or nothing when no font is found.
std::vector<float> TextCoverage(const std::string& text, int width, int height) {
  const OIIO::ImageSpec image_spec(width, height, 1, OIIO::TypeDesc::FLOAT);
  for (const char* font : {"DejaVuSans", "LiberationSans-Regular", "FreeSans"}) {
    // Each font gets a fresh black buffer, so a failed attempt leaves no marks for the next.
    OIIO::ImageBuf buffer(image_spec, OIIO::InitializePixels::Yes);
    const float white = 1.0f;
    // For a height of 24 the baseline is at row 17 and the font size is 16, leaving room below for
    // descenders.
    if (OIIO::ImageBufAlgo::render_text(buffer, 2, height - 7, text, height - 8, font, white)) {
      std::vector<float> coverage(static_cast<std::size_t>(width) * height);
      buffer.get_pixels(OIIO::ROI::All(), OIIO::TypeDesc::FLOAT, coverage.data());
      return coverage;
    }
    (void)buffer.geterror();
  }
  return {};
}

}  // namespace

void PutUnit(Image& image, int x, int y, double red, double green, double blue, double alpha) {
  const bool integer = image.depth() != ImageDepth::Float;
  const double full = FullScale(image.depth());
  // Set rounds to nearest; floats are stored as given.
  const auto stored = [&](double v) { return integer ? std::clamp(v, 0.0, 1.0) * full : v; };
  image.Set(x, y, {stored(alpha), stored(red), stored(green), stored(blue)});
}

Image MakeGreyRamp(int width, int height, ImageDepth depth) {
  Image ramp(depth, width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Dividing by width - 1 makes the last column exactly 1: five columns give 0, 0.25, 0.5,
      // 0.75 and 1. A single column is black.
      const double grey = width > 1 ? static_cast<double>(x) / (width - 1) : 0.0;
      PutUnit(ramp, x, y, grey, grey, grey, 1.0);
    }
  }
  return ramp;
}

Image MakeTestChart(int width, int height) {
  Image chart(ImageDepth::Float, width, height);
  // Integer division leaves spare rows to the landscape: a height of 9 gives 2, 2 and 5 rows.
  const int ramp_end = height / 4, sweep_end = height / 2;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double u = width > 1 ? static_cast<double>(x) / (width - 1) : 0.0;
      Colour colour;
      if (y < ramp_end) {
        colour = {u, u, u};
      } else if (y < sweep_end) {
        // The maximum avoids dividing by zero when the band is one row high. The sweep then runs
        // from full brightness down to a quarter.
        const double v = static_cast<double>(y - ramp_end) / std::max(1, sweep_end - ramp_end - 1);
        colour = Hue(u, 1.0 - 0.75 * v);
      } else {
        colour = Scene(u, static_cast<double>(y - sweep_end) / std::max(1, height - sweep_end - 1));
      }
      PutUnit(chart, x, y, colour.r, colour.g, colour.b, 1.0);
    }
  }
  return chart;
}

// Needs at least one tile and a positive column count. The first tile sets the size of every cell,
// so the others must be at least as large, and anything beyond that size is left out.
Image MakeContactSheet(const std::vector<Tile>& tiles, int columns) {
  constexpr int kMargin = 12;
  constexpr double kBackground = 0.16, kInk = 0.92;
  const int tile_width = tiles.front().image.width();
  const int tile_height = tiles.front().image.height();
  // Rounds up, so 7 tiles in 3 columns take 3 rows.
  const int rows = (static_cast<int>(tiles.size()) + columns - 1) / columns;
  // A trial text tells whether a font is available, before the sheet's size is fixed.
  const int label_height = TextCoverage("Ag", 8 * 24, 24).empty() ? 0 : 24;
  const int cell_height = label_height + tile_height;
  Image sheet(ImageDepth::U8, columns * tile_width + (columns + 1) * kMargin,
              rows * cell_height + (rows + 1) * kMargin);
  for (int y = 0; y < sheet.height(); ++y) {
    for (int x = 0; x < sheet.width(); ++x) {
      PutUnit(sheet, x, y, kBackground, kBackground, kBackground, 1.0);
    }
  }
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    // Tiles fill row by row: with 3 columns, tile 4 lands in column 1 of row 1, counting from 0.
    const int left = kMargin + static_cast<int>(i) % columns * (tile_width + kMargin);
    const int top = kMargin + static_cast<int>(i) / columns * (cell_height + kMargin);
    const std::vector<float> text = label_height
                                        ? TextCoverage(tiles[i].label, tile_width, label_height)
                                        : std::vector<float>{};
    for (int y = 0; y < label_height && !text.empty(); ++y) {
      for (int x = 0; x < tile_width; ++x) {
        // Zero coverage gives the background grey, so the label's box does not show.
        const double ink = kBackground + (kInk - kBackground) * text[y * tile_width + x];
        PutUnit(sheet, left + x, top + y, ink, ink, ink, 1.0);
      }
    }
    const Image& image = tiles[i].image;
    for (int y = 0; y < tile_height; ++y) {
      for (int x = 0; x < tile_width; ++x) {
        const Colour colour = Unit(image, x, y);
        // The sheet is 8-bit, so float tile values outside 0..1 are clipped here, and the tile's
        // alpha is replaced by full opacity.
        PutUnit(sheet, left + x, top + label_height + y, colour.r, colour.g, colour.b, 1.0);
      }
    }
  }
  return sheet;
}

}  // namespace tavix::cli
