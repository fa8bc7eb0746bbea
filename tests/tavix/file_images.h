// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Image files for the end-to-end tests: made with OpenImageIO, read back as stored, and the
// pixels tavix must write for them, computed with the engine's pixel functions.
#pragma once

#include <OpenImageIO/imageio.h>
#include <optional>
#include <string>
#include <vector>

#include "engine/tone.h"

namespace tavix_test {

// Samples exactly as a file stores them (8-bit 0..255, 16-bit 0..65535, half or float),
// `channels` per pixel, rows top to bottom.
struct FileImage {
  int width = 0, height = 0, channels = 0;
  OIIO::TypeDesc type = OIIO::TypeDesc::UINT8;
  std::vector<double> samples;
  bool associated = false;  // colour stored multiplied by alpha (OpenEXR, some TIFF files)

  double& at(int x, int y, int c) {
    return samples[(static_cast<std::size_t>(y) * width + x) * channels + c];
  }
};

// A small deterministic mixer: every seed gives its own pattern of samples.
unsigned Mix(unsigned x);

// A small image whose samples cover zero, full scale, mid values, alpha 0 and 128, and (half
// and float) values outside 0..1. The last channel is alpha when channels is 2 or 4.
FileImage PatternFile(int width, int height, int channels, OIIO::TypeDesc type, unsigned seed);

// Writes with the image's own type; alpha (the last of 2 or 4 channels) is written as given,
// marked associated or not. `names` names the channels and then none is alpha.
void WriteFile(const std::string& path, const FileImage& image,
               const std::vector<std::string>& names = {});

// Reads as stored, or converted by OpenImageIO to `as` when given; alpha is not premultiplied.
FileImage ReadFile(const std::string& path, OIIO::TypeDesc as = OIIO::TypeDesc::UNKNOWN);

// The effect's values for a render with the default settings.
tavix::ToneValues DefaultValues();

// What tavix writes for `input` (as OpenImageIO converts the file to the render depth: UINT8,
// UINT16 or FLOAT) with `values`: RGB, plus alpha when the input has it and the output keeps
// it; samples of `output_type` (UINT8, UINT16, HALF or FLOAT; only HALF may differ from the
// render depth). The effect tones straight colour: an associated input's colour is divided by
// alpha first, and the output's colour is multiplied by alpha when it is `associated_output`
// (by default as the input).
FileImage ExpectedOutput(const FileImage& input, const tavix::ToneValues& values,
                         OIIO::TypeDesc output_type, bool keep_alpha = true,
                         std::optional<bool> associated_output = std::nullopt);

// "" when equal; otherwise where and how they differ.
std::string Difference(const FileImage& expected, const FileImage& actual);

}  // namespace tavix_test
