// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Registration, command dispatch, the about text and the global flags.
#include <cstring>
#include <string>
#include <vector>

#include "tests/ae/host_fixture.h"

namespace tavix::ae::host_sim {
namespace {

// Fills the record with a non-zero byte, so that a field the effect sets to zero shows up as a
// change too.
PF_OutData PatternOutData() {
  PF_OutData out;
  std::memset(static_cast<void*>(&out), 0x5A, sizeof out);
  return out;
}

// Compares the whole record as raw bytes, so a write to a field no test names is still caught.
bool SameBytes(const PF_OutData& a, const PF_OutData& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(HostTest, RegistersItsNamesAndEntryPoint) {
  const Registration& r = host_.registration();
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.callbacks, 1);
  EXPECT_EQ(r.name, "QV Tavix");
  EXPECT_EQ(r.match_name, "QV_Tavix");
  // The category's wording is left open here; the about test reads it back from the registration
  // to build the text it expects.
  EXPECT_FALSE(r.category.empty());
  EXPECT_EQ(r.entry_point, "EffectMain");
  EXPECT_EQ(r.kind, 0x65464B54);  // "eFKT"
  EXPECT_EQ(r.api_major, 13);
  EXPECT_EQ(r.api_minor, 29);
  EXPECT_EQ(r.reserved_info, 8);
  EXPECT_EQ(r.support_url, "");
}

TEST_F(HostTest, GlobalSetupWritesItsThreeFieldsAndNothingElse) {
  PF_OutData out = PatternOutData();
  ASSERT_EQ(host_.Call(PF_Cmd_GLOBAL_SETUP, &out), PF_Err_NONE);
  EXPECT_BALANCED(host_);
  EXPECT_EQ(out.my_version, 0x00080601u);
  EXPECT_EQ(out.out_flags, 0x06000000);
  EXPECT_EQ(out.out_flags2, 0x08001408);
  // The field checks above say which value is wrong. This second record puts the same three values
  // on the same pattern, so the byte comparison then covers the rest of the record.
  PF_OutData expected = PatternOutData();
  expected.my_version = 0x00080601u;
  expected.out_flags = 0x06000000;
  expected.out_flags2 = 0x08001408;
  EXPECT_TRUE(SameBytes(out, expected));
}

TEST_F(HostTest, AboutFormatsItsTextThroughTheAnsiSuite) {
  ASSERT_EQ(host_.About(), PF_Err_NONE);
  EXPECT_BALANCED(host_);
  EXPECT_EQ(std::string(host_.last_out_data().return_msg),
            "QV Tavix v1.0.0 - " + host_.registration().category +
                "\rMaps luminance to colour: Solid / Duotone / Tritone / Pentone.");
  // One command takes the suite once; at() throws, and so fails the test, if it was never
  // acquired.
  EXPECT_EQ(host_.records().suite_acquisitions.at("PF ANSI Suite/1"), 1);
}

TEST_F(HostTest, AboutWithoutTheAnsiSuiteFailsAndWritesNoText) {
  host_.RemoveSuite("PF ANSI Suite");
  // Zeroed rather than patterned: an untouched message then reads as empty, where the pattern
  // would leave 0x5A in its first byte.
  PF_OutData out{};
  EXPECT_EQ(host_.Call(PF_Cmd_ABOUT, &out), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_BALANCED(host_);
  EXPECT_EQ(out.return_msg[0], '\0');
}

// Every command the effect does not handle answers 0 and touches nothing: neither the output
// record nor any parameter, and it takes no suite.
class UnhandledCommandTest : public HostTest, public ::testing::WithParamInterface<PF_Cmd> {};

TEST_P(UnhandledCommandTest, ReturnsZeroAndChangesNothing) {
  SetUpEffect();
  SetTones(host_, 4);
  std::vector<PF_ParamDef> before;
  for (int i = 0; i < host_.param_count(); ++i) before.push_back(host_.param(i).def);
  // Setting up the effect may itself acquire suites; clearing here leaves only what the command
  // under test does.
  host_.ClearRecords();

  PF_OutData out = PatternOutData();
  EXPECT_EQ(host_.Call(GetParam(), &out), PF_Err_NONE);
  EXPECT_BALANCED(host_);
  EXPECT_TRUE(SameBytes(out, PatternOutData()));
  EXPECT_TRUE(host_.records().suite_acquisitions.empty());
  // Must stop the test on a mismatch, since the loop below indexes the earlier copies by the
  // current count.
  ASSERT_EQ(host_.param_count(), static_cast<int>(before.size()));
  for (int i = 0; i < host_.param_count(); ++i) {
    EXPECT_EQ(
        std::memcmp(&host_.param(i).def, &before[static_cast<std::size_t>(i)], sizeof(PF_ParamDef)),
        0)
        << "parameter " << i;
  }
}

// Lists the commands by exclusion: whatever is not named as handled is expected to do nothing.
// When the effect starts to handle another command, it needs a case here, or the test above will
// run against it.
std::vector<PF_Cmd> UnhandledCommands() {
  std::vector<PF_Cmd> commands;
  for (PF_Cmd cmd = 0; cmd < PF_Cmd_NUM_CMDS; ++cmd) {
    switch (cmd) {
      case PF_Cmd_ABOUT:
      case PF_Cmd_GLOBAL_SETUP:
      case PF_Cmd_PARAMS_SETUP:
      case PF_Cmd_RENDER:
      case PF_Cmd_USER_CHANGED_PARAM:
      case PF_Cmd_UPDATE_PARAMS_UI:
      case PF_Cmd_SMART_PRE_RENDER:
      case PF_Cmd_SMART_RENDER:
        break;
      default:
        commands.push_back(cmd);
    }
  }
  commands.push_back(PF_Cmd_NUM_CMDS);  // beyond the last known command
  // With the value just past the last command, this covers both sides of the known range.
  commands.push_back(-1);
  return commands;
}

// GoogleTest allows only letters, digits and underscores in these names, so -1 cannot become
// "cmd-1" and gets a word instead; command 3 becomes "cmd3".
INSTANTIATE_TEST_SUITE_P(AllOthers, UnhandledCommandTest, ::testing::ValuesIn(UnhandledCommands()),
                         [](const auto& p) {
                           return p.param < 0 ? std::string("minus1")
                                              : "cmd" + std::to_string(p.param);
                         });

}  // namespace
}  // namespace tavix::ae::host_sim
