// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Pictures made in code: the grey ramp the ramp swatch is rendered from, the demo's test chart,
// and the contact sheet that lays rendered charts side by side.
#pragma once

#include <string>
#include <vector>

#include "tavix/image_io.h"

namespace tavix::cli {

// Writes one pixel given on the 0..1 scale: 8 and 16-bit round to nearest after clamping.
void PutUnit(Image& image, int x, int y, double red, double green, double blue, double alpha);

// Opaque grey rising from 0 at the left column to full scale at the right one.
Image MakeGreyRamp(int width, int height, ImageDepth depth);

// An opaque float chart: a grey ramp across the top quarter, a hue sweep darkening downwards in
// the second quarter, and a soft landscape (sky, sun glow, two ranges of hills) below.
Image MakeTestChart(int width, int height);

struct Tile {
  std::string label;
  Image image;  // every tile has the same size; any depth
};

// The tiles in a grid of `columns`, each with its label above it when a font can be found, on a
// dark background. Opaque 8-bit.
Image MakeContactSheet(const std::vector<Tile>& tiles, int columns);

}  // namespace tavix::cli
