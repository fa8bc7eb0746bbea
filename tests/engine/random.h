// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// A fixed pseudo-random sequence for the engine tests (splitmix64), the same on every platform.
#pragma once

#include <cstdint>

#include "colour_types.h"

namespace tavix {

struct Random {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(Next()); }
  PackedColor Colour() { return PackColor(Byte(), Byte(), Byte()); }
};

}  // namespace tavix
