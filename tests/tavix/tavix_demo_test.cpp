// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// End-to-end tests of tavix demo: the chart, each toning and the contact sheet.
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

TEST(TavixCli, DemoWritesTheChartEachToningAndTheContactSheet) {
  ScratchFolder dir;
  const RunResult result = RunTavix({"demo", dir / "demo"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::vector<std::string> names = {
      "chart-duotone.png", "chart-pentone.png", "chart-solid.png", "chart-tritone.png",
      "chart.png",         "contact-sheet.png", "ramp-pentone.png"};
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "demo")) {
    found.push_back(entry.path().filename().string());
  }
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, names);
  // What was written is reported on stderr; the files are the output.
  EXPECT_EQ(result.out, "");
  for (const std::string& name : names) {
    EXPECT_NE(result.err.find("wrote " + (dir / ("demo/" + name)) + "\n"), std::string::npos)
        << name;
  }
  // The Duotone chart is the chart toned: same size, different pixels.
  const FileImage chart = ReadFile(dir / "demo/chart.png");
  const FileImage duotone = ReadFile(dir / "demo/chart-duotone.png");
  EXPECT_EQ(chart.width, duotone.width);
  EXPECT_NE(chart.samples, duotone.samples);
}

}  // namespace
}  // namespace tavix_test
