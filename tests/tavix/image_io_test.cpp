// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// tavix's image files in the process: channel layouts that the end-to-end tests do not make
// (more than four channels, alpha after an extra channel, tiles), several batches of rows, a
// narrow file read in one batch, sizes that cannot be read refused, and files written back under
// both compression choices.
#include "tavix/image_io.h"

#include "tavix/failure.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <OpenImageIO/imageio.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tavix::cli {
namespace {

namespace fs = std::filesystem;
using OIIO::TypeDesc;

struct Layout {
  const char* name;
  const char* extension;
  std::vector<std::string> channels;
  int alpha;  // -1: none
  TypeDesc type;
  int tile;  // 0: scanlines
  // 4100 x 70: more rows than one batch at every depth (32 rows of 4100 pixels hold more than a
  // batch's bytes), the last batch short, and tiles cut at both edges.
  int width = 4100, height = 70;
};

void PrintTo(const Layout& layout, std::ostream* os) {
  *os << layout.name;
}

const Layout kLayouts[] = {
    {"ExrAlphaBeforeDepth", ".exr", {"R", "G", "B", "A", "Z"}, 3, TypeDesc::FLOAT, 0},
    {"ExrAlphaAfterDepth", ".exr", {"R", "G", "B", "Z", "A"}, 4, TypeDesc::FLOAT, 0},
    {"ExrTiledRgba", ".exr", {"R", "G", "B", "A"}, 3, TypeDesc::HALF, 16},
    {"TiffTiled16Rgb", ".tif", {"R", "G", "B"}, -1, TypeDesc::UINT16, 16},
    {"Png8Rgba", ".png", {"R", "G", "B", "A"}, 3, TypeDesc::UINT8, 0},
    // Many short rows: thousands of them in one batch.
    {"TiffNarrowTall", ".tif", {"R", "G", "B"}, -1, TypeDesc::UINT8, 0, 3, 5000},
};

// Sample c of pixel (x, y), exactly representable in every type used here.
float Sample(int x, int y, int c, TypeDesc type) {
  const int v = (x * 7 + y * 13 + c * 29) % 251;
  return type == TypeDesc::UINT16 ? static_cast<float>(v * 257) / 65535.0f
                                  : static_cast<float>(v) / 255.0f;
}

void WriteLayout(const std::string& path, const Layout& layout) {
  const int n = static_cast<int>(layout.channels.size());
  OIIO::ImageSpec image_spec(layout.width, layout.height, n, layout.type);
  image_spec.channelnames = layout.channels;
  image_spec.alpha_channel = layout.alpha;
  image_spec.attribute("oiio:UnassociatedAlpha", 1);
  if (layout.tile) image_spec.tile_width = image_spec.tile_height = layout.tile;
  std::vector<float> samples(static_cast<std::size_t>(layout.width) * layout.height * n);
  for (int y = 0; y < layout.height; ++y) {
    for (int x = 0; x < layout.width; ++x) {
      for (int c = 0; c < n; ++c)
        samples[(y * layout.width + x) * n + c] = Sample(x, y, c, layout.type);
    }
  }
  auto out = OIIO::ImageOutput::create(path);
  ASSERT_TRUE(out && out->open(path, image_spec)) << OIIO::geterror();
  ASSERT_TRUE(out->write_image(TypeDesc::FLOAT, samples.data())) << out->geterror();
  ASSERT_TRUE(out->close());
}

// The file's channel for red, green, blue and alpha; OpenEXR colour is stored multiplied by
// alpha and is read divided by it.
double Expected(const Layout& layout, int x, int y, int host_channel) {
  const double alpha = layout.alpha < 0 ? 1.0 : Sample(x, y, layout.alpha, layout.type);
  if (host_channel == 0) return alpha;
  const double colour = Sample(x, y, host_channel - 1, layout.type);
  const bool associated = layout.alpha >= 0 && std::string(layout.extension) == ".exr";
  return associated && alpha > 0 ? colour / alpha : colour;
}

class ImageLayouts : public testing::TestWithParam<Layout> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tavix-image-io-" + std::string(GetParam().name) + "-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(ImageLayouts, ReadIntoTheHostsOrderAndWrittenBack) {
  const Layout& layout = GetParam();
  const std::string input = (dir_ / ("in" + std::string(layout.extension))).string();
  WriteLayout(input, layout);

  const ImageFile file = ReadImage(input, ImageDepth::Float);
  EXPECT_EQ(file.has_alpha, layout.alpha >= 0);
  const double full = FullScale(file.image.depth());
  for (int y = 0; y < layout.height; ++y) {
    for (int x = 0; x < layout.width; ++x) {
      const Pixel p = file.image.Get(x, y);
      const double got[4] = {p.alpha, p.red, p.green, p.blue};
      for (int c = 0; c < 4; ++c) {
        // Relative: colour divided by a small alpha grows, and half samples carry their error.
        const double expected = Expected(layout, x, y, c);
        ASSERT_NEAR(got[c] / full, expected, 1e-3 * std::max(1.0, std::abs(expected)))
            << "pixel " << x << "," << y << " channel " << c;
      }
    }
  }

  // Both compression choices write the same samples: red, green, blue, then alpha if kept,
  // then the other channels, each as the input stored it.
  for (const Compression compression : {Compression::Fast, Compression::Small}) {
    const std::string output = (dir_ / ("out" + std::string(layout.extension))).string();
    WriteImageAtomically(output, file.image, SampleType::Float, file, compression);
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);  // as stored, not premultiplied
    auto in = OIIO::ImageInput::open(output, &config);
    ASSERT_TRUE(in) << OIIO::geterror();
    const int n = in->spec().nchannels;
    ASSERT_EQ(n, static_cast<int>(layout.channels.size()));
    std::vector<int> from;  // the input channel of each written one, by name
    for (int c = 0; c < n; ++c) {
      const auto found =
          std::find(layout.channels.begin(), layout.channels.end(), in->spec().channel_name(c));
      ASSERT_NE(found, layout.channels.end()) << in->spec().channel_name(c);
      from.push_back(static_cast<int>(found - layout.channels.begin()));
    }
    std::vector<float> samples(static_cast<std::size_t>(layout.width) * layout.height * n);
    ASSERT_TRUE(in->read_image(0, 0, 0, n, TypeDesc::FLOAT, samples.data()));
    for (int y = 0; y < layout.height; ++y) {
      for (int x = 0; x < layout.width; ++x) {
        for (int c = 0; c < n; ++c) {
          ASSERT_NEAR(samples[(y * layout.width + x) * n + c], Sample(x, y, from[c], layout.type),
                      1e-3)
              << "written pixel " << x << "," << y << " channel " << c;
        }
      }
    }
  }
  const auto entries = std::distance(fs::directory_iterator(dir_), fs::directory_iterator());
  EXPECT_EQ(entries, 2) << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(ImageIo, ImageLayouts, testing::ValuesIn(kLayouts),
                         [](const auto& test) { return std::string(test.param.name); });

// A little-endian TIFF that describes an uncompressed 8-bit RGB image of any size in 128 bytes:
// the pixels it promises are not there, so only its description can be read.
std::string TiffDescribing(std::uint32_t width, std::uint32_t height) {
  std::string bytes;
  const auto u16 = [&](std::uint32_t v) {
    bytes += static_cast<char>(v & 0xff);
    bytes += static_cast<char>(v >> 8 & 0xff);
  };
  const auto u32 = [&](std::uint32_t v) {
    u16(v & 0xffff);
    u16(v >> 16);
  };
  constexpr std::uint32_t kShort = 3, kLong = 4, kEntries = 9;
  constexpr std::uint32_t kBitsAt = 8 + 2 + kEntries * 12 + 4;  // after the directory
  const auto entry = [&](std::uint32_t tag, std::uint32_t type, std::uint32_t count,
                         std::uint32_t value) {
    u16(tag);
    u16(type);
    u32(count);
    if (type == kShort && count == 1) {
      u16(value);
      u16(0);
    } else {
      u32(value);
    }
  };
  bytes += "II";
  u16(42);
  u32(8);
  u16(kEntries);
  entry(256, kLong, 1, width);
  entry(257, kLong, 1, height);
  entry(258, kShort, 3, kBitsAt);  // bits per sample: 8, 8, 8
  entry(259, kShort, 1, 1);        // no compression
  entry(262, kShort, 1, 2);        // RGB
  entry(273, kLong, 1, kBitsAt + 6);
  entry(277, kShort, 1, 3);  // samples per pixel
  entry(278, kLong, 1, 1);   // rows per strip
  entry(279, kLong, 1, 3 * width);
  u32(0);  // no further directory
  u16(8);
  u16(8);
  u16(8);
  return bytes;
}

// Sizes refused with one line naming them, before any pixel memory is asked for: rows longer
// than a host image's row can count (a signed 32-bit number of bytes), and more pixels than the
// caller allows.
// Colour kept multiplied by alpha on reading is written as the format holds it: as it is into
// OpenEXR, divided into PNG, where it lands exactly where colour divided on reading does.
TEST(ImageIo, ColourKeptAssociatedIsWrittenAsTheFormatHoldsIt) {
  const fs::path dir =
      fs::temp_directory_path() / ("tavix-image-io-kept-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const Layout layout{"Exr", ".exr", {"R", "G", "B", "A"}, 3, TypeDesc::HALF, 0, 300, 40};
  const std::string input = (dir / "in.exr").string();
  WriteLayout(input, layout);
  for (const ImageDepth depth : {ImageDepth::U8, ImageDepth::U16, ImageDepth::Float}) {
    const ImageFile divided = ReadImage(input, depth);
    const ImageFile kept = ReadImage(input, depth, UINT64_MAX, true);
    EXPECT_TRUE(kept.associated && kept.image_associated && !divided.image_associated);
    const SampleType stored = StoredTypeOf(depth == ImageDepth::Float ? ImageDepth::U16 : depth);
    for (const char* extension : {".png", ".exr"}) {
      if (std::string(extension) == ".exr" && depth != ImageDepth::Float) continue;
      const std::string a = (dir / (std::string("divided") + extension)).string();
      const std::string b = (dir / (std::string("kept") + extension)).string();
      const SampleType as = std::string(extension) == ".exr" ? SampleType::Half : stored;
      WriteImageAtomically(a, divided.image, as, divided);
      WriteImageAtomically(b, kept.image, as, kept);
      std::vector<float> samples[2];
      for (int i = 0; i < 2; ++i) {
        auto in = OIIO::ImageInput::open(i ? b : a);
        ASSERT_TRUE(in);
        samples[i].resize(in->spec().image_pixels() * in->spec().nchannels);
        ASSERT_TRUE(
            in->read_image(0, 0, 0, in->spec().nchannels, TypeDesc::FLOAT, samples[i].data()));
      }
      EXPECT_TRUE(samples[0] == samples[1]) << extension << " from depth " << int(depth);
    }
  }
  fs::remove_all(dir);
}

TEST(ImageIo, SizesThatCannotBeReadAreRefusedBeforeDecoding) {
  const struct {
    std::uint32_t width, height;
    std::uint64_t max_pixels;
    const char* message;
  } kCases[] = {
      {600'000'000, 1, UINT64_MAX, "600000000 x 1 pixels) are too long for tavix's images"},
      {1000, 1000, 999'999, "1000 x 1000 pixels are more than the 999999 allowed"},
  };
  const fs::path file =
      fs::temp_directory_path() / ("tavix-image-io-size-" + std::to_string(getpid()) + ".tif");
  for (const auto& c : kCases) {
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << TiffDescribing(c.width, c.height);
    }
    try {
      ReadImage(file.string(), std::nullopt, c.max_pixels);
      ADD_FAILURE() << c.width << " x " << c.height << " was read";
    } catch (const Failure& failure) {
      EXPECT_NE(std::string(failure.what()).find(c.message), std::string::npos) << failure.what();
    }
  }
  fs::remove(file);
}

}  // namespace
}  // namespace tavix::cli
