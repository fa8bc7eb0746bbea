// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The vector unit: the processor's best, asked once, unless a tool chose another.
#include "engine/vector_unit.h"

#include <atomic>

#include "kernels.h"

namespace tavix {
namespace {

std::atomic<VectorUnit>& Active() {
  static std::atomic<VectorUnit> active{BestVectorUnit()};
  return active;
}

}  // namespace

VectorUnit BestVectorUnit() {
  static const VectorUnit best = HasAvx2() ? VectorUnit::Avx2 : VectorUnit::Sse2;
  return best;
}

bool UseVectorUnit(VectorUnit unit) {
  if (unit == VectorUnit::Avx2 && !HasAvx2()) return false;
  Active().store(unit, std::memory_order_relaxed);
  return true;
}

VectorUnit ActiveVectorUnit() {
  return Active().load(std::memory_order_relaxed);
}

}  // namespace tavix
