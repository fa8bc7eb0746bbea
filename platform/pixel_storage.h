// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Storage and rounding for images held outside any host: tavix's decoded frames and the host
// simulation's worlds. Pixels live in 8-byte words, so every row start the engine is handed is
// aligned for any sample type.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace tavix::platform {

// Room for `bytes` bytes in whole 8-byte words, zeroed or left as they come; null for 0 bytes.
// Throws std::bad_alloc when there is not room. Free with std::free.
inline std::uint64_t* AllocateWords(std::size_t bytes, bool zeroed) {
  if (bytes == 0) return nullptr;
  const std::size_t words = bytes / 8 + (bytes % 8 != 0 ? 1 : 0);
  void* p = zeroed ? std::calloc(words, sizeof(std::uint64_t))
                   : std::malloc(words * sizeof(std::uint64_t));
  if (p == nullptr) throw std::bad_alloc();
  return static_cast<std::uint64_t*>(p);
}

// `v` rounded to nearest and clamped into an unsigned channel whose full scale is `max`; a value
// that is not a number is 0.
template <typename T>
T RoundToChannel(double v, double max) {
  if (!(v > 0.0)) return 0;
  if (v >= max) return static_cast<T>(max);
  return static_cast<T>(std::floor(v + 0.5));
}

}  // namespace tavix::platform
