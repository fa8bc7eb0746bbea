// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// The vector unit: the processor's best unless a tool chooses another, and the tools' choice by
// TAVIX_VECTOR_UNIT: followed where the processor allows it, and otherwise the best unit, with a
// note.
#include <gtest/gtest.h>

#include "engine/vector_unit.h"
#include "kernels.h"
#include "tools/vector_unit_setting.h"

namespace tavix {
namespace {

struct UnitCase {
  const char* setting;
  bool has_avx2;
  VectorUnit expected;
  bool noted;
};

const UnitCase kUnitCases[] = {
    {nullptr, true, VectorUnit::Avx2, false}, {nullptr, false, VectorUnit::Sse2, false},
    {"", true, VectorUnit::Avx2, false},      {"sse2", true, VectorUnit::Sse2, false},
    {"sse2", false, VectorUnit::Sse2, false}, {"avx2", true, VectorUnit::Avx2, false},
    {"avx2", false, VectorUnit::Sse2, true},  {"AVX2", true, VectorUnit::Avx2, true},
    {"avx512", true, VectorUnit::Avx2, true}, {"sse", false, VectorUnit::Sse2, true},
};

TEST(VectorUnit, SettingIsFollowedWhereTheProcessorAllows) {
  for (const UnitCase& c : kUnitCases) {
    SCOPED_TRACE(std::string(c.setting ? c.setting : "(unset)") + (c.has_avx2 ? " avx2" : ""));
    const char* note = "stale";
    EXPECT_EQ(tools::VectorUnitFor(c.setting, c.has_avx2, &note), c.expected);
    EXPECT_EQ(note != nullptr, c.noted);
  }
}

// The renders' unit is one the processor has, and only such a unit can be chosen.
TEST(VectorUnit, OnlyAnAvailableUnitIsUsed) {
  const VectorUnit active = ActiveVectorUnit();
  EXPECT_TRUE(active == VectorUnit::Sse2 || HasAvx2());
  EXPECT_EQ(BestVectorUnit(), HasAvx2() ? VectorUnit::Avx2 : VectorUnit::Sse2);
  EXPECT_TRUE(UseVectorUnit(VectorUnit::Sse2));
  EXPECT_EQ(ActiveVectorUnit(), VectorUnit::Sse2);
  EXPECT_EQ(UseVectorUnit(VectorUnit::Avx2), HasAvx2());
  EXPECT_EQ(ActiveVectorUnit(), BestVectorUnit());
  UseVectorUnit(active);
}

}  // namespace
}  // namespace tavix
