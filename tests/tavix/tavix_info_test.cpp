// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// End-to-end tests of tavix info: what it reports of the loaded library.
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

// The effect's name and version and every control, from the table of controls: in the host's
// order with the host's names, then as tavix's options.
TEST(TavixCli, InfoListsTheEffectAndItsControls) {
  const RunResult result = RunTavix({"info"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out.rfind("QV Tavix\n  version:      1.0.0\n", 0), 0u) << result.out;
  for (const char* line :
       {"\n   1  Tones                popup, default Duotone; choices: solid duotone tritone "
        "pentone\n",
        "\n   3  Brights              colour, default #e6d2b4\n",
        "\n   7  Flip Colors          button \"Flip\"\n",
        "\n   8  Interpolation        popup, default RGB; choices: rgb linear-rgb lab hcl hsv-cw "
        "hsv-ccw\n",
        "\n   9  Blend w. Original    number, default 0; valid 0 to 100\n",
        "Maps luminance to colour", "\n  --blend              mixes the toned colour back"}) {
    EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
  }
}

// Nothing is loaded: info answers the same from any folder, with no library anywhere near.
TEST(TavixCli, InfoNeedsNoLibrary) {
  ScratchFolder dir;
  const RunResult here = RunTavix({"info"});
  const RunResult there = RunTavix({"info"}, "", dir.path().string());
  ASSERT_EQ(there.exit_code, 0) << there.err;
  EXPECT_EQ(there.out, here.out);
}

}  // namespace
}  // namespace tavix_test
