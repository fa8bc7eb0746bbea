// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// tavix_plugin_render: tavix's commands toned through the plug-in in the host simulation. By
// legacy and by smart render it writes the files tavix writes, wherever the host's depth holds
// the file's samples (8 bits, float); it reads the plug-in it is given, and only that.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <OpenImageIO/imageio.h>
#include <filesystem>
#include <string>
#include <vector>

#include "AE_Effect.h"
#include "ae/plugin_render/plugin_toner.h"
#include "tests/tavix/tavix_process.h"

namespace tavix_test {
namespace {

RunResult RunPluginRender(const std::vector<std::string>& args, const std::string& folder = "") {
  return RunProgram(TAVIX_PLUGIN_RENDER, args, folder);
}

// The samples of a file as floats.
std::vector<float> Samples(const std::string& path) {
  OIIO::ImageSpec config;
  config.attribute("oiio:UnassociatedAlpha", 1);
  auto file = OIIO::ImageInput::open(path, &config);
  if (!file) return {};
  std::vector<float> samples(file->spec().image_pixels() *
                             static_cast<std::size_t>(file->spec().nchannels));
  if (!file->read_image(0, 0, 0, file->spec().nchannels, OIIO::TypeDesc::FLOAT, samples.data())) {
    return {};
  }
  return samples;
}

// A varied RGBA frame with alpha 0 among it, straight.
void WritePattern(const std::string& path, OIIO::TypeDesc type) {
  constexpr int kWidth = 29, kHeight = 11;
  std::vector<float> samples;
  for (int i = 0; i < kWidth * kHeight * 4; ++i) {
    const unsigned h = static_cast<unsigned>(i) * 2654435761u >> 7;
    samples.push_back(i % 4 == 3 && i % 23 == 3 ? 0.0f : static_cast<float>(h % 256) / 255.0f);
  }
  auto file = OIIO::ImageOutput::create(path);
  OIIO::ImageSpec image_spec(kWidth, kHeight, 4, type);
  image_spec.attribute("oiio:UnassociatedAlpha", 1);
  ASSERT_TRUE(file && file->open(path, image_spec) &&
              file->write_image(OIIO::TypeDesc::FLOAT, samples.data()) && file->close());
}

TEST(PluginRender, LegacyAndSmartRenderWriteWhatTavixWrites) {
  for (const auto& [name, type] :
       {std::pair<std::string, OIIO::TypeDesc>{"in.png", OIIO::TypeDesc::UINT8},
        {"in.tif", OIIO::TypeDesc::FLOAT}}) {
    ScratchFolder dir;
    WritePattern(dir / name, type);
    const std::string extension = std::filesystem::path(name).extension().string();
    const std::vector<std::string> look = {"--tones", "pentone", "--interpolation", "hcl",
                                           "--blend", "20",      "--flip"};
    const RunResult tavix =
        RunTavix(Join({"render", dir / name, dir / ("tavix" + extension)}, look));
    ASSERT_EQ(tavix.exit_code, 0) << tavix.err;
    const std::vector<float> expected = Samples(dir / ("tavix" + extension));
    ASSERT_FALSE(expected.empty());
    for (const char* path : {"smart", "legacy"}) {
      const std::string out = dir / (std::string(path) + extension);
      const RunResult result = RunPluginRender(
          Join({"--render", path, "render", dir / name, out, "--threads", "3"}, look));
      ASSERT_EQ(result.exit_code, 0) << result.err;
      EXPECT_EQ(result.err, "");
      EXPECT_TRUE(Samples(out) == expected) << name << " by " << path << " render";
    }
  }
}

TEST(PluginRender, VersionNamesThePluginItRead) {
  const RunResult result = RunPluginRender({"--plugin", TAVIX_PLUGIN, "version"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.rfind("tavix 1.0.0\n", 0), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\nplug-in QV Tavix 1.0.0 release build 1 (0x00080601), " +
                            std::string(TAVIX_PLUGIN) + "\n"),
            std::string::npos)
      << result.out;
}

// What cannot be the plug-in is refused with one line, and nothing is written.
TEST(PluginRender, RefusesWhatIsNoPlugin) {
  ScratchFolder dir;
  WritePattern(dir / "in.png", OIIO::TypeDesc::UINT8);
  WriteBytes(dir / "notes.txt", "plain text\n");
  std::filesystem::create_directory(dir.path() / "sub");
  ASSERT_EQ(mkfifo((dir / "sub/pipe").c_str(), 0600), 0);
  const struct {
    std::string plugin, message;
    int status;
  } kCases[] = {
      {dir / "none.so", "plug-in '" + (dir / "none.so") + "' does not exist", 1},
      {dir / "notes.txt", "cannot load the plug-in '" + (dir / "notes.txt") + "'", 1},
      {dir / "sub/pipe", "plug-in '" + (dir / "sub/pipe") + "' is not a file", 1},
  };
  for (const auto& c : kCases) {
    const RunResult result =
        RunPluginRender({"--plugin", c.plugin, "render", dir / "in.png", dir / "out.png"});
    EXPECT_EQ(result.exit_code, c.status) << c.plugin;
    EXPECT_EQ(result.err.rfind("tavix_plugin_render: " + c.message, 0), 0u) << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
  }
  const RunResult bad = RunPluginRender({"--render", "fast", "info"});
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_EQ(bad.err, "tavix_plugin_render: --render wants smart or legacy, not 'fast'\n");
}

// A plug-in given by its name alone is the file of that name in the current folder, not a
// library for the system's search.
TEST(PluginRender, PluginGivenByItsNameAloneIsTheFileHere) {
  ScratchFolder dir;
  WritePattern(dir / "in.png", OIIO::TypeDesc::UINT8);
  const std::filesystem::path plugin(TAVIX_PLUGIN);
  const RunResult result =
      RunPluginRender({"--plugin", plugin.filename(), "render", dir / "in.png", dir / "out.png"},
                      plugin.parent_path());
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
}

// The plug-in library is an input: a LUT never overwrites it.
TEST(PluginRender, RefusesToOverwriteThePlugin) {
  ScratchFolder dir;
  const std::string plugin = dir / "plugin.cube";
  std::filesystem::copy_file(TAVIX_PLUGIN, plugin);
  const std::string before = ReadBytes(plugin);
  const RunResult result = RunPluginRender({"--plugin", plugin, "lut", plugin});
  EXPECT_EQ(result.exit_code, 2);  // a usage error, as for any output that is an input
  EXPECT_NE(result.err.find("is the plug-in"), std::string::npos) << result.err;
  EXPECT_TRUE(ReadBytes(plugin) == before);
}

// The host's version packing, decoded field by field; the packing itself is the SDK's macro.
TEST(PluginRender, DecodesEveryFieldOfTheHostsVersionPacking) {
  namespace pr = tavix::ae::plugin_render;
  const struct {
    unsigned major, minor, fix, stage, build;
    const char* text;
  } kVersions[] = {
      {1, 0, 0, PF_Stage_RELEASE, 1, "1.0.0 release build 1 (0x00080601)"},
      // From major 8 on, the major's high bits sit at 26-29, above the build-time fields.
      {8, 0, 0, PF_Stage_RELEASE, 1, "8.0.0 release build 1 (0x04000601)"},
      {13, 2, 5, PF_Stage_ALPHA, 300, "13.2.5 alpha build 300 (0x04292B2C)"},
      {127, 15, 15, PF_Stage_DEVELOP, 511, "127.15.15 development build 511 (0x3C3FF9FF)"},
      {0, 9, 0, PF_Stage_BETA, 0, "0.9.0 beta build 0 (0x00048400)"},
  };
  for (const auto& v : kVersions) {
    const std::uint32_t packed = PF_VERSION(v.major, v.minor, v.fix, v.stage, v.build);
    const pr::EffectVersion decoded = pr::DecodeEffectVersion(packed);
    EXPECT_EQ(decoded.major, v.major) << v.text;
    EXPECT_EQ(decoded.minor, v.minor) << v.text;
    EXPECT_EQ(decoded.fix, v.fix) << v.text;
    EXPECT_EQ(decoded.stage, v.stage) << v.text;
    EXPECT_EQ(decoded.build, v.build) << v.text;
    EXPECT_EQ(pr::EffectVersionText(packed), v.text);
  }
}

}  // namespace
}  // namespace tavix_test
