// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// `tavix lut` end to end: the .cube file holds exactly the grid that `tavix render` gives at the
// grid colours; ffmpeg and OpenColorIO, which this project did not write, read it as intended
// (their results are a trilinear or tetrahedral interpolation of that grid, to within their own
// rounding); and what a LUT costs against `tavix render` is measured and printed for every look.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tavix/file_images.h"
#include "tests/tavix/lut_check.h"
#include "tests/tavix/tavix_process.h"

namespace tavix_test {
namespace {

constexpr int kSize = 65;  // the default size

// The grid `tavix render` gives for `look` at grid colours i * step.
LutGrid RenderedGrid(const ScratchFolder& dir, const Look& look, int size, double step) {
  const std::string name = "grid-" + std::to_string(size) + "-" + std::to_string(step);
  WriteFile(dir / (name + ".exr"), GridImage(size, step));
  RunOk(Join({"render", dir / (name + ".exr"), dir / (name + "-toned.exr")}, look.options));
  return GridFromImage(ReadFile(dir / (name + "-toned.exr")), size);
}

// How far a consumer's 8-bit result lies from the consumer's rounding of `grid` interpolated at
// the input's colours, in 8-bit codes: the largest excess, and how many samples have any.
struct Excess {
  double max = 0;
  std::size_t samples = 0;
};

// The 8-bit input colour of sample i (its red channel) on the 0-to-1 scale.
Rgb InputColour(const FileImage& input, std::size_t i) {
  return {input.samples[i] / 255.0, input.samples[i + 1] / 255.0, input.samples[i + 2] / 255.0};
}

Excess ConsumerExcess(const Consumer& consumer, const LutGrid& grid, const FileImage& input,
                      const FileImage& result) {
  Excess excess;
  for (std::size_t i = 0; i < input.samples.size(); i += 3) {
    const Rgb expected = Interpolate(grid, consumer.interpolation, InputColour(input, i));
    for (int c = 0; c < 3; ++c) {
      const double e = RoundingExcess(consumer.rounding, expected[c], result.samples[i + c]);
      excess.max = std::max(excess.max, e);
      excess.samples += e > 0;
    }
  }
  return excess;
}

// ---- The file ------------------------------------------------------------------------------

// At other sizes too the file holds exactly the grid tavix render gives, with the header grading
// tools expect; the largest size is checked for its header and number of values.
TEST(TavixLut, EverySizeHoldsTheRenderedGrid) {
  const Look look = LookNamed("PentoneHsvCw");
  for (const int size : {2, 17, 129}) {
    SCOPED_TRACE(size);
    ScratchFolder dir;
    RunOk(Join({"lut", dir / "look.cube", "--size", std::to_string(size)}, look.options));
    const std::string text = ReadBytes(dir / "look.cube");
    const std::string header =
        "LUT_3D_SIZE " + std::to_string(size) + "\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n";
    EXPECT_EQ(text.rfind("TITLE \"QV Tavix: Tones Pentone, ", 0), 0u) << text.substr(0, 200);
    const std::size_t values = text.find("\"\n" + header);
    ASSERT_NE(values, std::string::npos) << text.substr(0, 300);
    EXPECT_EQ(std::count(text.begin() + values + 2 + header.size(), text.end(), '\n'),
              size * size * size);
    if (size == 129) continue;  // rendering and reading back 2 million points takes long
    const CubeFile cube = ReadCube(dir / "look.cube");
    EXPECT_TRUE(cube.grid.values == RenderedGrid(dir, look, size, 1.0 / (size - 1)).values)
        << "the .cube values differ from tavix render";
  }
}

// The title names the settings of the look, after the Flip button reversed the colours.
TEST(TavixLut, TitleNamesTheSettingsAfterFlip) {
  ScratchFolder dir;
  RunOk({"lut", dir / "look.cube", "--size", "2", "--tones", "tritone", "--midtones", "#123456",
         "--interpolation", "hcl", "--blend", "12.5", "--flip"});
  EXPECT_EQ(ReadCube(dir / "look.cube").title,
            "QV Tavix: Tones Tritone, Highlights #000000, Brights #503c28, Midtones #123456, "
            "Darktones #e6d2b4, Shadows #ffffff, Interpolation HCL, Blend w. Original 12.5%");
}

// An existing file is replaced whole; no temporary file stays beside it.
TEST(TavixLut, ReplacesAnExistingFileAndLeavesNothingElse) {
  ScratchFolder dir;
  WriteBytes(dir / "look.cube", "old contents");
  RunOk({"lut", dir / "look.cube", "--size", "3"});
  EXPECT_EQ(ReadCube(dir / "look.cube").grid.size, 3);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"look.cube"}));
}

// ---- Consumers ----------------------------------------------------------------------------

class LutLooks : public testing::TestWithParam<Look> {};

TEST_P(LutLooks, ConsumersReadTheRenderedGridAndCostOnlyInterpolation) {
  if (!ConsumersAvailable()) GTEST_SKIP() << "ffmpeg or ocioconvert missing";
  const Look& look = GetParam();
  ScratchFolder dir;
  const LutGrid grid = RenderedGrid(dir, look, kSize, 1.0 / (kSize - 1));
  RunOk(Join({"lut", dir / "look.cube"}, look.options));  // the default size

  // The file: the grid tavix render gives, every value read back as the same float.
  const CubeFile cube = ReadCube(dir / "look.cube");
  EXPECT_EQ(cube.grid.size, kSize);
  EXPECT_EQ(cube.domain_min, (Rgb{0, 0, 0}));
  EXPECT_EQ(cube.domain_max, (Rgb{1, 1, 1}));
  EXPECT_TRUE(cube.grid.values == grid.values) << "the .cube values differ from tavix render";

  // The image as tavix renders it: in 8-bit, and in float for the interpolation's own error.
  const FileImage input = VariedImage();
  WriteFile(dir / "in.png", input);
  RunOk(Join({"render", dir / "in.png", dir / "render.png"}, look.options));
  RunOk(Join({"render", dir / "in.png", dir / "exact.exr", "--depth", "float"}, look.options));
  const FileImage render8 = ReadFile(dir / "render.png");
  const FileImage exact = ReadFile(dir / "exact.exr");

  for (const Consumer& consumer : Consumers()) {
    SCOPED_TRACE(consumer.name);
    const std::string output = std::string("out-") + std::to_string(&consumer - &Consumers()[0]);
    ASSERT_EQ(ApplyLut(consumer, dir.path().string(), "look.cube", "in.png", output + ".png"), "");
    const FileImage result = ReadFile(dir / (output + ".png"));
    ASSERT_EQ(result.width, input.width);
    ASSERT_EQ(result.height, input.height);
    ASSERT_EQ(result.channels, 3);

    const Excess excess = ConsumerExcess(consumer, grid, input, result);
    EXPECT_EQ(excess.max, 0.0) << excess.samples << " samples beyond the consumer's rounding";

    // The cost, in /255: the interpolation's own error (float, against the float render) and
    // the consumer's 8-bit result against tavix's 8-bit render.
    ErrorStats own, bytes;
    for (std::size_t i = 0; i < input.samples.size(); i += 3) {
      const Rgb interpolated = Interpolate(grid, consumer.interpolation, InputColour(input, i));
      for (int c = 0; c < 3; ++c) {
        own.Add((interpolated[c] - exact.samples[i + c]) * 255.0);
        bytes.Add(result.samples[i + c] - render8.samples[i + c]);
      }
    }
    std::printf("%-20s %-26s interpolation max %6.3f mean %6.4f | 8-bit max %3.0f mean %6.4f\n",
                look.name.c_str(), consumer.name, own.max, own.mean(), bytes.max, bytes.mean());
    // At the default size a LUT stays under 1/255 on average. Its worst error depends on how
    // sharply the ramp bends within one grid cell, and is only reported.
    EXPECT_LT(own.mean(), 1.0);
  }
}

INSTANTIATE_TEST_SUITE_P(TavixLut, LutLooks, testing::ValuesIn(AllLooks()),
                         [](const auto& test) { return test.param.name; });

// The comparison above is sharp: a .cube file written with the classic mistakes is rejected at
// once by every consumer, while the same grid written correctly by this test passes.
TEST(TavixLut, ComparisonCatchesSwappedAxesOffByOneGridAndWrongDomain) {
  if (!ConsumersAvailable()) GTEST_SKIP() << "ffmpeg or ocioconvert missing";
  const Look look = LookNamed("PentoneRgb");
  ScratchFolder dir;
  const LutGrid grid = RenderedGrid(dir, look, kSize, 1.0 / (kSize - 1));

  CubeFile correct{"correct", {0, 0, 0}, {1, 1, 1}, grid};
  CubeFile swapped = correct;  // blue varying fastest
  for (int b = 0; b < kSize; ++b) {
    for (int g = 0; g < kSize; ++g) {
      for (int r = 0; r < kSize; ++r) {
        swapped.grid.values[(static_cast<std::size_t>(b) * kSize + g) * kSize + r] =
            grid.at(b, g, r);
      }
    }
  }
  CubeFile off_by_one = correct;  // grid colours i / size instead of i / (size - 1)
  off_by_one.grid = RenderedGrid(dir, look, kSize, 1.0 / kSize);
  CubeFile wrong_domain = correct;  // 256/255: the range of 8-bit codes taken as 0 to 256
  wrong_domain.domain_max = {256.0 / 255, 256.0 / 255, 256.0 / 255};

  const FileImage input = VariedImage();
  WriteFile(dir / "in.png", input);
  for (const auto& [name, cube] : {std::pair<std::string, const CubeFile&>{"correct", correct},
                                   {"swapped", swapped},
                                   {"off-by-one", off_by_one},
                                   {"wrong-domain", wrong_domain}}) {
    WriteBytes(dir / (name + ".cube"), CubeText(cube));
    for (const Consumer& consumer : Consumers()) {
      SCOPED_TRACE(name + " through " + consumer.name);
      ASSERT_EQ(ApplyLut(consumer, dir.path().string(), name + ".cube", "in.png", "out.png"), "");
      const Excess excess = ConsumerExcess(consumer, grid, input, ReadFile(dir / "out.png"));
      std::printf("%-13s %-26s beyond rounding: max %6.2f codes in %zu samples\n", name.c_str(),
                  consumer.name, excess.max, excess.samples);
      if (name == "correct") {
        EXPECT_EQ(excess.max, 0.0);
      } else {
        EXPECT_GT(excess.max, 2.0);
      }
    }
  }
}

}  // namespace
}  // namespace tavix_test
