// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// lut_accuracy [SIZE...]: what a LUT exported by `tavix lut` costs against tavix render, for each
// size (default 17 33 65 129), each look and both interpolations a grading tool offers.
//
// The error is the interpolation's own: the grid that `tavix lut` wrote, interpolated at the
// colours of a varied 8-bit image, against `tavix render` of that image in float, in /255. The
// consumers' results equal these interpolations to within their rounding (tavix_lut_test checks
// that with ffmpeg and OpenColorIO), so this is what a colourist sees, before the consumer's own
// 8-bit rounding: OpenColorIO rounds to nearest, ffmpeg truncates (up to 1/255 more, 0.5 on
// average).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tavix/file_images.h"
#include "tests/tavix/lut_check.h"
#include "tests/tavix/tavix_process.h"

namespace {

using namespace tavix_test;

void RunOrExit(const std::vector<std::string>& args) {
  const RunResult result = RunTavix(args);
  if (result.exit_code != 0) {
    std::fprintf(stderr, "lut_accuracy: tavix %s failed: %s", args[0].c_str(), result.err.c_str());
    std::exit(1);
  }
}

struct Errors {
  ErrorStats trilinear, tetrahedral;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {17, 33, 65, 129};

  const ScratchFolder dir;
  const FileImage input = VariedImage();
  WriteFile(dir / "in.png", input);
  const std::vector<Look> looks = AllLooks();

  // [size][look]
  std::vector<std::vector<Errors>> errors(sizes.size(), std::vector<Errors>(looks.size()));
  std::vector<std::uintmax_t> file_bytes(sizes.size());
  for (std::size_t l = 0; l < looks.size(); ++l) {
    std::vector<std::string> render = {"render", dir / "in.png", dir / "exact.exr", "--depth",
                                       "float"};
    render.insert(render.end(), looks[l].options.begin(), looks[l].options.end());
    RunOrExit(render);
    const FileImage exact = ReadFile(dir / "exact.exr");
    for (std::size_t s = 0; s < sizes.size(); ++s) {
      std::vector<std::string> lut = {"lut", dir / "look.cube", "--size", std::to_string(sizes[s])};
      lut.insert(lut.end(), looks[l].options.begin(), looks[l].options.end());
      RunOrExit(lut);
      file_bytes[s] = std::filesystem::file_size(dir / "look.cube");
      const LutGrid grid = ReadCube(dir / "look.cube").grid;
      for (std::size_t i = 0; i < input.samples.size(); i += 3) {
        const Rgb rgb{input.samples[i] / 255.0, input.samples[i + 1] / 255.0,
                      input.samples[i + 2] / 255.0};
        const Rgb tri = Interpolate(grid, LutInterpolation::Trilinear, rgb);
        const Rgb tet = Interpolate(grid, LutInterpolation::Tetrahedral, rgb);
        for (int c = 0; c < 3; ++c) {
          errors[s][l].trilinear.Add((tri[c] - exact.samples[i + c]) * 255.0);
          errors[s][l].tetrahedral.Add((tet[c] - exact.samples[i + c]) * 255.0);
        }
      }
    }
    std::fprintf(stderr, "%s done\n", looks[l].name.c_str());
  }

  std::printf("LUT error against tavix render, in /255 (max / mean over %zu colours x 3)\n\n",
              input.samples.size() / 3);
  std::printf("| Look |");
  for (const int size : sizes) std::printf(" %d trilinear | %d tetrahedral |", size, size);
  std::printf("\n|---|");
  for (std::size_t s = 0; s < sizes.size(); ++s) std::printf("---|---|");
  std::printf("\n");
  for (std::size_t l = 0; l < looks.size(); ++l) {
    std::printf("| %s |", looks[l].name.c_str());
    for (std::size_t s = 0; s < sizes.size(); ++s) {
      const Errors& e = errors[s][l];
      std::printf(" %.2f / %.3f | %.2f / %.3f |", e.trilinear.max, e.trilinear.mean(),
                  e.tetrahedral.max, e.tetrahedral.mean());
    }
    std::printf("\n");
  }

  std::printf(
      "\n| Size | File | Trilinear: worst max / worst mean | Tetrahedral: worst max / "
      "worst mean |\n|---|---|---|---|\n");
  for (std::size_t s = 0; s < sizes.size(); ++s) {
    ErrorStats tri_max, tri_mean, tet_max, tet_mean;  // over looks
    for (const Errors& e : errors[s]) {
      tri_max.Add(e.trilinear.max);
      tri_mean.Add(e.trilinear.mean());
      tet_max.Add(e.tetrahedral.max);
      tet_mean.Add(e.tetrahedral.mean());
    }
    std::printf("| %d | %.1f MB | %.2f / %.3f | %.2f / %.3f |\n", sizes[s],
                static_cast<double>(file_bytes[s]) / 1e6, tri_max.max, tri_mean.max, tet_max.max,
                tet_mean.max);
  }
  return 0;
}
