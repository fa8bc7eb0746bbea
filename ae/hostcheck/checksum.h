// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The checksums and hexadecimal numbers of the report: the same on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ae/host_sim/host_sim.h"

namespace tavix::ae::hostcheck {

using Bytes = std::vector<unsigned char>;

// "0x" and `digits` lower-case hexadecimal digits.
std::string Hex(std::uint64_t value, int digits);

// FNV-1a 64 of the bytes.
std::uint64_t Checksum(const Bytes& bytes);
// FNV-1a 64 of an image's pixels row by row, without row padding.
std::uint64_t Checksum(const ae::host_sim::Image& image);

}  // namespace tavix::ae::hostcheck
