// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// What the load and unload cycles watch: the process's resident memory and whether a library is
// still mapped.
#pragma once

#include <cstdint>
#include <string>

namespace tavix::ae::hostcheck {

// The process's resident memory in KiB, 0 when it cannot be read.
std::uint64_t ResidentKiB();

// Whether the library at `path` is still mapped into the process.
bool StillLoaded(const std::string& path);

// AddressSanitizer keeps freed memory in quarantine, so resident memory grows under it whatever
// the program does; its leak check stands in for the comparison there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kResidentMemoryComparable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kResidentMemoryComparable = false;
#else
inline constexpr bool kResidentMemoryComparable = true;
#endif
#else
inline constexpr bool kResidentMemoryComparable = true;
#endif

}  // namespace tavix::ae::hostcheck
