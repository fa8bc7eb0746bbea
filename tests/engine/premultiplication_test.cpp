// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// Straight and associated colour: the exact integer rule gives back the colour it was given, its
// products agree with the 0..1 rule (integer samples read as fractions and written back by their
// depth's writing rule, as the OpenFX plug-in once divided) on every sample, its quotients differ
// from it exactly at the halves, and on floats the rule gives the same bits in single precision
// as in double. Associated rows divide, tone and multiply by that rule, every 8-bit pair.
#include "engine/premultiplication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <type_traits>

#include "engine/tone.h"
#include "pixel_io.h"
#include "tests/engine/random.h"
#include "tone_rows.h"

namespace tavix {
namespace {

// The 0..1 form, in doubles.
double UnitQuotient(double c, double a) {
  return a > 0 ? c / a : c;
}
double UnitProduct(double s, double a) {
  return a > 0 ? s * a : s;
}

// The 0..1 rule on integer samples of full scale `full`: read as a fraction, written back by the
// 8-bit writing rule at that scale.
std::uint32_t ThroughUnit(std::uint32_t v, std::uint32_t a, std::uint32_t full, bool divide) {
  const double unit_v = v / static_cast<double>(full), unit_a = a / static_cast<double>(full);
  const double result = divide ? UnitQuotient(unit_v, unit_a) : UnitProduct(unit_v, unit_a);
  return static_cast<std::uint32_t>(static_cast<int>(Clamp01(result) * full + 0.5));
}

TEST(Premultiplication, IntegerProductsEqualTheUnitRuleOnEverySample) {
  for (std::uint32_t a = 1; a <= 255; ++a) {
    for (std::uint32_t s = 0; s <= 255; ++s) {
      ASSERT_EQ(PremultipliedSample<255>(s, a), ThroughUnit(s, a, 255, false)) << s << " " << a;
    }
  }
  // At 16 bits every colour for an alpha in 97 across the range, full scale included.
  for (std::uint32_t a = 1; a <= 65535; a = a == 65535 ? 65536 : std::min(a + 97, 65535u)) {
    for (std::uint32_t s = 0; s <= 65535; ++s) {
      ASSERT_EQ(PremultipliedSample<65535>(s, a), ThroughUnit(s, a, 65535, false)) << s << " " << a;
    }
  }
}

TEST(Premultiplication, AtAlphaZeroTheIntegerProductIsZeroAndTheUnitRuleKeepsTheColour) {
  EXPECT_EQ(PremultipliedSample<255>(200, 0), 0u);
  EXPECT_EQ(Premultiplied(0.5f, 0.0f), 0.5f);
  EXPECT_EQ(Premultiplied(0.5f, -1.0f), 0.5f);
  EXPECT_EQ(UnpremultipliedSample<255>(200, 0), 200u);
  EXPECT_EQ(Unpremultiplied(0.5f, 0.0f), 0.5f);
}

TEST(Premultiplication, IntegerQuotientsDifferFromTheUnitRuleOnlyAtHalves) {
  int halves_apart = 0;
  for (std::uint32_t a = 1; a <= 255; ++a) {
    for (std::uint32_t c = 0; c <= 255; ++c) {
      const std::uint32_t exact = UnpremultipliedSample<255>(c, a);
      const std::uint32_t unit = ThroughUnit(c, a, 255, true);
      const bool half = (2 * c * 255) % (2 * a) == a;  // c * 255 / a = n + 1/2
      if (!half) {
        ASSERT_EQ(exact, unit) << c << " " << a;
      } else if (exact != unit) {
        ASSERT_EQ(exact, unit + 1) << c << " " << a;  // the half rounded up, not down
        ++halves_apart;
      }
    }
  }
  EXPECT_GT(halves_apart, 0);
  EXPECT_EQ(UnpremultipliedSample<255>(7, 70), 26u);
  EXPECT_EQ(ThroughUnit(7, 70, 255, true), 25u);
}

TEST(Premultiplication, IntegerColourComesBackUnchanged) {
  const auto round_trip = [](auto full, std::uint32_t step) {
    for (std::uint32_t a = 0; a <= full; a += step) {
      for (std::uint32_t c = 0; c <= a; c += step) {
        const std::uint32_t s = UnpremultipliedSample<full>(c, a);
        if (a == 0) {
          ASSERT_EQ(s, c);
        } else {
          ASSERT_EQ(PremultipliedSample<full>(s, a), c) << c << " " << a;
        }
      }
    }
  };
  round_trip(std::integral_constant<std::uint32_t, 255>{}, 1);
  round_trip(std::integral_constant<std::uint32_t, 32768>{}, 7);
  // Alpha above full scale counts as full; colour above its alpha gives full scale.
  EXPECT_EQ((PremultipliedSample<32768>(1000, 40000)), 1000u);
  EXPECT_EQ((UnpremultipliedSample<255>(200, 100)), 255u);
  EXPECT_EQ((UnpremultipliedSample<255>(17, 0)), 17u);
}

TEST(Premultiplication, FloatsGiveTheSameBitsInSingleAsInDoublePrecision) {
  Random random{7};
  const auto any_float = [&random] {
    return std::bit_cast<float>(static_cast<std::uint32_t>(random.Next()));
  };
  const auto unit_float = [&random] {
    return static_cast<float>(random.Next() >> 40) * 0x1p-24f * 1.5f - 0.25f;
  };
  for (int i = 0; i < 200000; ++i) {
    const float v = i % 2 ? any_float() : unit_float();
    const float a = i % 3 ? unit_float() : any_float();
    // Where alpha is not above zero nothing is computed: the colour is handed back as it is.
    if (!(a > 0)) continue;
    const float single_q = Unpremultiplied(v, a), single_p = Premultiplied(v, a);
    const auto double_q = static_cast<float>(UnitQuotient(v, a));
    const auto double_p = static_cast<float>(UnitProduct(v, a));
    ASSERT_EQ(std::bit_cast<std::uint32_t>(single_q), std::bit_cast<std::uint32_t>(double_q))
        << v << " / " << a;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(single_p), std::bit_cast<std::uint32_t>(double_p))
        << v << " * " << a;
  }
}

// Associated rows, every (colour, alpha) pair of 8 bits in both orders with alpha, at Blend 0 and
// not, by every kernel: each colour divided by the exact rule, toned by the plain rows, and
// multiplied by the exact rule again, in one pass.
TEST(Premultiplication, AssociatedRowsDivideToneAndMultiplyByTheExactRule) {
  for (const double blend : {0.0, 37.0, 100.0}) {
    const ToneTablePtr table = BuildToneTable(
        ToneValues{ToneMode::Tritone, PackColor(250, 240, 20), PackColor(230, 210, 180),
                   PackColor(180, 30, 200), PackColor(80, 60, 40), PackColor(5, 10, 60),
                   InterpolationMode::Hcl, blend});
    ASSERT_NE(table, nullptr);
    for (const ChannelOrder order : {ChannelOrder::Rgba, ChannelOrder::Argb}) {
      const Channels ch = ChannelsOf(order);
      std::vector<std::uint8_t> in(256 * 256 * 4), expected(in.size());
      for (std::uint32_t a = 0; a < 256; ++a) {
        for (std::uint32_t c = 0; c < 256; ++c) {
          std::uint8_t* p = &in[(a * 256 + c) * 4];
          p[ch.alpha] = static_cast<std::uint8_t>(a);
          p[ch.red] = static_cast<std::uint8_t>(c);
          p[ch.green] = static_cast<std::uint8_t>(std::min(c, a) / 2);
          p[ch.blue] = static_cast<std::uint8_t>(255 - c);
          std::uint8_t* e = &expected[(a * 256 + c) * 4];
          std::copy(p, p + 4, e);
          for (const int k : {ch.red, ch.green, ch.blue}) {
            e[k] = static_cast<std::uint8_t>(UnpremultipliedSample<255>(e[k], a));
          }
          ToneRowPlain(*table, {SampleDepth::U8, order}, e, e, 1);
          for (const int k : {ch.red, ch.green, ch.blue}) {
            e[k] = static_cast<std::uint8_t>(PremultipliedSample<255>(e[k], e[ch.alpha]));
          }
        }
      }
      for (const Kernel kernel : {Kernel::Fastest, Kernel::Reference}) {
        const RowToner toner(*table, {SampleDepth::U8, order, AlphaMode::Associated}, kernel);
        std::vector<std::uint8_t> out(in.size()), in_place = in;
        toner.ToneRow(in.data(), out.data(), 256 * 256);
        toner.ToneRows(in_place.data(), 256 * 4, in_place.data(), 256 * 4, 256, 256);
        for (std::size_t i = 0; i < in.size(); ++i) {
          ASSERT_EQ(out[i], expected[i])
              << "pixel " << i / 4 << " (alpha " << i / 4 / 256 << "), blend " << blend;
          ASSERT_EQ(in_place[i], expected[i]) << "pixel " << i / 4 << ", in place";
        }
      }
    }
  }
}

}  // namespace
}  // namespace tavix
