// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Reading a PiPL resource back, in the layout that pipl.h encodes: the one reader of that layout,
// used by the tests and tools that check what a build carries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ae/pipl/pipl.h"

namespace tavix::ae::pipl {

struct Property {
  std::uint32_t vendor = 0;  // as FourCC gives it: FourCC("8BIM")
  std::uint32_t key = 0;     // as FourCC gives it: FourCC("eGLO")
  std::uint32_t id = 0;
  std::uint32_t length = 0;             // the length field as stored
  std::span<const unsigned char> data;  // the `length` bytes that follow the property's header
};

struct Resource {
  std::uint16_t version = 0;
  std::uint32_t resource_version = 0;
  std::vector<Property> properties;  // in stored order, as many as the header counts
  std::size_t size = 0;              // bytes from the header to the end of the last property

  // The 32-bit value of property `key`, if it is present with length 4.
  std::optional<std::uint32_t> Word(std::uint32_t key) const {
    for (const Property& p : properties) {
      if (p.key == key && p.length == 4) {
        return std::uint32_t{p.data[0]} | std::uint32_t{p.data[1]} << 8 |
               std::uint32_t{p.data[2]} << 16 | std::uint32_t{p.data[3]} << 24;
      }
    }
    return std::nullopt;
  }
};

// Reads the header and then each property, stepping over its data by its own length field
// rounded up to 4 bytes. Bytes after the last property are not read; `Resource::size` says where
// it ended. When a field or a property's data runs past the end of `bytes`, returns nothing and
// says why in `problem`.
inline std::optional<Resource> ReadPiPL(std::span<const unsigned char> bytes,
                                        std::string& problem) {
  const auto u16 = [&](std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
  };
  const auto u32 = [&](std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
           std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
  };
  if (bytes.size() < kHeaderSize) {
    problem = "PiPL of " + std::to_string(bytes.size()) + " bytes has no complete header";
    return std::nullopt;
  }
  Resource resource;
  resource.version = u16(0);
  resource.resource_version = u32(2);
  const std::uint32_t count = u32(6);
  std::size_t at = kHeaderSize;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string which = "PiPL property " + std::to_string(i + 1) + " of " +
                              std::to_string(count) + " at byte " + std::to_string(at);
    if (bytes.size() - at < kPropertyHeaderSize) {
      problem = which + " has no complete header";
      return std::nullopt;
    }
    Property p{u32(at), u32(at + 4), u32(at + 8), u32(at + 12), {}};
    at += kPropertyHeaderSize;
    const std::size_t occupied = PaddedTo4(p.length);
    if (bytes.size() - at < occupied) {
      problem = which + " runs past the end with length " + std::to_string(p.length);
      return std::nullopt;
    }
    p.data = bytes.subspan(at, p.length);
    at += occupied;
    resource.properties.push_back(p);
  }
  resource.size = at;
  return resource;
}

}  // namespace tavix::ae::pipl
