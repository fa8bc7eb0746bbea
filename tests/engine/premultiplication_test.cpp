// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// Straight and associated colour: the exact integer rule gives back the colour it was given, its
// products agree with the 0..1 rule on every sample, its quotients differ from it exactly at the
// halves, and on floats the rule gives the same bits in single precision as in double (the
// OpenFX plug-in computes in double, tavix in single).
#include "engine/premultiplication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <type_traits>

#include "engine/pixel_io.h"
#include "tests/engine/random.h"

namespace tavix {
namespace {

// The 0..1 rule on integer samples of full scale `full`: read as a fraction, written back by the
// 8-bit writing rule at that scale.
std::uint32_t ThroughUnit(std::uint32_t v, std::uint32_t a, std::uint32_t full, bool divide) {
  const double unit_v = v / static_cast<double>(full), unit_a = a / static_cast<double>(full);
  const double result = divide ? Unpremultiplied(unit_v, unit_a) : Premultiplied(unit_v, unit_a);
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
  EXPECT_EQ(Premultiplied(0.5, 0.0), 0.5);
  EXPECT_EQ(Premultiplied(0.5f, -1.0f), 0.5f);
  EXPECT_EQ(UnpremultipliedSample<255>(200, 0), 200u);
  EXPECT_EQ(Unpremultiplied(0.5, 0.0), 0.5);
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
    const auto double_q = static_cast<float>(Unpremultiplied<double>(v, a));
    const auto double_p = static_cast<float>(Premultiplied<double>(v, a));
    ASSERT_EQ(std::bit_cast<std::uint32_t>(single_q), std::bit_cast<std::uint32_t>(double_q))
        << v << " / " << a;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(single_p), std::bit_cast<std::uint32_t>(double_p))
        << v << " * " << a;
  }
}

}  // namespace
}  // namespace tavix
