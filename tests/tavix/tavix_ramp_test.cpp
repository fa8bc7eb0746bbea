// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// End-to-end tests of tavix ramp: the grey ramp toned, one band per interpolation, and a size too
// large.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tavix/tavix_cli_fixture.h"

namespace tavix_test {
namespace {

// The ramp tavix renders from: grey rising from 0 at the left to full scale at the right.
FileImage GreyRamp(int width, int height, TypeDesc type) {
  FileImage ramp{width, height, 3, type, {}};
  ramp.samples.resize(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double grey = static_cast<double>(x) / (width - 1);
      for (int c = 0; c < 3; ++c) {
        ramp.at(x, y, c) = type == TypeDesc::UINT8 ? static_cast<int>(grey * 255 + 0.5)
                                                   : static_cast<double>(static_cast<float>(grey));
      }
    }
  }
  return ramp;
}

TEST(TavixCli, RampIsTheGreyRampToned) {
  for (const auto& [name, type] : std::map<std::string, TypeDesc>{{"ramp.png", TypeDesc::UINT8},
                                                                  {"ramp.exr", TypeDesc::FLOAT}}) {
    ScratchFolder dir;
    RunOk({"ramp", dir / name, "--size", "40x3", "--tones", "pentone", "--interpolation", "hcl",
           "--depth", type == TypeDesc::UINT8 ? "8" : "float"});
    tavix::ToneValues values = DefaultValues();
    values.tones = ToneMode::Pentone;
    values.interpolation = InterpolationMode::Hcl;
    EXPECT_EQ(Difference(ExpectedOutput(GreyRamp(40, 3, type), values, type), ReadFile(dir / name)),
              "")
        << name;
  }
}

// A ramp too large for the memory allowed is refused in one line, as an input too large is.
// (AddressSanitizer reserves more address space than any such limit allows.)
TEST(TavixCli, RampTooLargeForMemorySaysSo) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "an address-space limit and a sanitizer exclude each other";
#else
  ScratchFolder dir;
  const RunResult result =
      test_support::RunProgram("prlimit", {"--as=1073741824", TAVIX_BIN, "ramp", dir / "h.exr",
                                           "--size", "16384x16384", "--depth", "float"});
  EXPECT_EQ(result.exit_code, 1) << result.err;
  EXPECT_EQ(result.err, "tavix: cannot make '" + (dir / "h.exr") +
                            "': not enough memory for 16384 x 16384 pixels\n");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
#endif
}

TEST(TavixCli, RampStacksOneBandPerInterpolation) {
  ScratchFolder dir;
  RunOk(
      {"ramp", dir / "bands.png", "--size", "33x12", "--tones", "tritone", "--all-interpolations"});
  const FileImage written = ReadFile(dir / "bands.png");
  ASSERT_EQ(written.height, 12);
  for (int band = 0; band < 6; ++band) {
    tavix::ToneValues values = DefaultValues();
    values.tones = ToneMode::Tritone;
    values.interpolation = static_cast<InterpolationMode>(band + 1);
    const FileImage expected =
        ExpectedOutput(GreyRamp(33, 2, TypeDesc::UINT8), values, TypeDesc::UINT8);
    FileImage rows = expected;
    std::copy_n(written.samples.begin() + band * 2 * 33 * 3, rows.samples.size(),
                rows.samples.begin());
    EXPECT_EQ(Difference(expected, rows), "") << "band " << band;
  }
}

}  // namespace
}  // namespace tavix_test
