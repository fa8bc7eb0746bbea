// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The three per-pixel callbacks: reading and writing at each depth, the alpha rule, and the
// source window with its clipping and signed row stride.
#include "engine/pixel_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ios>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

#include "tone_table.h"

namespace tavix {

std::ostream& operator<<(std::ostream& os, const Pixel8& p) {
  return os << "(" << int{p.alpha} << ", " << int{p.red} << ", " << int{p.green} << ", "
            << int{p.blue} << ")";
}
std::ostream& operator<<(std::ostream& os, const Pixel16& p) {
  return os << "(" << p.alpha << ", " << p.red << ", " << p.green << ", " << p.blue << ")";
}
std::ostream& operator<<(std::ostream& os, const PixelFloat& p) {
  return os << "(" << p.alpha << ", " << p.red << ", " << p.green << ", " << p.blue << ")";
}

namespace {

constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

bool Same(const Pixel8& a, const Pixel8& b) {
  return a.alpha == b.alpha && a.red == b.red && a.green == b.green && a.blue == b.blue;
}
bool Same(const Pixel16& a, const Pixel16& b) {
  return a.alpha == b.alpha && a.red == b.red && a.green == b.green && a.blue == b.blue;
}
// Bitwise equality of the values, with NaN equal to NaN.
bool Same(const PixelFloat& a, const PixelFloat& b) {
  const auto eq = [](float x, float y) { return x == y || (std::isnan(x) && std::isnan(y)); };
  return eq(a.alpha, b.alpha) && eq(a.red, b.red) && eq(a.green, b.green) && eq(a.blue, b.blue);
}

// Duotone black to white with RGB interpolation: the ramp is the identity, so a grey maps to
// itself and any colour to the grey of its luminance.
std::unique_ptr<ToneTable> IdentityTable(double blend_percent) {
  auto table = std::make_unique<ToneTable>();
  const ToneValues values{ToneMode::Duotone,        PackColor(255, 255, 255),
                          PackColor(230, 210, 180), PackColor(180, 130, 80),
                          PackColor(80, 60, 40),    PackColor(0, 0, 0),
                          InterpolationMode::Rgb,   blend_percent};
  BuildToneTable(values, *table);
  return table;
}

TEST(PixelFunc8, ReadsTonesAndWrites) {
  const auto table = IdentityTable(0.0);
  struct Case {
    Pixel8 in, expected;
  };
  const Case cases[] = {
      {{255, 255, 255, 255}, {255, 255, 255, 255}},
      {{128, 128, 128, 128}, {128, 128, 128, 128}},
      {{0, 255, 10, 99}, {0, 0, 0, 0}},          // alpha 0: transparent black whatever the colour
      {{77, 10, 200, 30}, {77, 147, 147, 147}},  // odd alpha kept; colour the grey of luminance
      {{255, 0, 0, 0}, {255, 0, 0, 0}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Pixel8 in = cases[i].in;
    Pixel8 out{1, 2, 3, 4};
    EXPECT_EQ(PixelFunc8(table.get(), 5, 6, &in, &out), 0);
    EXPECT_TRUE(Same(out, cases[i].expected)) << "case " << i << " in " << cases[i].in << " out "
                                              << out << " expected " << cases[i].expected;
  }
}

// The 8-bit reader uses a precomputed table; every byte value in every channel must give the
// same output as reading with a plain division, through a ramp that is not the identity.
TEST(PixelFunc8, TableReadMatchesPlainDivisionForEveryByte) {
  auto table = std::make_unique<ToneTable>();
  BuildToneTable(ToneValues{ToneMode::Pentone, PackColor(250, 240, 20), PackColor(30, 200, 90),
                            PackColor(200, 30, 180), PackColor(10, 40, 220), PackColor(5, 0, 30),
                            InterpolationMode::Hcl, 37.5},
                 *table);
  const auto plain = [&](const Pixel8& p) {
    Rgba c = MapColor(*table, p.red / 255.0, p.green / 255.0, p.blue / 255.0, p.alpha / 255.0);
    if (!(c.a > 0.0)) c = Rgba{0.0, 0.0, 0.0, 0.0};
    const auto write = [](double v) {
      const double clamped = v < 0.0 ? 0.0 : (v < 1.0 ? v : 1.0);
      return static_cast<std::uint8_t>(static_cast<int>(clamped * 255.0 + 0.5));
    };
    return Pixel8{write(c.a), write(c.r), write(c.g), write(c.b)};
  };
  for (int channel = 0; channel < 4; ++channel) {
    for (int v = 0; v < 256; ++v) {
      std::uint8_t ch[4] = {200, 90, 160, 30};
      ch[channel] = static_cast<std::uint8_t>(v);
      Pixel8 in{ch[0], ch[1], ch[2], ch[3]};
      Pixel8 out{};
      PixelFunc8(table.get(), 0, 0, &in, &out);
      const Pixel8 expected = plain(in);
      ASSERT_TRUE(Same(out, expected))
          << "channel " << channel << " value " << v << ": " << out << " vs " << expected;
    }
  }
}

TEST(PixelFunc16, FullScaleIs32768) {
  const auto table = IdentityTable(0.0);
  struct Case {
    Pixel16 in, expected;
  };
  const Case cases[] = {
      {{32768, 32768, 32768, 32768}, {32768, 32768, 32768, 32768}},  // 1.0 exactly, both ways
      {{16384, 16384, 16384, 16384}, {16384, 16384, 16384, 16384}},  // 0.5 is sample 512
      {{40000, 40000, 40000, 40000}, {32768, 32768, 32768, 32768}},  // above 1: written as 1
      {{65535, 0, 65535, 0}, {32768, 32768, 32768, 32768}},
      {{0, 32768, 32768, 32768}, {0, 0, 0, 0}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Pixel16 in = cases[i].in;
    Pixel16 out{1, 2, 3, 4};
    EXPECT_EQ(PixelFunc16(table.get(), 0, 0, &in, &out), 0);
    EXPECT_TRUE(Same(out, cases[i].expected)) << "case " << i << " in " << cases[i].in << " out "
                                              << out << " expected " << cases[i].expected;
  }
}

TEST(PixelFuncFloat, OutOfRangeLeaksThroughBlendUnclamped) {
  const auto table = IdentityTable(50.0);
  struct Case {
    PixelFloat in, expected;
  };
  const Case cases[] = {
      {{1, 2, 2, 2}, {1, 1.5f, 1.5f, 1.5f}},        // toned 1, half the excess leaks
      {{3, -1, -1, -1}, {3, -0.5f, -0.5f, -0.5f}},  // alpha above 1 kept as it is
      {{0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}},
      {{0.5f, kNaNf, 0.5f, 0.5f}, {0.5f, kNaNf, 0.25f, 0.25f}},  // NaN luminance reads as 0
      {{0, 1, 1, 1}, {0, 0, 0, 0}},
      {{-1, 1, 1, 1}, {0, 0, 0, 0}},
      {{kNaNf, 1, 1, 1}, {0, 0, 0, 0}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    PixelFloat in = cases[i].in;
    PixelFloat out{9, 9, 9, 9};
    EXPECT_EQ(PixelFuncFloat(table.get(), 0, 0, &in, &out), 0);
    EXPECT_TRUE(Same(out, cases[i].expected)) << "case " << i << " in " << cases[i].in << " out "
                                              << out << " expected " << cases[i].expected;
  }
}

// The effect's default colours as Pentone with RGB interpolation.
std::unique_ptr<ToneTable> DefaultPentone(double blend_percent) {
  auto table = std::make_unique<ToneTable>();
  BuildToneTable(ToneValues{ToneMode::Pentone, PackColor(255, 255, 255), PackColor(230, 210, 180),
                            PackColor(180, 130, 80), PackColor(80, 60, 40), PackColor(0, 0, 0),
                            InterpolationMode::Rgb, blend_percent},
                 *table);
  return table;
}

// Each output below changes if the luminance is summed as 0.7152 g + (0.2126 r + 0.0722 b)
// (marked "grouping"), or if the arithmetic is done in single precision ("float"). They were found
// by trying every 8-bit colour and random 16-bit and float ones under the default Pentone.
TEST(PixelFunctions, OutputsHangOnTheOrderAndPrecisionOfTheArithmetic) {
  struct Case8 {
    double blend;
    Pixel8 in, expected;
  };
  const Case8 cases8[] = {
      {0, {255, 27, 249, 250}, {255, 234, 218, 193}},   // grouping
      {0, {255, 40, 251, 239}, {255, 235, 220, 196}},   // grouping
      {0, {255, 66, 242, 75}, {255, 231, 211, 181}},    // grouping
      {0, {255, 213, 225, 46}, {255, 237, 223, 201}},   // float
      {37, {255, 34, 101, 112}, {255, 87, 92, 76}},     // grouping
      {37, {255, 57, 67, 22}, {255, 70, 61, 33}},       // grouping
      {37, {255, 165, 203, 86}, {255, 204, 204, 140}},  // float
      {37, {255, 181, 110, 19}, {255, 171, 116, 54}},   // float
  };
  struct Case16 {
    double blend;
    Pixel16 in, expected;
  };
  const Case16 cases16[] = {
      {0, {32768, 22801, 32386, 11316}, {32768, 31223, 29986, 28132}},   // grouping
      {0, {32768, 17805, 26671, 31274}, {32768, 29768, 27368, 23769}},   // grouping
      {0, {32768, 27295, 28935, 1686}, {32768, 30357, 28427, 25534}},    // float
      {0, {32768, 1009, 23698, 6656}, {32768, 24118, 18286, 12256}},     // float
      {37, {32768, 22044, 31857, 24136}, {32768, 27922, 30850, 26940}},  // grouping
      {37, {32768, 730, 6844, 20706}, {32768, 5445, 6413, 10248}},       // grouping
      {37, {32768, 20714, 24748, 24136}, {32768, 25923, 25581, 22781}},  // float
      {37, {32768, 26069, 28465, 28943}, {32768, 29109, 29051, 27811}},  // float
  };
  struct CaseFloat {
    double blend;
    PixelFloat in, expected;
  };
  const CaseFloat cases_float[] = {
      {0,
       {1, 0x1.6e3d4p-2f, 0x1.c36a3cp-1f, 0x1.a147e2p-1f},
       {1, 0x1.d0e7fep-1f, 0x1.ab3b32p-1f, 0x1.72b7fcp-1f}},  // grouping
      {0,
       {1, 0x1.93b5c8p-1f, 0x1.8ef19ap-1f, 0x1.7415b6p-1f},
       {1, 0x1.d34d16p-1f, 0x1.af8ac2p-1f, 0x1.79e744p-1f}},  // grouping
      {0,
       {1, 0x1.8bccf6p-1f, 0x1.858648p-1f, 0x1.ee12p-1f},
       {1, 0x1.d37428p-1f, 0x1.afd116p-1f, 0x1.7a5c7ap-1f}},  // float
      {0,
       {1, 0x1.1b95fcp-1f, 0x1.39a1cap-2f, 0x1.753c2ep-1f},
       {1, 0x1.109db6p-1f, 0x1.8db9a8p-2f, 0x1.f46fc8p-3f}},  // float
      {37,
       {1, 0x1.54fb18p-1f, 0x1.2af642p-3f, 0x1.d7478ap-2f},
       {1, 0x1.e448dcp-2f, 0x1.c798e8p-3f, 0x1.1f655ep-2f}},  // grouping
      {37,
       {1, 0x1.609e5cp-3f, 0x1.377724p-2f, 0x1.18ea62p-3f},
       {1, 0x1.19d71cp-2f, 0x1.14fc5ep-2f, 0x1.3db398p-3f}},  // grouping
      {37,
       {1, 0x1.6e5904p-2f, 0x1.ec8448p-2f, 0x1.00ecf2p-2f},
       {1, 0x1.082d8ep-1f, 0x1.d350d8p-2f, 0x1.106ca6p-2f}},  // float
      {37,
       {1, 0x1.d1fd22p-1f, 0x1.5076d4p-1f, 0x1.6948f2p-2f},
       {1, 0x1.bfe95ap-1f, 0x1.6d6c94p-1f, 0x1.07a542p-1f}},  // float
  };
  // The plain functions, and the fast sibling chosen for each table, give the listed pixels.
  for (const Case8& c : cases8) {
    const auto table = DefaultPentone(c.blend);
    for (PixelFunc8Type* func : {&PixelFunc8, ChoosePixelFunc8(*table)}) {
      Pixel8 in = c.in, out{};
      func(table.get(), 0, 0, &in, &out);
      EXPECT_TRUE(Same(out, c.expected))
          << "blend " << c.blend << " in " << c.in << " out " << out << " expected " << c.expected;
    }
  }
  for (const Case16& c : cases16) {
    const auto table = DefaultPentone(c.blend);
    for (PixelFunc16Type* func : {&PixelFunc16, ChoosePixelFunc16(*table)}) {
      Pixel16 in = c.in, out{};
      func(table.get(), 0, 0, &in, &out);
      EXPECT_TRUE(Same(out, c.expected))
          << "blend " << c.blend << " in " << c.in << " out " << out << " expected " << c.expected;
    }
  }
  for (const CaseFloat& c : cases_float) {
    const auto table = DefaultPentone(c.blend);
    for (PixelFuncFloatType* func : {&PixelFuncFloat, ChoosePixelFuncFloat(*table)}) {
      PixelFloat in = c.in, out{};
      func(table.get(), 0, 0, &in, &out);
      EXPECT_TRUE(Same(out, c.expected)) << std::hexfloat << "blend " << c.blend << " in " << c.in
                                         << " out " << out << " expected " << c.expected;
    }
  }
}

// At Blend 0 the output is the pure toned colour for every input, NaN and infinities included:
// mixing by 0 would still turn such a channel into NaN (inf * 0). The luminance decides the
// toned colour: NaN and -inf read as 0 (sample 0, the Shadows colour), +inf as 1.
TEST(PixelFuncFloat, BlendZeroIsThePureTonedColourEvenForNonFiniteInputs) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  auto table = std::make_unique<ToneTable>();
  BuildToneTable(ToneValues{ToneMode::Pentone, PackColor(255, 250, 10), PackColor(0, 40, 200),
                            PackColor(200, 30, 180), PackColor(10, 40, 220), PackColor(5, 0, 30),
                            InterpolationMode::Lab, 0.0},
                 *table);
  const PixelFloat shadows{0.5f, static_cast<float>(table->ramp_r[0]),
                           static_cast<float>(table->ramp_g[0]),
                           static_cast<float>(table->ramp_b[0])};
  PixelFloat bright_in{0.5f, 5, 5, 5}, top{};  // luminance above 1: the toned colour at 1
  PixelFuncFloat(table.get(), 0, 0, &bright_in, &top);
  ASSERT_TRUE(std::isfinite(top.red) && std::isfinite(top.green) && std::isfinite(top.blue));
  struct Case {
    PixelFloat in;
    bool at_top;  // luminance 1, else 0
  };
  const Case cases[] = {
      {{0.5f, kNaNf, 0.5f, 0.5f}, false}, {{0.5f, 0.2f, 0.3f, kNaNf}, false},
      {{0.5f, -kInf, 0.3f, 0.3f}, false}, {{0.5f, kInf, -kInf, 0.0f}, false},
      {{0.5f, kInf, 0.2f, 0.1f}, true},   {{0.5f, 0.2f, 0.3f, kInf}, true},
      {{0.5f, kNaNf, kInf, 0.1f}, false}, {{0.5f, -kInf, kInf, kInf}, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const PixelFloat expected = cases[i].at_top ? top : shadows;
    for (PixelFuncFloatType* func : {&PixelFuncFloat, ChoosePixelFuncFloat(*table)}) {
      PixelFloat in = cases[i].in, out{};
      func(table.get(), 0, 0, &in, &out);
      EXPECT_TRUE(Same(out, expected))
          << "case " << i << " in " << cases[i].in << " out " << out << " expected " << expected;
    }
  }
  // Any blend above 0 still carries a non-finite input through.
  table->blend = 0.25;
  PixelFloat in{0.5f, kInf, 0.2f, 0.1f}, out{};
  PixelFuncFloat(table.get(), 0, 0, &in, &out);
  EXPECT_EQ(out.red, kInf) << out;
}

TEST(PixelFunctions, NotANumberChannelIsWrittenAsZeroInIntegerDepths) {
  // The table never holds a NaN blend, but one set by hand makes every colour channel NaN
  // (alpha is not blended): the writing rule must still give a defined integer.
  const auto table = IdentityTable(0.0);
  table->blend = std::numeric_limits<double>::quiet_NaN();
  Pixel8 in8{200, 100, 100, 100}, out8{};
  PixelFunc8(table.get(), 0, 0, &in8, &out8);
  EXPECT_TRUE(Same(out8, Pixel8{200, 0, 0, 0})) << out8;
  Pixel16 in16{20000, 100, 100, 100}, out16{};
  PixelFunc16(table.get(), 0, 0, &in16, &out16);
  EXPECT_TRUE(Same(out16, Pixel16{20000, 0, 0, 0})) << out16;
  PixelFloat inf{0.75f, 0.1f, 0.1f, 0.1f}, outf{};
  PixelFuncFloat(table.get(), 0, 0, &inf, &outf);
  EXPECT_TRUE(Same(outf, PixelFloat{0.75f, kNaNf, kNaNf, kNaNf})) << outf;
}

TEST(PixelFunctions, NullRefconLeavesOutputUntouched) {
  Pixel8 in8{255, 1, 2, 3}, out8{9, 8, 7, 6};
  EXPECT_EQ(PixelFunc8(nullptr, 0, 0, &in8, &out8), 0);
  EXPECT_TRUE(Same(out8, Pixel8{9, 8, 7, 6}));
  Pixel16 in16{255, 1, 2, 3}, out16{9, 8, 7, 6};
  EXPECT_EQ(PixelFunc16(nullptr, 0, 0, &in16, &out16), 0);
  EXPECT_TRUE(Same(out16, Pixel16{9, 8, 7, 6}));
  PixelFloat inf{1, 1, 1, 1}, outf{9, 8, 7, 6};
  EXPECT_EQ(PixelFuncFloat(nullptr, 0, 0, &inf, &outf), 0);
  EXPECT_TRUE(Same(outf, PixelFloat{9, 8, 7, 6}));
}

// A small source image, 4 wide and 3 high, whose pixels name their own position, stored either
// top-down (positive stride) or bottom-up (data at the last row in memory, negative stride).
template <typename Pixel>
struct SourceFixture {
  static constexpr int kWidth = 4, kHeight = 3;
  std::vector<Pixel> storage;
  SourceImage image{};

  static Pixel At(int x, int y) {
    using C = decltype(Pixel{}.red);
    return Pixel{static_cast<C>(200 + x), static_cast<C>(10 * x + 5), static_cast<C>(10 * y + 5),
                 static_cast<C>(60)};
  }

  explicit SourceFixture(bool bottom_up) : storage(kWidth * kHeight) {
    for (int y = 0; y < kHeight; ++y) {
      const int row = bottom_up ? kHeight - 1 - y : y;
      for (int x = 0; x < kWidth; ++x) storage[row * kWidth + x] = At(x, y);
    }
    const auto stride = static_cast<std::int32_t>(kWidth * sizeof(Pixel));
    image.data = bottom_up ? &storage[(kHeight - 1) * kWidth] : storage.data();
    image.row_bytes = bottom_up ? -stride : stride;
    image.width = kWidth;
    image.height = kHeight;
  }
};

constexpr int kMin = std::numeric_limits<std::int32_t>::min();
constexpr int kMax = std::numeric_limits<std::int32_t>::max();

TEST(PixelFunc8, SourceWindowClipsAndFollowsSignedStride) {
  struct Case {
    int x, y;                               // output position
    int offset_x, offset_y, width, height;  // window
    int sx, sy;                             // source pixel expected, or -1 for outside
  };
  const Case cases[] = {
      {0, 0, 0, 0, 4, 3, 0, 0},        // first pixel
      {3, 2, 0, 0, 4, 3, 3, 2},        // last pixel
      {2, 1, 0, 0, 4, 3, 2, 1},        // inside
      {-1, 0, 0, 0, 4, 3, -1, -1},     // left of the window
      {4, 0, 0, 0, 4, 3, -1, -1},      // right of the window
      {0, -1, 0, 0, 4, 3, -1, -1},     // above
      {0, 3, 0, 0, 4, 3, -1, -1},      // below
      {1, 2, 1, 2, 4, 3, 0, 0},        // offset: output (1, 2) is source (0, 0)
      {4, 4, 1, 2, 4, 3, 3, 2},        // offset: last source pixel
      {0, 2, 1, 2, 4, 3, -1, -1},      // offset: one column short
      {2, 0, 0, 0, 2, 2, -1, -1},      // window narrower than the image
      {1, 1, 0, 0, 2, 2, 1, 1},        // inside the narrower window
      {0, 0, 0, 0, 0, 3, -1, -1},      // empty window
      {0, 0, 0, 0, 4, 0, -1, -1},      // empty window
      {kMin, 0, 1, 0, 4, 3, -1, -1},   // coordinate arithmetic does not wrap
      {kMax, 0, -1, 0, 4, 3, -1, -1},  // coordinate arithmetic does not wrap
  };
  // Blend 100 % gives back the input colour, so the output names the pixel that was read.
  const auto table = IdentityTable(100.0);
  table->use_source_window = 1;
  for (const bool bottom_up : {false, true}) {
    SourceFixture<Pixel8> source(bottom_up);
    table->source_world = source.image;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      table->window_offset_x = c.offset_x;
      table->window_offset_y = c.offset_y;
      table->window_width = c.width;
      table->window_height = c.height;
      Pixel8 iterator_pixel{255, 255, 255, 255};  // ignored when the window is in use
      Pixel8 out{1, 2, 3, 4};
      PixelFunc8(table.get(), c.x, c.y, &iterator_pixel, &out);
      const Pixel8 expected = c.sx < 0 ? Pixel8{} : SourceFixture<Pixel8>::At(c.sx, c.sy);
      EXPECT_TRUE(Same(out, expected)) << "case " << i << (bottom_up ? " bottom-up" : " top-down")
                                       << " out " << out << " expected " << expected;
    }
  }
}

TEST(PixelFunctions, SourceWindowStepsByEachDepthsPixelSize) {
  const auto table = IdentityTable(100.0);
  table->use_source_window = 1;
  table->window_offset_x = 1;
  table->window_offset_y = -1;
  table->window_width = 4;
  table->window_height = 3;
  for (const bool bottom_up : {false, true}) {
    SourceFixture<Pixel16> source16(bottom_up);
    table->source_world = source16.image;
    Pixel16 in16{}, out16{};
    PixelFunc16(table.get(), 3, 0, &in16, &out16);  // source (2, 1)
    EXPECT_TRUE(Same(out16, SourceFixture<Pixel16>::At(2, 1))) << out16;

    SourceFixture<PixelFloat> sourcef(bottom_up);
    table->source_world = sourcef.image;
    PixelFloat inf{}, outf{};
    PixelFuncFloat(table.get(), 4, 1, &inf, &outf);  // source (3, 2)
    const PixelFloat expected = SourceFixture<PixelFloat>::At(3, 2);
    EXPECT_NEAR(outf.red, expected.red, 1e-4) << outf;
    EXPECT_NEAR(outf.green, expected.green, 1e-4) << outf;
    EXPECT_NEAR(outf.blue, expected.blue, 1e-4) << outf;
    EXPECT_EQ(outf.alpha, expected.alpha) << outf;
  }
}

}  // namespace
}  // namespace tavix
