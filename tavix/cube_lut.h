// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// 3D LUTs in the .cube format that grading tools and libraries read: a title, LUT_3D_SIZE N, the
// domain 0 to 1 on each axis, then N^3 lines "r g b", red varying fastest, then green, then blue.
//
// The grid is a float image N wide and N^2 high whose pixels, row after row, are the grid points
// in that same order, so the toned grid is written out pixel by pixel.
#pragma once

#include <string>

#include "tavix/image.h"

namespace tavix::cli {

constexpr int kLutSizeMin = 2;
constexpr int kLutSizeMax = 129;
constexpr int kLutSizeDefault = 65;

// The input value of grid index `index` (0 to size - 1) on one axis: index / (size - 1).
float LutGridValue(int index, int size);

// The grid's input colours, `size` points per axis (kLutSizeMin to kLutSizeMax): one opaque float
// pixel per point.
Image MakeLutGrid(int size);

// The .cube file for a toned grid: an image shaped as MakeLutGrid's, alpha ignored. Every value
// is written with the fewest digits that read back as the same float. Throws Failure when a
// value is not finite.
std::string CubeText(const std::string& title, const Image& toned);

}  // namespace tavix::cli
