// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// 8-bit toning at Blends other than 0 in single precision: wherever the model of the kernels
// calls a byte sure, it is the plain byte; the row kernels of both vector units and the pixel
// function give the plain bytes for every colour, at every place of a row, in place and out of
// place; and blends that the path does not serve are left to the exact kernels.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "blend_bytes.h"
#include "engine/pixel_functions.h"
#include "kernels.h"
#include "tests/engine/random.h"
#include "tone_rows.h"
#include "tone_table.h"

namespace tavix {
namespace {

std::vector<VectorUnit> Units() {
  std::vector<VectorUnit> units = {VectorUnit::Sse2};
  if (HasAvx2()) units.push_back(VectorUnit::Avx2);
  return units;
}

const char* Name(VectorUnit unit) {
  return unit == VectorUnit::Avx2 ? "AVX2" : "SSE2";
}

std::unique_ptr<ToneTable> Build(const ToneValues& values) {
  auto table = std::make_unique<ToneTable>();
  BuildToneTable(values, *table);
  return table;
}

ToneValues RandomValues(int tones, int interpolation, double blend, Random& random) {
  return ToneValues{static_cast<ToneMode>(tones),
                    random.Colour(),
                    random.Colour(),
                    random.Colour(),
                    random.Colour(),
                    random.Colour(),
                    static_cast<InterpolationMode>(interpolation),
                    blend};
}

// The plain bytes (red, green, blue) of an opaque colour.
std::array<int, 3> PlainBytes(const ToneTable& table, std::uint8_t r, std::uint8_t g,
                              std::uint8_t b) {
  Pixel8 in{255, r, g, b}, out{};
  PixelFunc8(const_cast<ToneTable*>(&table), 0, 0, &in, &out);
  return {out.red, out.green, out.blue};
}

// Blends of 1, 37, 50, 99 and 100 %, blends of few bits (whose steps fall on ramp samples and on
// the ends of intervals, where the toned value is a byte over 255), and blends beyond 0..100.
constexpr double kBlends[] = {1, 37, 50, 99, 100, 25, 75, 12.5, 62.5, -20, 250};

// Each channel through all 256 values with the others random, and random colours.
std::vector<std::array<std::uint8_t, 3>> Colours(Random& random) {
  std::vector<std::array<std::uint8_t, 3>> colours;
  for (int channel = 0; channel < 3; ++channel) {
    for (int v = 0; v < 256; ++v) {
      for (int repeat = 0; repeat < 4; ++repeat) {
        std::array<std::uint8_t, 3> c = {random.Byte(), random.Byte(), random.Byte()};
        c[channel] = static_cast<std::uint8_t>(v);
        colours.push_back(c);
      }
    }
  }
  for (int i = 0; i < 6000; ++i) colours.push_back({random.Byte(), random.Byte(), random.Byte()});
  return colours;
}

// Every Tones and Interpolation choice, random colours, and ramps that are flat at a byte over
// 255 (both stops alike), where X lands exactly on integers for whole runs of inputs: a sure byte
// is always the plain byte, and for ordinary ramps nearly every byte is sure.
TEST(BlendBytes, SureBytesAreThePlainBytes) {
  Random random{37};
  const std::vector<std::array<std::uint8_t, 3>> colours = Colours(random);
  for (const int tones : {1, 2, 3, 4, 0}) {
    for (const int interpolation : {1, 2, 3, 4, 5, 6, 9}) {
      for (const bool flat : {false, true}) {
        for (const double blend : kBlends) {
          ToneValues values = RandomValues(tones, interpolation, blend, random);
          if (flat) values.highlights = values.brights = values.midtones = values.darktones;
          if (flat) values.shadows = values.darktones;
          const auto table = Build(values);
          ASSERT_NE(table->blend_bytes.usable, 0);
          long unsure = 0;
          for (const auto& c : colours) {
            const std::array<int, 3> plain = PlainBytes(*table, c[0], c[1], c[2]);
            for (int channel = 0; channel < 3; ++channel) {
              const int model = BlendByteModel(*table, channel, c[0], c[1], c[2]);
              if (model < 0) {
                ++unsure;
                continue;
              }
              ASSERT_EQ(model, plain[channel])
                  << "tones " << tones << " interpolation " << interpolation << " blend " << blend
                  << (flat ? " flat" : "") << " colour " << int{c[0]} << " " << int{c[1]} << " "
                  << int{c[2]} << " channel " << channel;
            }
          }
          if (!flat && blend > 0 && blend < 100) {
            EXPECT_LT(unsure, static_cast<long>(colours.size()) * 3 / 100)
                << "tones " << tones << " interpolation " << interpolation << " blend " << blend;
          }
        }
      }
    }
  }
}

// The model's verdict is the kernels': a colour it leaves to the exact path, put at every place
// of a row among random pixels (about one in eight transparent), in both layouts with alpha,
// out of place and in place; and rows of such colours only. Each gives the plain rows' bytes.
TEST(BlendBytes, RowsAsPlainWithExactColoursAtEveryPlace) {
  Random random{14};
  constexpr std::size_t kLength = 8 * 3 + 5;  // every lane of both widths, and a tail
  for (const double blend : {1.0, 37.0, 50.0, 99.0}) {
    for (const int interpolation : {1, 4, 5}) {
      const auto table = Build(RandomValues(4, interpolation, blend, random));
      std::vector<std::array<std::uint8_t, 3>> exact;
      for (int i = 0; i < 1 << 20 && exact.size() < 40; ++i) {
        const std::array<std::uint8_t, 3> c = {random.Byte(), random.Byte(), random.Byte()};
        for (int channel = 0; channel < 3; ++channel) {
          if (BlendByteModel(*table, channel, c[0], c[1], c[2]) < 0) {
            exact.push_back(c);
            break;
          }
        }
      }
      ASSERT_GE(exact.size(), 8u) << "blend " << blend;
      for (const ChannelOrder layout : {ChannelOrder::Argb, ChannelOrder::Rgba}) {
        const PixelLayout format{SampleDepth::U8, layout};
        const int a = layout == ChannelOrder::Argb ? 0 : 3, r = layout == ChannelOrder::Argb;
        const auto put = [&](unsigned char* p, const std::array<std::uint8_t, 3>& c) {
          p[a] = static_cast<unsigned char>(1 + random.Next() % 255);
          for (int i = 0; i < 3; ++i) p[r + i] = c[i];
        };
        for (const VectorUnit unit : Units()) {
          ToneRowKernel* const kernel = ChooseToneRowKernel(*table, format, unit);
          for (std::size_t at = 0; at <= kLength; ++at) {
            std::vector<unsigned char> in(4 * kLength);
            for (unsigned char& byte : in) byte = random.Byte();
            for (std::size_t i = 0; i < kLength; ++i) {
              if (random.Next() % 8 == 0) in[4 * i + a] = 0;
            }
            // at == kLength: every pixel one of the exact colours.
            for (std::size_t i = 0; i < kLength; ++i) {
              if (i == at || at == kLength) put(&in[4 * i], exact[random.Next() % exact.size()]);
            }
            std::vector<unsigned char> plain(in.size()), fast(in.size()), in_place = in;
            ToneRowPlain(*table, format, in.data(), plain.data(), kLength);
            kernel(*table, in.data(), fast.data(), kLength);
            kernel(*table, in_place.data(), in_place.data(), kLength);
            const std::string where = std::string(Name(unit)) + " blend " + std::to_string(blend) +
                                      " interpolation " + std::to_string(interpolation) +
                                      " layout " + std::to_string(static_cast<int>(layout)) +
                                      " at " + std::to_string(at);
            ASSERT_EQ(0, std::memcmp(plain.data(), fast.data(), in.size())) << where;
            ASSERT_EQ(0, std::memcmp(plain.data(), in_place.data(), in.size())) << where;
          }
        }
      }
    }
  }
}

// Every 8-bit colour, through the row kernels of both units and layouts and through the pixel
// function, for the default Pentone in HCL at 37 %, black to white in RGB at 50 % (the toned
// values are multiples of 2^-10, so steps fall on the ends of intervals), an HSV Tritone at 1 %
// and 99 %, Solid at 50 %, and ramps with flat channels where half the input bytes land exactly
// on a step (red to blue in HCL, whose green the gamut holds at 0, at 50 %; two colours sharing
// red in RGB at 25 %). Optimised builds try all 2^24 colours; others every thirteenth
// blue.
TEST(BlendBytes, EveryEightBitColourAsPlain) {
#if defined(NDEBUG)
  constexpr int kBlueStep = 1;
#else
  constexpr int kBlueStep = 13;
#endif
  const ToneValues tables[] = {
      {ToneMode::Pentone, PackColor(255, 255, 255), PackColor(230, 210, 180),
       PackColor(180, 130, 80), PackColor(80, 60, 40), PackColor(0, 0, 0), InterpolationMode::Hcl,
       37.0},
      {ToneMode::Duotone, PackColor(255, 255, 255), PackColor(0, 0, 0), PackColor(0, 0, 0),
       PackColor(0, 0, 0), PackColor(0, 0, 0), InterpolationMode::Rgb, 50.0},
      {ToneMode::Tritone, PackColor(250, 240, 20), PackColor(0, 0, 0), PackColor(200, 30, 180),
       PackColor(0, 0, 0), PackColor(10, 40, 220), InterpolationMode::HsvCw, 1.0},
      {ToneMode::Tritone, PackColor(250, 240, 20), PackColor(0, 0, 0), PackColor(200, 30, 180),
       PackColor(0, 0, 0), PackColor(10, 40, 220), InterpolationMode::HsvCcw, 99.0},
      {ToneMode::Solid, PackColor(0, 0, 0), PackColor(0, 0, 0), PackColor(201, 100, 33),
       PackColor(0, 0, 0), PackColor(0, 0, 0), InterpolationMode::Rgb, 50.0},
      {ToneMode::Duotone, PackColor(255, 0, 0), PackColor(0, 0, 0), PackColor(0, 0, 0),
       PackColor(0, 0, 0), PackColor(0, 0, 255), InterpolationMode::Hcl, 50.0},
      {ToneMode::Duotone, PackColor(255, 200, 0), PackColor(0, 0, 0), PackColor(0, 0, 0),
       PackColor(0, 0, 0), PackColor(255, 40, 7), InterpolationMode::Rgb, 25.0},
  };
  for (const ToneValues& values : tables) {
    const auto table = Build(values);
    const std::string what = "tones " + std::to_string(static_cast<int>(values.tones)) +
                             " interpolation " +
                             std::to_string(static_cast<int>(values.interpolation)) + " blend " +
                             std::to_string(values.blend_percent);
    std::vector<PixelFunc8Type*> funcs;
    for (const VectorUnit unit : Units()) {
      funcs.push_back(FastPixelFunc8At(ChooseFastPixelFunc(*table, unit)));
    }
    std::vector<Pixel8> row(256 * 256), plain(row.size()), fast(row.size());
    for (int r = 0; r < 256; ++r) {
      std::size_t n = 0;
      for (int g = 0; g < 256; ++g) {
        for (int b = (r + g) % kBlueStep; b < 256; b += kBlueStep) {
          row[n++] =
              Pixel8{static_cast<std::uint8_t>(1 + (r + g + b) % 255), static_cast<std::uint8_t>(r),
                     static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
        }
      }
      for (std::size_t i = 0; i < n; ++i) PixelFunc8(table.get(), 0, 0, &row[i], &plain[i]);
      for (std::size_t u = 0; u < funcs.size(); ++u) {
        for (std::size_t i = 0; i < n; ++i) funcs[u](table.get(), 0, 0, &row[i], &fast[i]);
        ASSERT_EQ(0, std::memcmp(plain.data(), fast.data(), n * sizeof(Pixel8)))
            << what << " pixel function " << Name(Units()[u]) << " red " << r;
      }
      for (const ChannelOrder layout : {ChannelOrder::Argb, ChannelOrder::Rgba}) {
        const PixelLayout format{SampleDepth::U8, layout};
        std::vector<unsigned char> in(4 * n), want(in.size()), got(in.size());
        for (std::size_t i = 0; i < n; ++i) {
          const Pixel8& p = row[i];
          const unsigned char argb[4] = {p.alpha, p.red, p.green, p.blue};
          const unsigned char rgba[4] = {p.red, p.green, p.blue, p.alpha};
          std::memcpy(&in[4 * i], layout == ChannelOrder::Argb ? argb : rgba, 4);
        }
        ToneRowPlain(*table, format, in.data(), want.data(), n);
        for (const VectorUnit unit : Units()) {
          ChooseToneRowKernel(*table, format, unit)(*table, in.data(), got.data(), n);
          ASSERT_EQ(0, std::memcmp(want.data(), got.data(), in.size()))
              << what << " rows " << Name(unit) << " layout " << static_cast<int>(layout) << " red "
              << r;
        }
      }
    }
  }
}

// Blend 0 has its byte bins; blends that are not finite or too large for single precision, and
// rows without alpha, are left to the exact kernels.
TEST(BlendBytes, ServesOnlyWhatItCanDecide) {
  Random random{8};
  struct Case {
    double blend;
    bool served;
  };
  const Case cases[] = {{0.0, false},
                        {-0.0, false},
                        {std::numeric_limits<double>::quiet_NaN(), false},
                        {std::numeric_limits<double>::infinity(), false},
                        {-std::numeric_limits<double>::infinity(), false},
                        {1e9, false},
                        {37.0, true},
                        {-20.0, true}};
  for (const Case& c : cases) {
    const auto table = Build(RandomValues(4, 4, c.blend, random));
    for (const VectorUnit unit : Units()) {
      EXPECT_EQ(
          ChooseBlendRowKernel(*table, {SampleDepth::U8, ChannelOrder::Rgba}, unit) != nullptr,
          c.served)
          << "blend " << c.blend;
      EXPECT_EQ(ChooseBlendRowKernel(*table, {SampleDepth::U8, ChannelOrder::Rgb}, unit), nullptr);
      EXPECT_EQ(ChooseBlendRowKernel(*table, {SampleDepth::U16Full, ChannelOrder::Rgba}, unit),
                nullptr);
    }
    Pixel8 in{255, 10, 200, 30}, out{1, 2, 3, 4};
    if (!c.served) {
      EXPECT_FALSE(ToneBlendedPixel8(table->blend_bytes, in, &out)) << "blend " << c.blend;
      EXPECT_EQ(out.alpha, 1);  // untouched
    }
  }
}

}  // namespace
}  // namespace tavix
