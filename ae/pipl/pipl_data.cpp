// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The PiPL resource bytes as data in a section of their own, ".pipl", holding exactly the
// resource and nothing else. On Linux the section travels inside the library; the Windows build
// copies it out of this object (objcopy --only-section=.pipl) and hands it to the resource
// compiler as resource "PiPL" 16000.
#include <cstdint>

#include "ae/pipl/pipl.h"

static_assert(sizeof(tavix::ae::pipl::Bytes) == tavix::ae::pipl::kSize &&
                  alignof(tavix::ae::pipl::Bytes) == 1,
              "the section must hold the resource bytes only");

// extern "C" gives the object an unmangled name and external linkage; the std::array is a plain
// array of bytes (nothing else), so that it can be initialised from the compile-time encoder.
extern "C" __attribute__((section(".pipl"), used, aligned(1)))
const tavix::ae::pipl::Bytes tavix_pipl_resource = tavix::ae::pipl::kPiPL;

#if defined(_WIN32)
// The resource's length in bytes, as a little-endian 32-bit number in a section ".pipl_size".
// The COFF assembler pads every section to a multiple of 4 bytes, so the ".pipl" section is
// longer than the resource; cmake/extract_pipl.cmake cuts it to this length.
extern "C" __attribute__((section(".pipl_size"), used))
const std::uint32_t tavix_pipl_resource_size = tavix::ae::pipl::kSize;
#endif
