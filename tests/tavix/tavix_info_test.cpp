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

TEST(TavixCli, InfoReportsTheLoadedLibrary) {
  const RunResult result = RunTavix({"info", "--plugin", PluginPath()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  for (const char* line :
       {"QV Tavix\n", "match name:   QV_Tavix\n", "entry point:  EffectMain\n",
        "kind:         eFKT\n", "API version:  13.29\n",
        "version:      1.0.0 release build 1 (0x00080601)\n",
        "out_flags:    0x06000000 DEEP_COLOR_AWARE SEND_UPDATE_PARAMS_UI\n",
        "out_flags2:   0x08001408 PARAM_GROUP_START_COLLAPSED_FLAG SUPPORTS_SMART_RENDER "
        "FLOAT_COLOR_AWARE SUPPORTS_THREADED_RENDERING\n",
        "Tones", "popup, default Duotone; choices: solid duotone tritone pentone\n",
        "colour, default #e6d2b4\n", "button \"Flip\"\n", "Blend w. Original",
        "number, default 0; valid 0 to 100\n", "Maps luminance to colour"}) {
    EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
  }
}

TEST(TavixCli, InfoFindsThePluginWithoutBeingTold) {
  const RunResult result = RunTavix({"info"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find("QV_Tavix"), std::string::npos);
}

}  // namespace
}  // namespace tavix_test
