// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// tavix as a command-line tool: help in general and per command, the version report, the exit
// statuses, and listings on stdout only.
#include <OpenImageIO/oiioversion.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tavix/tavix_process.h"

namespace tavix_test {
namespace {

constexpr int kUsage = 2, kFailure = 1;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// ---- Help ---------------------------------------------------------------------------------

TEST(TavixConventions, HelpIsTheSameWhicheverWayItIsAsked) {
  const RunResult help = RunTavix({"help"});
  ASSERT_EQ(help.exit_code, 0) << help.err;
  EXPECT_EQ(help.err, "");
  for (const char* form : {"--help", "-h"}) {
    const RunResult other = RunTavix({form});
    EXPECT_EQ(other.exit_code, 0) << form;
    EXPECT_EQ(other.out, help.out) << form;
    EXPECT_EQ(other.err, "") << form;
  }
  for (const char* part :
       {"\n  render INPUT OUTPUT ", "\n  ramp OUTPUT ", "\n  info ", "\n  demo [DIR] ",
        "\n  version ", "\n  help [COMMAND] ", "\n  --frames FIRST-LAST ", "\nexit status:\n",
        "\n  0  success\n", "\n  1  a file could not be read or written",
        "\n  2  the command line is wrong"}) {
    EXPECT_TRUE(Contains(help.out, part)) << part << "\n" << help.out;
  }
}

struct CommandHelpCase {
  const char* command;
  const char* usage;  // the first line
  std::vector<std::string> listed, absent;
};

void PrintTo(const CommandHelpCase& c, std::ostream* os) {
  *os << c.command;
}

const CommandHelpCase kCommandHelp[] = {
    {"render",
     "usage: tavix render INPUT OUTPUT [OPTIONS]\n",
     {"--tones", "--highlights", "--blend", "--frames", "--depth", "--threads"},
     {"--size", "--all-interpolations", "ramp:", "--plugin", "--render"}},
    {"ramp",
     "usage: tavix ramp OUTPUT [OPTIONS]\n",
     {"--tones", "--interpolation", "--size WxH", "--all-interpolations", "--depth"},
     {"--frames", "WxH|N", "lut:", "input file's"}},
    {"info",
     "usage: tavix info\n",
     {},
     {"--plugin", "--tones", "--render", "--frames", "effect options", "A colour C"}},
    {"demo",
     "usage: tavix demo [DIR] [OPTIONS]\n",
     {"--shadows", "--interpolation", "--threads"},
     {"--tones", "--frames", "--size"}},
    {"version", "usage: tavix version\n", {}, {"--plugin", "--tones", "--threads"}},
    {"help", "usage: tavix help [COMMAND]\n", {}, {"--", "options:"}},
};

class CommandHelp : public testing::TestWithParam<CommandHelpCase> {};

TEST_P(CommandHelp, ListsTheCommandsOwnOptions) {
  const CommandHelpCase& c = GetParam();
  const RunResult help = RunTavix({"help", c.command});
  ASSERT_EQ(help.exit_code, 0) << help.err;
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind(c.usage, 0), 0u) << help.out;
  for (const std::string& option : c.listed) {
    EXPECT_TRUE(Contains(help.out, "\n  " + option + " ") ||
                Contains(help.out, "\n  " + option + "\n"))
        << option << "\n"
        << help.out;
  }
  for (const std::string& text : c.absent) {
    EXPECT_FALSE(Contains(help.out, text)) << text << "\n" << help.out;
  }
  // The same text after the command, even among its other arguments.
  const RunResult after = RunTavix({c.command, "x", "--help", "y"});
  EXPECT_EQ(after.exit_code, 0);
  EXPECT_EQ(after.out, help.out);
}

INSTANTIATE_TEST_SUITE_P(TavixConventions, CommandHelp, testing::ValuesIn(kCommandHelp),
                         [](const auto& test) { return std::string(test.param.command); });

TEST(TavixConventions, HelpForNoCommandIsAUsageError) {
  const RunResult result = RunTavix({"help", "paint"});
  EXPECT_EQ(result.exit_code, kUsage);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "tavix: no help for 'paint', which is no command (try 'tavix help')\n");
}

// ---- Version ------------------------------------------------------------------------------

const std::string kOpenImageIO = "OpenImageIO " + std::to_string(OIIO_VERSION_MAJOR) + "." +
                                 std::to_string(OIIO_VERSION_MINOR) + "." +
                                 std::to_string(OIIO_VERSION_PATCH) + "\n";

// tavix, the engine it is built with and the OpenImageIO it runs with; nothing of a plug-in.
TEST(TavixConventions, VersionReportsTavixTheEngineAndOpenImageIO) {
  const RunResult version = RunTavix({"--version"});
  ASSERT_EQ(version.exit_code, 0) << version.err;
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.out, "tavix 1.0.0\nQV Tavix engine 1.0.0\n" + kOpenImageIO);
  const RunResult same = RunTavix({"version"});
  EXPECT_EQ(same.exit_code, 0) << same.err;
  EXPECT_EQ(same.out, version.out);
}

// ---- Listings -----------------------------------------------------------------------------

TEST(TavixConventions, ListingThatCannotBeWrittenFails) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"help"}, std::vector<std::string>{"info"},
        std::vector<std::string>{"version"}}) {
    const RunResult result = RunTavix(args, "/dev/full");
    EXPECT_EQ(result.exit_code, kFailure) << args[0];
    EXPECT_EQ(result.err, "tavix: cannot write to standard output\n") << args[0];
  }
}

}  // namespace
}  // namespace tavix_test
