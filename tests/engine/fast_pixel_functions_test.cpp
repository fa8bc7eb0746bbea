// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The fast pixel functions against the plain ones, bit for bit: every Tones and Interpolation
// choice (and values outside the lists), blends 0, 37 % and 100 %, inputs covering each depth's
// range and its special values, and source windows of several offsets and sizes in images
// stored top-down and bottom-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/pixel_functions.h"
#include "kernels.h"
#include "pixel_io.h"
#include "tests/engine/random.h"
#include "tone_table.h"

namespace tavix {
namespace {

constexpr double kNaNBlend = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfBlend = std::numeric_limits<double>::infinity();

template <typename Pixel>
std::string Show(const Pixel& p) {
  std::uint8_t bytes[sizeof p];
  std::memcpy(bytes, &p, sizeof p);
  static const char* kHex = "0123456789abcdef";
  std::string s;
  for (const std::uint8_t b : bytes) {
    s += kHex[b >> 4];
    s += kHex[b & 15];
  }
  return s;
}

template <typename Pixel>
bool SameBits(const Pixel& a, const Pixel& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

template <typename Pixel>
using Func = std::int32_t(void*, std::int32_t, std::int32_t, Pixel*, Pixel*);

// Both functions over the same inputs at the same position; the first difference fails.
template <typename Pixel>
void ExpectSameAsPlain(ToneTable& table, Func<Pixel>* plain, Func<Pixel>* fast,
                       const std::vector<Pixel>& inputs, const std::string& what) {
  for (const Pixel& input : inputs) {
    Pixel in = input, plain_out, fast_out;
    std::memset(&plain_out, 0x5a, sizeof plain_out);
    std::memset(&fast_out, 0xa5, sizeof fast_out);
    EXPECT_EQ(plain(&table, 3, 4, &in, &plain_out), 0);
    EXPECT_EQ(fast(&table, 3, 4, &in, &fast_out), 0);
    ASSERT_TRUE(SameBits(plain_out, fast_out)) << what << ": input " << Show(input) << " plain "
                                               << Show(plain_out) << " fast " << Show(fast_out);
  }
}

// Each channel through all 256 values, the others random.
std::vector<Pixel8> Inputs8(Random& random) {
  std::vector<Pixel8> inputs;
  for (int channel = 0; channel < 4; ++channel) {
    for (int v = 0; v < 256; ++v) {
      for (int repeat = 0; repeat < 2; ++repeat) {
        std::uint8_t c[4] = {random.Byte(), random.Byte(), random.Byte(), random.Byte()};
        if (channel != 0 && c[0] == 0) c[0] = 1;  // mostly opaque enough to be toned
        c[channel] = static_cast<std::uint8_t>(v);
        inputs.push_back(Pixel8{c[0], c[1], c[2], c[3]});
      }
    }
  }
  return inputs;
}

// Each channel through 0 to 65535 in steps of 11 (which passes 32768 exactly) and the values
// around full scale, the others random up to and beyond full scale.
std::vector<Pixel16> Inputs16(Random& random) {
  std::vector<std::uint16_t> values = {0,     1,     2,     16383, 16384, 16385, 32766,
                                       32767, 32768, 32769, 40000, 65534, 65535};
  for (int v = 0; v < 65536; v += 11) values.push_back(static_cast<std::uint16_t>(v));
  std::vector<Pixel16> inputs;
  const auto other = [&] {
    return static_cast<std::uint16_t>(random.Next() % (random.Next() % 4 == 0 ? 65536 : 32769));
  };
  for (int channel = 0; channel < 4; ++channel) {
    for (const std::uint16_t v : values) {
      std::uint16_t c[4] = {other(), other(), other(), other()};
      if (channel != 0 && c[0] == 0) c[0] = 1;
      c[channel] = v;
      inputs.push_back(Pixel16{c[0], c[1], c[2], c[3]});
    }
  }
  return inputs;
}

// Ordinary values, negatives, values above 1, NaN, infinities, denormals and signed zeros in each
// channel, with random ordinary values or more special values in the others.
std::vector<PixelFloat> InputsFloat(Random& random) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> specials = {0.0f,
                                       -0.0f,
                                       1.0f,
                                       0.5f,
                                       0.25f,
                                       1.0f / 1024,
                                       0.999999f,
                                       1.0000001f,
                                       -0.25f,
                                       -1.0f,
                                       1.5f,
                                       3.0f,
                                       1e30f,
                                       -1e30f,
                                       std::numeric_limits<float>::max(),
                                       -std::numeric_limits<float>::max(),
                                       std::numeric_limits<float>::min(),
                                       std::numeric_limits<float>::denorm_min(),
                                       -std::numeric_limits<float>::denorm_min(),
                                       1e-40f,
                                       -1e-40f,
                                       kInf,
                                       -kInf,
                                       kNaN,
                                       -kNaN};
  const auto ordinary = [&] {
    return static_cast<float>(static_cast<double>(random.Next() % 2000001) / 1e6 - 0.5);
  };
  std::vector<PixelFloat> inputs;
  for (int channel = 0; channel < 4; ++channel) {
    for (const float v : specials) {
      for (int repeat = 0; repeat < 3; ++repeat) {
        float c[4] = {1.0f, ordinary(), ordinary(), ordinary()};
        if (repeat == 2) {
          for (float& other : c) other = specials[random.Next() % specials.size()];
        }
        c[channel] = v;
        inputs.push_back(PixelFloat{c[0], c[1], c[2], c[3]});
      }
    }
  }
  for (int i = 0; i < 2000; ++i) {
    inputs.push_back(PixelFloat{ordinary() + 0.5f, ordinary(), ordinary(), ordinary()});
  }
  return inputs;
}

// The vector units this processor has: the fast functions of each are checked.
std::vector<VectorUnit> Units() {
  std::vector<VectorUnit> units = {VectorUnit::Sse2};
  if (HasAvx2()) units.push_back(VectorUnit::Avx2);
  return units;
}

const char* Name(VectorUnit unit) {
  return unit == VectorUnit::Avx2 ? "AVX2" : "SSE2";
}

std::unique_ptr<ToneTable> Build(int tones, int interpolation, double blend_percent,
                                 Random& random) {
  auto table = std::make_unique<ToneTable>();
  BuildToneTable(ToneValues{static_cast<ToneMode>(tones), random.Colour(), random.Colour(),
                            random.Colour(), random.Colour(), random.Colour(),
                            static_cast<InterpolationMode>(interpolation), blend_percent},
                 *table);
  return table;
}

// Every build for x86-64 carries AVX2 kernels and uses them where the processor has AVX2, so the
// tests here check them wherever they can run; elsewhere the skip says what went unchecked.
TEST(FastPixelFunctions, Avx2KernelsServeEveryProcessorWithAvx2) {
#if defined(__x86_64__) && defined(__GNUC__)
  EXPECT_EQ(HasAvx2(), __builtin_cpu_supports("avx2") != 0);
#endif
  if (!HasAvx2()) {
    GTEST_SKIP() << "no AVX2 on this processor: only the SSE2 kernels are checked against the "
                    "plain functions";
  }
}

TEST(FastPixelFunctions, SameBitsAsPlainForEveryChoice) {
  Random random{42};
  const std::vector<Pixel8> in8 = Inputs8(random);
  const std::vector<Pixel16> in16 = Inputs16(random);
  const std::vector<PixelFloat> in_float = InputsFloat(random);
  for (const int tones : {1, 2, 3, 4, 0, 5, -7}) {
    for (const int interpolation : {1, 2, 3, 4, 5, 6, 0, 9}) {
      for (const double blend : {0.0, 37.0, 100.0, -0.0, -20.0, 250.0, kNaNBlend, kInfBlend}) {
        const auto table = Build(tones, interpolation, blend, random);
        for (const VectorUnit unit : Units()) {
          const std::string what = std::string(Name(unit)) + " tones " + std::to_string(tones) +
                                   " interpolation " + std::to_string(interpolation) + " blend " +
                                   std::to_string(blend);
          const int fast = ChooseFastPixelFunc(*table, unit);
          ExpectSameAsPlain<Pixel8>(*table, &PixelFunc8, FastPixelFunc8At(fast), in8, what);
          ExpectSameAsPlain<Pixel16>(*table, &PixelFunc16, FastPixelFunc16At(fast), in16, what);
          ExpectSameAsPlain<PixelFloat>(*table, &PixelFuncFloat, FastPixelFuncFloatAt(fast),
                                        in_float, what);
        }
      }
    }
  }
}

// Random pixels of each depth for a source image; about one in eight transparent.
Pixel8 RandomPixel(Random& random, Pixel8) {
  return Pixel8{static_cast<std::uint8_t>(random.Next() % 8 == 0 ? 0 : random.Byte()),
                random.Byte(), random.Byte(), random.Byte()};
}
Pixel16 RandomPixel(Random& random, Pixel16) {
  const auto v = [&] { return static_cast<std::uint16_t>(random.Next() % 40000); };
  return Pixel16{static_cast<std::uint16_t>(random.Next() % 8 == 0 ? 0 : v()), v(), v(), v()};
}
PixelFloat RandomPixel(Random& random, PixelFloat) {
  const auto v = [&] { return static_cast<float>(random.Next() % 3000) / 2000.0f - 0.25f; };
  return PixelFloat{v(), v(), v(), v()};
}

template <typename Pixel>
void ExpectWindowsAsPlain(Func<Pixel>* plain, Func<Pixel>* (*fast_at)(int)) {
  constexpr int kWidth = 7, kHeight = 5;
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  Random random{99};
  std::vector<Pixel> storage(kWidth * kHeight);
  for (Pixel& p : storage) p = RandomPixel(random, Pixel{});
  struct Window {
    std::int32_t offset_x, offset_y, width, height;
    bool pixels;
  };
  const Window windows[] = {
      {0, 0, kWidth, kHeight, true},
      {2, -1, kWidth, kHeight, true},
      {-3, 2, 4, 3, true},
      {1, 1, 3, 2, true},
      {0, 0, 1, 1, true},
      {0, 0, 0, kHeight, true},
      {0, 0, kWidth, 0, true},
      {0, 0, -2, kHeight, true},
      {0, 0, kWidth, -1, true},
      {0, 0, kWidth, kHeight, false},
      {kMin, kMax, kWidth, kHeight, true},
      {kMax, kMin, kWidth, kHeight, true},
  };
  std::vector<std::int32_t> xs = {kMin, kMin + 1, kMax - 1, kMax}, ys = xs;
  for (int x = -4; x < kWidth + 4; ++x) xs.push_back(x);
  for (int y = -4; y < kHeight + 4; ++y) ys.push_back(y);
  for (const bool bottom_up : {false, true}) {
    const auto stride = static_cast<std::int32_t>(kWidth * sizeof(Pixel));
    const SourceImage image{bottom_up ? &storage[(kHeight - 1) * kWidth] : storage.data(),
                            bottom_up ? -stride : stride, kWidth, kHeight};
    for (const double blend : {0.0, 37.0}) {
      auto table = Build(4, 4, blend, random);
      table->use_source_window = 1;
      for (const Window& w : windows) {
        table->source_world = w.pixels ? image : SourceImage{};
        table->window_offset_x = w.offset_x;
        table->window_offset_y = w.offset_y;
        table->window_width = w.width;
        table->window_height = w.height;
        for (const VectorUnit unit : Units()) {
          Func<Pixel>* fast = fast_at(ChooseFastPixelFunc(*table, unit));
          for (const std::int32_t x : xs) {
            for (const std::int32_t y : ys) {
              Pixel iterator_pixel = RandomPixel(random, Pixel{});  // ignored through a window
              Pixel in = iterator_pixel, plain_out, fast_out;
              std::memset(&plain_out, 0x5a, sizeof plain_out);
              std::memset(&fast_out, 0xa5, sizeof fast_out);
              plain(table.get(), x, y, &in, &plain_out);
              fast(table.get(), x, y, &in, &fast_out);
              ASSERT_TRUE(SameBits(plain_out, fast_out))
                  << Name(unit) << (bottom_up ? " bottom-up" : " top-down") << " blend " << blend
                  << " window (" << w.offset_x << ", " << w.offset_y << ", " << w.width << ", "
                  << w.height << ") at (" << x << ", " << y << "): plain " << Show(plain_out)
                  << " fast " << Show(fast_out);
            }
          }
        }
      }
    }
  }
}

TEST(FastPixelFunctions, SourceWindowsAsPlain) {
  ExpectWindowsAsPlain<Pixel8>(&PixelFunc8, &FastPixelFunc8At);
  ExpectWindowsAsPlain<Pixel16>(&PixelFunc16, &FastPixelFunc16At);
  ExpectWindowsAsPlain<PixelFloat>(&PixelFuncFloat, &FastPixelFuncFloatAt);
}

// The byte that PixelFunc8 writes for one channel (lane 1 to 3) at Blend 0, for a colour whose
// luminance times 1024 is u: the toned colour as MapColor looks it up, then the writing rule.
int PlainByte(const ToneTable& table, int lane, double u) {
  const Rgb c = table.mode == ToneMode::Solid ? Rgb{table.solid_r, table.solid_g, table.solid_b}
                                              : LookUpRamps(table, u * 0x1p-10);
  return ToByte(lane == 1 ? c.r : lane == 2 ? c.g : c.b);
}

// The 8-bit Blend 0 steps of every ramp interval against the plain lookup. The plain byte is a
// monotone function of u (each rounding in the lerp, the clamp and the writing rule is), so
// agreeing at both ends of an interval and on both sides of its one step proves agreement for
// every u in it.
TEST(FastPixelFunctions, ByteStepsAgreeWithThePlainLookupOnEveryInterval) {
  Random random{3};
  int several = 0;
  for (const int tones : {1, 2, 3, 4, 0}) {
    for (const int interpolation : {1, 2, 3, 4, 5, 6, 9}) {
      const auto table = Build(tones, interpolation, 0.0, random);
      for (int k = 0; k < kRampSamples; ++k) {
        const ByteSteps& s = table->byte_steps[k];
        const double first = k;
        const double last = k < kRampSamples - 1 ? std::nextafter(k + 1.0, 0.0) : first;
        const std::string what = "tones " + std::to_string(tones) + " interpolation " +
                                 std::to_string(interpolation) + " interval " + std::to_string(k);
        if ((s.base & 0xFF) != 0) {  // left to the lerp: some channel steps twice or more
          bool steps_twice = false;
          for (int lane = 1; lane < 4; ++lane) {
            const int from = PlainByte(*table, lane, first), to = PlainByte(*table, lane, last);
            steps_twice |= to - from > 1 || from - to > 1;
          }
          EXPECT_TRUE(steps_twice) << what;
          ++several;
          continue;
        }
        for (int lane = 1; lane < 4; ++lane) {
          const int base = static_cast<int>((s.base >> (8 * lane)) & 0xFF);
          const int step = static_cast<std::int8_t>((s.step >> (8 * lane)) & 0xFF);
          const double threshold = s.threshold[lane - 1];
          const auto fast_byte = [&](double u) { return base + (u >= threshold ? step : 0); };
          ASSERT_EQ(PlainByte(*table, lane, first), fast_byte(first)) << what << " lane " << lane;
          ASSERT_EQ(PlainByte(*table, lane, last), fast_byte(last)) << what << " lane " << lane;
          if (step == 0) continue;
          ASSERT_TRUE(threshold > first && threshold <= last) << what << " lane " << lane;
          const double before = std::nextafter(threshold, 0.0);
          ASSERT_EQ(PlainByte(*table, lane, before), base) << what << " lane " << lane;
          ASSERT_EQ(PlainByte(*table, lane, threshold), base + step) << what << " lane " << lane;
        }
      }
    }
  }
  EXPECT_GT(several, 0);  // the lerp's share of the Blend 0 function is exercised below
}

// The 8-bit Blend 0 byte bins against the plain lookup: a clean bin's colour is the plain one over
// its whole widened range. The plain byte is monotone in u within each ramp interval, so agreeing
// at both ends of each interval's share of the range proves agreement all over it.
TEST(FastPixelFunctions, CleanByteBinsHoldThePlainColourOverTheirRange) {
  Random random{5};
  for (const int tones : {1, 2, 3, 4, 0}) {
    for (const int interpolation : {1, 2, 3, 4, 5, 6, 9}) {
      const auto table = Build(tones, interpolation, 0.0, random);
      int clean = 0;
      for (int j = 0; j < kByteBins; ++j) {
        const std::uint32_t bytes = table->byte_bins[j];
        if ((bytes & 0xFF) != 0) continue;
        ++clean;
        const double lo =
            std::max(0.0, static_cast<double>(j) / kByteBinsPerInterval - kByteBinSlack);
        const double hi =
            std::min(double{kRampSamples - 1},
                     static_cast<double>(j + 1) / kByteBinsPerInterval + kByteBinSlack);
        std::vector<double> ends = {lo, hi};
        for (double k = std::floor(lo) + 1; k <= hi; ++k) {
          ends.push_back(std::nextafter(k, 0.0));
          ends.push_back(k);
        }
        for (const double u : ends) {
          for (int lane = 1; lane < 4; ++lane) {
            ASSERT_EQ(PlainByte(*table, lane, u), static_cast<int>((bytes >> (8 * lane)) & 0xFF))
                << "tones " << tones << " interpolation " << interpolation << " bin " << j << " u "
                << u << " lane " << lane;
          }
        }
      }
      EXPECT_GT(clean, kByteBins / 2) << "tones " << tones << " interpolation " << interpolation;
    }
  }
}

// Every 8-bit colour at Blend 0, for the default Pentone and for an HSV table with intervals left
// to the lerp. Optimised builds try all 2^24 colours; others (under the sanitizers) every
// thirteenth blue.
TEST(FastPixelFunctions, EveryEightBitColourAsPlain) {
#if defined(NDEBUG)
  constexpr int kBlueStep = 1;
#else
  constexpr int kBlueStep = 13;
#endif
  const ToneValues tables[] = {
      {ToneMode::Pentone, PackColor(255, 255, 255), PackColor(230, 210, 180),
       PackColor(180, 130, 80), PackColor(80, 60, 40), PackColor(0, 0, 0), InterpolationMode::Rgb,
       0.0},
      {ToneMode::Pentone, PackColor(250, 240, 20), PackColor(30, 200, 90), PackColor(200, 30, 180),
       PackColor(10, 40, 220), PackColor(5, 0, 30), InterpolationMode::HsvCcw, 0.0},
  };
  for (const ToneValues& values : tables) {
    auto table = std::make_unique<ToneTable>();
    BuildToneTable(values, *table);
    std::vector<Func<Pixel8>*> fast;
    for (const VectorUnit unit : Units()) {
      fast.push_back(FastPixelFunc8At(ChooseFastPixelFunc(*table, unit)));
    }
    for (int r = 0; r < 256; ++r) {
      for (int g = 0; g < 256; ++g) {
        for (int b = (r + g) % kBlueStep; b < 256; b += kBlueStep) {
          const Pixel8 input{255, static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                             static_cast<std::uint8_t>(b)};
          Pixel8 in = input, plain_out{};
          PixelFunc8(table.get(), 0, 0, &in, &plain_out);
          for (std::size_t i = 0; i < fast.size(); ++i) {
            Pixel8 fast_out{};
            fast[i](table.get(), 0, 0, &in, &fast_out);
            ASSERT_TRUE(SameBits(plain_out, fast_out))
                << Name(Units()[i]) << " interpolation " << static_cast<int>(values.interpolation)
                << ": input " << Show(input) << " plain " << Show(plain_out) << " fast "
                << Show(fast_out);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace tavix
