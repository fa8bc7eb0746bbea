// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Toning runs of pixels against the pixel functions: every layout and sample type reads and writes
// exactly as the host's per-pixel path does, 0..65535 keeps the 8-bit rule at its own scale, rows
// of an image are stepped by each image's own stride, and the row kernels of each vector unit
// write the plain rows' bits.
#include "tone_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/pixel_functions.h"
#include "kernels.h"
#include "tests/engine/random.h"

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
std::vector<Sample> Relaid(const std::vector<std::array<Sample, 4>>& argb, ChannelOrder layout) {
  std::vector<Sample> out;
  for (const auto& p : argb) {
    out.insert(out.end(), {p[1], p[2], p[3]});
    if (layout == ChannelOrder::Rgba) out.push_back(p[0]);
  }
  return out;
}

template <typename Sample, typename Pixel>
void ExpectAsPixelFunc(SampleDepth type,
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
      ToneRowPlain(*table, {type, ChannelOrder::Argb}, argb.data(), argb.data(), argb.size());
      EXPECT_EQ(0, std::memcmp(argb.data(), expected.data(), argb.size() * sizeof argb[0]));

      const auto rgba_in = Relaid(input, ChannelOrder::Rgba);
      std::vector<Sample> rgba(rgba_in.size());
      ToneRowPlain(*table, {type, ChannelOrder::Rgba}, rgba_in.data(), rgba.data(), input.size());
      EXPECT_EQ(0, std::memcmp(rgba.data(), Relaid(expected, ChannelOrder::Rgba).data(),
                               rgba.size() * sizeof(Sample)));

      // Rgb is the Argb pixel made opaque, without its alpha.
      auto opaque_input = input;
      for (auto& p : opaque_input) p[0] = opaque;
      auto rgb = Relaid(opaque_input, ChannelOrder::Rgb);
      ToneRowPlain(*table, {type, ChannelOrder::Rgb}, rgb.data(), rgb.data(), input.size());
      EXPECT_EQ(0,
                std::memcmp(
                    rgb.data(),
                    Relaid(ThroughPixelFunc(*table, func, opaque_input), ChannelOrder::Rgb).data(),
                    rgb.size() * sizeof(Sample)));
    }
  }
}

TEST(ToneRows, EachLayoutAsThePixelFunctionOfItsDepth) {
  ExpectAsPixelFunc<std::uint8_t>(SampleDepth::U8, PixelFunc8, {0, 1, 2, 77, 128, 200, 254, 255},
                                  255);
  ExpectAsPixelFunc<std::uint16_t>(SampleDepth::U16Host, PixelFunc16,
                                   {0, 1, 9999, 16384, 32767, 32768, 32769, 65535}, 32768);
  constexpr float kInf = std::numeric_limits<float>::infinity();
  ExpectAsPixelFunc<float>(
      SampleDepth::F32, PixelFuncFloat,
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
  ToneRowPlain(*white_ramp, {SampleDepth::U16Full, ChannelOrder::Rgba}, rgba.data(), out.data(),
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
  const PixelLayout format{SampleDepth::U8, ChannelOrder::Rgba};
  // The input's first row is its last in memory.
  RowToner(*table, format)
      .ToneRows(in.data() + (kHeight - 1) * kInStride, -kInStride, out.data(), kOutStride, kWidth,
                kHeight);
  for (int y = 0; y < kHeight; ++y) {
    std::vector<std::uint8_t> row(kWidth * 4);
    ToneRowPlain(*table, format, in.data() + (kHeight - 1 - y) * kInStride, row.data(), kWidth);
    EXPECT_EQ(0, std::memcmp(row.data(), out.data() + y * kOutStride, row.size())) << "row " << y;
    // Beyond the window nothing is written.
    for (int x = kWidth * 4; x < kOutStride; ++x) EXPECT_EQ(0xAB, out[y * kOutStride + x]);
  }
}

// Each sample type's values where the reading, the luminance sum, the clamps or the writing rule
// could go wrong (zero alpha, full scale and beyond, the lowest steps; for floats signed zeros,
// denormals, out-of-range values, infinities and NaN); rows mix them with values of the whole
// range.
struct SampleValues {
  SampleDepth type;
  const char* name;
  std::vector<double> specials;
  double full_scale;  // 0 for floats
};

const SampleValues kSampleValues[] = {
    {SampleDepth::U8, "8-bit", {0, 1, 2, 127, 128, 254, 255}, 255},
    {SampleDepth::U16Host,
     "host 16-bit",
     {0, 1, 2, 16383, 16384, 32767, 32768, 32769, 40000, 65534, 65535},
     65535},
    {SampleDepth::U16Full, "16-bit 0..65535", {0, 1, 2, 32767, 32768, 65534, 65535}, 65535},
    {SampleDepth::F32,
     "float",
     {0.0, -0.0, 1.0, 0.5, 1.0 / 1024, 0.999999, 1.0000001, -0.25, 1.5, 1e30, -1e30,
      std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(), 1e-40, -1e-40,
      HUGE_VAL, -HUGE_VAL, std::nan("")},
     0},
};

template <typename Sample>
void FillSamples(Random& random, const SampleValues& values, unsigned char* at, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i, at += sizeof(Sample)) {
    Sample v;
    if (random.Next() % 3 == 0) {
      v = static_cast<Sample>(values.specials[random.Next() % values.specials.size()]);
    } else if (values.full_scale > 0) {
      v = static_cast<Sample>(random.Next() % (static_cast<std::uint64_t>(values.full_scale) + 1));
    } else {
      v = static_cast<Sample>(static_cast<double>(random.Next() % 1400001) / 1e6 - 0.2);
    }
    std::memcpy(at, &v, sizeof v);
  }
}

void Fill(Random& random, const SampleValues& values, unsigned char* at, std::size_t samples) {
  switch (values.type) {
    case SampleDepth::U8:
      return FillSamples<std::uint8_t>(random, values, at, samples);
    case SampleDepth::U16Host:
    case SampleDepth::U16Full:
      return FillSamples<std::uint16_t>(random, values, at, samples);
    case SampleDepth::F32:
      return FillSamples<float>(random, values, at, samples);
  }
}

std::size_t SampleBytes(SampleDepth type) {
  return BytesPerPixel({type, ChannelOrder::Rgb}) / 3;
}

class RowKernels : public testing::TestWithParam<VectorUnit> {};

// Every Tones and Interpolation choice (and values outside the lists) at Blend 0, 37 % and 100 %,
// every format, rows of 1 to 67 pixels (every tail of every vector width) starting at every
// misalignment, two rows apart by more than a row, toned out of place and in place: the kernel's
// bytes are the plain rows' bytes, and the bytes between rows stay as they were.
TEST_P(RowKernels, SameBitsAsThePlainRows) {
  const VectorUnit unit = GetParam();
  if (unit == VectorUnit::Avx2 && !HasAvx2()) {
    GTEST_SKIP() << "this processor has no AVX2: only the SSE2 kernels are checked";
  }
  Random random{2026};
  constexpr std::size_t kRows = 2, kMaxLength = 67;
  constexpr unsigned char kGuard = 0x5C;
  for (const int tones : {1, 2, 3, 4, 0, 5}) {
    for (const int interpolation : {1, 2, 3, 4, 5, 6, 0, 9}) {
      for (const double blend : {0.0, 37.0, 100.0}) {
        auto table = std::make_unique<ToneTable>();
        BuildToneTable(ToneValues{static_cast<ToneMode>(tones), random.Colour(), random.Colour(),
                                  random.Colour(), random.Colour(), random.Colour(),
                                  static_cast<InterpolationMode>(interpolation), blend},
                       *table);
        for (const SampleValues& values : kSampleValues) {
          for (const ChannelOrder layout :
               {ChannelOrder::Argb, ChannelOrder::Rgba, ChannelOrder::Rgb}) {
            const PixelLayout format{values.type, layout};
            ToneRowKernel* const kernel = ChooseToneRowKernel(*table, format, unit);
            ASSERT_NE(kernel, nullptr);
            const std::size_t pixel_bytes = BytesPerPixel(format);
            for (std::size_t length = 1; length <= kMaxLength; ++length) {
              const std::size_t misaligned = length % 16;
              const std::size_t stride = length * pixel_bytes + 1 + length % 7;
              const std::size_t size = misaligned + kRows * stride;
              std::vector<unsigned char> in(size, kGuard), plain(size, kGuard), fast(size, kGuard);
              for (std::size_t row = 0; row < kRows; ++row) {
                Fill(random, values, &in[misaligned + row * stride],
                     length * pixel_bytes / SampleBytes(values.type));
              }
              std::vector<unsigned char> in_place = in;
              for (std::size_t row = 0; row < kRows; ++row) {
                const std::size_t at = misaligned + row * stride;
                ToneRowPlain(*table, format, &in[at], &plain[at], length);
                kernel(*table, &in[at], &fast[at], length);
                kernel(*table, &in_place[at], &in_place[at], length);
              }
              const auto where = [&] {
                return std::string(unit == VectorUnit::Avx2 ? "AVX2 " : "SSE2 ") + values.name +
                       " layout " + std::to_string(static_cast<int>(layout)) + " tones " +
                       std::to_string(tones) + " interpolation " + std::to_string(interpolation) +
                       " blend " + std::to_string(blend) + " length " + std::to_string(length);
              };
              ASSERT_EQ(0, std::memcmp(plain.data(), fast.data(), size)) << where();
              ASSERT_EQ(0, std::memcmp(plain.data(), in_place.data(), size)) << where();
            }
          }
        }
      }
    }
  }
}

// Colours whose output changes if the luminance is summed as 0.7152 g + (0.2126 r + 0.0722 b), or
// if the arithmetic is done in single precision, under the default Pentone (RGB); the same cases
// as the pixel functions' own test. Each is put at every place of a row of 19 pixels among random
// ones (every lane of every vector width, and the tail), in both layouts with alpha: the kernels
// give the listed pixel there and the plain rows' bytes everywhere.
struct OrderCase {
  double blend;
  SampleDepth type;
  std::array<double, 4> in, expected;  // alpha, red, green, blue as the samples hold them
};
const OrderCase kOrderCases[] = {
    {0, SampleDepth::U8, {255, 27, 249, 250}, {255, 234, 218, 193}},
    {0, SampleDepth::U8, {255, 40, 251, 239}, {255, 235, 220, 196}},
    {0, SampleDepth::U8, {255, 66, 242, 75}, {255, 231, 211, 181}},
    {0, SampleDepth::U8, {255, 213, 225, 46}, {255, 237, 223, 201}},
    {37, SampleDepth::U8, {255, 34, 101, 112}, {255, 87, 92, 76}},
    {37, SampleDepth::U8, {255, 57, 67, 22}, {255, 70, 61, 33}},
    {37, SampleDepth::U8, {255, 165, 203, 86}, {255, 204, 204, 140}},
    {37, SampleDepth::U8, {255, 181, 110, 19}, {255, 171, 116, 54}},
    {0, SampleDepth::U16Host, {32768, 22801, 32386, 11316}, {32768, 31223, 29986, 28132}},
    {0, SampleDepth::U16Host, {32768, 17805, 26671, 31274}, {32768, 29768, 27368, 23769}},
    {0, SampleDepth::U16Host, {32768, 27295, 28935, 1686}, {32768, 30357, 28427, 25534}},
    {0, SampleDepth::U16Host, {32768, 1009, 23698, 6656}, {32768, 24118, 18286, 12256}},
    {37, SampleDepth::U16Host, {32768, 22044, 31857, 24136}, {32768, 27922, 30850, 26940}},
    {37, SampleDepth::U16Host, {32768, 730, 6844, 20706}, {32768, 5445, 6413, 10248}},
    {37, SampleDepth::U16Host, {32768, 20714, 24748, 24136}, {32768, 25923, 25581, 22781}},
    {37, SampleDepth::U16Host, {32768, 26069, 28465, 28943}, {32768, 29109, 29051, 27811}},
    {0,
     SampleDepth::F32,
     {1, 0x1.6e3d4p-2f, 0x1.c36a3cp-1f, 0x1.a147e2p-1f},
     {1, 0x1.d0e7fep-1f, 0x1.ab3b32p-1f, 0x1.72b7fcp-1f}},
    {0,
     SampleDepth::F32,
     {1, 0x1.93b5c8p-1f, 0x1.8ef19ap-1f, 0x1.7415b6p-1f},
     {1, 0x1.d34d16p-1f, 0x1.af8ac2p-1f, 0x1.79e744p-1f}},
    {0,
     SampleDepth::F32,
     {1, 0x1.8bccf6p-1f, 0x1.858648p-1f, 0x1.ee12p-1f},
     {1, 0x1.d37428p-1f, 0x1.afd116p-1f, 0x1.7a5c7ap-1f}},
    {0,
     SampleDepth::F32,
     {1, 0x1.1b95fcp-1f, 0x1.39a1cap-2f, 0x1.753c2ep-1f},
     {1, 0x1.109db6p-1f, 0x1.8db9a8p-2f, 0x1.f46fc8p-3f}},
    {37,
     SampleDepth::F32,
     {1, 0x1.54fb18p-1f, 0x1.2af642p-3f, 0x1.d7478ap-2f},
     {1, 0x1.e448dcp-2f, 0x1.c798e8p-3f, 0x1.1f655ep-2f}},
    {37,
     SampleDepth::F32,
     {1, 0x1.609e5cp-3f, 0x1.377724p-2f, 0x1.18ea62p-3f},
     {1, 0x1.19d71cp-2f, 0x1.14fc5ep-2f, 0x1.3db398p-3f}},
    {37,
     SampleDepth::F32,
     {1, 0x1.6e5904p-2f, 0x1.ec8448p-2f, 0x1.00ecf2p-2f},
     {1, 0x1.082d8ep-1f, 0x1.d350d8p-2f, 0x1.106ca6p-2f}},
    {37,
     SampleDepth::F32,
     {1, 0x1.d1fd22p-1f, 0x1.5076d4p-1f, 0x1.6948f2p-2f},
     {1, 0x1.bfe95ap-1f, 0x1.6d6c94p-1f, 0x1.07a542p-1f}},
};

// The samples of one pixel, alpha first, in the layout's order.
void PutPixel(SampleDepth type, ChannelOrder layout, const std::array<double, 4>& argb,
              unsigned char* at) {
  const std::size_t bytes = SampleBytes(type);
  const int order[4] = {layout == ChannelOrder::Argb ? 0 : 3, layout == ChannelOrder::Argb ? 1 : 0,
                        layout == ChannelOrder::Argb ? 2 : 1, layout == ChannelOrder::Argb ? 3 : 2};
  for (int c = 0; c < 4; ++c) {
    unsigned char* sample = at + static_cast<std::size_t>(order[c]) * bytes;
    if (type == SampleDepth::U8) {
      *sample = static_cast<std::uint8_t>(argb[c]);
    } else if (type == SampleDepth::F32) {
      const auto f = static_cast<float>(argb[c]);
      std::memcpy(sample, &f, sizeof f);
    } else {
      const auto w = static_cast<std::uint16_t>(argb[c]);
      std::memcpy(sample, &w, sizeof w);
    }
  }
}

TEST_P(RowKernels, KeepTheOrderAndPrecisionOfTheArithmetic) {
  const VectorUnit unit = GetParam();
  if (unit == VectorUnit::Avx2 && !HasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  Random random{28};
  constexpr std::size_t kLength = 19;
  for (const OrderCase& c : kOrderCases) {
    auto table = std::make_unique<ToneTable>();
    BuildToneTable(ToneValues{ToneMode::Pentone, PackColor(255, 255, 255), PackColor(230, 210, 180),
                              PackColor(180, 130, 80), PackColor(80, 60, 40), PackColor(0, 0, 0),
                              InterpolationMode::Rgb, c.blend},
                   *table);
    const SampleValues& values =
        *std::find_if(std::begin(kSampleValues), std::end(kSampleValues),
                      [&](const SampleValues& v) { return v.type == c.type; });
    for (const ChannelOrder layout : {ChannelOrder::Argb, ChannelOrder::Rgba}) {
      const PixelLayout format{c.type, layout};
      const std::size_t pixel_bytes = BytesPerPixel(format);
      std::vector<unsigned char> expected(pixel_bytes);
      PutPixel(c.type, layout, c.expected, expected.data());
      for (std::size_t at = 0; at < kLength; ++at) {
        std::vector<unsigned char> in(kLength * pixel_bytes), plain(in.size()), fast(in.size());
        Fill(random, values, in.data(), in.size() / SampleBytes(c.type));
        PutPixel(c.type, layout, c.in, &in[at * pixel_bytes]);
        ToneRowPlain(*table, format, in.data(), plain.data(), kLength);
        ChooseToneRowKernel(*table, format, unit)(*table, in.data(), fast.data(), kLength);
        const std::string where = std::string(values.name) + " blend " + std::to_string(c.blend) +
                                  " layout " + std::to_string(static_cast<int>(layout)) + " at " +
                                  std::to_string(at);
        ASSERT_EQ(0, std::memcmp(&fast[at * pixel_bytes], expected.data(), pixel_bytes)) << where;
        ASSERT_EQ(0, std::memcmp(plain.data(), fast.data(), in.size())) << where;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachVectorUnit, RowKernels,
                         testing::Values(VectorUnit::Sse2, VectorUnit::Avx2),
                         [](const testing::TestParamInfo<VectorUnit>& unit) {
                           return std::string(unit.param == VectorUnit::Avx2 ? "Avx2" : "Sse2");
                         });

}  // namespace
}  // namespace tavix
