// Toning runs of pixels against the pixel functions: every layout and sample type reads and writes
// exactly as the host's per-pixel path does, 0..65535 keeps the 8-bit rule at its own scale, and
// rows of an image are stepped by each image's own stride.
#include "tone_rows.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "pixel_functions.h"

namespace tavix {
namespace {

std::unique_ptr<ToneTable> Build(ToneMode tones, InterpolationMode interpolation, double blend) {
  auto table = std::make_unique<ToneTable>();
  BuildToneTable(
      ToneValues{tones, PackColor(250, 240, 30), PackColor(200, 90, 160), PackColor(40, 200, 120),
                 PackColor(90, 20, 200), PackColor(10, 30, 5), interpolation, blend},
      *table);
  return table;
}

// A few values of every kind for one sample type, channel after channel.
template <typename Sample>
std::vector<std::array<Sample, 4>> Argb(const std::vector<Sample>& values) {
  std::vector<std::array<Sample, 4>> pixels;
  for (int channel = 0; channel < 4; ++channel) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      std::array<Sample, 4> p = {values[(i + 3) % values.size()], values[(i + 1) % values.size()],
                                 values[(i + 2) % values.size()], values[i]};
      p[channel] = values[i];
      pixels.push_back(p);
    }
  }
  return pixels;
}

// The pixel function of the depth, one pixel at a time, as the reference.
template <typename Pixel, typename Sample>
std::vector<std::array<Sample, 4>> ThroughPixelFunc(
    const ToneTable& table, std::int32_t (*func)(void*, std::int32_t, std::int32_t, Pixel*, Pixel*),
    std::vector<std::array<Sample, 4>> pixels) {
  for (auto& p : pixels) {
    Pixel in, out;
    std::memcpy(&in, p.data(), sizeof in);
    func(const_cast<ToneTable*>(&table), 0, 0, &in, &out);
    std::memcpy(p.data(), &out, sizeof out);
  }
  return pixels;
}

// The same pixels in another layout: Rgba moves alpha last; Rgb drops it.
template <typename Sample>
std::vector<Sample> Relaid(const std::vector<std::array<Sample, 4>>& argb, ChannelLayout layout) {
  std::vector<Sample> out;
  for (const auto& p : argb) {
    out.insert(out.end(), {p[1], p[2], p[3]});
    if (layout == ChannelLayout::Rgba) out.push_back(p[0]);
  }
  return out;
}

template <typename Sample, typename Pixel>
void ExpectAsPixelFunc(SampleType type,
                       std::int32_t (*func)(void*, std::int32_t, std::int32_t, Pixel*, Pixel*),
                       const std::vector<Sample>& values, Sample opaque) {
  for (const ToneMode tones : {ToneMode::Solid, ToneMode::Duotone, ToneMode::Pentone}) {
    for (const double blend : {0.0, 37.0, 100.0}) {
      const auto table = Build(tones, InterpolationMode::Hcl, blend);
      const auto input = Argb(values);
      const auto expected = ThroughPixelFunc(*table, func, input);
      SCOPED_TRACE(testing::Message()
                   << "tones " << static_cast<int>(tones) << ", blend " << blend);

      auto argb = input;  // in place
      ToneRowPlain(*table, {type, ChannelLayout::Argb}, argb.data(), argb.data(), argb.size());
      EXPECT_EQ(0, std::memcmp(argb.data(), expected.data(), argb.size() * sizeof argb[0]));

      const auto rgba_in = Relaid(input, ChannelLayout::Rgba);
      std::vector<Sample> rgba(rgba_in.size());
      ToneRowPlain(*table, {type, ChannelLayout::Rgba}, rgba_in.data(), rgba.data(), input.size());
      EXPECT_EQ(0, std::memcmp(rgba.data(), Relaid(expected, ChannelLayout::Rgba).data(),
                               rgba.size() * sizeof(Sample)));

      // Rgb is the Argb pixel made opaque, without its alpha.
      auto opaque_input = input;
      for (auto& p : opaque_input) p[0] = opaque;
      auto rgb = Relaid(opaque_input, ChannelLayout::Rgb);
      ToneRowPlain(*table, {type, ChannelLayout::Rgb}, rgb.data(), rgb.data(), input.size());
      EXPECT_EQ(0,
                std::memcmp(
                    rgb.data(),
                    Relaid(ThroughPixelFunc(*table, func, opaque_input), ChannelLayout::Rgb).data(),
                    rgb.size() * sizeof(Sample)));
    }
  }
}

TEST(ToneRows, EachLayoutAsThePixelFunctionOfItsDepth) {
  ExpectAsPixelFunc<std::uint8_t>(SampleType::U8, PixelFunc8, {0, 1, 2, 77, 128, 200, 254, 255},
                                  255);
  ExpectAsPixelFunc<std::uint16_t>(SampleType::U16Host, PixelFunc16,
                                   {0, 1, 9999, 16384, 32767, 32768, 32769, 65535}, 32768);
  constexpr float kInf = std::numeric_limits<float>::infinity();
  ExpectAsPixelFunc<float>(
      SampleType::F32, PixelFuncFloat,
      {0.0f, -0.0f, 0.3f, 1.0f, 1.5f, -0.25f, kInf, -kInf, std::numeric_limits<float>::quiet_NaN()},
      1.0f);
}

// At 0..65535 every alpha passes through unchanged, full scale reads as 1, and the colour is
// quantised as the 8-bit rule does at 255.
TEST(ToneRows, SixteenBitsAtFullScaleKeepTheRuleAtTheirScale) {
  const auto white_ramp = std::make_unique<ToneTable>();
  BuildToneTable(ToneValues{ToneMode::Duotone,
                            PackColor(255, 255, 255),
                            {},
                            {},
                            {},
                            PackColor(0, 0, 0),
                            InterpolationMode::Rgb,
                            0.0},
                 *white_ramp);
  std::vector<std::uint16_t> rgba;
  for (int a = 0; a <= 65535; ++a) {
    const auto v = static_cast<std::uint16_t>(a);
    rgba.insert(rgba.end(), {v, v, v, v});
  }
  std::vector<std::uint16_t> out(rgba.size());
  const std::size_t count = rgba.size() / 4;
  ToneRowPlain(*white_ramp, {SampleType::U16Full, ChannelLayout::Rgba}, rgba.data(), out.data(),
               count);
  for (std::size_t i = 0; i < count; ++i) {
    ASSERT_EQ(out[4 * i + 3], rgba[4 * i + 3]) << "alpha " << i;
  }
  // Alpha 0 gives transparent black; grey full scale is white, grey 0 is black.
  EXPECT_EQ((std::array<std::uint16_t, 4>{0, 0, 0, 0}),
            (std::array<std::uint16_t, 4>{out[0], out[1], out[2], out[3]}));
  const std::size_t last = 4 * (count - 1);
  EXPECT_EQ((std::array<std::uint16_t, 4>{65535, 65535, 65535, 65535}),
            (std::array<std::uint16_t, 4>{out[last], out[last + 1], out[last + 2], out[last + 3]}));
}

// A window of an image stored bottom-up, toned into an image with a wider stride, row by row.
TEST(ToneRows, RowsFollowEachImagesOwnStride) {
  const auto table = Build(ToneMode::Tritone, InterpolationMode::Lab, 37.0);
  constexpr int kWidth = 5, kHeight = 3, kInStride = 7 * 4, kOutStride = 9 * 4;
  std::vector<std::uint8_t> in(kHeight * kInStride), out(kHeight * kOutStride, 0xAB);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint8_t>(i * 37 + 11);
  const PixelFormat format{SampleType::U8, ChannelLayout::Rgba};
  // The input's first row is its last in memory.
  ToneRows(*table, format, in.data() + (kHeight - 1) * kInStride, -kInStride, out.data(),
           kOutStride, kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    std::vector<std::uint8_t> row(kWidth * 4);
    ToneRowPlain(*table, format, in.data() + (kHeight - 1 - y) * kInStride, row.data(), kWidth);
    EXPECT_EQ(0, std::memcmp(row.data(), out.data() + y * kOutStride, row.size())) << "row " << y;
    // Beyond the window nothing is written.
    for (int x = kWidth * 4; x < kOutStride; ++x) EXPECT_EQ(0xAB, out[y * kOutStride + x]);
  }
}

}  // namespace
}  // namespace tavix
